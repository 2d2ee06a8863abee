#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QTest>

#include "tests/support/testdb.h"
#include "tests/widgets/demowindow.h"
#include "tests/widgets/fixture.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"
#include "widgets/sumfooter.h"

using namespace tessor;
using namespace tessor::ui;
using data::RecordSet;
using tessor::test::DemoBillWindow;
using tessor::test::TestDatabase;

namespace {

double num(const RecordSet& rs, int row, const char* field) { return rs.valueAt(row, rs.fieldIndex(field)).toDouble(); }

}  // namespace

class TestDataGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void typedCell_data();
    void typedCell();
    void enterWalksCellsAndAppends();
    void readOnlyUnlessHeaderEditing();
    void lookupCellByTyping_data();
    void lookupCellByTyping();
    void lookupColumnDoubleClick();
    void checkBoxCellTogglesBoolean();
    void footerFollowsCachedLines();
    void refusedPostKeepsRow();
    void clickPastCancelledInsert();
    void billSavesHeaderAndLines();
    void windowGoesWithEditorOpen();
    void columnsShareSpareWidth_data();
    void columnsShareSpareWidth();
    void resizedColumnKeepsItsWidth();

private:
    void resizeWindow(int width);
    QList<int> widths() const;
    void edit(int row, const char* field);
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<DemoBillWindow> w_;
};

void TestDataGrid::initTestCase() {
    db_ = std::make_unique<TestDatabase>(TestDatabase::Account);
    db_->run(test::kWidgetSchema);
}

void TestDataGrid::init() {
    db_->run(test::kWidgetSeed);
    w_ = std::make_unique<DemoBillWindow>(db_->connection());
    w_->show();
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    QCOMPARE(w_->lines.recordCount(), 3);
}

void TestDataGrid::cleanup() { w_.reset(); }

void TestDataGrid::cleanupTestCase() { db_.reset(); }

// Puts the grid's cursor on a cell, ready for typing.
void TestDataGrid::edit(int row, const char* field) {
    // a drop-down that went up may have left no window active
    w_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    w_->grid->setFocus();
    w_->grid->setCurrentIndex(w_->grid->gridModel()->index(row, w_->grid->columnOf(field)));
    QCoreApplication::processEvents();
}

void TestDataGrid::typedCell_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("next");  // the cell Enter moves to

    QTest::newRow("number") << "fQty" << "12.5" << 12.5 << "" << "fUnitPrice";
    QTest::newRow("not a number") << "fQty" << "abc" << 10.0 << "“abc”不是有效的数值（数量）" << "fQty";
    QTest::newRow("refused by the field's rule") << "fQty" << "-1" << 10.0 << "数量不能为负数" << "fQty";
    QTest::newRow("same text") << "fQty" << "10" << 10.0 << "" << "fUnitPrice";
    QTest::newRow("price, on to the check box") << "fUnitPrice" << "3.25" << 3.25 << "" << "fGift";
}

void TestDataGrid::typedCell() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(QString, error);
    QFETCH(QString, next);
    msg::Script script;
    RecordSet& lines = w_->lines;
    w_->modify();
    edit(0, qPrintable(field));
    test::typeText(typed);
    QVERIFY(w_->grid->isCellEditing());
    test::pressKey(Qt::Key_Return);
    QCoreApplication::processEvents();

    QVERIFY(!w_->grid->isCellEditing());
    QCOMPARE(num(lines, 0, qPrintable(field)), stored);
    QCOMPARE(w_->grid->currentIndex().row(), 0);
    QCOMPARE(w_->grid->currentIndex().column(), w_->grid->columnOf(next));
    QCOMPARE(w_->grid->gridModel()->index(0, w_->grid->columnOf(field)).data().toString(),
             lines.displayText(0, lines.fieldIndex(field)));  // the cell shows what the record set holds
    if (error.isEmpty()) {
        QVERIFY(script.texts().isEmpty());
    } else {
        QCOMPARE(script.texts(), QStringList{error});
        // the refused value leaves the line as it was: no edit state, nothing pending
        QCOMPARE(lines.state(), RecordSet::Browse);
        QVERIFY(!lines.hasPendingUpdates());
    }
}

void TestDataGrid::enterWalksCellsAndAppends() {
    msg::Script script;
    RecordSet& lines = w_->lines;
    DataGrid* grid = w_->grid;
    w_->modify();
    // from the last editable cell of a row to the first editable cell of the next
    edit(0, "fGift");
    test::pressKey(Qt::Key_Return);
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(grid->currentIndex().column(), grid->columnOf("sCode"));
    QCOMPARE(lines.currentIndex(), 1);
    // the read-only name column is passed over
    test::pressKey(Qt::Key_Return);
    QCOMPARE(grid->currentIndex().column(), grid->columnOf("fQty"));

    // past the last cell of the last row a new line starts, in its first cell
    edit(2, "fGift");
    QCOMPARE(lines.currentIndex(), 2);
    test::pressKey(Qt::Key_Return);
    QCOMPARE(lines.recordCount(), 4);
    QCOMPARE(lines.state(), RecordSet::Insert);
    QCOMPARE(grid->currentIndex().row(), 3);
    QCOMPARE(grid->currentIndex().column(), grid->columnOf("sCode"));
    // walking through the empty new line does not pile up more lines
    edit(3, "fGift");
    test::pressKey(Qt::Key_Return);
    QCOMPARE(lines.recordCount(), 4);
    QCOMPARE(grid->currentIndex().row(), 3);

    // a grid that takes no lines stops at its last cell
    lines.cancel();
    grid->setAllowInsert(false);
    edit(2, "fGift");
    test::pressKey(Qt::Key_Return);
    QCOMPARE(lines.recordCount(), 3);
    QCOMPARE(grid->currentIndex().row(), 2);
    QVERIFY(script.texts().isEmpty());
}

void TestDataGrid::readOnlyUnlessHeaderEditing() {
    msg::Script script;
    RecordSet& lines = w_->lines;
    DataGrid* grid = w_->grid;
    edit(0, "fQty");
    test::typeText("7");
    QVERIFY(!grid->isCellEditing());
    test::pressKey(Qt::Key_Return);
    QCOMPARE(num(lines, 0, "fQty"), 10.0);
    QCOMPARE(lines.state(), RecordSet::Browse);
    QVERIFY(!(grid->gridModel()->flags(grid->currentIndex()) & Qt::ItemIsEditable));

    w_->modify();
    edit(0, "fQty");
    QVERIFY(grid->gridModel()->flags(grid->currentIndex()) & Qt::ItemIsEditable);
    test::typeText("7");
    QVERIFY(grid->isCellEditing());
    test::pressKey(Qt::Key_Return);
    QCOMPARE(num(lines, 0, "fQty"), 7.0);
    QCOMPARE(lines.state(), RecordSet::Edit);
    // calculated and lookup columns never take a value
    QVERIFY(!(grid->gridModel()->flags(grid->gridModel()->index(0, grid->columnOf("rSumPrice"))) &
              Qt::ItemIsEditable));
    QVERIFY(!(grid->gridModel()->flags(grid->gridModel()->index(0, grid->columnOf("sName"))) & Qt::ItemIsEditable));
    QVERIFY(script.texts().isEmpty());
}

void TestDataGrid::lookupCellByTyping_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");  // the product stored afterwards

    QTest::newRow("whole code") << "P02" << "P02";
    QTest::newRow("first match of a beginning, any case") << "p0" << "P01";
    QTest::newRow("another beginning") << "Q" << "Q10";
    QTest::newRow("no match keeps the product") << "ZZ" << "P01";
}

void TestDataGrid::lookupCellByTyping() {
    QFETCH(QString, typed);
    QFETCH(QString, code);
    msg::Script script;
    RecordSet& lines = w_->lines;
    w_->modify();
    edit(0, "sCode");
    test::typeText(typed);
    auto* combo = w_->grid->findChild<LookupCombo*>();
    QVERIFY(combo);
    // the list dropped down on typing
    QVERIFY(combo->listView()->isVisible());
    test::pressKey(Qt::Key_Return);  // picks the row the typing found
    QVERIFY(!combo->listView()->isVisible());
    if (w_->grid->isCellEditing()) test::pressKey(Qt::Key_Return);  // writes the cell and moves on
    QCoreApplication::processEvents();
    QVERIFY(!w_->grid->isCellEditing());
    QCOMPARE(lines.valueAt(0, lines.fieldIndex("sCode")).toString(), code);
    QCOMPARE(lines.valueAt(0, lines.fieldIndex("fResID")).toInt(),
             db_->connection().scalar("select fID from tWProduct where fCode = :c", {{"c", code}}).toInt());
    QVERIFY(script.texts().isEmpty());
}

// Bills open their product picker on a double click in the product column.
void TestDataGrid::lookupColumnDoubleClick() {
    msg::Script script;
    DataGrid* grid = w_->grid;
    QSignalSpy spy(grid, &DataGrid::lookupDoubleClicked);
    const QPoint cell = grid->visualRect(grid->gridModel()->index(1, grid->columnOf("sCode"))).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("sCode"));
    QVERIFY(!grid->isCellEditing());

    // in the open combo: what was typed is written first, then the signal
    w_->modify();
    edit(0, "sCode");
    test::typeText("Q");
    test::pressKey(Qt::Key_Return);
    auto* combo = grid->findChild<LookupCombo*>();
    QVERIFY(combo);
    QTest::mouseDClick(combo->lineEdit(), Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    QVERIFY(!grid->isCellEditing());
    QCOMPARE(w_->lines.valueAt(0, w_->lines.fieldIndex("sCode")).toString(), QStringLiteral("Q10"));
    QVERIFY(script.texts().isEmpty());
}

void TestDataGrid::checkBoxCellTogglesBoolean() {
    msg::Script script;
    RecordSet& lines = w_->lines;
    DataGrid* grid = w_->grid;
    const int gift = grid->columnOf("fGift");
    auto clickCheck = [&](int row) {
        const QRect cell = grid->visualRect(grid->gridModel()->index(row, gift));
        // the check indicator sits at the left of the cell
        const QPoint at(cell.left() + 10, cell.center().y());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    };
    QCOMPARE(grid->gridModel()->index(1, gift).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    clickCheck(0);  // not editing: nothing changes
    QCOMPARE(lines.valueAt(0, lines.fieldIndex("fGift")).toInt(), 0);

    w_->modify();
    clickCheck(0);
    QCOMPARE(lines.valueAt(0, lines.fieldIndex("fGift")).toInt(), 1);
    QCOMPARE(grid->gridModel()->index(0, gift).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    clickCheck(1);  // another line: the first is posted to the batch, the second cleared
    QCOMPARE(lines.currentIndex(), 1);
    QCOMPARE(lines.valueAt(1, lines.fieldIndex("fGift")).toInt(), 0);
    QCOMPARE(lines.updateStatusAt(0), RecordSet::Modified);
    QVERIFY(script.texts().isEmpty());
}

void TestDataGrid::footerFollowsCachedLines() {
    msg::Script script;
    RecordSet& lines = w_->lines;
    SumFooter* footer = w_->footer;
    QCOMPARE(footer->captionText(), QStringLiteral("合计：3"));
    QCOMPARE(footer->sumText("fQty"), QStringLiteral("114"));
    QCOMPARE(footer->sumText("rSumPrice"), QStringLiteral("75.00"));

    w_->modify();
    edit(2, "fGift");
    test::pressKey(Qt::Key_Return);  // a new line
    QCOMPARE(footer->captionText(), QStringLiteral("合计：4"));
    test::typeText("P03");
    test::pressKey(Qt::Key_Return);
    if (w_->grid->isCellEditing()) test::pressKey(Qt::Key_Return);
    test::typeText("2");
    test::pressKey(Qt::Key_Return);
    QCOMPARE(footer->sumText("fQty"), QStringLiteral("116"));  // the line being edited counts
    test::typeText("3.5");
    test::pressKey(Qt::Key_Return);
    QCOMPARE(lines.state(), RecordSet::Insert);
    QCOMPARE(footer->sumText("rSumPrice"), QStringLiteral("82.00"));
    lines.post();
    QCOMPARE(footer->sumText("rSumPrice"), QStringLiteral("82.00"));

    // an edited cached line
    edit(0, "fQty");
    test::typeText("20");
    test::pressKey(Qt::Key_Return);
    QCOMPARE(footer->sumText("fQty"), QStringLiteral("126"));
    QCOMPARE(footer->sumText("rSumPrice"), QStringLiteral("107.00"));
    lines.post();
    QCOMPARE(lines.pendingCount(), 2);

    lines.cancelUpdates();
    QCOMPARE(footer->captionText(), QStringLiteral("合计：3"));
    QCOMPARE(footer->sumText("fQty"), QStringLiteral("114"));
    QCOMPARE(footer->sumText("rSumPrice"), QStringLiteral("75.00"));
    QVERIFY(script.texts().isEmpty());

    // the cells sit under their columns
    const QPoint qtyCell = w_->grid->viewport()->mapTo(w_.get(), w_->grid->visualRect(
                                                                  w_->grid->gridModel()->index(0, w_->grid->columnOf("fQty"))).topLeft());
    QVERIFY(qtyCell.x() > footer->mapTo(w_.get(), QPoint(0, 0)).x());
}

void TestDataGrid::refusedPostKeepsRow() {
    msg::Script script;
    RecordSet& lines = w_->lines;
    DataGrid* grid = w_->grid;
    w_->modify();
    edit(2, "fGift");
    test::pressKey(Qt::Key_Return);  // a new line, its product missing
    test::pressKey(Qt::Key_Return);  // on to the quantity
    test::typeText("5");
    test::pressKey(Qt::Key_Return);
    QCOMPARE(lines.state(), RecordSet::Insert);
    // clicking another line posts the new one first: refused, the grid stays on it
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->gridModel()->index(0, grid->columnOf("fQty"))).center());
    QTest::qWait(1);
    QCOMPARE(script.texts(), QStringList{QStringLiteral("“产品”不能为空")});
    QCOMPARE(lines.state(), RecordSet::Insert);
    QCOMPARE(lines.currentIndex(), 3);
    QCOMPARE(grid->currentIndex().row(), 3);
    QCOMPARE(num(lines, 3, "fQty"), 5.0);
    // Escape drops the new line
    test::pressKey(Qt::Key_Escape);
    QCOMPARE(lines.recordCount(), 3);
    QCOMPARE(lines.state(), RecordSet::Browse);
}

// A line inserted before others and left empty disappears when the user clicks a
// line below it: the click must still reach the line that was clicked.
void TestDataGrid::clickPastCancelledInsert() {
    msg::Script script;
    RecordSet& lines = w_->lines;
    DataGrid* grid = w_->grid;
    w_->modify();
    lines.moveTo(1);
    lines.insert();  // before the second line
    QCOMPARE(lines.recordCount(), 4);
    const QVariant clicked = lines.valueAt(2, lines.fieldIndex("fLineID"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->gridModel()->index(2, grid->columnOf("fQty"))).center());
    QTest::qWait(1);
    QCOMPARE(lines.recordCount(), 3);
    QCOMPARE(lines.value("fLineID"), clicked);
    QCOMPARE(grid->currentIndex().row(), lines.currentIndex());
    QVERIFY(script.texts().isEmpty());
}

void TestDataGrid::billSavesHeaderAndLines() {
    msg::Script script;
    w_->newBill();
    QCOMPARE(w_->lines.recordCount(), 0);
    QVERIFY(!w_->remarksEdit->isReadOnly());
    w_->remarksEdit->setFocus();
    test::typeText("加急");
    // into the empty line grid: a click on it starts the first line
    w_->grid->setFocus();
    test::pressKey(Qt::Key_Return);
    QCOMPARE(w_->lines.state(), RecordSet::Insert);
    test::typeText("Q10");
    test::pressKey(Qt::Key_Return);
    if (w_->grid->isCellEditing()) test::pressKey(Qt::Key_Return);
    test::typeText("3");
    test::pressKey(Qt::Key_Return);
    test::typeText("0.5");
    test::pressKey(Qt::Key_Return);
    test::pressKey(Qt::Key_Return);  // past the check box: a second line
    test::typeText("P01");
    test::pressKey(Qt::Key_Return);
    if (w_->grid->isCellEditing()) test::pressKey(Qt::Key_Return);
    test::typeText("2");
    QVERIFY(w_->grid->isCellEditing());
    QCOMPARE(w_->footer->captionText(), QStringLiteral("合计：2"));
    // the toolbar's save writes the open cell first
    QTest::mouseClick(w_->saveButton, Qt::LeftButton);
    QVERIFY(script.texts().isEmpty());
    QCOMPARE(w_->footer->sumText("fQty"), QStringLiteral("5"));

    Connection& c = db_->connection();
    QCOMPARE(c.scalar("select fRemarks from tWBill where fID = 3").toString(), QStringLiteral("加急"));
    QCOMPARE(c.scalar("select fMaker from tWBill where fID = 3").toString(), QStringLiteral("测试员"));
    QCOMPARE(c.scalar("select string_agg(p.fCode || '*' || s.fQty::float8, ',' order by s.fLineID) "
                      "from tWBillSub s join tWProduct p on p.fID = s.fResID where s.fID = 3").toString(),
             QStringLiteral("Q10*3,P01*2"));
    QCOMPARE(w_->master.state(), RecordSet::Browse);
    QVERIFY(w_->remarksEdit->isReadOnly());
    QCOMPARE(w_->lines.recordCount(), 2);  // re-read from the saved bill
}

// A window's record sets are members, gone before its child widgets: the widgets must
// not reach them then, even with a cell editor and its drop-down open.
void TestDataGrid::windowGoesWithEditorOpen() {
    msg::Script script;
    w_->modify();
    edit(0, "sCode");
    test::typeText("P");
    QVERIFY(w_->grid->isCellEditing());
    QVERIFY(QApplication::activePopupWidget());
    w_.reset();
    QCoreApplication::processEvents();
    QVERIFY(script.texts().isEmpty());
}

void TestDataGrid::resizeWindow(int width) {
    w_->resize(width, 480);
    QTRY_COMPARE(w_->width(), width);
    QCoreApplication::processEvents();
}

QList<int> TestDataGrid::widths() const {
    QList<int> list;
    for (int c = 0; c < w_->grid->gridModel()->columnCount(); ++c) list << w_->grid->columnWidth(c);
    return list;
}

// The declared widths are starting widths: a wider window's grid is filled by its columns,
// each growing in proportion to its declared width (the last one takes the rounding).
void TestDataGrid::columnsShareSpareWidth_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::newRow("as opened") << 640;
    QTest::newRow("wider") << 1000;
    QTest::newRow("maximised") << 1600;
}

void TestDataGrid::columnsShareSpareWidth() {
    QFETCH(int, windowWidth);
    DataGrid* grid = w_->grid;
    resizeWindow(windowWidth);
    const int view = grid->viewport()->width();
    QList<int> declared;
    int declaredSum = 0;
    for (int c = 0; c < grid->gridModel()->columnCount(); ++c) {
        declared << grid->gridModel()->column(c).width;
        declaredSum += declared.last();
    }
    QVERIFY2(view > declaredSum, "the window leaves spare width");
    const QList<int> now = widths();
    int sum = 0;
    for (int c = 0; c < now.size(); ++c) {
        sum += now[c];
        QVERIFY2(now[c] >= declared[c], qPrintable(QString::number(c)));
        QVERIFY2(qAbs(now[c] - declared[c] * view / double(declaredSum)) <= now.size(),
                 qPrintable(QStringLiteral("column %1: %2").arg(c).arg(now[c])));
    }
    QCOMPARE(sum, view);
    QVERIFY(!grid->horizontalScrollBar()->isVisible());
}

// A column the user resized keeps its width as the window grows, shrinks or the rows are
// read again; the others fill the rest, and shrink no further than their declared widths.
void TestDataGrid::resizedColumnKeepsItsWidth() {
    DataGrid* grid = w_->grid;
    const int name = grid->columnOf("sName");
    resizeWindow(1000);
    grid->horizontalHeader()->resizeSection(name, 300);  // what a drag of its edge does
    auto othersFill = [&] {
        int sum = 0;
        for (int w : widths()) sum += w;
        return sum == grid->viewport()->width();
    };
    QCOMPARE(grid->columnWidth(name), 300);
    QVERIFY(othersFill());

    resizeWindow(1400);
    QCOMPARE(grid->columnWidth(name), 300);
    QVERIFY(othersFill());
    QVERIFY(grid->columnWidth(grid->columnOf("fQty")) > 80);

    resizeWindow(320);
    QCOMPARE(grid->columnWidth(name), 300);
    for (int c = 0; c < grid->gridModel()->columnCount(); ++c)
        if (c != name) QCOMPARE(grid->columnWidth(c), grid->gridModel()->column(c).width);
    QTRY_VERIFY(grid->horizontalScrollBar()->isVisible());

    resizeWindow(1000);
    ui::guarded(w_.get(), [&] { w_->lines.requery(); });
    QCOMPARE(grid->columnWidth(name), 300);
    QVERIFY(othersFill());
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
