/*
 * Turns user text into SQL: a quoted literal, or a LIKE pattern that matches the text literally.
 */
#include "database/sqlquote.h"

namespace tessor {

QString sqlQuote(const QString& text) {
    QString s = text;
    s.remove(QChar(0));
    s.replace(u'\'', QLatin1String("''"));
    return u'\'' + s + u'\'';
}

QString sqlLikeLiteral(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        // Example: "5%_off" becomes "5\%\_off".
        if (c == u'\\' || c == u'%' || c == u'_') s += u'\\';
        s += c;
    }
    return s;
}

}  // namespace tessor
