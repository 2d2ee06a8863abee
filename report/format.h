#pragma once

#include <QString>
#include <QVariant>

namespace tessor::report {

// A value as a report prints it.
// Numbers: "0" and "#" digit places, "." decimal point, "," anywhere before it for thousands,
// text in quotes or any other characters before and after copied as they are; up to three
// sections "positive;negative;zero" (the negative section shows the absolute value; an empty
// section falls back to the first). Rounds half away from zero on the decimal digits as shown,
// so 2.675 with "0.00" prints 2.68. Numbers held as text (numeric columns) are read exactly.
// Dates and times: yyyy yy m mm d dd ddd dddd h hh n nn s ss z zzz (letters in any case;
// "m" after "h" means minutes), other characters copied; text read as an ISO date is formatted too.
// NULL prints as nothing. Without a format: dates as yyyy-mm-dd (with hh:nn:ss unless midnight),
// numbers as plain decimals.
QString formatValue(const QVariant& value, const QString& format = {});

// Decimal text of a number without exponent or trailing zeros; empty for non-numbers.
QString decimalText(const QVariant& value);

}  // namespace tessor::report
