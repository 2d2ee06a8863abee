#pragma once

#include <QVariant>
#include <QtGlobal>

namespace tessor::client {

// The whole hours `units` identical units need to make `qty` pieces at `capacity` pieces
// an hour each: Int(qty ÷ (units × capacity) + 0.9), so a remainder below a tenth of an
// hour is dropped and one from a tenth on is a full hour. Worked in exact decimals (the
// capacity has two), so 205 pieces at 2 × 50 are 2 hours, not a binary 2.9499…→2 or 3.
// -1 when the capacity or the units are not above zero.
qint64 scheduleHours(qint64 qty, int units, const QVariant& capacity);

// A decimal value of two places as hundredths, exactly (numeric values arrive as text
// or double).
qint64 hundredths(const QVariant& value);

}  // namespace tessor::client
