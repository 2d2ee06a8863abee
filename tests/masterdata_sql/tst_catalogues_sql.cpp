// The catalogue and product tables: code trees, unique codes, required fields, refused
// deletes of rows in use, employee kinds, the codes the database copies.
#include <QSqlRecord>
#include <QTest>

#include "tests/masterdata_sql/sqltest.h"

using namespace tessor;
using test::errorOf;
using test::TestDatabase;

// Qt runs the private slots in the order declared here, and slots with a _data twin run once per
// data row. initTestCase builds one shared database for codeInTree, requiredAndUnique, deleteInUse
// and deleteWhatIsNotInUse. Those slots either only read, expect every statement to be refused, or
// roll back, so the shared rows stay as initTestCase wrote them. The other slots build a private
// TestDatabase when they need a known empty or fresh state.
class TestCataloguesSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void codeInTree_data();
    void codeInTree();
    void treeRules_data();
    void treeRules();
    void concurrentWritesGetTheMessages();
    void bulkStatementsOfAnySize();
    void requiredAndUnique_data();
    void requiredAndUnique();
    void deleteInUse_data();
    void deleteInUse();
    void deleteWhatIsNotInUse();
    void employeeKinds();
    void copiedCodesFollow();

private:
    // Owned here: created in initTestCase and deleted in cleanupTestCase. It is null outside that
    // span.
    TestDatabase* db_ = nullptr;
    // Dereferences db_, so it may only be called between initTestCase and cleanupTestCase.
    Connection& c() { return db_->connection(); }
};

// Shared rows: a unit, a type tree with products, a BOM, partners, employees.
void TestCataloguesSql::initTestCase() {
    // Rows named with 空 are referenced by nothing, so deleteWhatIsNotInUse can remove them. KIT is
    // a BOM parent with a picture but no BOM uses it as a part. CP01 is referenced only by
    // tProductOUT. SH01 is used both by the BOM and by tProductOUT. tLaterBill and tLaterLine
    // stand for tables outside the catalogues that refer to them. tLaterBill has a table comment
    // and tLaterLine has none, which decides how deleteInUse's messages name them.
    db_ = new TestDatabase;
    db_->run(R"(
        insert into tUnits (fName) values ('件'), ('米'), ('空闲');
        insert into tProductType (fID, fCode, fName, fParentID) values
          (1, 'Z1', '成品', 0), (2, 'Z1-1', '衬衫', 1), (3, 'Z1-10', '裤子', 1), (4, 'Z2', '面料', 0);
        insert into tProduct (fID, fCode, fName, fTypeID, fUnitsName) values
          (1, 'SH01', '衬衫', 2, '件'), (2, 'PT01', '裤子', 3, '件'), (3, 'FB01', '棉布', 4, '米'),
          (4, 'KIT', '套装', 1, '件'), (5, 'CP01', '客户款', 2, '件');
        insert into tBOM (fParentID, fPartID, fQty) values (1, 3, 1.5), (4, 1, 1), (4, 2, 1);
        insert into tProductImage (fProductID, fImage) values (4, '\xffd8ffd9');
        insert into tProductOUT (fCode, fName, fProdIDIN) values ('C-SH', '客户衬衫', 1), ('C-CP', '客户款', 5);
        insert into tDepartment (fID, fCode, fName, fParentID) values (1, 'D1', '销售部', 0), (2, 'D2', '空部门', 0);
        insert into tEType (fName) values ('工人'), ('空类型');
        insert into tEmployee (fCode, fName, fDeptID, fTypeID, fSex)
          select 'E01', '张三', 1, fID, '男' from tEType where fName = '工人';
        insert into tArea (fID, fCode, fName, fParentID) values (1, 'A1', '华东', 0), (2, 'A2', '空地区', 0);
        insert into tPType (fID, fCode, fName) values (1, 'PT1', '面料商'), (2, 'PT2', '空类别');
        insert into tCustomer (fCode, fName, fAreaID) values ('K01', '客户一', 1);
        insert into tProvider (fCode, fName, fTypeID) values ('G01', '供应商一', 1);
        insert into tStorage (fCode, fName) values ('S01', '成品仓'), ('S02', '空仓');
        insert into tMoney (fMoney, fRate) values ('人民币', 1);
        insert into tFee (fName) values ('电费');
        insert into tTranMode (fTranName) values ('汽运');
        -- tables added later refer to the catalogues; a comment names them in messages
        create table tLaterBill (fID serial primary key, fStorageID integer references tStorage (fID),
                                 fMoneyID integer references tMoney (fID), fTranID integer references tTranMode (fID));
        comment on table tLaterBill is '出库单';
        create table tLaterLine (fID serial primary key, fCustomerID integer references tCustomer (fID),
                                 fFee varchar(50) references tFee (fName));
        insert into tLaterBill (fStorageID, fMoneyID, fTranID) select 1, 1, 1;
        insert into tLaterLine (fCustomerID, fFee) select fID, '电费' from tCustomer;
    )");
}

// Runs once, after every slot, and drops the shared database.
void TestCataloguesSql::cleanupTestCase() { delete db_; }

// The rows define fn_code_in_tree. A code is in a root's tree when it equals the root, or starts
// with the root followed by '-', ignoring case. '_' and '%' in the root are literal characters,
// not LIKE wildcards. A null code is in no tree, and an empty root holds every code. Example:
// "01-10" against "01-1" matches the first four characters, but the next one is '0', not '-', so
// it is outside.
void TestCataloguesSql::codeInTree_data() {
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("inTree");
    QTest::newRow("itself") << QVariant("01-1") << "01-1" << true;
    QTest::newRow("child") << QVariant("01-1-3") << "01-1" << true;
    QTest::newRow("grandchild") << QVariant("01-1-3-2") << "01" << true;
    QTest::newRow("longer sibling") << QVariant("01-10") << "01-1" << false;
    QTest::newRow("no separator") << QVariant("01-1A") << "01-1" << false;
    QTest::newRow("parent is not in child") << QVariant("01") << "01-1" << false;
    QTest::newRow("underscore literal") << QVariant("A_B-1") << "A_B" << true;
    QTest::newRow("underscore no wildcard") << QVariant("AXB-1") << "A_B" << false;
    QTest::newRow("percent literal") << QVariant("A%-1") << "A%" << true;
    QTest::newRow("percent no wildcard") << QVariant("AB-1") << "A%" << false;
    QTest::newRow("percent root itself") << QVariant("A%") << "A%" << true;
    QTest::newRow("case-insensitive") << QVariant("ab-1") << "AB" << true;
    QTest::newRow("empty root holds all") << QVariant("X") << "" << true;
    // A QVariant of type QString with no value is a null variant, so it is bound as SQL null.
    QTest::newRow("no code") << QVariant(QMetaType(QMetaType::QString)) << "01" << false;
}

// The code column is a QVariant rather than a QString so that the null row reaches the function as
// SQL null.
void TestCataloguesSql::codeInTree() {
    QFETCH(QVariant, code);
    QFETCH(QString, root);
    QFETCH(bool, inTree);
    QCOMPARE(c().scalar("select fn_code_in_tree(:code, :root)", {{"code", code}, {"root", root}}).toBool(), inTree);
}

// All three tree tables keep the same code rules. Only the wording of the duplicate-code message
// differs per table.
void TestCataloguesSql::treeRules_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("duplicate");
    QTest::newRow("product types") << "tProductType" << "产品类别编码重复，请重新输入";
    QTest::newRow("areas") << "tArea" << "地区编码重复，请重新输入";
    QTest::newRow("departments") << "tDepartment" << "部门编码重复，请重新输入";
}

// Uses a private database so that codes such as "01" do not clash with the shared rows. Each data
// row runs the whole sequence below against one table, starting empty.
void TestCataloguesSql::treeRules() {
    QFETCH(QString, table);
    QFETCH(QString, duplicate);
    TestDatabase db;
    Connection& c = db.connection();
    // The parent id is looked up from the parent's code. An empty or unknown code gives 0 through
    // coalesce, which makes a root. The literal 'stale' sent in fParentCode shows that the
    // database overwrites this column.
    const QString ins = "insert into " + table +
                        " (fCode, fName, fParentID, fParentCode) values (:code, 'n', "
                        "coalesce((select fID from " + table + " where fCode = :parent), 0), 'stale')";
    // errorOf returns the database's message, or an empty string when the statement succeeds.
    auto insert = [&](const QString& code, const QString& parent = {}) {
        return errorOf(c, ins, {{"code", code}, {"parent", parent}});
    };
    // "AB%" and "AXY" would fall under "A_%" if '_' and '%' acted as wildcards, so subtree("A_%")
    // below proves they are literal. "T-SHIRT" sets up the later refusal of "T". Every seed must
    // insert cleanly.
    for (auto [code, parent] : {std::pair{"01", ""}, {"01-1", "01"}, {"01-10", "01"}, {"01-1-1", "01-1"},
                                {"A_%", ""}, {"A_%-1", "A_%"}, {"AB%", ""}, {"AXY", ""}, {"T-SHIRT", ""}})
        QCOMPARE(insert(code, parent), QString());

    // the sub-trees by code are the sub-trees by parent
    auto subtree = [&](const QString& root) {
        // Lists the codes of a root's sub-tree, sorted. With no match, string_agg yields null,
        // which reads back as an empty string; subtree("A_") relies on this.
        return c.scalar("select string_agg(fCode, ' ' order by fCode) from " + table +
                            " where fn_code_in_tree(fCode, :root)",
                        {{"root", root}})
            .toString();
    };
    // "01-10" is not in the tree of "01-1", although its text starts with it.
    QCOMPARE(subtree("01-1"), QStringLiteral("01-1 01-1-1"));
    QCOMPARE(subtree("01"), QStringLiteral("01 01-1 01-1-1 01-10"));
    QCOMPARE(subtree("A_%"), QStringLiteral("A_% A_%-1"));
    QCOMPARE(subtree("A_"), QString());
    // the parent's code comes from the parent, whatever the client sent
    QCOMPARE(c.scalar("select fParentCode from " + table + " where fCode = '01-1-1'").toString(),
             QStringLiteral("01-1"));
    // A root row's fParentCode reads back empty.
    QCOMPARE(c.scalar("select fParentCode from " + table + " where fCode = '01'").toString(), QString());

    // A child's code must start with the parent's code plus '-' and have text after it. "02-1" has
    // the wrong prefix, "011" has no separator, and "01-" has nothing after it. The message quotes
    // the required prefix.
    QCOMPARE(insert("02-1", "01"), QStringLiteral("子类的代码必须继承父类的代码：应以“01-”开头"));
    QCOMPARE(insert("011", "01"), QStringLiteral("子类的代码必须继承父类的代码：应以“01-”开头"));
    QCOMPARE(insert("01-", "01"), QStringLiteral("子类的代码必须继承父类的代码：应以“01-”开头"));
    // The prefix is compared literally: '_' in the parent "A_%" does not accept the '%' in "A%-2".
    QCOMPARE(insert("A%-2", "A_%"), QStringLiteral("子类的代码必须继承父类的代码：应以“A_%-”开头"));
    // A code lying inside an existing sub-tree must go under the deepest node holding it. "01-1-2"
    // belongs to "01-1", so parent "01" is refused. "01-5" sent with no parent belongs to "01".
    QCOMPARE(insert("01-1-2", "01"), QStringLiteral("代码“01-1-2”属于已有的“01-1”，请在“01-1”下增加子类"));
    QCOMPARE(insert("01-5", ""), QStringLiteral("代码“01-5”属于已有的“01”，请在“01”下增加子类"));
    // The converse check: a new code may not sit above existing codes that have no link to it, so
    // "T" is refused while "T-SHIRT" exists.
    QCOMPARE(insert("T", ""), QStringLiteral("已有代码“T-SHIRT”以“T-”开头，不能再用“T”作代码"));
    // Duplicates are found ignoring case: "a_%" clashes with "A_%".
    QCOMPARE(insert("a_%", ""), duplicate);
    // Sends a parent id directly instead of through the lookup, so a missing parent is refused
    // rather than turned into a root.
    QCOMPARE(errorOf(c, "insert into " + table + " (fCode, fName, fParentID) values ('09-1', 'n', 999999)"),
             QStringLiteral("父类不存在，可能已被删除，请刷新后重新选择"));

    // A row with children cannot change its code. A leaf's new code goes through the same
    // placement rules as an insert: "01-1-x" lies in "01-1"'s sub-tree, while "01-11" stays a
    // child of "01". Changing other columns is allowed even with children.
    QCOMPARE(errorOf(c, "update " + table + " set fCode = '03' where fCode = '01'"),
             QStringLiteral("“01”下还有子类，不能修改它的代码"));
    QCOMPARE(errorOf(c, "update " + table + " set fCode = '01-1-x' where fCode = '01-10'"),
             QStringLiteral("代码“01-1-x”属于已有的“01-1”，请在“01-1”下增加子类"));
    QCOMPARE(errorOf(c, "update " + table + " set fCode = '01-11' where fCode = '01-10'"), QString());
    QCOMPARE(errorOf(c, "update " + table + " set fName = 'renamed' where fCode = '01'"), QString());

    // The delete is refused while a child exists. Once the leaf "01-1-1" is gone, the same delete
    // passes.
    QCOMPARE(errorOf(c, "delete from " + table + " where fCode = '01-1'"), QStringLiteral("请先删除子类"));
    QCOMPARE(errorOf(c, "delete from " + table + " where fCode = '01-1-1'"), QString());
    QCOMPARE(errorOf(c, "delete from " + table + " where fCode = '01-1'"), QString());
    QCOMPARE(insert("01-1", "01"), QString());  // the code is free again
}

// Two clerks at once: the second waits for the first and then gets the readable message,
// not the text of a unique index or a foreign key.
// An import or an upgrade writes a whole catalogue in one statement: the checks hold
// without running out of locks, and a duplicate inside it still gets the message.
void TestCataloguesSql::bulkStatementsOfAnySize() {
    // Uses a private database, because 50,000 products and customers would swamp the shared
    // fixture.
    TestDatabase db;
    Connection& a = db.connection();
    // The products below need unit '件' and product type 1.
    a.exec("insert into tUnits (fName) values ('件'); insert into tProductType (fID, fCode, fName) values (1, 'T', '类')");
    const QString bulk = "insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
                         "select 'P' || g, '产品' || g, 1, '件' from generate_series(1, %1) g %2";
    // %2 is filled with nothing, so the statement is the plain 50,000-row insert.
    a.exec(bulk.arg(50000).arg(QString()));
    QCOMPARE(a.scalar("select count(*) from tProduct").toInt(), 50000);
    a.exec("insert into tCustomer (fCode, fName) select 'K' || g, '客户' || g from generate_series(1, 50000) g");
    QCOMPARE(a.scalar("select count(*) from tCustomer").toInt(), 50000);
    // a code twice within the statement, in another case than the first
    QCOMPARE(test::errorOf(a, "insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
                              "select 'Q' || g, 'x', 1, '件' from generate_series(1, 3000) g "
                              "union all select 'q17', 'y', 1, '件'"),
             QStringLiteral("产品编码重复，请重新输入"));
    // The refused statement left none of its 3,001 rows behind.
    QCOMPARE(a.scalar("select count(*) from tProduct").toInt(), 50000);
}

// inOtherTransaction runs a statement on a second session. Its get() yields that session's error
// text, or an empty string on success. otherSessionWaitsForLock confirms the second session is
// blocked behind a's open transaction before a ends it, so each case tests a real wait rather than
// a race.
void TestCataloguesSql::concurrentWritesGetTheMessages() {
    TestDatabase db;
    Connection& a = db.connection();
    a.exec("insert into tArea (fCode, fName) values ('01', '华东'); insert into tUnits (fName) values ('件')");

    // a adds a child under '01' without committing. The parent delete waits, and after the commit
    // it sees the child.
    a.begin();
    a.exec("insert into tArea (fCode, fName, fParentID) select '01-1', '上海', fID from tArea where fCode = '01'");
    auto deleteParent = test::inOtherTransaction(db.name(), "delete from tArea where fCode = '01'");
    QVERIFY(test::otherSessionWaitsForLock(a));
    a.commit();
    QCOMPARE(deleteParent.get(), QStringLiteral("请先删除子类"));

    // The second session sends the same storage code in another case. After a commits, it gets the
    // storage duplicate message instead of an index error.
    a.begin();
    a.exec("insert into tStorage (fCode, fName) values ('S1', '一号仓')");
    auto sameCode = test::inOtherTransaction(db.name(), "insert into tStorage (fCode, fName) values ('s1', '另一个')");
    QVERIFY(test::otherSessionWaitsForLock(a));
    a.commit();
    QCOMPARE(sameCode.get(), QStringLiteral("仓库编码重复，请重新输入"));

    // when the first gives up, the second goes through
    a.begin();
    a.exec("insert into tStorage (fCode, fName) values ('S2', '二号仓')");
    auto afterRollback = test::inOtherTransaction(db.name(), "insert into tStorage (fCode, fName) values ('S2', '二号仓')");
    QVERIFY(test::otherSessionWaitsForLock(a));
    a.rollback();
    QCOMPARE(afterRollback.get(), QString());
    // Only the second session's S2 exists: a's row was rolled back.
    QCOMPARE(a.scalar("select count(*) from tStorage where fCode = 'S2'").toInt(), 1);
}

// Each row is one statement run against the shared fixture, with the exact message expected. A
// blank ' ' code counts as empty, and fTypeID 0 counts as missing. A unit must exist in tUnits.
// Codes are unique ignoring case, both on insert and on update. A null or a 0 fProdIDIN counts as
// missing.
void TestCataloguesSql::requiredAndUnique_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    QTest::newRow("product without code")
        << "insert into tProduct (fCode, fName, fTypeID, fUnitsName) values (' ', 'x', 1, '件')"
        << "产品编号不能为空，请重新输入！";
    QTest::newRow("product without type")
        << "insert into tProduct (fCode, fName, fTypeID, fUnitsName) values ('NEW1', 'x', 0, '件')"
        << "产品类别编号不能为空，请重新输入！";
    QTest::newRow("product without unit")
        << "insert into tProduct (fCode, fName, fTypeID, fUnitsName) values ('NEW1', 'x', 1, null)"
        << "计量单位不能为空，请重新输入！";
    QTest::newRow("product with unknown unit")
        << "insert into tProduct (fCode, fName, fTypeID, fUnitsName) values ('NEW1', 'x', 1, '吨')"
        << "计量单位“吨”不存在，请从计量单位中选择";
    QTest::newRow("product code taken, other case")
        << "insert into tProduct (fCode, fName, fTypeID, fUnitsName) values ('sh01', 'x', 1, '件')"
        << "产品编码重复，请重新输入";
    QTest::newRow("product code changed to a taken one")
        << "update tProduct set fCode = 'PT01' where fCode = 'SH01'" << "产品编码重复，请重新输入";
    QTest::newRow("provider without type")
        << "insert into tProvider (fCode, fName) values ('G99', '无类别')" << "供应商类别不能为空，请重新输入！";
    QTest::newRow("customer code taken")
        << "insert into tCustomer (fCode, fName) values ('k01', '重复')" << "客户编码重复，请重新输入";
    QTest::newRow("employee code taken")
        << "insert into tEmployee (fCode, fName, fDeptID, fTypeID, fSex) values ('e01', '李四', 1, 1, '女')"
        << "员工编码重复，请重新输入";
    QTest::newRow("employee sex") << "insert into tEmployee (fCode, fName, fDeptID, fTypeID, fSex) "
                                     "values ('E77', '李四', 1, 1, '未知')"
                                  << "性别只能是“男”或“女”";
    QTest::newRow("unit name taken") << "insert into tUnits (fName) values ('米')" << "单位名称重复，请重新输入";
    QTest::newRow("customer product without product")
        << "insert into tProductOUT (fCode, fName) values ('C-X', '客户产品')" << "产品内部ID不能为空，请重新输入！";
    QTest::newRow("customer product with product 0")
        << "insert into tProductOUT (fCode, fName, fProdIDIN) values ('C-X', '客户产品', 0)"
        << "产品内部ID不能为空，请重新输入！";
    QTest::newRow("employee without department")
        << "insert into tEmployee (fCode, fName, fDeptID, fTypeID, fSex) values ('E78', '李四', 0, 1, '女')"
        << "所属部门不能为空，请重新输入！";
    QTest::newRow("currency without rate")
        << "insert into tMoney (fMoney) values ('美元')" << "税率不能为空，请重新输入！";
    QTest::newRow("fee without name") << "insert into tFee (fNotes) values ('x')" << "费用名称不能为空，请重新输入！";
}

// Runs outside a transaction. This relies on every statement here being refused; one that passed
// would leave its row for later slots.
void TestCataloguesSql::requiredAndUnique() {
    QFETCH(QString, sql);
    QFETCH(QString, message);
    QCOMPARE(errorOf(c(), sql), message);
}

// The message names the first user found. SH01 is used by the BOM and by tProductOUT, and the BOM
// is what is named. Tables created in initTestCase are named by their table comment ('出库单' for
// tLaterBill), or by their lower-case table name when they have none. A provider type is named by
// fName, not by its code. A fee is referenced by its name column.
void TestCataloguesSql::deleteInUse_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    QTest::newRow("unit") << "delete from tUnits where fName = '件'" << "计量单位“件”已被存货档案使用，不能删除！";
    QTest::newRow("product type") << "delete from tProductType where fCode = 'Z2'"
                                  << "产品类别“Z2”已被存货档案使用，不能删除！";
    QTest::newRow("component") << "delete from tProduct where fCode = 'FB01'" << "存货“FB01”已被产品BOM使用，不能删除！";
    QTest::newRow("customer product") << "delete from tProduct where fCode = 'SH01'"
                                      << "存货“SH01”已被产品BOM使用，不能删除！";
    QTest::newRow("only a customer product") << "delete from tProduct where fCode = 'CP01'"
                                             << "存货“CP01”已被客户产品使用，不能删除！";
    QTest::newRow("employee type") << "delete from tEType where fName = '工人'" << "员工类型“工人”已被职员使用，不能删除！";
    QTest::newRow("department") << "delete from tDepartment where fCode = 'D1'" << "部门“D1”已被职员使用，不能删除！";
    QTest::newRow("area") << "delete from tArea where fCode = 'A1'" << "地区“A1”已被客户使用，不能删除！";
    QTest::newRow("provider type") << "delete from tPType where fCode = 'PT1'"
                                   << "供应商类别“面料商”已被供应商使用，不能删除！";
    QTest::newRow("storage, later table") << "delete from tStorage where fCode = 'S01'"
                                          << "仓库“S01”已被出库单使用，不能删除！";
    QTest::newRow("currency") << "delete from tMoney" << "币种“人民币”已被出库单使用，不能删除！";
    QTest::newRow("transport mode") << "delete from tTranMode" << "运输方式“汽运”已被出库单使用，不能删除！";
    QTest::newRow("customer, table without comment") << "delete from tCustomer where fCode = 'K01'"
                                                     << "客户“K01”已被tlaterline使用，不能删除！";
    QTest::newRow("fee by name") << "delete from tFee" << "费用项目“电费”已被tlaterline使用，不能删除！";
}

// Each delete runs in a transaction that is rolled back, so one that wrongly passes cannot remove
// shared rows for later rows. The rollback comes before the QCOMPARE calls, because a failing
// compare returns at once and would otherwise leave the transaction open. DbError is caught
// directly to also read the SQLSTATE. 23503 is PostgreSQL's foreign_key_violation.
void TestCataloguesSql::deleteInUse() {
    QFETCH(QString, sql);
    QFETCH(QString, message);
    Connection& c = this->c();
    c.begin();
    QString error, sqlState;
    try {
        c.exec(sql);
    } catch (const DbError& e) {
        error = e.message();
        sqlState = e.sqlState();
    }
    c.rollback();
    QCOMPARE(error, message);
    QCOMPARE(sqlState, QStringLiteral("23503"));
}

// Everything is rolled back at the end, so the shared rows survive for any later slot.
void TestCataloguesSql::deleteWhatIsNotInUse() {
    Connection& c = this->c();
    c.begin();
    // an assembly that nothing uses: its BOM lines and picture go with it
    QCOMPARE(errorOf(c, "delete from tProduct where fCode = 'KIT'"), QString());
    // KIT was the parent of two BOM lines. Both go, and so does its only picture, leaving SH01's
    // line for FB01 as the single BOM row.
    QCOMPARE(c.scalar("select count(*) from tBOM where fParentID = 4").toInt(), 0);
    QCOMPARE(c.scalar("select count(*) from tProductImage").toInt(), 0);
    QCOMPARE(c.scalar("select count(*) from tBOM").toInt(), 1);
    // Each of these rows, or whole tables, is referenced by nothing, so each delete must pass.
    for (const char* sql : {"delete from tUnits where fName = '空闲'", "delete from tDepartment where fCode = 'D2'",
                            "delete from tEType where fName = '空类型'", "delete from tArea where fCode = 'A2'",
                            "delete from tPType where fCode = 'PT2'", "delete from tStorage where fCode = 'S02'",
                            "delete from tProductOUT", "delete from tEmployee"})
        QCOMPARE(errorOf(c, sql), QString());
    c.rollback();
}

// Uses a fresh database: it already holds four built-in employee types, flagged 1, 2, 3 and 5.
// Their names and flags can be neither changed nor deleted, and no insert may set a flag. Types
// users add may have their notes edited.
void TestCataloguesSql::employeeKinds() {
    TestDatabase db;
    Connection& c = db.connection();
    QCOMPARE(test::rowsText(c, "select fFlag, fName from tEType order by fFlag"),
             QStringLiteral("1|销售员,2|采购员,3|仓管员,5|出纳员"));
    QCOMPARE(errorOf(c, "update tEType set fName = '业务员' where fFlag = 1"),
             QStringLiteral("“销售员”是系统内置的员工类型，不能修改！"));
    QCOMPARE(errorOf(c, "delete from tEType where fFlag = 3"), QStringLiteral("“仓管员”是系统内置的员工类型，不能删除！"));
    QCOMPARE(errorOf(c, "update tEType set fFlag = 0 where fFlag = 5"),
             QStringLiteral("“出纳员”是系统内置的员工类型，不能修改！"));
    QCOMPARE(errorOf(c, "insert into tEType (fName, fFlag) values ('第二种销售员', 1)"),
             QStringLiteral("员工类型的内置标志不能设置"));
    QCOMPARE(errorOf(c, "insert into tEType (fName) values ('工人')"), QString());
    QCOMPARE(errorOf(c, "update tEType set fNotes = '车间' where fName = '工人'"), QString());
    // The second '工人' clashes with the one added at the start of this block.
    QCOMPARE(errorOf(c, "insert into tEType (fName) values ('工人')"), QStringLiteral("员工类型名称重复，请重新输入"));

    // Creates one employee per type row in department '01', coded 'E' plus the type's flag. Only
    // the cashier (flag 5) gets status 0.
    c.exec(R"(
        insert into tDepartment (fCode, fName) values ('01', '公司');
        insert into tEmployee (fCode, fName, fDeptID, fTypeID, fSex, fStatus)
          select 'E' || t.fFlag, '职员' || t.fFlag, d.fID, t.fID, '女', case when t.fFlag = 5 then 0 else 1 end
            from tEType t, tDepartment d;
    )");
    // Each view picks employees by their type's flag. vCashier also lists those with status 0.
    QCOMPARE(test::rowsText(c, "select fCode from vSeller"), QStringLiteral("E1"));
    QCOMPARE(test::rowsText(c, "select fCode from vBuyer"), QStringLiteral("E2"));
    QCOMPARE(test::rowsText(c, "select fCode from vStorageManager"), QStringLiteral("E3"));
    QCOMPARE(test::rowsText(c, "select fCode, fStatus from vCashier"), QStringLiteral("E5|0"));  // former ones too
    // fDeptCode was not sent by the insert; the database filled it from fDeptID for all five
    // employees.
    QCOMPARE(c.scalar("select count(*) from tEmployee where fDeptCode = '01'").toInt(), 5);
}

// fTypeCode, fAreaCode, fDeptCode and unit names are kept by the database.
void TestCataloguesSql::copiedCodesFollow() {
    TestDatabase db;
    Connection& c = db.connection();
    // A fresh database, so the type and department ids written here are the ones the later
    // statements use.
    c.exec(R"(
        insert into tUnits (fName) values ('件');
        insert into tProductType (fID, fCode, fName, fParentID) values (1, '01', '成品', 0), (2, '01-1', '衬衫', 1),
                                                                       (3, '01-10', '裤子', 1);
        insert into tDepartment (fID, fCode, fName) values (1, 'D', '公司');
        insert into tDepartment (fID, fCode, fName, fParentID) values (2, 'D-1', '车间', 1);
        insert into tEmployee (fCode, fName, fDeptID, fTypeID, fSex) values ('E1', '张三', 2, 1, '男');
    )");
    // The client's fTypeCode ('wrong', null, '01-1') is ignored in each case and replaced by the
    // code of the row fTypeID points at.
    c.exec("insert into tProduct (fCode, fName, fTypeID, fTypeCode, fUnitsName) values "
           "('A', '衬衫A', 2, 'wrong', '件'), ('B', '裤子B', 3, null, '件'), ('C', '成品C', 1, '01-1', '件')");
    QCOMPARE(test::rowsText(c, "select fCode, fTypeCode from tProduct order by fCode"),
             QStringLiteral("A|01-1,B|01-10,C|01"));
    // The copied code lets fn_code_in_tree select by type sub-tree: B's "01-10" stays outside
    // "01-1".
    QCOMPARE(test::rowsText(c, "select fCode from tProduct where fn_code_in_tree(fTypeCode, '01-1')"),
             QStringLiteral("A"));
    // Moving A to type 3 recomputes its copied code.
    c.exec("update tProduct set fTypeID = 3 where fCode = 'A'");
    QCOMPARE(c.scalar("select fTypeCode from tProduct where fCode = 'A'").toString(), QStringLiteral("01-10"));
    // Renaming type 3's code reaches every product on it, which is now both A and B.
    c.exec("update tProductType set fCode = '01-2' where fCode = '01-10'");
    QCOMPARE(test::rowsText(c, "select fCode, fTypeCode from vProduct order by fCode"),
             QStringLiteral("A|01-2,B|01-2,C|01"));
    // Renaming a unit renames it in every product, so only the new name is left.
    c.exec("update tUnits set fName = '件装' where fName = '件'");
    QCOMPARE(c.scalar("select string_agg(distinct fUnitsName, ',') from tProduct").toString(), QStringLiteral("件装"));
    // A department's new code reaches the employees in it.
    c.exec("update tDepartment set fCode = 'D-9' where fCode = 'D-1'");
    QCOMPARE(c.scalar("select fDeptCode from tEmployee").toString(), QStringLiteral("D-9"));
}

QTEST_GUILESS_MAIN(TestCataloguesSql)
#include "tst_catalogues_sql.moc"
