// Materiel decomposition: the totals of the material list built from ticked BOM tree
// nodes (and, for a BOM too large for the tree, from the database's totals over the BOM
// graph), the tick rule, the guard the database keeps over the list and its flag for any
// writer, and the window's held list: confirming, rebuilding, cancelling, failed saves.
#include <QAction>
#include <QDir>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "client/planning/tfrmmaterieldecompose.h"
#include "client/planning/tfrmquerymaterieldec.h"
#include "client/shell/windows.h"
#include "tests/support/clientsession.h"
#include "widgets/datagrid.h"
#include "widgets/msgbox.h"
#include "tests/support/testhelpers.h"

using namespace tessor;
using client::ExactQty;
using client::TfrmMaterielDecompose;
using client::TfrmQueryMaterielDec;
using msg::Answer;

namespace {

using test::errorOf;

// A BOM "P>X:1,P>Y:3,X>M:2" (assembly>component:quantity per assembly); every code
// named, and `product`, becomes a product.
struct Book {
    // Each Book owns its own client session; c() returns that session's account connection, and
    // every query in these helpers goes through it.
    test::ClientSession cs;
    Connection& c() { return cs.account(); }

    // Codes come from each link's text before the colon, split at '>', so "X>M:2" adds X and M.
    // Duplicates are dropped, so a code used on several links becomes one product, and an empty
    // links string adds only product. One unit and one product type are inserted first, and each
    // product takes that single type's fID through the select.
    explicit Book(const QString& links, const QString& product = QStringLiteral("P")) {
        QStringList codes{product};
        for (const QString& l : links.split(u',', Qt::SkipEmptyParts))
            codes << l.section(u':', 0, 0).split(u'>');
        codes.removeDuplicates();
        c().exec("insert into tUnits (fName) values ('件')");
        c().exec("insert into tProductType (fCode, fName) values ('01', '物料')");
        for (const QString& code : codes)
            c().exec("insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
                     "select :c, '品' || :c, fID, '件' from tProductType",
                     {{"c", code}});
        // Links go in last because their ids are looked up by code. For "X>M:2" the parent is the
        // text before '>', the part is the text between '>' and ':', and the quantity is the text
        // after ':', cast to numeric in the database.
        for (const QString& l : links.split(u',', Qt::SkipEmptyParts))
            c().exec("insert into tBOM (fParentID, fPartID, fQty) values (:p, :c, :q::numeric)",
                     {{"p", id(l.section(u'>', 0, 0))}, {"c", id(l.section(u'>', 1).section(u':', 0, 0))},
                      {"q", l.section(u':', 1)}});
    }
    // Resolves a code to its fID; the links, the orders and the guard statements refer to products
    // only by id.
    int id(const QString& code) {
        return c().scalar("select fID from tProduct where fCode = :c", {{"c", code}}).toInt();
    }
    // Creates a production order for product with the given quantity text. Its fID comes from
    // pGetInNumber and its fNO from pGetOutNumber with the same argument, and the fID is returned
    // for the other helpers and the windows.
    int order(const QString& product, const QString& qty) {
        const int o = c().scalar("select innumber from pGetInNumber(14)").toInt();
        c().exec("insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker) "
                 "values (:id, (select outnumber from pGetOutNumber(14)), :p, :q::numeric, 'x')",
                 {{"id", o}, {"p", id(product)}, {"q", qty}});
        return o;
    }
    // The stored list as "code=qty;…" by code.
    QString stored(int order) {
        // coalesce turns the no-rows case into an empty string, which the "no BOM" row expects;
        // ordering by code makes the text comparable with held().
        return c().scalar("select coalesce(string_agg(p.fCode || '=' || m.fQty, ';' order by p.fCode), '') "
                          "from tProduceMateriel m join tProduct p on p.fID = m.fProductID where m.fID = :o",
                          {{"o", order}})
            .toString();
    }
    // Returns the order's material flag as text; the tests read '0', '1' and '2'.
    QString flag(int order) {
        return c().scalar("select fMCFlag from tProduceOrder where fID = :o", {{"o", order}}).toString();
    }
};

// Shows the window on construction and deletes it on destruction. The QPointer becomes null if the
// window is destroyed first, and deleting a null pointer does nothing, so a window that closes
// itself is not deleted twice.
template <class W>
struct Window {
    QPointer<W> w;
    explicit Window(W* window) : w(window) { w->show(); }
    ~Window() { delete w.data(); }
    W* operator->() const { return w.data(); }
};

// Uses the same action name and module as the "MRP page" row of pageFunctions.
TfrmMaterielDecompose* decomposeWindow() {
    return new TfrmMaterielDecompose(nullptr, QStringLiteral("mrpPlanOperation"), 6);
}

// The window's held list as "code=qty;…" by code.
QString held(TfrmMaterielDecompose* w) {
    // Reads the window's record set rather than the grid, so rows that are held but not yet saved
    // are listed too. Each quantity is printed with two decimals and the rows are sorted, so 50
    // reads "M=50.00" and compares directly with stored().
    data::RecordSet& m = w->materials();
    QStringList rows;
    for (int r = 0; r < m.recordCount(); ++r)
        rows << m.valueAt(r, m.fieldIndex("sCode")).toString() + u'=' +
                    QString::number(m.valueAt(r, m.fieldIndex("fQty")).toDouble(), 'f', 2);
    rows.sort();
    return rows.join(u';');
}

// The first node, depth first, of the product with this code.
QTreeWidgetItem* nodeOf(TfrmMaterielDecompose* w, const QString& code) {
    // std::function lets the lambda call itself. A node's code is the text of column 0 up to the
    // first two spaces. A node is checked before its children and the first match wins, so with
    // kShared the M under X is found before the M under Y.
    std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* it) -> QTreeWidgetItem* {
        if (it->text(0).section(QStringLiteral("  "), 0, 0) == code) return it;
        for (int c = 0; c < it->childCount(); ++c)
            if (QTreeWidgetItem* f = find(it->child(c))) return f;
        return nullptr;
    };
    // Top-level items are searched in order; null comes back when no node carries the code.
    for (int i = 0; i < w->tree()->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* f = find(w->tree()->topLevelItem(i))) return f;
    return nullptr;
}

// What a click on a node's check box does.
void toggle(QTreeWidgetItem* item) {
    // Flips only between Checked and Unchecked and never sets the partial state. It goes through
    // setCheckState, the same change a click on the box makes.
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Looks an action up by name on the window; the tests use it to read which commands are offered in
// each state.
bool enabled(TfrmMaterielDecompose* w, const char* name) { return w->action(QString::fromLatin1(name))->isEnabled(); }

// With an order of 10 this BOM gives M=50, the figure most rows below start from.
const char* const kShared = "P>X:1,P>Y:3,X>M:2,Y>M:1";  // M: 2×1 + 1×3 per P

}  // namespace

// QTest runs each private slot as a test. A slot ending in _data fills the rows, and the slot of
// the same name without the suffix runs once per row.
class TestDecompose : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exactQuantities_data();
    void exactQuantities();
    void totals_data();
    void totals();
    void tooManyPaths();
    void tickRule();
    void picture();
    void guard_data();
    void guard();
    void confirmAndUnconfirm();
    void heldListQuestions();
    void failedSaveKeepsTheHeldList();
    void pageFunctions_data();
    void pageFunctions();
};

// ----------------------------------------------------------------------------------------

void TestDecompose::exactQuantities_data() {
    // factors are decimal texts multiplied in order, starting from one; exact is the full text of
    // the product and stored is that product rounded to two places.
    QTest::addColumn<QStringList>("factors");
    QTest::addColumn<QString>("exact");
    QTest::addColumn<QString>("stored");
    // 0.35 × 0.5 is 0.17499999999999999 in binary floating point
    QTest::newRow("half rounds up") << QStringList{"0.35", "0.5"} << "0.175" << "0.18";
    // Rounding goes away from zero at a half, so -0.175 becomes -0.18, not -0.17.
    QTest::newRow("negative half") << QStringList{"-0.35", "0.5"} << "-0.175" << "-0.18";
    // 0.01 to the eighth power is 1e-16; times 99999999.99 that gives 9.999999999e-9, whose digits
    // the text keeps in full and which rounds to 0.
    QTest::newRow("eight levels of hundredths")
        << QStringList{"0.01", "0.01", "0.01", "0.01", "0.01", "0.01", "0.01", "0.01", "99999999.99"}
        << "0.000000009999999999" << "0";
    // (1e8 - 0.01)² = 1e16 - 2e6 + 0.0001; the exact text keeps the trailing 0.0001 that rounding
    // to two places drops.
    QTest::newRow("large") << QStringList{"99999999.99", "99999999.99"} << "9999999998000000.0001"
                           << "9999999998000000";
    // 2.50 × 4.00 is 10.0000, and its text is written without trailing zeros or a decimal point.
    QTest::newRow("trailing zeros") << QStringList{"2.50", "4.00"} << "10" << "10";
    // 0.004999 is below 0.005, so it rounds to 0.
    QTest::newRow("just below a half") << QStringList{"0.4999", "0.01"} << "0.004999" << "0";
}

void TestDecompose::exactQuantities() {
    QFETCH(QStringList, factors);
    QFETCH(QString, exact);
    QFETCH(QString, stored);
    // The product starts from one() and each factor is parsed from its text, so no factor passes
    // through a double.
    ExactQty q = ExactQty::one();
    for (const QString& f : factors) q = q * ExactQty::fromText(f);
    QCOMPARE(q.text(), exact);
    QCOMPARE(q.rounded(2).text(), stored);
    // as the window writes and reads them: the nearest double, and a stored value read back
    QCOMPARE(q.toDouble(), exact.toDouble());
    QCOMPARE(q.rounded(2).toDouble(), stored.toDouble());
    // Reading back the stored double gives the stored text again, so 0.18 held as a double comes
    // back as "0.18".
    QCOMPARE(ExactQty::fromValue(stored.toDouble()).text(), stored);
}

// ----------------------------------------------------------------------------------------

void TestDecompose::totals_data() {
    // links is a Book BOM for product P and qty is the order's quantity; expected is both the held
    // list and the list stored after a save.
    QTest::addColumn<QString>("links");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QStringList>("toggles");  // nodes clicked in this order (the first of each code)
    QTest::addColumn<QString>("expected");

    QTest::newRow("a part on two paths") << kShared << "10" << QStringList() << "M=50.00";
    // Ticking X takes 10 × 1 X whole, so only the M under Y is left: 10 × 3 × 1 = 30.
    QTest::newRow("ticked sub-assembly") << kShared << "10" << QStringList{"X"} << "M=30.00;X=10.00";
    // A second click on the same X node restores the default ticks.
    QTest::newRow("unticked again") << kShared << "10" << QStringList{"X", "X"} << "M=50.00";
    // The first M node is the one under X; unticking it drops that path's 10 × 1 × 2 = 20 and
    // keeps Y's 30.
    QTest::newRow("part unticked") << kShared << "10" << QStringList{"M"} << "M=30.00";
    // S is used by P and by T: each occurrence is a node of its own
    QTest::newRow("shared sub-assembly") << "P>S:2,P>T:1,T>S:3,S>A:1.5,S>B:0.25" << "3" << QStringList()
                                         << "A=22.50;B=3.75";
    // With an order of 3, S occurs 2 times directly and 1 × 3 times under T, 15 in all, so the row
    // above gives A = 15 × 1.5 = 22.50 and B = 15 × 0.25 = 3.75. Ticking the direct S takes 3 × 2
    // = 6 S whole, and the 9 S under T give A = 13.50 and B = 2.25.
    QTest::newRow("one occurrence of it ticked") << "P>S:2,P>T:1,T>S:3,S>A:1.5,S>B:0.25" << "3" << QStringList{"S"}
                                                 << "A=13.50;B=2.25;S=6.00";
    // A factor of 2 per level over eight levels is 256 per P, and × 1.5 that gives 384.
    QTest::newRow("eight levels") << "P>L1:2,L1>L2:2,L2>L3:2,L3>L4:2,L4>L5:2,L5>L6:2,L6>L7:2,L7>L8:2" << "1.5"
                                  << QStringList() << "L8=384.00";
    // With no links P has no children, so nothing is held and nothing is saved.
    QTest::newRow("no BOM") << "" << "5" << QStringList() << "";
    // 0.35 × 0.5 = 0.175 per P, which rounds to 0.18 as in exactQuantities.
    QTest::newRow("rounded as stored") << "P>R:0.35,R>Q:0.5" << "1" << QStringList() << "Q=0.18";
    // 0.005 on each path: rounding each would give 0.02
    QTest::newRow("summed, then rounded") << "P>X:0.01,P>Y:0.01,X>Q:0.5,Y>Q:0.5" << "1" << QStringList() << "Q=0.01";
    // nine levels cannot be a tree: the leaves' totals on the graph, offered at once
    QTest::newRow("nine levels, on the graph")
        << "P>L1:2,L1>L2:2,L2>L3:2,L3>L4:2,L4>L5:2,L5>L6:2,L6>L7:2,L7>L8:2,L8>L9:2,P>L9:0.5,P>K:0.35,K>Q:0.5" << "2"
        << QStringList() << "L9=1025.00;Q=0.35";
}

// For the nine-level row, L9 gets 2^9 = 512 per P down the chain plus 0.5 directly, so 512.5 × 2 =
// 1025; Q gets 0.35 × 0.5 × 2 = 0.35.
void TestDecompose::totals() {
    QFETCH(QString, links);
    QFETCH(QString, qty);
    QFETCH(QStringList, toggles);
    QFETCH(QString, expected);
    Book b(links);
    const int o = b.order("P", qty);
    msg::Script script;
    Window<TfrmMaterielDecompose> w(decomposeWindow());
    QVERIFY(w->openOrder(o));
    // Only rows whose tag contains "graph" expect the tree to be refused. In that case openOrder
    // asks one question, and the list comes from the database's graph totals with no ticks
    // involved.
    const bool graph = QByteArray(QTest::currentDataTag()).contains("graph");
    QCOMPARE(w->treeRefused(), graph);
    if (graph) {
        QCOMPARE(script.texts().size(), 1);
        QVERIFY(script.last().startsWith("该产品的BOM有9层，超过了8层，无法分解"));
        QVERIFY(script.last().endsWith("是否按全部末级物料分解？"));
        // The refused tree keeps a single top-level item.
        QCOMPARE(w->tree()->topLevelItemCount(), 1);
    } else {
        QVERIFY(script.texts().isEmpty());
        // Each code names the first node of that code, depth first. A node without a visible check
        // box fails the row, so a click on a hidden box is reported rather than silently ignored.
        for (const QString& code : toggles) {
            QTreeWidgetItem* n = nodeOf(w.w, code);
            QVERIFY2(n && w->showsCheckBox(n), qPrintable(code));
            toggle(n);
        }
        // The list is built from the ticks now in force; with no BOM it stays empty.
        w->acBatchInsertExecute();
    }
    QCOMPARE(held(w.w), expected);
    // A built but unsaved list makes the window dirty; an empty one does not.
    QCOMPARE(w->isDirty(), !expected.isEmpty());
    // The window saves only when there is something to save, and the stored list must then match
    // the held one; for no BOM it stays empty.
    if (!expected.isEmpty()) QVERIFY(w->acSaveExecute());
    QCOMPARE(b.stored(o), expected);
    // ticking every leaf is the database's default: the leaves' totals on the graph
    if (toggles.isEmpty())
        QCOMPARE(b.c().scalar("select coalesce(string_agg(p.fCode || '=' || to_char(round(x.fQty * :q::numeric, 2), 'FM9999999990.00'), "
                              "';' order by p.fCode), '') from pBOMPartList(:p) x join tProduct p on p.fID = x.fID",
                              {{"p", b.id("P")}, {"q", qty}})
                     .toString(),
                 expected);
    // No row may raise more than one message; the graph question is the only one allowed.
    QVERIFY(script.texts().size() <= 1);
}

// A shallow BOM with more paths than a tree may have is refused as one too: 18 parts on
// each of four levels, each part using all 18 of the next, 18^4 paths.
void TestDecompose::tooManyPaths() {
    // Book("") makes only P. The 72 parts A01 to D18 are then inserted by one statement, and the
    // links join P to every A part and each letter to the next: A to B, B to C and C to D.
    Book b("");
    b.c().exec("insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
               "select l || lpad(g::text, 2, '0'), '品', (select fID from tProductType), '件' "
               "from unnest(array['A', 'B', 'C', 'D']) l, generate_series(1, 18) g");
    b.c().exec("insert into tBOM (fParentID, fPartID, fQty) "
               "select p.fID, c.fID, 1 from tProduct p join tProduct c "
               "  on (p.fCode = 'P' and c.fCode like 'A%') or (left(p.fCode, 1) || left(c.fCode, 1) in ('AB', 'BC', 'CD'))");
    // Each D part is reached in 18 × 18 × 18 = 5832 ways from P, and there are 18⁴ = 104976 paths
    // in all, the count the question reports.
    const int o = b.order("P", "1");
    msg::Script script;
    Window<TfrmMaterielDecompose> w(decomposeWindow());
    QVERIFY(w->openOrder(o));
    QVERIFY(w->treeRefused());
    QCOMPARE(script.texts(), QStringList{"该产品的BOM展开后有104976条路径，超过了100000条的上限，无法分解\r\n"
                                         "是否按全部末级物料分解？"});
    // Even when the tree is refused, the list holds the 18 last-level D parts, each at 5832 for an
    // order of 1.
    data::RecordSet& m = w->materials();
    QCOMPARE(m.recordCount(), 18);
    for (int r = 0; r < m.recordCount(); ++r) {
        QVERIFY(m.valueAt(r, m.fieldIndex("sCode")).toString().startsWith(u'D'));
        QCOMPARE(m.valueAt(r, m.fieldIndex("fQty")).toDouble(), 5832.0);
    }
}

// ----------------------------------------------------------------------------------------

// Ticking an assembly hides the check boxes below it; unticking shows them again with
// their own ticks, except below a part that is itself still ticked.
void TestDecompose::tickRule() {
    // N is a sub-assembly under X with its own leaf Z, so N can be ticked while X is not.
    Book b("P>X:1,P>Y:3,X>M:2,X>N:1,N>Z:1,Y>M:1");
    const int o = b.order("P", "1");
    msg::Script script;
    Window<TfrmMaterielDecompose> w(decomposeWindow());
    QVERIFY(w->openOrder(o));
    QTreeWidgetItem* p = w->tree()->topLevelItem(0);
    // The product root never shows a check box.
    QVERIFY(!w->showsCheckBox(p));
    QTreeWidgetItem *x = nodeOf(w.w, "X"), *n = nodeOf(w.w, "N"), *z = nodeOf(w.w, "Z");
    // The letters stand for X, the M under X, N and Z, in that order: '-' for a hidden box, 'v'
    // for ticked and 'o' for unticked.
    auto boxes = [&] {
        QStringList s;
        for (QTreeWidgetItem* it : {x, x->child(0), n, z})
            s << (!w->showsCheckBox(it) ? "-" : it->checkState(0) == Qt::Checked ? "v" : "o");
        return s.join("");
    };
    QCOMPARE(x->child(0)->text(0).left(1), QStringLiteral("M"));
    QCOMPARE(boxes(), QStringLiteral("ovov"));  // only the ends of paths are ticked at first
    // Ticking N hides Z's box, while M keeps its tick.
    toggle(n);
    QCOMPARE(boxes(), QStringLiteral("ovv-"));
    // Ticking X hides every box under it.
    toggle(x);
    QCOMPARE(boxes(), QStringLiteral("v---"));
    // Unticking X shows the boxes again with the ticks they had before; N is still ticked, so Z
    // stays hidden.
    toggle(x);
    QCOMPARE(boxes(), QStringLiteral("ovv-"));
    toggle(n);
    QCOMPARE(boxes(), QStringLiteral("ovov"));
    QVERIFY(script.texts().isEmpty());
}

// ----------------------------------------------------------------------------------------

void TestDecompose::guard_data() {
    QTest::addColumn<QString>("state");  // '0', '1', '2', voided, started, completed
    // sql runs in one transaction under the clerk's login; refusal is the expected error text,
    // empty when every statement should pass.
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QString>("refusal");
    const QString confirmed = "当前生产单的物料需求已经审核，不能修改！";
    const QString insert = "insert into tProduceMateriel (fID, fProductID, fQty) values (:id, :m, 2)";
    const QString edit = "update tProduceMateriel set fQty = 3 where fID = :id";
    const QString remove = "delete from tProduceMateriel where fID = :id";
    const QString flag = "update tProduceOrder set fMCFlag = '%1' where fID = :id";
    // remove deletes every row of the order, so the snapshot changes even though insert ran before
    // it.
    QTest::newRow("edit while open") << "0" << QStringList{edit, insert, remove} << "";
    QTest::newRow("confirm") << "0" << QStringList{flag.arg(1)} << "";
    // The row is removed first, so the flag change meets an empty list and the whole transaction,
    // including the removal, is refused.
    QTest::newRow("confirm without materials") << "0" << QStringList{remove, flag.arg(1)}
                                               << "当前生产单还没有物料需求，不能审核！";
    QTest::newRow("edit after confirm") << "1" << QStringList{edit} << confirmed;
    QTest::newRow("add after confirm") << "1" << QStringList{insert} << confirmed;
    QTest::newRow("delete after confirm") << "1" << QStringList{remove} << confirmed;
    // Unconfirming and then editing in the same transaction passes.
    QTest::newRow("unconfirm") << "1" << QStringList{flag.arg(0), edit} << "";
    QTest::newRow("unconfirm at 2") << "2" << QStringList{flag.arg(0)} << "当前生产单已经申请采购，不能取消审核物料需求！";
    QTest::newRow("unconfirm once started") << "started" << QStringList{flag.arg(0)}
                                            << "当前生产单已经启动生产，不能取消审核物料需求！";
    QTest::newRow("edit at 2") << "2" << QStringList{edit} << confirmed;
    QTest::newRow("voided order") << "voided" << QStringList{insert} << "当前生产单已经作废，不能修改物料需求！";
    QTest::newRow("completed order") << "completed" << QStringList{edit} << "当前生产单已经完成生产，不能修改物料需求！";
    // Quantities are checked as well: zero and negative values are refused, and so is a row with
    // no quantity.
    QTest::newRow("no quantity") << "0" << QStringList{"update tProduceMateriel set fQty = 0 where fID = :id"}
                                 << "用量必须大于零！";
    QTest::newRow("quantity left out") << "0" << QStringList{"insert into tProduceMateriel (fID, fProductID) values (:id, :m)"}
                                       << "用量不能为空！";
    QTest::newRow("negative quantity") << "0" << QStringList{QString(insert).replace(", 2)", ", -2)")}
                                       << "用量必须大于零！";
}

// Kept by the database over the login handed to clients, whatever a window allows.
void TestDecompose::guard() {
    // The owner connection c prepares each state with direct updates; the clerk connection then
    // runs the statements, and the database alone decides whether they pass.
    QFETCH(QString, state);
    QFETCH(QStringList, sql);
    QFETCH(QString, refusal);
    Book b(kShared);
    const int o = b.order("P", "10");
    Connection& c = b.c();
    // Every state starts from one stored row, M at 50, so the edit and delete statements have a
    // row to act on.
    c.exec("insert into tProduceMateriel (fID, fProductID, fQty) values (:o, :m, 50)", {{"o", o}, {"m", b.id("M")}});
    // Voided and completed orders are submitted first, as the started state is below.
    if (state == "voided" || state == "completed")
        c.exec("update tProduceOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :o", {{"o", o}});
    if (state == "voided") c.exec("update tProduceOrder set fCancelFlag = 1, fCancelUser = 'x' where fID = :o", {{"o", o}});
    if (state == "completed") {
        // started with its list confirmed and completed; its list unconfirmed behind the guard
        c.exec("update tProduceOrder set fMCFlag = '1', fPCFlag = '1' where fID = :o", {{"o", o}});
        c.exec("update tProduceOrder set fBeginFlag = 1 where fID = :o", {{"o", o}});
        c.exec("update tProduceOrder set fEndFlag = 1 where fID = :o", {{"o", o}});
        // The trigger is disabled only around resetting the flag to '0'. This gives a completed
        // order with an unconfirmed list, so the completion refusal is tested on its own.
        c.exec("alter table tProduceOrder disable trigger tr_produceorder_mcflag");
        c.exec("update tProduceOrder set fMCFlag = '0' where fID = :o", {{"o", o}});
        c.exec("alter table tProduceOrder enable trigger tr_produceorder_mcflag");
    }
    if (state == "started") {
        c.exec("update tProduceOrder set fSubmitFlag = 1, fSubmitUser = 'x' where fID = :o", {{"o", o}});
        c.exec("update tProduceOrder set fMCFlag = '1', fPCFlag = '1' where fID = :o", {{"o", o}});
        c.exec("update tProduceOrder set fBeginFlag = 1 where fID = :o", {{"o", o}});
    }
    // State 2 is reached through state 1, one update at a time.
    if (state == "1" || state == "2") c.exec("update tProduceOrder set fMCFlag = '1' where fID = :o", {{"o", o}});
    if (state == "2") c.exec("update tProduceOrder set fMCFlag = '2' where fID = :o", {{"o", o}});

    // The clerk is given the two actions the windows use under module 6. The client connection
    // then opens the test database with client parameters and logs in as that clerk through
    // fn_login.
    b.cs.loginAsClerk({{6, QStringLiteral("mrpPlanOperation")}, {6, QStringLiteral("quMRPQuery")}});
    Connection client;
    client.setParams(test::clientParams());
    client.setDatabase(b.cs.db().name());
    client.open();
    QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = 'clerk'), '')").toBool());
    // Reads the flag and the list, ordered by fSubID, through the owner connection, so the test
    // can show whether the clerk's statements changed either of them.
    auto snapshot = [&] {
        return c.scalar("select fMCFlag || ':' || coalesce((select string_agg(fProductID || '=' || fQty, ';' "
                        "order by fSubID) from tProduceMateriel where fID = :o), '') from tProduceOrder where fID = :o",
                        {{"o", o}})
            .toString();
    };
    const QString before = snapshot();
    QString error;
    {
        // errorOf runs the statements and returns the error text, empty when none was raised. The
        // transaction is committed only in that case, so the snapshot check covers the statements
        // that ran before a refused one.
        Transaction t(client);
        error = errorOf([&] {
            for (const QString& s : sql) client.exec(s, {{"id", o}, {"m", b.id("X")}});
        });
        if (error.isEmpty()) t.commit();
    }
    QCOMPARE(error, refusal);
    // A refusal must leave the flag and the list as they were; a pass must change at least one of
    // them.
    if (!refusal.isEmpty()) QCOMPARE(snapshot(), before);
    else QVERIFY(snapshot() != before);
}

// ----------------------------------------------------------------------------------------

// Build, save, confirm in the decomposition window; the list and the commands follow the
// flag; the query window shows the progress and unconfirms, but not at 2.
void TestDecompose::confirmAndUnconfirm() {
    Book b(kShared);
    const int o = b.order("P", "10");
    msg::Script script;
    Window<TfrmMaterielDecompose> w(decomposeWindow());
    // With no order open, neither command is offered.
    QVERIFY(!enabled(w.w, "acSubmit") && !enabled(w.w, "acBatchInsert"));
    QVERIFY(w->openOrder(o));
    // The header fields are separated by '|': the product's code and name come first, and the
    // order quantity starts at the ninth field.
    QCOMPARE(w->headerText().section('|', 0, 1), QStringLiteral("P|品P"));
    QCOMPARE(w->headerText().section('|', 8), QStringLiteral("10"));
    // A freshly opened order with nothing held may be confirmed, but there is nothing to save.
    QVERIFY(enabled(w.w, "acSubmit") && !enabled(w.w, "acSave"));
    // an empty list is refused by the database; the flag stays
    w->acSubmitExecute();
    QCOMPARE(script.texts(), (QStringList{"你确定要审核当前生产单的物料需求吗？", "当前生产单还没有物料需求，不能审核！"}));
    QCOMPARE(w->materialFlag(), 0);
    QCOMPARE(w->action("acSubmit")->text(), QStringLiteral("审核"));
    QCOMPARE(b.flag(o), QStringLiteral("0"));
    script.clear();
    // With nothing held, building the list asks no question.
    w->acBatchInsertExecute();
    // a held list is not confirmed before it is saved
    QVERIFY(!enabled(w.w, "acSubmit") && enabled(w.w, "acSave") && enabled(w.w, "acCancel"));
    // Once the list is saved it can be confirmed, and nothing is left to save.
    QVERIFY(w->acSaveExecute());
    QVERIFY(!w->isDirty() && enabled(w.w, "acSubmit") && !enabled(w.w, "acSave"));
    QCOMPARE(w->action("acSubmit")->text(), QStringLiteral("审核"));
    QVERIFY(!w->confirmedMarkShown());

    // Declining the question leaves the flag at '0'.
    script.answer(Answer::Cancel);
    w->acSubmitExecute();
    QCOMPARE(b.flag(o), QStringLiteral("0"));
    // Accepting sets the flag to '1' in both the database and the window. The caption changes to
    // 弃审, and every command that changes the list is turned off.
    script.answer(Answer::Ok);
    w->acSubmitExecute();
    QCOMPARE(script.texts(), (QStringList{"你确定要审核当前生产单的物料需求吗？", "你确定要审核当前生产单的物料需求吗？"}));
    QCOMPARE(b.flag(o), QStringLiteral("1"));
    QCOMPARE(w->materialFlag(), 1);
    QVERIFY(w->confirmedMarkShown());
    QCOMPARE(w->action("acSubmit")->text(), QStringLiteral("弃审"));
    for (const char* a : {"acAddLine", "acDelLine", "acBatchInsert", "acSave", "acCancel"}) QVERIFY2(!enabled(w.w, a), a);
    // Column 2 of the grid is no longer editable once the list is confirmed.
    QVERIFY(!w->grid()->gridModel()->flags(w->grid()->gridModel()->index(0, 2)).testFlag(Qt::ItemIsEditable));

    // the query window: the progress texts, and 弃审 until purchase requests were raised
    script.clear();
    // The query window opens on its own and lists the order with its progress texts and its one
    // material row.
    Window<TfrmQueryMaterielDec> q(new TfrmQueryMaterielDec(nullptr, QStringLiteral("quMRPQuery"), 6));
    QVERIFY(q->orders().locate("fID", {o}));
    QCOMPARE(q->orders().value("sMCText").toString(), QStringLiteral("已审核"));
    QCOMPARE(q->orders().value("sPCText").toString(), QStringLiteral("未开始"));
    QCOMPARE(q->materials().recordCount(), 1);
    QCOMPARE(q->action("acSubmit")->text(), QStringLiteral("弃审"));
    // From the query window, a confirmed list is unconfirmed after one question, and the same
    // command then confirms it again.
    q->acSubmitExecute();
    QCOMPARE(script.last(), QStringLiteral("你确定要取消审核当前生产单的物料需求吗？"));
    QCOMPARE(b.flag(o), QStringLiteral("0"));
    QCOMPARE(q->orders().value("sMCText").toString(), QStringLiteral("未审核"));
    QCOMPARE(q->action("acSubmit")->text(), QStringLiteral("审核"));
    q->acSubmitExecute();
    QCOMPARE(b.flag(o), QStringLiteral("1"));

    // at 2 neither window offers to unconfirm
    b.c().exec("update tProduceOrder set fMCFlag = '2' where fID = :o", {{"o", o}});
    q->orders().requery(true);
    QVERIFY(q->orders().locate("fID", {o}));
    QCOMPARE(q->orders().value("sMCText").toString(), QStringLiteral("已申请采购"));
    QVERIFY(!q->action("acSubmit")->isEnabled());
    // Reopening the order in the decomposition window shows the confirmed mark but offers no
    // unconfirm.
    QVERIFY(w->openOrder(o));
    QVERIFY(!enabled(w.w, "acSubmit") && w->confirmedMarkShown());
    // A flag that the progress text does not know gives an empty text.
    QCOMPARE(TfrmQueryMaterielDec::materialProgress("7"), QString());
}

// The rebuild and cancel questions: declining keeps the held list as it is.
void TestDecompose::heldListQuestions() {
    Book b(kShared);
    const int o = b.order("P", "10");
    msg::Script script;
    Window<TfrmMaterielDecompose> w(decomposeWindow());
    QVERIFY(w->openOrder(o));
    w->acBatchInsertExecute();
    // The list is built and saved as M=50.00 first, so the changes below are held on top of a
    // stored list.
    QVERIFY(w->acSaveExecute());
    // a hand edit, then 确定>> declined
    w->materials().edit();
    w->materials().setValue("fQty", 7);
    w->materials().post();
    w->acAddLineExecute();
    w->materials().setValue("fProductID", b.id("X"));
    w->materials().setValue("fQty", 1.25);
    w->materials().post();
    QCOMPARE(held(w.w), QStringLiteral("M=7.00;X=1.25"));
    // a node chosen in the tree finds its row
    for (const char* code : {"X", "M"}) {
        w->tree()->setCurrentItem(nodeOf(w.w, code));
        QCOMPARE(w->materials().value("sCode").toString(), QString::fromLatin1(code));
    }
    // Rebuilding over a held list asks first; Cancel leaves the hand edits in place and the window
    // dirty.
    script.answer(Answer::Cancel);
    w->acBatchInsertExecute();
    QCOMPARE(script.last(), QStringLiteral("确定要重新生成物料表吗？这样将清除原先的数据！"));
    QCOMPARE(held(w.w), QStringLiteral("M=7.00;X=1.25"));
    QVERIFY(w->isDirty());
    // 取消 declined keeps them too, and 保存 stays
    script.answer(Answer::Cancel);
    // Cancelling the changes also asks first. When declined, the held rows and the save command
    // stay, and the stored list is still the one saved above.
    w->acCancelExecute();
    QCOMPARE(script.last(), QStringLiteral("你确定要取消所作的修改吗？"));
    QCOMPARE(held(w.w), QStringLiteral("M=7.00;X=1.25"));
    QVERIFY(enabled(w.w, "acSave"));
    QCOMPARE(b.stored(o), QStringLiteral("M=50.00"));
    // accepted: rebuilt from the tree, then discarded back to what is stored
    script.answer(Answer::Ok);
    // Once accepted, the rebuild replaces the hand edits with the default-tick totals, M=50.00.
    w->acBatchInsertExecute();
    QCOMPARE(held(w.w), QStringLiteral("M=50.00"));
    script.answer(Answer::Ok);
    // Accepting the cancel drops what is held and leaves nothing pending, so the list again equals
    // the stored one.
    w->acCancelExecute();
    QVERIFY(!w->isDirty() && !enabled(w.w, "acSave"));
    QCOMPARE(held(w.w), QStringLiteral("M=50.00"));
    QCOMPARE(w->materials().pendingCount(), 0);
}

// A save the database refuses (another clerk confirmed the list meanwhile) keeps the held
// changes for another try.
void TestDecompose::failedSaveKeepsTheHeldList() {
    Book b(kShared);
    const int o = b.order("P", "10");
    msg::Script script;
    Window<TfrmMaterielDecompose> w(decomposeWindow());
    QVERIFY(w->openOrder(o));
    // The list is built but not saved. Meanwhile the owner connection stores Y=1 and confirms the
    // list, as another clerk would.
    w->acBatchInsertExecute();
    b.c().exec("insert into tProduceMateriel (fID, fProductID, fQty) values (:o, :m, 1)", {{"o", o}, {"m", b.id("Y")}});
    b.c().exec("update tProduceOrder set fMCFlag = '1' where fID = :o", {{"o", o}});
    // The save is refused with a single message carrying the database's refusal. The held M=50.00
    // and the save command stay, and the stored list is the other writer's.
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.texts().size(), 1);
    QVERIFY(script.last().startsWith("存盘失败！"));
    QVERIFY(script.last().contains("当前生产单的物料需求已经审核，不能修改！"));
    QVERIFY(w->isDirty() && enabled(w.w, "acSave"));
    QCOMPARE(held(w.w), QStringLiteral("M=50.00"));
    QCOMPARE(b.stored(o), QStringLiteral("Y=1.00"));
    // The refused save leaves the account connection outside any transaction.
    QVERIFY(!b.c().inTransaction());
    // unconfirmed and cleared by the other clerk: the same held list saves
    b.c().exec("update tProduceOrder set fMCFlag = '0' where fID = :o", {{"o", o}});
    b.c().exec("delete from tProduceMateriel where fID = :o", {{"o", o}});
    // The same held list saves once the list is unconfirmed and empty.
    QVERIFY(w->acSaveExecute());
    QCOMPARE(b.stored(o), QStringLiteral("M=50.00"));
}

// ----------------------------------------------------------------------------------------

void TestDecompose::pageFunctions_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    // The decomposition window opens from three pages, each with its own module and action name;
    // the query window has its own caption.
    QTest::newRow("MRP page") << 6 << "mrpPlanOperation" << "物料分解";
    QTest::newRow("business-flow page") << 5 << "mcMaterielDec" << "物料分解";
    QTest::newRow("leader-query page") << 11 << "plMaterailPlan" << "物料分解";
    QTest::newRow("MRP query") << 6 << "quMRPQuery" << "物料需求查询";
}

void TestDecompose::pageFunctions() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, caption);
    test::ClientSession cs;
    msg::Script script;
    QWidget page;
    // openPageFunction opens the window named by module and action on the page; a second call with
    // the same pair returns the same instance.
    QPointer<QWidget> w = client::openPageFunction(&page, module, action);
    QVERIFY2(w, qPrintable(action));
    QCOMPARE(w->windowTitle(), caption);
    // The window is a TfrmBase and keeps the module and the action it was opened with.
    auto* base = qobject_cast<client::TfrmBase*>(w.data());
    QVERIFY(base);
    QCOMPARE(base->moduleId(), module);
    QCOMPARE(base->actionName(), action);
    QCOMPARE(client::openPageFunction(&page, module, action), w.data());  // one instance
    // No message may be shown while the window opens; on failure, the last message is printed.
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    // Closing deletes the window, and QTRY_VERIFY waits for that through the QPointer.
    w->close();
    QTRY_VERIFY(w.isNull());
}

// ----------------------------------------------------------------------------------------

// The window as a planner sees it, kept under the build's screenshots: the tree with two
// assemblies taken whole and the list they give.
void TestDecompose::picture() {
    // X and Y are both ticked whole, so an order of 120 holds X = 120 × 1 and Y = 120 × 3 = 360,
    // with nothing from M, N or K.
    Book b("P>X:1,P>Y:3,X>M:2,X>N:0.5,Y>K:1.25");
    const int o = b.order("P", "120");
    msg::Script script;
    Window<TfrmMaterielDecompose> w(decomposeWindow());
    w->resize(1000, 620);
    QVERIFY(w->openOrder(o));
    w->tree()->expandAll();
    toggle(nodeOf(w.w, "X"));
    toggle(nodeOf(w.w, "Y"));
    w->acBatchInsertExecute();
    QCOMPARE(held(w.w), QStringLiteral("X=120.00;Y=360.00"));
    // A short wait lets pending events run before the grab. The image goes into the build
    // directory's screenshots folder, which mkpath creates if it is missing.
    QTest::qWait(50);
    const QString dir = QStringLiteral(TESSOR_BUILD_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    QVERIFY(w->grab().save(dir + QStringLiteral("/decomposition-window.png")));
    QVERIFY(script.texts().isEmpty());
}

// QTEST_MAIN supplies main and runs every test slot of TestDecompose. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDecompose)
#include "tst_decompose.moc"
