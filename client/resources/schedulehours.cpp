/*
 * Turns decimal capacities into exact hundredths and quantities into whole schedule hours, using
 * integer arithmetic only.
 */
#include "client/resources/schedulehours.h"

#include <cmath>

namespace tessor::client {

qint64 hundredths(const QVariant& value) {
    if (value.isNull()) return 0;
    return qint64(std::llround(value.toDouble() * 100));
}

qint64 scheduleHours(qint64 qty, int units, const QVariant& capacity) {
    const qint64 cap = hundredths(capacity);
    if (cap <= 0 || units <= 0) return -1;
    // qty / (units * cap / 100) + 9/10 = (1000 qty + 9 units cap) / (10 units cap)
    const __int128 per = __int128(units) * cap;
    // Example: 210 pieces, 2 units at capacity 50 give per 10000 and num 300000, so 300000 /
    // 100000 is 3 hours.
    const __int128 num = __int128(1000) * qty + 9 * per;
    return qint64(num / (10 * per));
}

}  // namespace tessor::client
