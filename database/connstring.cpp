/*
 * Builds an ADO-style connection string from its fields and reads one back into host, port, user
 * and password. parse first splits the whole text into lowercased key/value pairs, then takes the
 * host and optional port from "data source" and the user and password from their keys.
 */
#include "database/connstring.h"

#include <QMap>

namespace tessor {

QString buildConnectionString(const QString& provider, const QString& password, const QString& persistSecurityInfo,
                              const QString& userId, const QString& dataSource) {
    // Only the password is wrapped in quotes, so a ';' inside it survives; parse reads a quoted
    // value up to the quote that is followed by ';' or the end.
    return QStringLiteral("Provider=") + provider + QStringLiteral(";PassWord=\"") + password +
           QStringLiteral("\";Persist Security Info=") + persistSecurityInfo + QStringLiteral(";User ID=") + userId +
           QStringLiteral(";Data Source=") + dataSource + QStringLiteral(";");
}

std::optional<ConnectionParams> ConnectionParams::parse(const QString& s) {
    QMap<QString, QString> values;
    qsizetype i = 0;
    const qsizetype n = s.size();
    // Each pass skips separators and blanks, takes the key up to the next '=', then reads a quoted
    // or plain value. Text with no further '=' ends the scan, and a key that appears twice keeps
    // its last value.
    while (i < n) {
        while (i < n && (s[i] == u';' || s[i].isSpace())) ++i;
        const qsizetype eq = s.indexOf(u'=', i);
        if (i >= n || eq < 0) break;
        const QString key = s.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        QString value;
        if (i < n && s[i] == u'"') {
            // Quoted: ends at the quote that is followed by ';' or the end.
            qsizetype close = i + 1;
            // A quote followed by anything but ';' belongs to the value: PassWord="a"b;c"; yields
            // a"b;c. An unclosed quote runs the value to the end of the text.
            for (;; ++close) {
                close = s.indexOf(u'"', close);
                if (close < 0 || close + 1 >= n || s[close + 1] == u';') break;
            }
            if (close < 0) close = n;
            value = s.mid(i + 1, close - i - 1);
            i = close + 1;
        } else {
            const qsizetype semi = s.indexOf(u';', i);
            const qsizetype end = semi < 0 ? n : semi;
            value = s.mid(i, end - i).trimmed();
            i = end;
        }
        values.insert(key, value);
    }
    const QString source = values.value(QStringLiteral("data source")).trimmed();
    if (source.isEmpty()) return std::nullopt;
    ConnectionParams p;
    // Data Source=db,5433 gives host db and port 5433. A port of 0 or a non-number gives no
    // result. Without a comma the default port stays.
    const qsizetype comma = source.indexOf(u',');
    p.host = (comma < 0 ? source : source.left(comma)).trimmed();
    if (comma >= 0) {
        bool ok = false;
        const int port = source.mid(comma + 1).trimmed().toInt(&ok);
        if (!ok || port <= 0 || port > 65535) return std::nullopt;
        p.port = port;
    }
    if (p.host.isEmpty()) return std::nullopt;
    p.user = values.value(QStringLiteral("user id"));
    p.password = values.value(QStringLiteral("password"));
    return p;
}

}  // namespace tessor
