// The stock position per product that purchase requests propose from (vStorageState, and
// fn_storage_state for a list of products at once): on hand in every storage; in transit
// on confirmed, open purchase orders less what was received, returns ordered again;
// safety stock; booked by open produce orders less what their confirmed issues took of
// each, never below 0 per order.
#include <QSqlQuery>
#include <QTest>

#include "database/connection.h"
#include "tests/support/testdb.h"

using namespace tessor;

namespace {

// A: stock in two storages and a safety stock. B: purchase orders in every state.
// C: booked by three open orders, one listing it twice, one issued beyond its need, one
// issued in part (and an unconfirmed issue). D: booked by an open order; an ended and
// an unconfirmed order need it too, and another order was issued it off its list.
// E: nothing at all.
const char* const kFixture = R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '物料');
insert into tPType (fCode, fName) values ('01', '面料');
insert into tProvider (fCode, fName, fTypeID) select 'P1', '宏达纺织', fID from tPType;
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fMinNum)
select v.c, v.c, t.fID, '件', v.m from tProductType t,
  (values ('A', 8), ('B', null), ('C', null), ('D', 0), ('E', null), ('X', null)) v(c, m);
insert into tStorage (fCode, fName) values ('S1', '原料仓'), ('S2', '辅料仓'), ('S3', '车间仓');

insert into tMaterielIn (fID, fNO, fInDepot, fMaker) select 1, 'RK1', fID, 'x' from tStorage where fCode = 'S1';
insert into tMaterielInSub (fID, fResID, fQty, fPrePrice)
select 1, p.fID, v.q, 1 from tProduct p join (values ('A', 30), ('C', 50), ('D', 40)) v(c, q) on v.c = p.fCode;
update tMaterielIn set fSubmitFlag = 1, fSubmitUser = 'x' where fID = 1;
insert into tMaterielIn (fID, fNO, fInDepot, fMaker) select 2, 'RK2', fID, 'x' from tStorage where fCode = 'S2';
insert into tMaterielInSub (fID, fResID, fQty, fPrePrice) select 2, fID, 12.5, 1 from tProduct where fCode = 'A';
update tMaterielIn set fSubmitFlag = 1, fSubmitUser = 'x' where fID = 2;

insert into tPurchaseOrder (fID, fNO, fProvideID, fMaker)
select g, 'CG' || g, (select fID from tProvider), 'x' from generate_series(1, 4) g;
insert into tPurchaseOrderSub (fID, fResID, fQty, fUnitPrice)
select v.o, p.fID, v.q, 1 from tProduct p, (values (1, 100), (2, 40), (3, 10), (4, 5)) v(o, q) where p.fCode = 'B';
update tPurchaseOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID in (1, 3, 4);
update tPurchaseOrderSub set fIncomingQty = 30, fBackQty = 2 where fID = 1;
update tPurchaseOrder set fFinishFlag = 1, fFinishUser = 'x' where fID = 3;
update tPurchaseOrder set fCancelFlag = 1, fCancelUser = 'x' where fID = 4;

insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker)
select g, 'SC' || g, (select fID from tProduct where fCode = 'X'), 10, 'x' from generate_series(1, 5) g;
insert into tProduceMateriel (fID, fProductID, fQty)
select v.o, p.fID, v.q from tProduct p join (values
  (1, 'C', 20), (1, 'C', 15), (2, 'C', 25), (3, 'C', 10), (3, 'D', 12), (4, 'D', 50), (5, 'D', 7)) v(o, c, q)
  on v.c = p.fCode;
update tProduceOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID <> 5;
update tProduceOrder set fMCFlag = '1' where fID <> 5;
update tProduceOrder set fPCFlag = '1', fBeginFlag = 1 where fID in (2, 3, 4);

insert into tTakeMateriel (fID, fNO, fProduceID, fOutDepot, fInDepot, fType, fMaker)
select v.id, 'LL' || v.id, v.o, (select fID from tStorage where fCode = 'S1'),
       (select fID from tStorage where fCode = 'S3'), v.t, 'x'
from (values (1, 2, '0'), (2, 3, '0'), (3, 3, '0'), (4, 2, '1'), (5, 4, '0')) v(id, o, t);
insert into tTakeMaterielSub (fID, fResID, fQty, fPrePrice)
select v.id, p.fID, v.q, 1 from tProduct p join (values
  (1, 'C', 30), (2, 'C', 4), (3, 'C', 3), (4, 'D', 5), (5, 'D', 20)) v(id, c, q) on v.c = p.fCode;
update tTakeMateriel set fSubmitFlag = 1, fSubmitUser = 'x' where fID <> 3;
update tProduceOrder set fEndFlag = 1 where fID = 4;
)";

}  // namespace

class TestStockPosition : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void position_data();
    void position();
    void listedAtOnce();

private:
    std::unique_ptr<test::TestDatabase> db_;
};

void TestStockPosition::initTestCase() {
    db_ = std::make_unique<test::TestDatabase>();
    db_->run(QString::fromUtf8(kFixture));
}

void TestStockPosition::cleanupTestCase() { db_.reset(); }

void TestStockPosition::position_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("figures");  // on hand / in transit / safety / booked
    QTest::newRow("stock in two storages, safety stock") << "A" << "42.5/0/8/0";
    QTest::newRow("in transit on the open order only") << "B" << "0/72/0/0";
    QTest::newRow("booked less what issues took, per order") << "C" << "16/0/0/41";
    QTest::newRow("ended, unconfirmed and off-list orders book nothing") << "D" << "15/0/0/12";
    QTest::newRow("nothing") << "E" << "0/0/0/0";
}

// By key, as a line chosen by hand reads it.
void TestStockPosition::position() {
    QFETCH(QString, product);
    QFETCH(QString, figures);
    QCOMPARE(db_->connection()
                 .scalar("select trim_scale(fCurNum) || '/' || trim_scale(fInWayNum) || '/' || trim_scale(fMinNum) "
                         "|| '/' || trim_scale(fUsedNum) from vStorageState "
                         "where fID = (select fID from tProduct where fCode = :c)",
                         {{"c", product}})
                 .toString(),
             figures);
}

// A list of products asked at once gives each the figures it has alone; products that do
// not exist give no row.
void TestStockPosition::listedAtOnce() {
    Connection& c = db_->connection();
    QCOMPARE(c.scalar("select count(*) from fn_storage_state(array(select fID from tProduct) || -1)").toInt(),
             c.scalar("select count(*) from tProduct").toInt());
    QCOMPARE(c.scalar("select count(*) from fn_storage_state(array(select fID from tProduct)) f "
                      "full join vStorageState v on v.fID = f.fID "
                      "where (f.fCurNum, f.fInWayNum, f.fMinNum, f.fUsedNum) is distinct from "
                      "      (v.fCurNum, v.fInWayNum, v.fMinNum, v.fUsedNum)")
                 .toInt(),
             0);
}

QTEST_GUILESS_MAIN(TestStockPosition)
#include "tst_stockposition.moc"
