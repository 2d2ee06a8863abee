/*
 * Turns field values into display text under format strings with 0/# digit places, date letters
 * and up to three ;-separated sections, and adds up numbers exactly. Numbers are handled as
 * decimal text rather than doubles: decimalText gives a normalized digit string, splitDigits and
 * roundDigits work on its digits, and formatNumber picks a section and renders it with a parsed
 * NumberSpec. Dates are written token by token by formatDateTime. Decimal keeps values times 10^8
 * in a 128-bit integer and reads and writes them through the same digit helpers.
 */
#include "report/format.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

#include "report/decimal.h"

namespace tessor::report {

namespace {

// Bool is not a number type here, so a bool value has no decimal text and is shown through
// toString.
bool isNumberType(int type) {
    switch (type) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isDateType(int type) {
    return type == QMetaType::QDate || type == QMetaType::QDateTime || type == QMetaType::QTime;
}

// Sign, integer digits (no leading zeros, "" for zero) and fraction digits of a decimal text.
struct Digits {
    bool negative = false;
    QString whole;
    QString frac;
    bool isZero() const {
        for (QChar c : whole) if (c != u'0') return false;
        for (QChar c : frac) if (c != u'0') return false;
        return true;
    }
};

// "-007.50" gives negative, whole "7" and frac "50"; "0.5" gives an empty whole. A leading '+' is
// not handled; callers strip it.
Digits splitDigits(const QString& text) {
    Digits d;
    QString t = text;
    if (t.startsWith(u'-')) { d.negative = true; t.remove(0, 1); }
    const int dot = int(t.indexOf(u'.'));
    d.whole = dot < 0 ? t : t.left(dot);
    d.frac = dot < 0 ? QString() : t.mid(dot + 1);
    while (d.whole.startsWith(u'0')) d.whole.remove(0, 1);
    return d;
}

// Rounds to exactly `places` fraction digits, half away from zero.
Digits roundDigits(Digits d, int places) {
    // Only the first dropped digit decides: "1.2349" to 2 places looks at '4' and gives 1.23.
    const bool up = d.frac.size() > places && d.frac[places] >= u'5';
    d.frac = d.frac.left(places).leftJustified(places, u'0');
    if (up) {
        // The carry runs through the integer and fraction digits together: 9.995 to 2 places turns
        // "999" into "000", prepends '1', and gives whole "10", frac "00".
        QString all = d.whole + d.frac;
        int i = int(all.size()) - 1;
        for (; i >= 0; --i) {
            if (all[i] == u'9') { all[i] = u'0'; continue; }
            all[i] = QChar(all[i].unicode() + 1);
            break;
        }
        if (i < 0) all.prepend(u'1');
        d.whole = all.left(all.size() - places);
        d.frac = all.right(places);
        while (d.whole.startsWith(u'0')) d.whole.remove(0, 1);
    }
    return d;
}

// A ';' inside quotes does not split. The quote characters stay in the section for
// parseNumberSpec: "0.00;(0.00);\"-\"" gives three sections.
QStringList splitSections(const QString& format) {
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

struct NumberSpec {
    QString prefix, suffix;
    int intZeros = 0, fracZeros = 0, fracMax = 0;
    bool group = false;
};

// Text before the first digit place becomes the prefix and text after the last becomes the suffix.
// A ',' before any digit place is literal. "#,##0.00 kg" gives group, intZeros 1, fracMax 2,
// fracZeros 2 and suffix " kg".
NumberSpec parseNumberSpec(const QString& section) {
    NumberSpec s;
    bool started = false, afterPoint = false;
    QString pending;  // literal text after the digits seen so far
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"' || c == u'\'') {
            // An unclosed quote takes the rest of the section.
            const int end = int(section.indexOf(c, i + 1));
            const QString lit = section.mid(i + 1, end < 0 ? -1 : end - i - 1);
            (started ? pending : s.prefix) += lit;
            i = end < 0 ? int(section.size()) : end;
            continue;
        }
        const bool placeholder = c == u'0' || c == u'#' || c == u'.' || (c == u',' && started);
        if (!placeholder) {
            (started ? pending : s.prefix) += c;
            continue;
        }
        started = true;
        pending.clear();  // text between digit places is dropped
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            if (!afterPoint) s.group = true;
        } else if (!afterPoint) {
            if (c == u'0') ++s.intZeros;
        } else {
            ++s.fracMax;
            // fracZeros is the position of the last '0' among fraction places: with "0.0#", 1.25
            // shows "1.25", 1.2 shows "1.2" and 1 shows "1.0".
            if (c == u'0') s.fracZeros = s.fracMax;
        }
    }
    s.suffix = pending;
    return s;
}

// The integer part is zero-padded to intZeros and grouped from the right: "1234567" becomes
// "1,234,567". With no '0' before the point, zero has no integer digits: 0.5 under "#.##" gives
// ".5".
QString renderNumber(const NumberSpec& s, Digits d) {
    d = roundDigits(d, s.fracMax);
    QString whole = d.whole;
    while (whole.size() < s.intZeros) whole.prepend(u'0');
    if (s.group)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, u',');
    QString frac = d.frac;
    while (frac.size() > s.fracZeros && frac.endsWith(u'0')) frac.chop(1);
    return s.prefix + whole + (frac.isEmpty() ? QString() : u'.' + frac) + s.suffix;
}

QString formatNumber(const QString& decimal, const QString& format) {
    const QStringList sections = splitSections(format);
    // splitSections returns at least one section, so sections[0] exists even for an empty format.
    const NumberSpec first = parseNumberSpec(sections[0]);
    Digits d = splitDigits(decimal);
    const bool negative = d.negative;
    d.negative = false;
    // The zero test uses the first section's rounding, so -0.004 under "0.00" counts as zero and
    // shows "0.00" without a sign. The chosen section gets the digits without their sign: -3.5
    // under "0.00;(0.00)" gives "(3.50)".
    const bool zero = roundDigits(d, first.fracMax).isZero();
    if (zero && sections.size() >= 3 && !sections[2].isEmpty()) return renderNumber(parseNumberSpec(sections[2]), d);
    if (negative && !zero) {
        if (sections.size() >= 2 && !sections[1].isEmpty()) return renderNumber(parseNumberSpec(sections[1]), d);
        return u'-' + renderNumber(first, d);
    }
    return renderNumber(first, d);
}

// Letters are compared in lower case, and text inside quotes is skipped. Callers use this to tell
// number formats (0 or #) from date formats.
bool hasUnquoted(const QString& format, const QString& letters) {
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (letters.contains(c.toLower())) {
            return true;
        }
    }
    return false;
}

QString pad(int n, int width) { return QString::number(n).rightJustified(width, u'0'); }

// Runs of one letter are counted without regard to case. An 'm' run after an hour token means
// minutes: literals do not reset the flag, so "yyyy-mm-dd hh:mm" gives the month first and the
// minutes last. Quoted text is copied without its quotes, and "am/pm" is matched only where it
// starts with a non-date letter.
QString formatDateTime(const QDate& date, const QTime& time, const QString& format) {
    static const QLocale zh(QLocale::Chinese, QLocale::China);
    QString out;
    bool lastWasHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'"' || c == u'\'') {
            const int end = int(format.indexOf(c, i + 1));
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? int(format.size()) : end + 1;
            continue;
        }
        const QChar l = c.toLower();
        if (!QStringLiteral("ymdhnsz").contains(l)) {
            if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
                i += 5;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        int n = 1;
        while (i + n < format.size() && format[i + n].toLower() == l) ++n;
        i += n;
        bool hour = false;
        switch (l.unicode()) {
        // One or two 'y' give a two-digit year; three or more give four digits.
        case 'y': out += n <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4); break;
        case 'm':
            // Three or four 'm' give Chinese short or long month names.
            if (lastWasHour && n <= 2) out += pad(time.minute(), n);
            else if (n <= 2) out += pad(date.month(), n);
            else out += zh.monthName(date.month(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'd':
            // Three or four 'd' give the weekday name; five or more give the full ISO date.
            if (n <= 2) out += pad(date.day(), n);
            else if (n <= 4) out += zh.dayName(date.dayOfWeek(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            else out += date.toString(QStringLiteral("yyyy-MM-dd"));
            break;
        case 'h': out += pad(time.hour(), qMin(n, 2)); hour = true; break;
        case 'n': out += pad(time.minute(), qMin(n, 2)); break;
        case 's': out += pad(time.second(), qMin(n, 2)); break;
        case 'z': out += pad(time.msec(), n >= 3 ? 3 : 1); break;
        default: break;
        }
        // Any date token other than an hour clears the flag.
        lastWasHour = hour;
    }
    return out;
}

// ISO text is tried first, then a date and time separated by a space, then a date alone at
// midnight. An invalid QDateTime means none matched.
QDateTime parseDateText(const QString& text) {
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid()) dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

// "-000.500" becomes "-0.5", ".5" becomes "0.5", and any zero, signed or not, becomes "0".
QString normalizeDecimal(const QString& text) {
    Digits d = splitDigits(text);
    while (d.frac.endsWith(u'0')) d.frac.chop(1);
    if (d.isZero()) return QStringLiteral("0");
    return (d.negative ? QStringLiteral("-") : QString()) + (d.whole.isEmpty() ? QStringLiteral("0") : d.whole) +
           (d.frac.isEmpty() ? QString() : u'.' + d.frac);
}

}  // namespace

// The shortest round-trip text keeps 0.1 as "0.1", and the 'f' style writes 1e20 in full digits.
// ULongLong is read separately so values above the signed range are not cut down. Plain decimal
// strings keep their exact digits; exponent forms go through double. Anything else, including
// non-numeric text, gives "".
QString decimalText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    const int type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double d = value.toDouble();
        if (!std::isfinite(d)) return {};
        return normalizeDecimal(QString::number(d, 'f', QLocale::FloatingPointShortest));
    }
    if (type == QMetaType::ULongLong) return QString::number(value.toULongLong());
    if (isNumberType(type)) return QString::number(value.toLongLong());
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
        static const QRegularExpression exp(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)[eE][+-]?\\d+$"));
        QString t = value.toString().trimmed();
        if (plain.match(t).hasMatch()) {
            if (t.startsWith(u'+')) t.remove(0, 1);
            return normalizeDecimal(t);
        }
        if (exp.match(t).hasMatch()) return decimalText(QVariant(t.toDouble()));
    }
    return {};
}

QString formatValue(const QVariant& value, const QString& format) {
    if (!value.isValid() || value.isNull()) return {};
    const int type = value.typeId();
    // A date value takes any format without unquoted 0 or #; otherwise it falls back to
    // yyyy-MM-dd, adding the time only for a date-time that is not at midnight.
    if (isDateType(type)) {
        QDate date;
        QTime time(0, 0);
        if (type == QMetaType::QDate) date = value.toDate();
        else if (type == QMetaType::QTime) time = value.toTime();
        else { date = value.toDateTime().date(); time = value.toDateTime().time(); }
        if (!format.isEmpty() && !hasUnquoted(format, QStringLiteral("0#"))) return formatDateTime(date, time, format);
        if (type == QMetaType::QTime) return time.toString(QStringLiteral("hh:mm:ss"));
        QString s = date.toString(QStringLiteral("yyyy-MM-dd"));
        if (type == QMetaType::QDateTime && time != QTime(0, 0)) s += time.toString(QStringLiteral(" hh:mm:ss"));
        return s;
    }
    // Number formats apply to anything with decimal text, including numeric strings; date formats
    // apply to strings that parse as dates. Values that do not fit the format fall through to the
    // plain text below.
    if (!format.isEmpty()) {
        if (hasUnquoted(format, QStringLiteral("0#"))) {
            const QString t = decimalText(value);
            if (!t.isEmpty()) return formatNumber(t, format);
        } else if (type == QMetaType::QString && hasUnquoted(format, QStringLiteral("ymdhns"))) {
            const QDateTime dt = parseDateText(value.toString());
            if (dt.isValid()) return formatDateTime(dt.date(), dt.time(), format);
        }
    }
    if (type == QMetaType::Double || type == QMetaType::Float) return decimalText(value);
    if (type == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

// ---- Decimal ------------------------------------------------------------------------------

namespace detail {

// Values are rounded to 8 places, and more than 28 integer digits are rejected, so the 36 digits
// fit in 128 bits. "12.5" gives v = 1250000000.
std::optional<Decimal> Decimal::from(const QVariant& value) {
    const QString t = decimalText(value);
    if (t.isEmpty()) return std::nullopt;
    Digits d = roundDigits(splitDigits(t), Scale);
    if (d.whole.size() > 28) return std::nullopt;
    Decimal r;
    for (QChar c : d.whole + d.frac) r.v = r.v * 10 + (c.unicode() - '0');
    if (d.negative) r.v = -r.v;
    return r;
}

// Padding to at least Scale+1 digits keeps one integer digit: v = 5 becomes "000000005", then
// "0.00000005".
QString Decimal::text() const {
    __int128 a = v < 0 ? -v : v;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(a % 10)));
        a /= 10;
    } while (a > 0);
    while (digits.size() <= Scale) digits.prepend(u'0');
    const QString s = (v < 0 ? QStringLiteral("-") : QString()) + digits.left(digits.size() - Scale) + u'.' +
                      digits.right(Scale);
    return normalizeDecimal(s);
}

double Decimal::toDouble() const { return text().toDouble(); }

// Division by zero gives 0. Integer division cuts toward zero; a remainder of half the divisor or
// more moves the result one unit away from zero. For v = 7 and n = 2 the result is 4; for v = -7
// and n = 2 it is -4, in units of 10^-8.
Decimal Decimal::dividedBy(long long n) const {
    Decimal r;
    if (n == 0) return r;
    __int128 q = v / n, rem = v % n;
    if (rem < 0) rem = -rem;
    const long long an = n < 0 ? -n : n;
    if (rem * 2 >= an) q += ((v < 0) != (n < 0)) ? -1 : 1;
    r.v = q;
    return r;
}

}  // namespace detail

}  // namespace tessor::report
