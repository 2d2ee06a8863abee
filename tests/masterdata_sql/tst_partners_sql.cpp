// Customers and providers: opening balances fixed once the account book is in effect, the
// area code the database keeps, partners of an area and its sub-areas.
#include <QSqlRecord>
#include <QTest>

#include "tests/masterdata_sql/sqltest.h"

using namespace tessor;
using test::errorOf;
using test::TestDatabase;

// Each slot builds its own TestDatabase, so the book setting and the rows start fresh.
class TestPartnersSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openingBalances_data();
    void openingBalances();
    void areas();
};

// Customers and providers follow the same opening-balance rules; only the refusal text differs.
void TestPartnersSql::openingBalances_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("refused");
    QTest::newRow("customers") << "tCustomer" << "帐套已经启用，客户的期初应收款和期初定金不能再修改！";
    QTest::newRow("providers") << "tProvider" << "帐套已经启用，供应商的期初应付款和期初可用订金不能再修改！";
}

// The test assumes a new database's book is not yet in effect until fTakeEffect is set to 1 below.
void TestPartnersSql::openingBalances() {
    QFETCH(QString, table);
    QFETCH(QString, refused);
    TestDatabase db;
    Connection& c = db.connection();
    c.exec("insert into tPType (fID, fCode, fName) values (1, 'T', '类别')");
    const QString insert = "insert into " + table + " (fCode, fName, fTypeID, fOriginSum, fRemain) values (:code, '伙伴', 1, :sum, :remain)";

    // before the book takes effect the opening balances are typed freely
    QCOMPARE(errorOf(c, insert, {{"code", "P1"}, {"sum", 1000.5}, {"remain", 200}}), QString());
    // A null fRemain is stored as 0. Both columns read back with four decimals:
    // "1200.0000/0.0000".
    QCOMPARE(errorOf(c, "update " + table + " set fOriginSum = 1200, fRemain = null where fCode = 'P1'"), QString());
    QCOMPARE(c.scalar("select fOriginSum::text || '/' || fRemain::text from " + table).toString(),
             QStringLiteral("1200.0000/0.0000"));

    c.exec("update tBookSetting set fTakeEffect = 1");
    QCOMPARE(errorOf(c, "update " + table + " set fOriginSum = 1300 where fCode = 'P1'"), refused);
    QCOMPARE(errorOf(c, "update " + table + " set fRemain = 1 where fCode = 'P1'"), refused);
    // A new partner may not bring a balance either: sum 0 but remain 5 is refused.
    QCOMPARE(errorOf(c, insert, {{"code", "P2"}, {"sum", 0}, {"remain", 5}}), refused);
    // everything else stays editable, and new partners start at zero
    QCOMPARE(errorOf(c, "update " + table + " set fName = '新名', fOriginSum = 1200.00 where fCode = 'P1'"), QString());
    // A zero sum with a null remain, and a row that omits both, are allowed.
    QCOMPARE(errorOf(c, insert, {{"code", "P3"}, {"sum", 0}, {"remain", QVariant(QMetaType(QMetaType::Double))}}),
             QString());
    QCOMPARE(errorOf(c, "insert into " + table + " (fCode, fName, fTypeID) values ('P4', '伙伴', 1)"), QString());
    // 1200 in total shows that only P1 holds a balance.
    QCOMPARE(c.scalar("select sum(fOriginSum) from " + table).toDouble(), 1200.0);
}

// fAreaCode is derived from fAreaID. The 'wrong' and null codes are replaced. fAreaID 0 is stored
// as null, and its code '01' is dropped, which shows as K4|-1|-.
void TestPartnersSql::areas() {
    TestDatabase db;
    Connection& c = db.connection();
    c.exec(R"(
        insert into tPType (fID, fCode, fName) values (1, 'T', '类别');
        insert into tArea (fID, fCode, fName, fParentID) values (1, '01', '华东', 0);
        insert into tArea (fID, fCode, fName, fParentID) values (2, '01-1', '上海', 1), (3, '01-10', '江苏', 1);
        insert into tArea (fID, fCode, fName, fParentID) values (4, '01-1-1', '浦东', 2);
        insert into tCustomer (fCode, fName, fAreaID, fAreaCode) values
          ('K1', '浦东客户', 4, 'wrong'), ('K2', '上海客户', 2, null), ('K3', '江苏客户', 3, null),
          ('K4', '无地区', 0, '01');
        insert into tProvider (fCode, fName, fTypeID, fAreaID) values ('G1', '上海供应商', 1, 2);
    )");
    QCOMPARE(test::rowsText(c, "select fCode, coalesce(fAreaID, -1), coalesce(fAreaCode, '-') from tCustomer order by fCode"),
             QStringLiteral("K1|4|01-1-1,K2|2|01-1,K3|3|01-10,K4|-1|-"));
    // The copied code selects the sub-tree: K1 in "01-1-1" and K2 in "01-1". K3 in "01-10" is left
    // out.
    QCOMPARE(test::rowsText(c, "select fCode from vCustomer where fn_code_in_tree(fAreaCode, :a) order by fCode",
                            {{"a", "01-1"}}),
             QStringLiteral("K1,K2"));
    QCOMPARE(test::rowsText(c, "select fCode, fAreaName from vProvider"), QStringLiteral("G1|上海"));

    // Changing the area's code updates K3. Setting K4's fAreaID fills in its code, and an unknown
    // id is refused.
    c.exec("update tArea set fCode = '01-3' where fCode = '01-10'");
    QCOMPARE(c.scalar("select fAreaCode from tCustomer where fCode = 'K3'").toString(), QStringLiteral("01-3"));
    c.exec("update tCustomer set fAreaID = 1 where fCode = 'K4'");
    QCOMPARE(c.scalar("select fAreaCode from tCustomer where fCode = 'K4'").toString(), QStringLiteral("01"));
    QCOMPARE(errorOf(c, "update tCustomer set fAreaID = 99 where fCode = 'K4'"),
             QStringLiteral("所选地区不存在，可能已被删除，请重新选择"));
    QCOMPARE(errorOf(c, "delete from tArea where fCode = '01-1-1'"), QStringLiteral("地区“01-1-1”已被客户使用，不能删除！"));
    // "01-1" is also used by K2 and G1, yet the child check is the one reported.
    QCOMPARE(errorOf(c, "delete from tArea where fCode = '01-1'"), QStringLiteral("请先删除子类"));
}

QTEST_GUILESS_MAIN(TestPartnersSql)
#include "tst_partners_sql.moc"
