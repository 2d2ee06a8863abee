// A record set over more rows than one page holds, in a real grid: every row is reached
// once, by scrolling, moving, locating and summing, and writing a row still works.
#include <QApplication>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include "dataset/recordset.h"
#include "report/recordsetsource.h"
#include "tests/support/testdb.h"
#include "widgets/datagrid.h"
#include "widgets/sumfooter.h"

using namespace tessor;
using namespace tessor::data;
using tessor::test::TestDatabase;

namespace {

// kRows matches the generate_series range in the schema, and kPage is how many rows one page
// reads. Each row's fID is twice its series number, so the ids are the even numbers 2 to 2000.
constexpr int kRows = 1000;
constexpr int kPage = 50;

// fCode runs against fID, so an order by code differs from the key order
const char* const kSchema = R"(
    create table tPaged (fID integer primary key, fCode varchar(20) not null, fName varchar(40),
                         fQty numeric(10,2), fKind smallint not null default 0);
    insert into tPaged (fID, fCode, fName, fQty, fKind)
      select g * 2, 'C' || lpad((5000 - g)::text, 5, '0'), '行' || g, g % 17 + 0.5, g % 3
      from generate_series(1, 1000) g;
)";

// Collects the fID of the rows read so far, in record-set order; rows not yet fetched are absent.
QList<int> idsOf(const RecordSet& rs) {
    QList<int> out;
    const int f = rs.fieldIndex(QStringLiteral("fID"));
    for (int r = 0; r < rs.recordCount(); ++r) out << rs.valueAt(r, f).toInt();
    return out;
}

// True when no id repeats: a set of the ids is as large as the list.
bool once(const QList<int>& ids) { return QSet<int>(ids.begin(), ids.end()).size() == ids.size(); }

}  // namespace

class TestPaging : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void gridScrollsToEveryRow_data();
    void gridScrollsToEveryRow();
    void movesReachEveryRow();
    void locateFindsRowsNotRead_data();
    void locateFindsRowsNotRead();
    void footerCountsAndSumsEveryRow();
    void printSeesEveryRow();
    void rowsOthersAddOrDeleteMeanwhile();
    void editsOfAPagedSet();
    void concurrentChangeStillRefused();

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<Connection> other_;
    std::unique_ptr<RecordSet> rs_;
    void openPaged(const QString& sql, const QString& keys = QStringLiteral("fID"));
};

// Each test function gets a fresh database with the schema. A second connection to the same
// database stands in for another user changing rows while the record set pages.
void TestPaging::init() {
    db_ = std::make_unique<TestDatabase>();
    db_->run(QString::fromUtf8(kSchema));
    other_ = std::make_unique<Connection>();
    other_->setParams(test::clusterParams());
    other_->setDatabase(db_->name());
    other_->open();
}

// The record set goes first because it holds a pointer to db_'s connection.
void TestPaging::cleanup() {
    rs_.reset();
    other_.reset();
    db_.reset();
}

// Opening a paged set reads only the first page: the tests expect recordCount to be kPage right
// after open. keys is a semicolon-separated list, such as "fCode;fID".
void TestPaging::openPaged(const QString& sql, const QString& keys) {
    rs_ = std::make_unique<RecordSet>(&db_->connection());
    rs_->setSql(sql);
    rs_->setUpdateTable(QStringLiteral("tPaged"));
    rs_->setPaging(kPage, keys);
    rs_->open();
}

void TestPaging::gridScrollsToEveryRow_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("rows");
    QTest::newRow("by key") << "select * from tPaged order by fID" << "fID" << kRows;
    QTest::newRow("by code, then key") << "select * from tPaged order by fCode" << "fCode;fID" << kRows;
    // fKind is g % 3, and 333 of the 1000 series numbers are multiples of 3, which leaves 667
    // rows.
    QTest::newRow("with a condition") << "select * from tPaged where fKind <> 0" << "fID" << 667;
}

void TestPaging::gridScrollsToEveryRow() {
    QFETCH(QString, sql);
    QFETCH(QString, keys);
    QFETCH(int, rows);
    openPaged(sql, keys);
    QCOMPARE(rs_->recordCount(), kPage);
    ui::DataGrid grid(rs_.get());
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Each scroll to the bottom may fetch one more page. 1000 rows need 20 pages, so the limit of
    // 100 only keeps a broken fetch from looping forever.
    for (int i = 0; i < 100 && rs_->canFetchMore(); ++i) {
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        QApplication::processEvents();
    }
    QVERIFY(!rs_->canFetchMore());
    QCOMPARE(rs_->recordCount(), rows);
    QCOMPARE(grid.model()->rowCount(), rows);
    const QList<int> ids = idsOf(*rs_);
    QVERIFY(once(ids));
    // in the order the keys give
    const int code = rs_->fieldIndex(QStringLiteral("fCode"));
    for (int r = 1; r < rs_->recordCount(); ++r) {
        // Codes are unique, so the fCode order never falls back to the fID tie-break here.
        if (keys == QLatin1String("fID"))
            QVERIFY(ids[r - 1] < ids[r]);
        else
            QVERIFY(rs_->valueAt(r - 1, code).toString() <= rs_->valueAt(r, code).toString());
    }
}

void TestPaging::movesReachEveryRow() {
    openPaged(QStringLiteral("select * from tPaged order by fID"));
    // next() past the last row read reads on
    for (int i = 0; i < kPage; ++i) rs_->next();
    // recNo is 1-based. Reaching 51 after 50 steps from row 1 means a second page was read.
    QCOMPARE(rs_->recNo(), kPage + 1);
    QVERIFY(!rs_->eof());
    // last() reads every remaining page; the last row's fID is 2 × 1000.
    rs_->last();
    QVERIFY(rs_->eof());
    QCOMPARE(rs_->recordCount(), kRows);
    QCOMPARE(rs_->value(QStringLiteral("fID")).toInt(), 2 * kRows);
    rs_->next();
    QVERIFY(rs_->eof());
    QVERIFY(once(idsOf(*rs_)));
}

void TestPaging::locateFindsRowsNotRead_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("id");
    // The rows: 1400 is series number 700. Name 900 belongs to fID 1800. Code C04001 is 5000 −
    // 999, so fID 1998; with all codes six characters long, that prefix matches it alone. 1401 is
    // odd, so no row has it.
    QTest::newRow("by the key") << "fID" << QVariant(1400) << int(RecordSet::NoOptions) << 1400;
    QTest::newRow("by another field") << "fName" << QVariant(QStringLiteral("行900")) << int(RecordSet::NoOptions)
                                      << 1800;
    QTest::newRow("by a prefix") << "fCode" << QVariant(QStringLiteral("c04001")) << int(RecordSet::CaseInsensitive | RecordSet::PartialKey) << 1998;
    QTest::newRow("absent") << "fID" << QVariant(1401) << int(RecordSet::NoOptions) << -1;
}

void TestPaging::locateFindsRowsNotRead() {
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, options);
    QFETCH(int, id);
    openPaged(QStringLiteral("select * from tPaged order by fID"));
    // locate returns whether it found a row; a found row becomes the current one.
    QCOMPARE(rs_->locate(field, {value}, options), id > 0);
    if (id > 0) QCOMPARE(rs_->value(QStringLiteral("fID")).toInt(), id);
    QVERIFY(once(idsOf(*rs_)));
    // the rest is still there to read, once
    rs_->fetchAll();
    QCOMPARE(rs_->recordCount(), kRows);
    QVERIFY(once(idsOf(*rs_)));
    // fID 2000 is series number 1000, whose name ends in 1000.
    QCOMPARE(rs_->lookup(QStringLiteral("fID"), {2000}, QStringLiteral("fName")).toString(), QStringLiteral("行1000"));
}

void TestPaging::footerCountsAndSumsEveryRow() {
    openPaged(QStringLiteral("select * from tPaged where fKind <> 0 order by fID"));
    // The expected count and sum come from the database while only one page is read, so the footer
    // must cover rows not read yet.
    const int total = db_->connection().scalar(QStringLiteral("select count(*) from tPaged where fKind <> 0")).toInt();
    const double sum =
        db_->connection().scalar(QStringLiteral("select sum(fQty)::float8 from tPaged where fKind <> 0")).toDouble();
    ui::DataGrid grid(rs_.get());
    ui::SumFooter footer(&grid);
    footer.setCaption(QStringLiteral("合计："), true);
    footer.addSum(QStringLiteral("fQty"), QStringLiteral("0.00"));
    QCOMPARE(rs_->recordCount(), kPage);
    QCOMPARE(footer.captionText(), QStringLiteral("合计：%1").arg(total));
    QCOMPARE(footer.sumText(QStringLiteral("fQty")), QString::number(sum, 'f', 2));
    // an edit of a row read counts at once, the rows not read as the database has them
    rs_->edit();
    const double was = rs_->number(QStringLiteral("fQty"));
    rs_->setValue(QStringLiteral("fQty"), was + 100);
    QCOMPARE(footer.sumText(QStringLiteral("fQty")), QString::number(sum + 100, 'f', 2));
    // After the cancel, fetching another page must leave the totals unchanged: rows just read are
    // not counted twice.
    rs_->cancel();
    rs_->fetchMore();
    QCOMPARE(footer.captionText(), QStringLiteral("合计：%1").arg(total));
    QCOMPARE(footer.sumText(QStringLiteral("fQty")), QString::number(sum, 'f', 2));
}

void TestPaging::printSeesEveryRow() {
    openPaged(QStringLiteral("select * from tPaged order by fID"));
    rs_->fetchAll();  // printing is an explicit act: it reads the rest first
    report::RecordSetSource rows(*rs_);
    QCOMPARE(rows.rowCount(), kRows);
    // The last printed row is the last series row, fID 2000.
    QCOMPARE(rows.value(kRows - 1, QStringLiteral("fID")).toInt(), 2 * kRows);
}

void TestPaging::rowsOthersAddOrDeleteMeanwhile() {
    openPaged(QStringLiteral("select * from tPaged order by fID"));
    // Id 1 lies before the keys already read, 1001 among the unread ones, and 3001 past the end.
    // Of the deleted rows, 2 was already read in the first page and 1500 was not. That gives 1000
    // + 2 − 1 rows.
    other_->exec(QStringLiteral("insert into tPaged (fID, fCode) values (1, 'FIRST'), (3001, 'LAST'), (1001, 'MID')"));
    other_->exec(QStringLiteral("delete from tPaged where fID in (2, 1500)"));
    rs_->fetchAll();
    const QList<int> ids = idsOf(*rs_);
    QVERIFY(once(ids));
    QVERIFY(ids.contains(2));      // read before it went
    QVERIFY(!ids.contains(1));     // before the pages already read
    QVERIFY(!ids.contains(1500));  // gone before it was read
    QVERIFY(ids.contains(1001));
    QVERIFY(ids.contains(3001));
    QCOMPARE(ids.size(), kRows + 2 - 1);
}

void TestPaging::editsOfAPagedSet() {
    openPaged(QStringLiteral("select * from tPaged order by fID"));
    // a row of a later page
    QVERIFY(rs_->locate(QStringLiteral("fID"), {1200}));
    rs_->edit();
    rs_->setValue(QStringLiteral("fName"), QStringLiteral("改过"));
    rs_->post();
    QCOMPARE(db_->connection().scalar(QStringLiteral("select fName from tPaged where fID = 1200")).toString(),
             QStringLiteral("改过"));
    // a row inserted past the pages read is not read again with them
    rs_->append();
    rs_->setValue(QStringLiteral("fID"), 5000);
    rs_->setValue(QStringLiteral("fCode"), QStringLiteral("NEW"));
    rs_->post();
    // Appending a row does not mark the set fully read. count() already includes the new row
    // alongside the rows not read. The later fetchAll must not bring fID 5000 in a second time,
    // which once() checks.
    QVERIFY(rs_->canFetchMore());
    QCOMPARE(rs_->count(), kRows + 1);
    rs_->fetchAll();
    QCOMPARE(rs_->recordCount(), kRows + 1);
    QVERIFY(once(idsOf(*rs_)));
    // and a row deleted
    QVERIFY(rs_->locate(QStringLiteral("fID"), {1800}));
    // remove deletes the row in the database and from the rows read, taking recordCount back from
    // kRows + 1.
    rs_->remove();
    QCOMPARE(db_->connection().scalar(QStringLiteral("select count(*) from tPaged where fID = 1800")).toInt(), 0);
    QCOMPARE(rs_->recordCount(), kRows);
}

void TestPaging::concurrentChangeStillRefused() {
    openPaged(QStringLiteral("select * from tPaged order by fID"));
    QVERIFY(rs_->locate(QStringLiteral("fID"), {1600}));
    // The other connection changes row 1600 after this set read it, so this set's post must throw
    // WriteConflict and keep the typed value in the row.
    other_->exec(QStringLiteral("update tPaged set fName = '别人改的' where fID = 1600"));
    rs_->edit();
    rs_->setValue(QStringLiteral("fName"), QStringLiteral("我改的"));
    QVERIFY_THROWS_EXCEPTION(WriteConflict, rs_->post());
    QCOMPARE(rs_->text(QStringLiteral("fName")), QStringLiteral("我改的"));
    rs_->cancel();
    // refreshRow reads the row again after the cancel, so the next edit starts from the other
    // user's value and its post goes through.
    QVERIFY(rs_->refreshRow());
    QCOMPARE(rs_->text(QStringLiteral("fName")), QStringLiteral("别人改的"));
    rs_->edit();
    rs_->setValue(QStringLiteral("fName"), QStringLiteral("我改的"));
    rs_->post();
    QCOMPARE(db_->connection().scalar(QStringLiteral("select fName from tPaged where fID = 1600")).toString(),
             QStringLiteral("我改的"));
}

QTEST_MAIN(TestPaging)
#include "tst_paging.moc"
