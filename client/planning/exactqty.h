#pragma once

#include <QString>
#include <QVariant>

namespace tessor::client {

// An exact decimal for the decomposition's quantities: products along a BOM path are
// multiplied out and summed without binary rounding, then rounded once to the two
// decimals the material list keeps.
class ExactQty {
public:
    ExactQty() = default;
    static ExactQty fromText(const QString& text);      // "12.5", "-0.125"; throws data::DataError
    static ExactQty fromValue(const QVariant& value);   // a numeric(10,2) value as read (double or text)
    static ExactQty one() { return ExactQty(1, 0); }

    ExactQty operator*(const ExactQty& o) const;  // throws data::DataError when out of range
    ExactQty operator+(const ExactQty& o) const;
    ExactQty& operator+=(const ExactQty& o) { return *this = *this + o; }
    bool operator==(const ExactQty& o) const;

    // Rounded to `decimals` half away from zero, as numeric(10,2) rounds what it stores.
    ExactQty rounded(int decimals = 2) const;
    QString text() const;  // without trailing zeros
    double toDouble() const;

private:
    ExactQty(__int128 units, int scale) : units_(units), scale_(scale) {}
    void normalize();
    __int128 units_ = 0;
    int scale_ = 0;  // value = units_ / 10^scale_
};

}  // namespace tessor::client
