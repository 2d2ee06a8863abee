#pragma once

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace tessor::data {

// A compiled filter expression: field op literal (= <> < > <= >= like), and, or,
// not, parentheses. Strings compare case-insensitively; like takes % and _.
class FilterExpr {
public:
    // Resolves a field name to its position in a row's values (-1: unknown).
    using Resolve = std::function<int(const QString&)>;
    // Throws DataError when the expression cannot be read or names an unknown field.
    static std::shared_ptr<FilterExpr> parse(const QString& text, const Resolve& resolve);

    virtual ~FilterExpr() = default;
    virtual bool eval(const QVariantList& values) const = 0;
};

// Compare two values as the filter does: numbers as numbers, dates as dates,
// strings without regard to case. <0, 0, >0; nulls sort first.
int compareValues(const QVariant& a, const QVariant& b);
bool likeMatch(const QString& text, const QString& pattern);

}  // namespace tessor::data
