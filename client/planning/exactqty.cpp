/*
 * Holds a decimal as a 128-bit integer count of units plus a power-of-ten scale, so parsing,
 * multiplying, adding and rounding are all exact integer steps. Every result is normalized, so
 * equal values also have equal fields. Digits after the point are capped at kMaxScale, and any
 * integer overflow throws data::DataError through outOfRange, so a quantity is either exact or
 * rejected.
 */
#include "client/planning/exactqty.h"

#include <algorithm>
#include <cmath>

#include "dataset/errors.h"

namespace tessor::client {

namespace {

constexpr int kMaxScale = 30;

__int128 tenTo(int n) {
    __int128 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

[[noreturn]] void outOfRange() { throw data::DataError(QStringLiteral("用量超出范围，无法分解！")); }

}  // namespace

ExactQty ExactQty::fromText(const QString& text) {
    const QString t = text.trimmed();
    ExactQty q;
    bool negative = false, point = false, digits = false;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // A sign is taken only as the first character. A second point or any other character is
        // invalid, and a lone sign or point has no digits and is rejected as well.
        if (i == 0 && (c == u'-' || c == u'+')) {
            negative = c == u'-';
        } else if (c == u'.' && !point) {
            point = true;
        } else if (c.isDigit()) {
            digits = true;
            // The check comes before the digit is added: past 10^36 another digit could leave
            // __int128's range, and at most 30 digits after the point are read.
            if (q.units_ > tenTo(36) || q.scale_ >= kMaxScale) outOfRange();
            q.units_ = q.units_ * 10 + c.digitValue();
            if (point) ++q.scale_;
        } else {
            throw data::DataError(QStringLiteral("“%1”不是有效的数值").arg(text));
        }
    }
    if (!digits) throw data::DataError(QStringLiteral("“%1”不是有效的数值").arg(text));
    if (negative) q.units_ = -q.units_;
    q.normalize();
    return q;
}

ExactQty ExactQty::fromValue(const QVariant& value) {
    if (value.isNull()) return {};
    if (value.typeId() == QMetaType::QString) return fromText(value.toString());
    // a numeric(10,2) read as the nearest double: its two decimals are exact
    const double d = value.toDouble();
    if (std::isfinite(d) && std::fabs(d) < 1e15) {
        // Example: 0.1 read as a double makes d*100 slightly above 10, llround gives 10 units at
        // scale 2, and normalize turns that into 1 at scale 1.
        ExactQty q(std::llround(d * 100), 2);
        q.normalize();
        return q;
    }
    // Larger and non-finite values go through their two-decimal text, and fromText rejects text it
    // cannot read.
    return fromText(QString::number(d, 'f', 2));
}

void ExactQty::normalize() {
    // Example: 12.50 is held as 1250 at scale 2 and becomes 125 at scale 1.
    while (scale_ > 0 && units_ % 10 == 0) {
        units_ /= 10;
        --scale_;
    }
    if (units_ == 0) scale_ = 0;
}

ExactQty ExactQty::operator*(const ExactQty& o) const {
    ExactQty r;
    if (__builtin_mul_overflow(units_, o.units_, &r.units_)) outOfRange();
    // Example: 1.5 × 0.25 is 15 × 25 = 375 at scale 1+2, which is 0.375.
    r.scale_ = scale_ + o.scale_;
    r.normalize();
    if (r.scale_ > kMaxScale) {
        // far below what any stored quantity can show; kept exact to 30 decimals
        r = ExactQty(r.units_, r.scale_).rounded(kMaxScale);
    }
    return r;
}

ExactQty ExactQty::operator+(const ExactQty& o) const {
    const int scale = std::max(scale_, o.scale_);
    __int128 a = 0, b = 0, sum = 0;
    // Example: 1.5 + 0.25 is aligned to scale 2 as 150 + 25 = 175, which is 1.75.
    if (__builtin_mul_overflow(units_, tenTo(scale - scale_), &a) ||
        __builtin_mul_overflow(o.units_, tenTo(scale - o.scale_), &b) || __builtin_add_overflow(a, b, &sum))
        outOfRange();
    ExactQty r(sum, scale);
    r.normalize();
    return r;
}

bool ExactQty::operator==(const ExactQty& o) const { return units_ == o.units_ && scale_ == o.scale_; }

ExactQty ExactQty::rounded(int decimals) const {
    if (scale_ <= decimals) return *this;
    const __int128 div = tenTo(scale_ - decimals);
    // Division truncates toward zero, so the remainder keeps the sign. Rounding 0.125 to two
    // decimals gives 12 with rest 5, which reaches half of 10, so the result is 0.13. For -0.125
    // it gives -12 with rest -5, so the result is -0.13.
    __int128 q = units_ / div;
    const __int128 rest = units_ % div;
    // half away from zero
    if (rest * 2 >= div) ++q;
    if (rest * 2 <= -div) --q;
    ExactQty r(q, decimals);
    r.normalize();
    return r;
}

QString ExactQty::text() const {
    const bool negative = units_ < 0;
    __int128 u = negative ? -units_ : units_;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(u % 10)));
        u /= 10;
    } while (u > 0);
    if (scale_ > 0) {
        while (digits.size() <= scale_) digits.prepend(u'0');
        digits.insert(digits.size() - scale_, u'.');
    }
    return negative ? u'-' + digits : digits;
}

double ExactQty::toDouble() const {
    // both exact as doubles: one correctly rounded division gives the nearest double, as
    // reading the decimal text would
    if (scale_ <= 18 && units_ > -(__int128(1) << 53) && units_ < (__int128(1) << 53))
        return double(qint64(units_)) / double(qint64(tenTo(scale_)));
    return text().toDouble();
}

}  // namespace tessor::client
