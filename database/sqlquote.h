#pragma once

#include <QString>

namespace tessor {

// The one way user text enters a condition string: a single-quoted SQL literal
// (quotes doubled; NUL, which PostgreSQL text cannot hold, removed). The
// connection keeps standard_conforming_strings on, so backslashes stay literal.
QString sqlQuote(const QString& text);

// A LIKE pattern matching `text` literally ('%', '_' and '\' escaped), to be used
// with the default escape character: col like <sqlQuote(sqlLikeLiteral(t) + "%")>.
QString sqlLikeLiteral(const QString& text);

}  // namespace tessor
