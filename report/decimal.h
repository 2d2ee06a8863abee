#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace tessor::report::detail {

// Exact sums of money and quantities: a fixed-point number with eight decimals, so a column
// of numeric(19,4) values adds up without binary rounding.
struct Decimal {
    static constexpr int Scale = 8;
    __int128 v = 0;

    static std::optional<Decimal> from(const QVariant& value);
    QString text() const;  // plain decimal, no trailing zeros
    double toDouble() const;
    Decimal& operator+=(const Decimal& o) { v += o.v; return *this; }
    Decimal dividedBy(long long n) const;  // rounded half away from zero
    auto operator<=>(const Decimal& o) const = default;
};

}  // namespace tessor::report::detail
