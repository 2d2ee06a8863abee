/*
 * Turns field values into display text and checks numbers against a field's rules. formatValue
 * sends dates through qtDateFormat, which translates the windows' y/m/d/h/n/s format letters into
 * Qt's. It sends numbers through formatNumber, which reads the decimals, the optional '#' places
 * and the grouping from the format. roundDecimals rounds the shortest decimal text of a value
 * instead of its binary form, boundBroken words the first bound a value breaks, and keyText gives
 * numerically equal keys one text for hashing.
 */
#include "dataset/field.h"

#include <QDateTime>
#include <QLocale>

namespace tessor::data {

QString qtDateFormat(const QString& format) {
    // Formats are written as y, m (month; minutes right after h), d, h, n (minutes), s, z.
    QString out;
    // True while the last letter seen was h, so an m run then means minutes: "hh:mm" stays
    // "hh:mm", while "yyyy-mm" becomes "yyyy-MM".
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i].toLower();
        qsizetype n = 1;
        while (i + n < format.size() && format[i + n].toLower() == c) ++n;
        // Other runs pass through lower-cased, so "YYYY" becomes "yyyy".
        QString run(n, c);
        if (c == u'm') {
            run = afterHour ? QString(n, u'm') : QString(n, u'M');
        } else if (c == u'n') {
            run = QString(n, u'm');
        } else if (c == u'a' && format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            run = QStringLiteral("AP");
            n = 5;
        }
        // Non-letters such as ':' leave afterHour unchanged, so in "h:m" the m still reads as
        // minutes.
        if (c.isLetter()) afterHour = (c == u'h');
        out += run;
        i += n;
    }
    return out;
}

namespace {

QString formatNumber(double v, const QString& format) {
    const qsizetype dot = format.indexOf(u'.');
    int decimals = 0;
    // Counts the 0 and # places after the dot: "#,##0.0#" gives 2 decimals.
    if (dot >= 0)
        for (qsizetype i = dot + 1; i < format.size() && (format[i] == u'0' || format[i] == u'#'); ++i) ++decimals;
    const bool grouping = format.contains(u',');
    QString s = QString::number(v, 'f', decimals);
    // '#' decimals are optional: drop trailing zeros they allow
    if (dot >= 0) {
        // Only trailing '#' places may be dropped: under "0.0#", 1.50 becomes "1.5", but 1.00
        // stays "1.0".
        int optional = 0;
        for (qsizetype i = format.size() - 1; i > dot && format[i] == u'#'; --i) ++optional;
        while (optional-- > 0 && s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    if (grouping) {
        const qsizetype point = s.indexOf(u'.');
        qsizetype intEnd = point < 0 ? s.size() : point;
        const qsizetype intStart = s.startsWith(u'-') ? 1 : 0;
        // Commas are inserted from the right of the integer part, skipping the sign: -1234567.5
        // gives "-1,234,567.5".
        for (qsizetype pos = intEnd - 3; pos > intStart; pos -= 3) s.insert(pos, u',');
    }
    // A negative value that rounded to zero, such as -0.001 under "0.00" giving "-0.00", loses its
    // sign.
    if (s == QLatin1String("-0") || s.startsWith(QLatin1String("-0.")) ) {
        bool allZero = true;
        for (QChar c : s.mid(1))
            if (c != u'0' && c != u'.' && c != u',') allZero = false;
        if (allZero) s.remove(0, 1);
    }
    return s;
}

}  // namespace

QString formatValue(const QVariant& value, FieldType type, const QString& format) {
    // A null or invalid value shows as empty text.
    if (value.isNull() || !value.isValid()) return {};
    switch (type) {
        case FieldType::Date:
            return value.toDate().toString(format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : qtDateFormat(format));
        case FieldType::DateTime: {
            const QDateTime dt = value.toDateTime();
            // Without a format, a date-time at midnight is shown as a plain date.
            if (format.isEmpty())
                return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                                : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            return dt.toString(qtDateFormat(format));
        }
        case FieldType::Time:
            return value.toTime().toString(format.isEmpty() ? QStringLiteral("hh:mm:ss") : qtDateFormat(format));
        case FieldType::Float:
        case FieldType::Decimal:
        case FieldType::Integer:
            if (!format.isEmpty()) return formatNumber(value.toDouble(), format);
            // With no format, integers print exactly and other numbers print to 15 significant
            // digits, so 0.1+0.2 shows as 0.3.
            if (type == FieldType::Integer) return QString::number(value.toLongLong());
            return QString::number(value.toDouble(), 'g', 15);
        case FieldType::Boolean:
            return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
        default:
            return value.toString();
    }
}

double roundDecimals(double value, int decimals) {
    if (decimals < 0 || !qIsFinite(value)) return value;
    // Works on the shortest decimal text that reads back as the same double, so 2.675 rounds as
    // "2.675" to 2.68 rather than as its binary value, which lies just below.
    QString t = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const bool negative = t.startsWith(u'-');
    if (negative) t.remove(0, 1);
    const qsizetype dot = t.indexOf(u'.');
    // A value that already has no more decimals than allowed is returned unchanged.
    if (dot < 0 || t.size() - dot - 1 <= decimals) return value;
    QString digits = t.left(dot) + t.mid(dot + 1, decimals);
    // The sign was removed, so rounding up the magnitude on a digit of 5 or more rounds half away
    // from zero.
    if (t[dot + 1 + decimals] >= u'5') {
        qsizetype i = digits.size() - 1;
        while (i >= 0 && digits[i] == u'9') digits[i--] = u'0';
        if (i < 0)
            digits.prepend(u'1');
        else
            digits[i] = QChar(digits[i].unicode() + 1);
    }
    // With decimals 0 no point is inserted: 2.5 gives "3".
    if (decimals > 0) digits.insert(digits.size() - decimals, u'.');
    const double r = digits.toDouble();
    return negative ? -r : r;
}

namespace {

QString boundText(double v) {
    // Bounds print with at most 6 decimals and no trailing zeros: 0.5 gives "0.5", and 100 gives
    // "100".
    QString s = QString::number(v, 'f', 6);
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    return s;
}

}  // namespace

QString boundBroken(const FieldDef& def, double value) {
    const QString label = def.displayLabel();
    // Returns the first rule broken, checking the minimum before the maximum.
    if (def.minimum) {
        if (def.minimumExclusive && value <= *def.minimum)
            return QStringLiteral("%1必须大于 %2").arg(label, boundText(*def.minimum));
        if (!def.minimumExclusive && value < *def.minimum)
            return QStringLiteral("%1不能小于 %2").arg(label, boundText(*def.minimum));
    }
    if (def.maximum) {
        if (def.maximumExclusive && value >= *def.maximum)
            return QStringLiteral("%1必须小于 %2").arg(label, boundText(*def.maximum));
        if (!def.maximumExclusive && value > *def.maximum)
            return QStringLiteral("%1不能大于 %2").arg(label, boundText(*def.maximum));
    }
    return {};
}

QString keyText(const QVariant& v) {
    // Null gets a control character of its own, so null and an empty string hash apart.
    if (v.isNull() || !v.isValid()) return QStringLiteral("\x01");
    switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort:
            return QString::number(v.toLongLong());
        case QMetaType::Double: case QMetaType::Float: {
            const double d = v.toDouble();
            // Whole doubles print as integers, so 1.0 and 1 share a key; other values use 17
            // significant digits, which is enough to tell any two doubles apart.
            if (d == double(qint64(d))) return QString::number(qint64(d));
            return QString::number(d, 'g', 17);
        }
        default: {
            bool ok = false;
            // Text that parses as an integer becomes that number: "007" and 7 share the key "7".
            const qlonglong n = v.toString().toLongLong(&ok);
            return ok ? QString::number(n) : v.toString();
        }
    }
}

}  // namespace tessor::data
