#pragma once

#include <QString>
#include <QVariant>

namespace tessor {
class Connection;
}

namespace tessor::client {

// The quantity of `product` in `storage` as stock on hand holds it (no row: 0). Throws DbError.
double stockOnHand(Connection& c, const QVariant& storage, const QVariant& product);

// The keeper's warning when `qty` of `product` is more than `storage` holds ("库存数量不足！"
// and the quantity there); empty when it is not, or while the product or storage is not chosen.
// Throws DbError.
QString shortStockWarning(Connection& c, const QVariant& storage, const QVariant& product, const QVariant& qty);

}  // namespace tessor::client
