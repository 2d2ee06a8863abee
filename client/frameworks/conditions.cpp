/*
 * Builds a SQL condition string one clause at a time, each clause starting with " and " and
 * appended to sql_. Every method returns the builder, so calls chain, and a blank input adds
 * nothing. Field names must be plain identifiers. Typed text is passed through sqlLikeLiteral and
 * sqlQuote, keys become integers, amounts become full-precision numbers and dates become date
 * literals. Bad input throws data::DataError.
 */
#include "client/frameworks/conditions.h"

#include <QRegularExpression>
#include <QStringList>

#include "database/sqlquote.h"
#include "dataset/errors.h"

namespace tessor::client {

namespace {

// A field name reaches the SQL unquoted, so anything other than letters, digits and underscores
// (not starting with a digit) is refused with DataError rather than appended.
const QString& checked(const QString& field) {
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(field).hasMatch()) throw data::DataError(QStringLiteral("无效的字段名: %1").arg(field));
    return field;
}

QString dateLiteral(const QDate& d) { return QStringLiteral("date ") + sqlQuote(d.toString(Qt::ISODate)); }

}  // namespace

QString ConditionBuilder::exactLiteral(const QString& typed) { return sqlQuote(sqlLikeLiteral(typed)); }

// Only the typed "%" stays a wildcard: the text is split on "%", each piece is made literal the
// way exactLiteral does it, and the pieces are joined again with "%". For example, "A%1_" matches
// A, then anything, then "1_", with the underscore taken literally.
QString ConditionBuilder::patternLiteral(const QString& typed) {
    QStringList parts = typed.split(u'%');
    for (QString& p : parts) p = sqlLikeLiteral(p);
    return sqlQuote(parts.join(u'%'));
}

ConditionBuilder& ConditionBuilder::pattern(const QString& field, const QString& typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) return *this;
    sql_ += QStringLiteral(" and %1 ilike %2")
                .arg(checked(field), t.contains(u'%') ? patternLiteral(t) : exactLiteral(t));
    return *this;
}

ConditionBuilder& ConditionBuilder::text(const QString& field, const QString& typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) return *this;
    sql_ += QStringLiteral(" and %1 ilike %2").arg(checked(field), exactLiteral(t));
    return *this;
}

// A variant that does not convert to an integer, such as non-numeric text, is skipped silently
// rather than rejected.
ConditionBuilder& ConditionBuilder::key(const QString& field, const QVariant& key) {
    if (key.isNull() || !key.isValid()) return *this;
    bool ok = false;
    const qlonglong id = key.toLongLong(&ok);
    if (!ok) return *this;
    sql_ += QStringLiteral(" and %1=%2").arg(checked(field)).arg(id);
    return *this;
}

ConditionBuilder& ConditionBuilder::number(const QString& field, const QString& typed, const QString& label) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) return *this;
    bool ok = false;
    const double n = QString(t).remove(u',').toDouble(&ok);
    if (!ok || !qIsFinite(n)) throw data::DataError(QStringLiteral("“%1”必须是数字！").arg(label));
    sql_ += QStringLiteral(" and %1=%2").arg(checked(field), QString::number(n, 'g', 17));
    return *this;
}

ConditionBuilder& ConditionBuilder::amountRange(const QString& field, const QString& from, const QString& to,
                                                const QString& label) {
    // With `from` blank the whole range is skipped, even when `to` is filled.
    if (from.trimmed().isEmpty()) return *this;
    auto amount = [&](const QString& typed) {
        bool ok = false;
        const double n = QString(typed.trimmed()).remove(u',').toDouble(&ok);
        if (!ok || !qIsFinite(n)) throw data::DataError(QStringLiteral("“%1”必须是数字！").arg(label));
        return n;
    };
    const double low = amount(from);
    sql_ += QStringLiteral(" and %1>=%2").arg(checked(field), QString::number(low, 'g', 17));
    if (to.trimmed().isEmpty()) return *this;
    const double high = amount(to);
    // By this point the ">=" clause is already in sql_.
    if (high < low) throw data::DataError(QStringLiteral("不能小于起始金额"));
    sql_ += QStringLiteral(" and %1<=%2").arg(checked(field), QString::number(high, 'g', 17));
    return *this;
}

ConditionBuilder& ConditionBuilder::dateRange(const QString& field, const QDate& from, const QDate& to) {
    if (from.isValid()) sql_ += QStringLiteral(" and %1>=%2").arg(checked(field), dateLiteral(from));
    // before the next day, so a timestamp column keeps the whole last day
    if (to.isValid()) sql_ += QStringLiteral(" and %1<%2").arg(checked(field), dateLiteral(to.addDays(1)));
    return *this;
}

}  // namespace tessor::client
