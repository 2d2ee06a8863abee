/*
 * Drives the product, customer and provider pickers as modal dialogs against the master fixture
 * and checks the id each returns, the focus path of the Enter key and the condition strings the
 * search builds. init gives every row of every test function a fresh client session loaded with
 * the fixture, and cleanup drops it, so no data carries over between rows. test::withModal is
 * handed three lambdas: one that opens the dialog and returns its result, one that acts on the
 * shown dialog, and one that clicks Cancel. The condition rows call buildSearchConditions directly
 * and compare its text and its bound parameters.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "client/frameworks/pickers.h"
#include "client/masterdata/pickers/searchconditions.h"
#include "client/masterdata/pickers/tfrmfilters.h"
#include "client/masterdata/pickers/tfrmsearch.h"
#include "client/masterdata/pickers/treecombo.h"
#include "tests/client_masterdata/fixture.h"
#include "widgets/datagrid.h"
#include "widgets/msgbox.h"

using namespace tessor;
using client::Picker;
using client::TfrmPickerBase;

// Needed so Picker can be a QTest column type in addColumn<Picker> and QFETCH.
Q_DECLARE_METATYPE(client::Picker)

class TestPickers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        cs_ = std::make_unique<test::ClientSession>();
        cs_->db().run(test::kMasterFixture);
    }
    void cleanup() { cs_.reset(); }

    void conditions_data();
    void conditions();
    void results_data();
    void results();
    void enterKeys_data();
    void enterKeys();
    void treeNodeTakesItsSubTreeOnly_data();
    void treeNodeTakesItsSubTreeOnly();
    void searchDialogConditionsReopenTheList();
    void screenshotProductPicker();

private:
    std::unique_ptr<test::ClientSession> cs_;
};

// The condition string: " Where" and clauses, typed values bound, never in the text.
void TestPickers::conditions_data() {
    // The tree node, the code text, the name text, and the condition string expected back.
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // A code of spaces only is trimmed to empty, so no clause is made and the text stays empty,
    // not " Where".
    QTest::newRow("nothing") << "" << "  " << "" << "";
    // A lone clause gets no " and"; the single quote stays inside the bound name.
    QTest::newRow("name with % alone: no and")
        << "" << "" << "%衬'衫%" << " Where upper(fName) like upper(:condname)";
    // The code is trimmed and, having no %, is compared with = rather than like.
    QTest::newRow("code exact") << "" << " K1 " << "" << " Where upper(fCode) = upper(:condcode)";
    // The % alone makes the like; the underscore is escaped in the bound value, as checked below.
    QTest::newRow("underscore is plain") << "" << "A_%" << "" << " Where upper(fCode) like upper(:condcode)";
    // The clauses come in the order tree, code, name, each joined by " and"; a name without % is
    // matched with =.
    QTest::newRow("all three") << "01-1" << "A%" << "男衬衫"
                               << " Where fn_code_in_tree(fTypeCode, :condtree) and upper(fCode) like upper(:condcode)"
                                  " and upper(fName) = upper(:condname)";
}

void TestPickers::conditions() {
    QFETCH(QString, tree);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, text);
    // "fTypeCode" is the field that the tree clause hands to fn_code_in_tree.
    const client::SearchConditions c = client::buildSearchConditions("fTypeCode", tree, code, name);
    QCOMPARE(c.text, text);
    // The bound code is the trimmed input with each underscore escaped, e.g. "A_%" binds "A\_%"
    // and " K1 " binds "K1".
    if (!code.trimmed().isEmpty())
        QCOMPARE(c.params.value("condcode").toString(), QString(code.trimmed()).replace("_", "\\_"));
    // The name is bound exactly as typed, untrimmed, with its quote, e.g. "%衬'衫%".
    if (!name.isEmpty()) QCOMPARE(c.params.value("condname").toString(), name);
}

// A result > 0 only through "确定[&O]" on a found row or a double click on one; the
// border's close button is refused; Cancel and Escape choose nothing.
void TestPickers::results_data() {
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("chosen");
    // Each code matches one row of its table; "d" and "k2" are lower case, and the result is
    // compared with the id of the upper-cased code, so the search ignores case.
    const QList<std::tuple<Picker, QString, QString>> pickers = {
        {Picker::Product, "tProduct", "d"}, {Picker::Customer, "tCustomer", "k2"}, {Picker::Provider, "tProvider", "G1"}};
    for (const auto& [p, table, code] : pickers) {
        // Seven ways for each of three pickers make 21 rows; only "ok" and "doubleclick" choose.
        for (const auto& [how, chosen] : QList<std::pair<QString, bool>>{
                 {"ok", true}, {"doubleclick", true}, {"cancel", false}, {"escape", false}, {"ok before search", false},
                 {"close button", false}, {"cleared then ok", false}}) {
            QTest::addRow("%s %s", qPrintable(table), qPrintable(how)) << p << table << code << how << chosen;
        }
    }
}

void TestPickers::results() {
    QFETCH(Picker, picker);
    QFETCH(QString, table);
    QFETCH(QString, code);
    QFETCH(QString, how);
    QFETCH(bool, chosen);
    // The script records every message box; every row ends by requiring that none was shown.
    msg::Script script;
    // Set only in the rows that must be refused, to show whether the dialog survived the OK or the
    // close.
    bool stayedOpen = false;
    const int result = test::withModal<TfrmPickerBase>(
        [&] { return client::pick(picker, nullptr); },
        [&](TfrmPickerBase* d) {
            // Here the results are still empty: close() or OK must leave the dialog visible, and
            // Cancel then ends the modal loop.
            if (how == "ok before search" || how == "close button") {
                if (how == "close button") d->close(); else d->okButton()->click();
                stayedOpen = d->isVisible();
                d->cancelButton()->click();
                return;
            }
            // The fixture gives exactly one match for each code, checked before the choice is
            // made.
            d->codeEdit()->setText(code);
            d->findButton()->click();
            QCOMPARE(d->results().recordCount(), 1);
            if (how == "ok") {
                d->okButton()->click();
            } else if (how == "doubleclick") {
                // A click and then a double click land on the centre of row 0, column 1 of the
                // grid.
                const QPoint at = d->grid()->visualRect(d->grid()->model()->index(0, 1)).center();
                QTest::mouseClick(d->grid()->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(d->grid()->viewport(), Qt::LeftButton, {}, at);
            } else if (how == "cancel") {
                d->cancelButton()->click();
            } else if (how == "escape") {
                QTest::keyClick(d, Qt::Key_Escape);
            } else if (how == "cleared then ok") {
                // Clear must empty the code edit and close the results, so the following OK has no
                // row to choose.
                d->clearButton()->click();
                QVERIFY(d->codeEdit()->text().isEmpty());
                QVERIFY(!d->results().isActive());
                d->okButton()->click();
                stayedOpen = d->isVisible();
            }
        },
        [](TfrmPickerBase* d) { d->cancelButton()->click(); });
    if (chosen) {
        // The expected id is looked up by the upper-cased code, e.g. "k2" becomes "K2".
        QCOMPARE(result, test::idOf(*cs_, table, code.toUpper()));
    } else {
        QCOMPARE(result, 0);
        // contains("ok") takes "ok before search" and "cleared then ok"; Cancel and Escape close
        // the dialog, so they are not checked.
        if (how.contains("ok") || how == "close button") QVERIFY(stayedOpen);
    }
    QVERIFY(script.texts().isEmpty());
}

// Enter from the keyboard: the tree moves on to the code and the code to the name; in
// the name, the last search field, it searches and goes to the list; in the list it is
// 确定, which chooses only from a list with rows.
void TestPickers::enterKeys_data() {
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("found");
    QTest::newRow("product") << Picker::Product << "tProduct" << "d" << true;
    QTest::newRow("customer") << Picker::Customer << "tCustomer" << "k2" << true;
    QTest::newRow("provider") << Picker::Provider << "tProvider" << "G1" << true;
    QTest::newRow("nothing found: stays open") << Picker::Product << "tProduct" << "ZZ" << false;
}

void TestPickers::enterKeys() {
    QFETCH(Picker, picker);
    QFETCH(QString, table);
    QFETCH(QString, code);
    QFETCH(bool, found);
    bool stayedOpen = false;
    // Return goes to whatever widget has the focus, so each step relies on where the previous one
    // left it.
    auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    const int result = test::withModal<TfrmPickerBase>(
        [&] { return client::pick(picker, nullptr); },
        [&](TfrmPickerBase* d) {
            // The window must be active before setFocus and the focus checks below can hold.
            QVERIFY(QTest::qWaitForWindowActive(d));
            d->treeCombo()->setFocus();
            enter();
            QCOMPARE(QApplication::focusWidget(), d->codeEdit());
            QTest::keyClicks(d->codeEdit(), code);
            enter();
            QCOMPARE(QApplication::focusWidget(), d->nameEdit());
            // Enter in the code only moves the focus; no search has run yet.
            QVERIFY(!d->results().isActive());
            // Enter in the name runs the search and hands the focus to the grid, whether rows were
            // found or not.
            enter();
            QVERIFY(d->isVisible());
            QVERIFY(d->results().isActive());
            QCOMPARE(d->results().recordCount(), found ? 1 : 0);
            QCOMPARE(QApplication::focusWidget(), d->grid());
            // Enter in the grid acts as OK; with no row the dialog stays open and the third lambda
            // cancels it.
            enter();
            stayedOpen = d->isVisible();
        },
        [](TfrmPickerBase* d) { d->cancelButton()->click(); });
    // The dialog stays open exactly when nothing was found.
    QCOMPARE(stayedOpen, !found);
    QCOMPARE(result, found ? test::idOf(*cs_, table, code.toUpper()) : 0);
}

// A tree node chosen as condition takes the node and its sub-nodes: "01-1" is not a
// prefix match, so "01-10" stays out; "01" takes both.
void TestPickers::treeNodeTakesItsSubTreeOnly_data() {
    QTest::addColumn<Picker>("picker");
    QTest::addColumn<QString>("treeTable");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("codes");
    // "01-1" takes A, B and C but not X, which sits under "01-10"; "01" takes all four.
    QTest::newRow("product type 01-1") << Picker::Product << "tProductType" << "01-1" << QStringList{"A", "B", "C"};
    QTest::newRow("product type 01") << Picker::Product << "tProductType" << "01" << QStringList{"A", "B", "C", "X"};
    QTest::newRow("area 01-1 customers") << Picker::Customer << "tArea" << "01-1" << QStringList{"K1"};
    QTest::newRow("area 01 customers") << Picker::Customer << "tArea" << "01" << QStringList{"K1", "K2", "K3"};
    QTest::newRow("area 01-10 providers") << Picker::Provider << "tArea" << "01-10" << QStringList{"G2"};
}

void TestPickers::treeNodeTakesItsSubTreeOnly() {
    QFETCH(Picker, picker);
    QFETCH(QString, treeTable);
    QFETCH(QString, node);
    QFETCH(QStringList, codes);
    QStringList found;
    test::withModal<TfrmPickerBase>(
        [&] { return client::pick(picker, nullptr); },
        [&](TfrmPickerBase* d) {
            // chooseKey takes the node's database id, not its code.
            d->treeCombo()->chooseKey(test::idOf(*cs_, treeTable, node));
            d->findButton()->click();
            // Codes are collected in result order, and QCOMPARE on the lists checks that order as
            // well.
            for (int r = 0; r < d->results().recordCount(); ++r)
                found << d->results().valueAt(r, d->results().fieldIndex("fCode")).toString();
        },
        [](TfrmPickerBase* d) { d->cancelButton()->click(); });
    QCOMPARE(found, codes);
}

// The search dialog of the product and partner windows: OK gives the conditions, which
// re-open a SELECT with their values bound (a quote in a name is only a character).
void TestPickers::searchDialogConditionsReopenTheList() {
    // One dialog serves both run() calls, so the second starts from what the first left.
    client::TfrmLookupProduct dialog(nullptr);
    const bool ok = test::withModal<client::TfrmLookupProduct>(
        [&] { return dialog.run(); },
        [&](client::TfrmLookupProduct* d) {
            d->treeCombo()->chooseKey(test::idOf(*cs_, "tProductType", "01-1"));
            d->nameEdit()->setText("%衬%");
            d->okButton()->click();
        },
        [](client::TfrmLookupProduct* d) { d->cancelButton()->click(); });
    // run() returns true when the dialog ended with OK.
    QVERIFY(ok);
    data::RecordSet rs(&cs_->account());
    // openOn appends the condition text and then the order clause to the select, with the values
    // bound; only A matches both conditions.
    dialog.conditions().openOn(rs, "Select * from tProduct", " order by fCode");
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text("fCode"), QStringLiteral("A"));

    const bool second = test::withModal<client::TfrmLookupProduct>(
        [&] { return dialog.run(); },
        [&](client::TfrmLookupProduct* d) {
            // Clear first empties the tree node and the name left by the first run.
            d->clearButton()->click();
            // Bound as a value, this text matches no name, so the count is 0 rather than every
            // product.
            d->nameEdit()->setText("x' or '1'='1");
            d->okButton()->click();
        },
        [](client::TfrmLookupProduct* d) { d->cancelButton()->click(); });
    QVERIFY(second);
    dialog.conditions().openOn(rs, "Select * from tProduct");
    QCOMPARE(rs.recordCount(), 0);
}

void TestPickers::screenshotProductPicker() {
    test::withModal<TfrmPickerBase>(
        [&] { return client::pick(Picker::Product, nullptr); },
        [&](TfrmPickerBase* d) {
            d->nameEdit()->setText("%");
            d->findButton()->click();
            // A short wait lets the grid paint its rows before the screenshot.
            QTest::qWait(50);
            test::screenshot(d, "product_picker");
        },
        [](TfrmPickerBase* d) { d->cancelButton()->click(); });
}

// QTEST_MAIN builds the QApplication and runs the private slots; the moc include is needed because
// Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
