/*
 * Reads a product's stock on hand in a storage and builds the short-stock warning that bill
 * windows show while lines are edited.
 */
#include "client/stock/stockcheck.h"

#include <QSqlQuery>

#include "client/frameworks/values.h"
#include "database/connection.h"

namespace tessor::client {

double stockOnHand(Connection& c, const QVariant& storage, const QVariant& product) {
    QSqlQuery q = c.exec(
        QStringLiteral("Select fCurQty from tStorageTotal where fStorageID=:StorageID and fProductID=:ProductID"),
        {{QStringLiteral("StorageID"), storage.toInt()}, {QStringLiteral("ProductID"), product.toInt()}});
    // A missing row, as for a product never held in that storage, counts as zero.
    return q.next() ? q.value(0).toDouble() : 0.0;
}

QString shortStockWarning(Connection& c, const QVariant& storage, const QVariant& product, const QVariant& qty) {
    if (blank(qty) || blank(product) || blank(storage)) return {};
    const double onHand = stockOnHand(c, storage, product);
    // An equal quantity passes: 5 against 5 on hand gives no warning, while 5.5 does.
    if (qty.toDouble() <= onHand) return {};
    return QStringLiteral("库存数量不足！") + QStringLiteral("\n\r") + QStringLiteral("此产品在当前仓库的数量为：") +
           QString::number(onHand, 'g', 15);
}

}  // namespace tessor::client
