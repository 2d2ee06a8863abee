#pragma once

#include <QString>

#include "database/connection.h"

namespace tessor::test {

// Master data the bill windows stand on, and bills in each state, written by SQL as
// the windows would leave them.
struct BillData {
    int customer = 0, customer2 = 0;
    int product1 = 0, product2 = 0, product3 = 0;
    int contract = 0;  // confirmed, with two lines, not yet ordered
    QString contractNo;
    QString seller;

    static BillData seed(Connection& c);
};

enum class OrderState { Unconfirmed, Confirmed, Voided, Finished };

// A sell order with two lines (10 × 5.50 and 3 × 2.00) in the given state.
int makeOrder(Connection& c, const BillData& d, OrderState state, const QString& maker = QStringLiteral("制单人"),
              const QString& contractNo = {});
QString orderNo(Connection& c, int id);
int countOf(Connection& c, const QString& sql, int id = 0);

}  // namespace tessor::test
