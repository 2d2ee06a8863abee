#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace tessor::client {

// Builds the condition string a search dialog hands back to its bill window: clauses
// each beginning with " and ", appended to the window's FindSQL. Field names come from
// the program's own declarations; whatever the user typed enters only as a quoted
// literal (sqlQuote), dates as dates and keys as numbers, so a search finds what was
// typed and nothing else.
class ConditionBuilder {
public:
    // A number typed by the user: a "%" in it makes a pattern (ilike, with "%" as the
    // only wildcard), otherwise the text must match exactly (case-insensitively, as codes
    // and numbers compare). Blank text adds nothing.
    ConditionBuilder& pattern(const QString& field, const QString& typed);
    // Exact (case-insensitive) text; "%" and "_" are plain characters. Blank adds nothing.
    ConditionBuilder& text(const QString& field, const QString& typed);
    // A key chosen from a list (null or invalid adds nothing).
    ConditionBuilder& key(const QString& field, const QVariant& key);
    // A number typed by the user; blank adds nothing. Throws DataError when it is no number.
    ConditionBuilder& number(const QString& field, const QString& typed, const QString& label);
    // Days from..to, both included; either end may be open (null). Works for date and
    // timestamp columns alike.
    ConditionBuilder& dateRange(const QString& field, const QDate& from, const QDate& to);
    // Amounts from..to typed by the user, both included, only when `from` is filled (an
    // empty `to` leaves the top open). Throws DataError when either is no number or `to`
    // is below `from` ("不能小于起始金额").
    ConditionBuilder& amountRange(const QString& field, const QString& from, const QString& to, const QString& label);

    const QString& conditions() const { return sql_; }

    // The ilike literal matching `typed` exactly ("%" and "_" plain).
    static QString exactLiteral(const QString& typed);
    // The ilike literal of a pattern where only "%" is a wildcard.
    static QString patternLiteral(const QString& typed);

private:
    QString sql_;
};

}  // namespace tessor::client
