// Bills of materials: explosion totals over shared sub-assemblies, the trees keyed by node,
// refused cycles (also from two clients at once), the component check.
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTest>

#include "tests/masterdata_sql/sqltest.h"

using namespace tessor;
using test::errorOf;
using test::TestDatabase;

// All functions share one TestDatabase, made in initTestCase; before each function, init deletes
// the products, BOM lines and customer products.
class TestBomSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void explosion_data();
    void explosion();
    void viewListIsKeyedByNode();
    void treeViewPaths();
    void treeViewDepth_data();
    void treeViewDepth();
    void componentChecks();
    void concurrentCycle_data();
    void concurrentCycle();
    void bomParentsAndCustomerProducts();

private:
    // Set in initTestCase and deleted in cleanupTestCase.
    TestDatabase* db_ = nullptr;
    Connection& c() { return db_->connection(); }
    // Returns the fID for a code, inserting the product when it is missing, so tests can name
    // products freely and the same name always maps to the same row.
    int product(const QString& code);
    // Links written as "A>B*2 B>C" (quantity 1 when left out).
    void links(const QString& graph);
    QString partList(const QString& root, const QString& function = QStringLiteral("pBOMPartList"));
};

void TestBomSql::initTestCase() {
    db_ = new TestDatabase;
    // The insert-select in product() makes one row per tProductType row, so exactly one type must
    // exist; the unit '件' it writes is seeded here.
    db_->run("insert into tUnits (fName) values ('件'); insert into tProductType (fCode, fName) values ('01', '物料')");
}

void TestBomSql::cleanupTestCase() { delete db_; }

// The rows that hold product ids are deleted before tProduct.
void TestBomSql::init() { c().exec("delete from tProductOUT; delete from tBOM; delete from tProduct"); }

int TestBomSql::product(const QString& code) {
    const QVariant id = c().scalar("select fID from tProduct where fCode = :c", {{"c", code}});
    if (!id.isNull()) return id.toInt();
    // The name is '品' followed by the code, so code S gets name 品S, which viewListIsKeyedByNode
    // checks.
    return c()
        .scalar("insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
                "select :c, '品' || :c, fID, '件' from tProductType returning fID",
                {{"c", code}})
        .toInt();
}

void TestBomSql::links(const QString& graph) {
    // A token is parent>part with an optional *quantity: "A>B*2" captures A, B and 2, while "A>B"
    // leaves group 3 empty, so the quantity becomes 1. A token that does not match fails with the
    // token as its message.
    static const QRegularExpression link(QStringLiteral("^(\\w+)>(\\w+)(?:\\*([0-9.]+))?$"));
    // An empty graph gives no tokens, so the "no BOM" row inserts nothing.
    for (const QString& l : graph.split(u' ', Qt::SkipEmptyParts)) {
        const auto m = link.match(l);
        QVERIFY2(m.hasMatch(), qPrintable(l));
        c().exec("insert into tBOM (fParentID, fPartID, fQty) values (:p, :c, :q)",
                 {{"p", product(m.captured(1))},
                  {"c", product(m.captured(2))},
                  {"q", m.captured(3).isEmpty() ? QStringLiteral("1") : m.captured(3)}});
    }
}

QString TestBomSql::partList(const QString& root, const QString& function) {
    // Joins the function's rows to product codes and writes each as code=qty, sorted by code;
    // trim_scale drops trailing zeros (2.00 becomes 2), and coalesce turns no rows into an empty
    // text. The function name is spliced into the SQL, so any function that takes a product id and
    // returns fID and fQty fits.
    return c()
        .scalar("select coalesce(string_agg(p.fCode || '=' || trim_scale(x.fQty)::text, ' ' order by p.fCode), '') "
                "from " + function + "(:id) x join tProduct p on p.fID = x.fID",
                {{"id", product(root)}})
        .toString();
}

// A chain root>L1>L2>...>Ln, 2 of each per parent.
static QString chain(int depth) {
    QStringList l;
    // chain(3) gives "L0>L1*2 L1>L2*2 L2>L3*2", so Ln totals 2^n under L0.
    for (int i = 0; i < depth; ++i) l << QStringLiteral("L%1>L%2*2").arg(i).arg(i + 1);
    return l.join(u' ');
}

// n items, each using every later one once: 2^(n-2) paths from the first to the last.
static QString complete(int n) {
    QStringList l;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) l << QStringLiteral("N%1>N%2").arg(i).arg(j);
    return l.join(u' ');
}

void TestBomSql::explosion_data() {
    QTest::addColumn<QString>("graph");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("leaves");  // pBOMPartList
    QTest::addColumn<QString>("items");   // fn_bom_explode: sub-assemblies too
    QTest::newRow("one level") << "A>B*2 A>C*3" << "A" << "B=2 C=3" << "B=2 C=3";
    // Z comes through X as 1x2 and through Y as 3x1, so it totals 5. Only Z is a leaf;
    // fn_bom_explode also lists X and Y.
    QTest::newRow("shared sub-assembly part") << "P>X P>Y*3 X>Z*2 Y>Z" << "P" << "Z=5" << "X=1 Y=3 Z=5";
    // D totals 2x4 + 3x5 = 23.
    QTest::newRow("diamond") << "A>B*2 A>C*3 B>D*4 C>D*5" << "A" << "D=23" << "B=2 C=3 D=23";
    // S totals 1x2 + 1x3 = 5, and L totals 5x0.5 = 2.5.
    QTest::newRow("sub-assembly under two sub-assemblies")
        << "A>B A>C A>D*2 B>S*2 C>S*3 S>L*0.5" << "A" << "D=2 L=2.5" << "B=1 C=1 D=2 L=2.5 S=5";
    // L totals 1 directly plus 2x3 through B, which is 7.
    QTest::newRow("part both direct and inside") << "A>B*2 A>L B>L*3" << "A" << "L=7" << "B=2 L=7";
    QTest::newRow("from a sub-assembly") << "A>B*2 B>C*3 C>D*4" << "B" << "D=12" << "C=3 D=12";
    // Depths 8 and 9 both explode here, although pBOMTreeView refuses 9 levels (see
    // treeViewDepth).
    QTest::newRow("depth 8") << chain(8) << "L0" << "L8=256"
                             << "L1=2 L2=4 L3=8 L4=16 L5=32 L6=64 L7=128 L8=256";
    QTest::newRow("depth 9") << chain(9) << "L0" << "L9=512"
                             << "L1=2 L2=4 L3=8 L4=16 L5=32 L6=64 L7=128 L8=256 L9=512";
    // 0.25x0.25 = 0.0625, and 0.0625x0.01 = 0.000625; comparing as text requires exact decimals.
    QTest::newRow("exact decimals") << "A>B*0.25 B>C*0.25 C>D*0.01" << "A" << "D=0.000625"
                                    << "B=0.25 C=0.0625 D=0.000625";
    QTest::newRow("2^6 paths") << complete(8) << "N0" << "N7=64" << "N1=1 N2=2 N3=4 N4=8 N5=16 N6=32 N7=64";
    // A root without lines and a leaf root both give the empty text.
    QTest::newRow("no BOM") << "" << "A" << "" << "";
    QTest::newRow("leaf") << "A>B" << "B" << "" << "";
}

void TestBomSql::explosion() {
    QFETCH(QString, graph);
    QFETCH(QString, root);
    QFETCH(QString, leaves);
    QFETCH(QString, items);
    links(graph);
    QCOMPARE(partList(root), leaves);
    QCOMPARE(partList(root, "fn_bom_explode"), items);
}

void TestBomSql::viewListIsKeyedByNode() {
    // S is reached under B (1x3 = 3) and under C (2x4 = 8), so the node list must hold it twice.
    links("A>B A>C*2 B>S*3 C>S*4 S>L*0.5");
    QSqlQuery q = c().exec("select v.fNodeID, v.fParentNodeID, v.fParentID, v.fPartID, v.name, v.fQty, v.fTotalQty, "
                           "v.fLevel, v.fBOMID, p.fCode from pBOMViewList(:id) v join tProduct p on p.fID = v.fPartID",
                           {{"id", product("A")}});
    struct Node {
        int parentNode, parent, part;
        QString code, path;
        double total;
    };
    QMap<int, Node> nodes;
    int order = 0;
    while (q.next()) {
        // Node ids must equal the row order, counted from 1.
        QCOMPARE(q.value(0).toInt(), ++order);  // depth-first, numbered from 1
        Node n{q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(9).toString(), {},
               q.value(6).toDouble()};
        // The name column is the code, a space and the product name, e.g. "S 品S".
        QCOMPARE(q.value(4).toString(), n.code + QStringLiteral(" 品") + n.code);
        // The root row has parent node 0, parent 0 and a null fBOMID.
        if (n.parentNode == 0) {
            QCOMPARE(n.parent, 0);
            QVERIFY(q.value(8).isNull());
            n.path = n.code;
        } else {
            // Since a parent row comes first, each path is built from its parent's path. The level
            // is the number of slashes in the parent's path plus one: under A/B, S is at level 2.
            QVERIFY2(nodes.contains(n.parentNode), "a parent comes before its children");
            const Node& p = nodes[n.parentNode];
            QCOMPARE(n.parent, p.part);  // the node's assembly is its parent node's item
            QCOMPARE(q.value(7).toInt(), int(p.path.count(u'/')) + 1);
            n.path = p.path + u'/' + n.code;
        }
        nodes.insert(q.value(0).toInt(), n);
    }
    // Keying by path keeps the same part under two assemblies apart, and QMap sorts the paths, so
    // the text is stable.
    QMap<QString, double> totals;  // by path
    for (const Node& n : nodes) totals.insert(n.path, n.total);
    QStringList paths;
    // The totals are products along each path: A/C/S = 2x4 = 8, and its L = 8x0.5 = 4.
    for (auto i = totals.cbegin(); i != totals.cend(); ++i) paths << i.key() + u'=' + QString::number(i.value());
    // S and its part appear under both B and C
    QCOMPARE(paths.join(u' '), QStringLiteral("A=1 A/B=1 A/B/S=3 A/B/S/L=1.5 A/C=2 A/C/S=8 A/C/S/L=4"));

    // a product without a BOM is a root alone; a product that does not exist gives nothing
    QCOMPARE(test::rowsText(c(), "select fNodeID, fParentNodeID, fParentID, fLevel from pBOMViewList(:id)",
                            {{"id", product("L")}}),
             QStringLiteral("1|0|0|0"));
    // Id 0 matches no product, so no rows come back.
    QCOMPARE(c().scalar("select count(*) from pBOMViewList(0)").toInt(), 0);
}

void TestBomSql::treeViewPaths() {
    links("P>X P>Y*3 X>Z*2 Y>Z X>W*0.5");
    const QString sql =
        "select t.pid, a.fCode, t.aqty::text, b.fCode, t.bqty::text, coalesce(t.cid, 0), coalesce(t.hid, 0) "
        "from pBOMTreeView(:id) t "
        "join tProduct a on a.fID = t.aid left join tProduct b on b.fID = t.bid";
    const int p = product("P");
    // Each row is a two-level path: an assembly under the root with aqty, then its part with bqty,
    // cast to text with two decimals. cid and hid are null at this depth and shown as 0. The rows
    // come in the order X>Z, X>W, Y>Z, which is the function's order, not sorted by code.
    QCOMPARE(test::rowsText(c(), sql, {{"id", p}}),
             QStringLiteral("%1|X|1.00|Z|2.00|0|0,%1|X|1.00|W|0.50|0|0,%1|Y|3.00|Z|1.00|0|0").arg(p));
    // the decomposition's sum over the paths ending at Z: 1x2 + 3x1 per unit
    QCOMPARE(c().scalar("select sum(aqty * bqty) from pBOMTreeView(:id) where bid = :z",
                        {{"id", p}, {"z", product("Z")}})
                 .toDouble(),
             5.0);
    // a product without a BOM: one row with the product alone
    QCOMPARE(test::rowsText(c(), "select pid, coalesce(aid, 0) from pBOMTreeView(:id)", {{"id", product("W")}}),
             QStringLiteral("%1|0").arg(product("W")));
}

void TestBomSql::treeViewDepth_data() {
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("error");
    QTest::newRow("8 levels") << 8 << QString();
    // At 9 levels pBOMTreeView raises this message, which names 9 and 8 levels.
    QTest::newRow("9 levels") << 9 << "该产品的BOM有9层，超过了8层，无法分解";
}

void TestBomSql::treeViewDepth() {
    QFETCH(int, depth);
    QFETCH(QString, error);
    links(chain(depth));
    // At depth 8 the view gives one row whose deepest item is L8, at quantity 2 per parent.
    const QString sql = "select hid, hqty::text from pBOMTreeView(:id)";
    QCOMPARE(errorOf(c(), sql, {{"id", product("L0")}}), error);
    if (error.isEmpty())
        QCOMPARE(test::rowsText(c(), sql, {{"id", product("L0")}}), QStringLiteral("%1|2.00").arg(product("L8")));
    // the part list has no such limit
    QCOMPARE(partList("L0"), QStringLiteral("L%1=%2").arg(depth).arg(1 << depth));
}

void TestBomSql::componentChecks() {
    links("A>B*2 B>C C>D X>Y Y>Z");
    auto check = [&](const QString& parent, const QString& part) {
        // The checks below show pBomPartChedk returning 1 when part is already a direct component,
        // 2 when adding it would close a cycle, and 0 otherwise.
        return c().scalar("select pBomPartChedk(:p, :c)", {{"p", product(parent)}, {"c", product(part)}}).toInt();
    };
    QCOMPARE(check("A", "B"), 1);  // already a component
    QCOMPARE(check("D", "A"), 2);  // A contains D three levels down
    QCOMPARE(check("C", "B"), 2);
    // A as its own part counts as a cycle here, while the insert gives a message of its own for
    // this case.
    QCOMPARE(check("A", "A"), 2);
    QCOMPARE(check("A", "D"), 0);  // a deeper part may also be used directly
    QCOMPARE(check("D", "X"), 0);

    // The inserts below show the checks running on insert, with separate messages for self-link,
    // duplicate, cycle and quantity.
    const QString insert = "insert into tBOM (fParentID, fPartID, fQty) values (:p, :c, :q)";
    auto add = [&](const QString& parent, const QString& part, const QVariant& qty = 1) {
        return errorOf(c(), insert, {{"p", product(parent)}, {"c", product(part)}, {"q", qty}});
    };
    QCOMPARE(add("A", "A"), QStringLiteral("不能与父件相同！"));
    QCOMPARE(add("A", "B"), QStringLiteral("当前子件已经存在！"));
    QCOMPARE(add("D", "A"), QStringLiteral("选择的子件是当前产品的父类！"));
    // Zero and negative quantities get the same message.
    QCOMPARE(add("A", "X", 0), QStringLiteral("用量必须大于零！"));
    QCOMPARE(add("A", "X", -1), QStringLiteral("用量必须大于零！"));
    // The accepted A>D link is used by the relinks below.
    QCOMPARE(add("A", "D"), QString());

    const QString move = "update tBOM set fParentID = :np, fPartID = :nc where fParentID = :p and fPartID = :c";
    auto relink = [&](const QString& p, const QString& c, const QString& np, const QString& nc) {
        return errorOf(this->c(), move,
                       {{"p", product(p)}, {"c", product(c)}, {"np", product(np)}, {"nc", product(nc)}});
    };
    // Turning A>D into C>A would close A>B>C>A.
    QCOMPARE(relink("A", "D", "C", "A"), QStringLiteral("选择的子件是当前产品的父类！"));  // A>B>C>A
    // X>Y>Z becomes Z>X, Y>Z: no cycle once the link X>Y is gone
    QCOMPARE(relink("X", "Y", "Z", "X"), QString());
    // A>B already exists, so turning A>D into A>B is a duplicate.
    QCOMPARE(relink("A", "D", "A", "B"), QStringLiteral("当前子件已经存在！"));
    // An update that leaves parent and part unchanged is not refused as a duplicate of itself.
    QCOMPARE(errorOf(c(), "update tBOM set fQty = 4.5, fNotes = '改' where fParentID = :p", {{"p", product("A")}}),
             QString());
}

void TestBomSql::concurrentCycle_data() {
    QTest::addColumn<QString>("committed");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Each link alone, added to the committed ones, closes no cycle; both together do: X>Y>X,
    // X>Y>Z>X, or A>S>T>A.
    QTest::newRow("two items") << "" << "X>Y" << "Y>X";
    QTest::newRow("three items") << "Y>Z" << "X>Y" << "Z>X";
    QTest::newRow("through a shared part") << "A>S B>S" << "S>T" << "T>A";
}

// Each client alone would close no cycle; together they would. The second waits for the
// first and is refused once the first commits.
void TestBomSql::concurrentCycle() {
    QFETCH(QString, committed);
    QFETCH(QString, first);
    QFETCH(QString, second);
    links(committed);
    const auto [sp, sc] = std::pair{first.section(u'>', 0, 0), first.section(u'>', 1)};
    const auto [tp, tc] = std::pair{second.section(u'>', 0, 0), second.section(u'>', 1)};
    // The products are made before any transaction, so the other thread's connection sees them.
    const int secondParent = product(tp), secondPart = product(tc);
    const int firstParent = product(sp), firstPart = product(sc);

    Connection& a = c();
    // The first client's link stays uncommitted while the second insert runs on its own connection
    // and thread.
    a.begin();
    a.exec("insert into tBOM (fParentID, fPartID) values (:p, :c)", {{"p", firstParent}, {"c", firstPart}});
    auto other = test::inOtherTransaction(
        db_->name(), QStringLiteral("insert into tBOM (fParentID, fPartID) values (%1, %2)").arg(secondParent).arg(secondPart));
    // The second session must be blocked on an advisory lock. This shows it waits for the first
    // instead of checking against data that lacks the uncommitted link.
    QVERIFY(test::otherSessionWaitsForLock(a));
    a.commit();
    // Once the first commits, the second sees its link and refuses with the cycle message.
    QCOMPARE(other.get(), QStringLiteral("选择的子件是当前产品的父类！"));
    // The second parent keeps only its committed links; no committed token starts with it in any
    // row here, so the count is 0.
    QCOMPARE(c().scalar("select count(*) from tBOM where fParentID = :p", {{"p", secondParent}}).toInt(),
             committed.count(tp + u'>'));

    // had the first given up, the second would have been accepted
    c().exec("delete from tBOM where fParentID = :p and fPartID = :c", {{"p", firstParent}, {"c", firstPart}});
    a.begin();
    a.exec("insert into tBOM (fParentID, fPartID) values (:p, :c)", {{"p", firstParent}, {"c", firstPart}});
    auto accepted = test::inOtherTransaction(
        db_->name(), QStringLiteral("insert into tBOM (fParentID, fPartID) values (%1, %2)").arg(secondParent).arg(secondPart));
    QVERIFY(test::otherSessionWaitsForLock(a));
    // The rollback releases the lock; the second then finds no first link and commits.
    a.rollback();
    QCOMPARE(accepted.get(), QString());
}

void TestBomSql::bomParentsAndCustomerProducts() {
    links("A>B B>C");
    // vBomParent lists products that have BOM lines: A and B, but not C.
    QCOMPARE(test::rowsText(c(), "select fCode from vBomParent order by fCode"), QStringLiteral("A,B"));
    c().exec("insert into tProductOUT (fCode, fName, fProdIDIN) values ('CA', '客户A', :a), ('CC', '客户C', :c)",
             {{"a", product("A")}, {"c", product("C")}});
    // fHasBOM is 1 for A, which has lines, and 0 for C.
    QCOMPARE(test::rowsText(c(), "select fCode, fProdCode, fHasBOM from vProductOUT order by fCode"),
             QStringLiteral("CA|A|1,CC|C|0"));
    // 'ca' differs from 'CA' only in case and is still refused, so the code check ignores case.
    QCOMPARE(errorOf(c(), "insert into tProductOUT (fCode, fName, fProdIDIN) values ('ca', '重复', :a)",
                     {{"a", product("A")}}),
             QStringLiteral("客户产品编码重复，请重新输入"));
    // deleting a BOM (the BOM window deletes the top product's lines) keeps the products
    c().exec("delete from tBom where fParentID = :a", {{"a", product("A")}});
    // Only B remains a parent once A's lines are deleted.
    QCOMPARE(test::rowsText(c(), "select fCode from vBomParent"), QStringLiteral("B"));
}

// No GUI is needed; the tests only use the database.
QTEST_GUILESS_MAIN(TestBomSql)
#include "tst_bom_sql.moc"
