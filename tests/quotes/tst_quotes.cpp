// The two quote windows (by material, by provider) over one small book: the left list
// chooses the quotes shown; a new quote takes the left row's key and today's date; an
// edited quote keeps its date; the database refuses a negative price and writes without
// the right, whatever the window shows.
#include <QAction>
#include <QDate>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "client/purchasing/tfrmquote.h"
#include "tests/client_masterdata/fixture.h"
#include "tests/support/clientsession.h"
#include "tests/support/testhelpers.h"
#include "widgets/datagrid.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"

using namespace tessor;
using client::TfrmQuote;
using test::Window;

namespace {

// Two materials and two providers; material A has quotes of both providers, B one.
const char* const kBook = R"(
    insert into tUnits (fName) values ('米');
    insert into tProductType (fCode, fName) values ('01', '面料');
    insert into tProduct (fCode, fName, fTypeID, fUnitsName, fColor, fSpec)
      select v.c, v.n, (select fID from tProductType), '米', v.co, v.s
        from (values ('A', '棉布', '白', '150cm'), ('B', '里布', '黑', '140cm')) v(c, n, co, s);
    insert into tPType (fCode, fName) values ('P01', '面料供应商');
    insert into tProvider (fCode, fName, fTypeID)
      select v.c, v.n, (select fID from tPType) from (values ('G1', '恒盛纺织'), ('G2', '赣纺')) v(c, n);
    insert into tProviderQuote (fProviderID, fResID, fUnitPrice, fDate)
      select g.fID, p.fID, v.price, v.d::date
        from (values ('G1', 'A', 12.5, '2026-01-05'), ('G2', 'A', 11.8, '2026-02-10'), ('G1', 'B', 6.2, '2026-03-01')) v(g, p, price, d)
        join tProvider g on g.fCode = v.g join tProduct p on p.fCode = v.p
       order by v.d;
)";

// Chooses which of the two quote windows a test row drives: Material opens the window whose left
// list holds products and whose quotes name providers, Provider the reverse.
enum class Side { Material, Provider };

// Each test builds its own Book, so the session's database gets the kBook rows afresh and no test
// sees another's quotes.
struct Book {
    test::ClientSession cs;
    Book() { cs.db().run(QString::fromUtf8(kBook)); }
    Connection& c() { return cs.account(); }
    // The table name is spliced into the SQL text, so only the literal names passed in this file
    // reach it; the code itself is bound as a parameter.
    int id(const char* table, const char* code) {
        return c().scalar(QStringLiteral("select fID from %1 where fCode = :c").arg(QLatin1String(table)),
                          {{"c", QString::fromLatin1(code)}})
            .toInt();
    }
    // left rows and picked rows of each window
    int own(Side s, const char* code) { return id(s == Side::Material ? "tProduct" : "tProvider", code); }
    // Swaps the tables of own, so with Side::Material own("B") is product B and picked("G2") is
    // provider G2; with Side::Provider the same calls would read tProvider and tProduct.
    int picked(Side s, const char* code) { return id(s == Side::Material ? "tProvider" : "tProduct", code); }
};

// Each caller hands the returned window straight to Window<TfrmQuote>; the trailing 3 and the
// right keys match those given to loginAsClerk in the rights tests.
TfrmQuote* open(Side s) {
    if (s == Side::Material) return new client::TfrmProductQuote(nullptr, QStringLiteral("baProductQuote"), 3);
    return new client::TfrmProviderQuote(nullptr, QStringLiteral("baProviderQuote"), 3);
}
// ownKey names the tProviderQuote column holding the left row's key, pickedKey the column of the
// other side; newQuoteTakesRowAndToday builds its check query from both.
QString ownKey(Side s) { return s == Side::Material ? QStringLiteral("fResID") : QStringLiteral("fProviderID"); }
QString pickedKey(Side s) { return s == Side::Material ? QStringLiteral("fProviderID") : QStringLiteral("fResID"); }

// The quotes shown, as "picked code price date" in the grid's order.
QStringList shown(TfrmQuote* w) {
    QStringList rows;
    // Reads the quote record set under the grid with displayText, so values come formatted as the
    // user sees them, for example a price of 12.5 as "12.50" and a date as "2026-01-05".
    data::RecordSet& q = w->QBaseInfo;
    for (int r = 0; r < q.recordCount(); ++r)
        rows << QStringLiteral("%1 %2 %3")
                    .arg(q.displayText(r, q.fieldIndex(QStringLiteral("sCode"))),
                         q.displayText(r, q.fieldIndex(QStringLiteral("fUnitPrice"))),
                         q.displayText(r, q.fieldIndex(QStringLiteral("fDate"))));
    return rows;
}

}  // namespace

// Side sits in the anonymous namespace; declaring it a metatype is what lets addColumn<Side> and
// QFETCH carry it through the data tables.
Q_DECLARE_METATYPE(Side)

class TestQuotes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sides_data();
    // Each of these _data slots forwards to sides_data, so every test body runs once per window.
    void leftListChoosesQuotes_data() { sides_data(); }
    void leftListChoosesQuotes();
    void findMovesTheLeftList_data() { sides_data(); }
    void findMovesTheLeftList();
    void newQuoteTakesRowAndToday_data() { sides_data(); }
    void newQuoteTakesRowAndToday();
    void editedQuoteKeepsItsDate_data() { sides_data(); }
    void editedQuoteKeepsItsDate();
    void withoutInsertRightNoNew_data() { sides_data(); }
    void withoutInsertRightNoNew();
    void databaseRefuses_data();
    void databaseRefuses();
    void picture_data() { sides_data(); }
    void picture();
};

void TestQuotes::sides_data() {
    QTest::addColumn<Side>("side");
    QTest::newRow("by material") << Side::Material;
    QTest::newRow("by provider") << Side::Provider;
}

// The left list has two rows on either side, so the first and last rows also test how acPrior and
// acNext enable at each end.
void TestQuotes::leftListChoosesQuotes() {
    QFETCH(Side, side);
    Book b;
    msg::Script script;
    Window<TfrmQuote> w(open(side));
    QCOMPARE(w->QMaster.recordCount(), 2);
    QCOMPARE(w->QMaster.text(QStringLiteral("fCode")), side == Side::Material ? "A" : "G1");
    // Taken from kBook: material A has quotes from G1 and G2 and B only from G1; provider G1
    // quotes A and B, and G2 only A.
    const QStringList first = side == Side::Material ? QStringList{"G1 12.50 2026-01-05", "G2 11.80 2026-02-10"}
                                                     : QStringList{"A 12.50 2026-01-05", "B 6.20 2026-03-01"};
    const QStringList second = side == Side::Material ? QStringList{"G1 6.20 2026-03-01"}
                                                      : QStringList{"A 11.80 2026-02-10"};
    QCOMPARE(shown(w.get()), first);
    QVERIFY(!w->acPrior->isEnabled() && w->acNext->isEnabled());

    w->acNext->trigger();
    QCOMPARE(w->QMaster.text(QStringLiteral("fCode")), side == Side::Material ? "B" : "G2");
    QCOMPARE(shown(w.get()), second);
    QVERIFY(w->acPrior->isEnabled() && !w->acNext->isEnabled());

    // while a quote is edited the left list stays where it is
    w->acModifyExecute();
    QVERIFY(w->isEditing());
    QVERIFY(!w->acFirst->isEnabled() && !w->acPrior->isEnabled() && !w->masterGrid->isEnabled());
    // Triggering a disabled QAction does nothing, so the left row stays on B or G2.
    w->acFirst->trigger();
    QCOMPARE(w->QMaster.text(QStringLiteral("fCode")), side == Side::Material ? "B" : "G2");
    w->cancelChanges();
    QVERIFY(w->masterGrid->isEnabled());
    w->acFirst->trigger();
    QCOMPARE(shown(w.get()), first);
    // No message box may have appeared during any of the moves or the cancel.
    QVERIFY(script.texts().isEmpty());
}

void TestQuotes::findMovesTheLeftList() {
    QFETCH(Side, side);
    Book b;
    msg::Script script;
    Window<TfrmQuote> w(open(side));
    const QString code = side == Side::Material ? "B" : "G2";
    // The first callback opens the find dialog; the second types the code of the other left row
    // into its search field and accepts, which must move QMaster there and reload the quotes.
    test::withModal<ui::FindDialog>(
        [&] {
            w->acFindExecute();
            return 0;
        },
        [&](ui::FindDialog* d) {
            QCOMPARE(d->view()->model()->rowCount(), 2);  // the left list, not the quotes
            QTest::keyClicks(d->searchEdit(), code);
            d->accept();
        },
        [](ui::FindDialog* d) { d->reject(); });
    QCOMPARE(w->QMaster.text(QStringLiteral("fCode")), code);
    QCOMPARE(shown(w.get()), side == Side::Material ? QStringList{"G1 6.20 2026-03-01"}
                                                    : QStringList{"A 11.80 2026-02-10"});
}

// After acLast the left row is B or G2, and other is chosen as the one side that row has no quote
// with yet, so the saved quote is a new pair.
void TestQuotes::newQuoteTakesRowAndToday() {
    QFETCH(Side, side);
    Book b;
    msg::Script script;
    Window<TfrmQuote> w(open(side));
    w->acLast->trigger();
    const int own = b.own(side, side == Side::Material ? "B" : "G2");
    const int other = b.picked(side, side == Side::Material ? "G2" : "B");
    QVERIFY(w->acNew->isEnabled());
    w->acNewExecute();
    QVERIFY(w->QBaseInfo.state() == data::RecordSet::Insert);
    // While a quote is being inserted, both starting another and moving the left list are off.
    QVERIFY(!w->acNew->isEnabled() && !w->acNext->isEnabled());
    // a quote without the other side is refused with the table's message
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.last(), side == Side::Material ? "供应商不能为空" : "产品不能为空");
    // as typed into the grid: the other side through its drop-down, a price, a date
    ui::RecordSetModel* m = w->quoteGrid->gridModel();
    const int row = w->QBaseInfo.currentIndex();
    // KeyRole writes the key straight into the record, as picking from the drop-down would, and
    // the record's picked key must follow.
    QVERIFY(m->setData(m->index(row, w->quoteGrid->columnOf(QStringLiteral("sCode"))), other,
                       ui::RecordSetModel::KeyRole));
    QCOMPARE(w->QBaseInfo.value(pickedKey(side)).toInt(), other);
    const QModelIndex price = m->index(row, w->quoteGrid->columnOf(QStringLiteral("fUnitPrice")));
    // The grid refuses the negative price itself, before any save, with a range message naming the
    // price column.
    QVERIFY(!m->setData(price, QStringLiteral("-1")));
    QCOMPARE(script.last(), QStringLiteral("“-1”不在允许的范围内（%1不能小于 0）")
                                .arg(side == Side::Material ? "报价金额" : "产品价格"));
    QVERIFY(m->setData(price, QStringLiteral("9.75")));
    // The typed date is held in the record, yet the stored row must carry today's date instead.
    QVERIFY(m->setData(m->index(row, w->quoteGrid->columnOf(QStringLiteral("fDate"))), QStringLiteral("2020-05-06")));
    QCOMPARE(w->QBaseInfo.value(QStringLiteral("fDate")).toDate(), QDate(2020, 5, 6));  // typed, then replaced
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QVERIFY(!w->isEditing());

    // Among all quotes of the other side, exactly one has price 9.75, and it must belong to the
    // left row and be dated today.
    QSqlQuery q = b.c().exec(QStringLiteral("select %1, fUnitPrice, fDate from tProviderQuote where %2 = :o")
                                 .arg(ownKey(side), pickedKey(side)),
                             {{"o", other}});
    QSet<int> owners;
    int todays = 0;
    while (q.next()) {
        owners << q.value(0).toInt();
        if (q.value(1).toDouble() == 9.75) {
            QCOMPARE(q.value(0).toInt(), own);
            QCOMPARE(q.value(2).toDate(), QDate::currentDate());
            ++todays;
        }
    }
    QCOMPARE(todays, 1);
    // Two rows: the left row's earlier quote plus the new one, for example B's G1 quote and the
    // new G2 quote.
    QCOMPARE(w->QBaseInfo.recordCount(), 2);  // shown with the row's quotes
    QCOMPARE(w->QBaseInfo.value(QStringLiteral("fDate")).toDate(), QDate::currentDate());
}

// On opening, either window's current quote is the A–G1 pair, so id names that row; unlike a new
// quote, its edited date must be stored as set.
void TestQuotes::editedQuoteKeepsItsDate() {
    QFETCH(Side, side);
    Book b;
    msg::Script script;
    Window<TfrmQuote> w(open(side));
    const int id = w->QBaseInfo.value(QStringLiteral("fID")).toInt();
    w->acModifyExecute();
    w->QBaseInfo.setValue(QStringLiteral("fDate"), QDate(2025, 12, 30));
    w->QBaseInfo.setValue(QStringLiteral("fUnitPrice"), 13);
    QVERIFY2(w->acSaveExecute(), qPrintable(script.last()));
    QSqlQuery q = b.c().exec("select fDate, fUnitPrice, fResID, fProviderID from tProviderQuote where fID = :id", {{"id", id}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDate(), QDate(2025, 12, 30));
    QCOMPARE(q.value(1).toDouble(), 13.0);
    QCOMPARE(q.value(2).toInt(), b.id("tProduct", "A"));
    QCOMPARE(q.value(3).toInt(), b.id("tProvider", "G1"));
}

void TestQuotes::withoutInsertRightNoNew() {
    QFETCH(Side, side);
    Book b;
    // The clerk gets only edit and delete on this window's key, so New must be off while Modify
    // and Delete stay on.
    b.cs.loginAsClerk({{3, side == Side::Material ? QStringLiteral("baProductQuote") : QStringLiteral("baProviderQuote")}},
                      QStringLiteral("fEdit,fDelete"));
    msg::Script script;
    Window<TfrmQuote> w(open(side));
    QVERIFY(!w->acNew->isEnabled());
    QVERIFY(w->acModify->isEnabled() && w->acDelete->isEnabled());
}

// Each row gives the clerk's rights, one SQL statement and the error text expected; an empty
// refusal means the statement must succeed. The insert leaves fDate to the database.
void TestQuotes::databaseRefuses_data() {
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal");
    const QString insert = "insert into tProviderQuote (fProviderID, fResID, fUnitPrice) "
                           "values ((select fID from tProvider where fCode = 'G2'), "
                           "(select fID from tProduct where fCode = 'B'), %1)";
    const QString update = "update tProviderQuote set fUnitPrice = %1";
    const QString all = "fInsert,fEdit,fDelete";
    QTest::newRow("new quote") << all << insert.arg("8") << "";
    QTest::newRow("negative new quote") << all << insert.arg("-0.01") << "报价金额不能为负数！";
    QTest::newRow("negative price set") << all << update.arg("-3") << "报价金额不能为负数！";
    QTest::newRow("new without the right") << "fEdit,fDelete" << insert.arg("8") << "您没有增加报价的权限！";
    QTest::newRow("edit without the right") << "fInsert,fDelete" << update.arg("8") << "您没有修改报价的权限！";
    QTest::newRow("delete without the right") << "fInsert,fEdit" << "delete from tProviderQuote"
                                              << "您没有删除报价的权限！";
    QTest::newRow("delete") << all << "delete from tProviderQuote" << "";
    // Deleting a provider or a product that any quote names is refused with a message quoting its
    // code.
    QTest::newRow("provider with quotes") << all << "delete from tProvider where fCode = 'G1'"
                                          << "供应商“G1”已被供应商报价使用，不能删除！";
    QTest::newRow("material with quotes") << all << "delete from tProduct where fCode = 'A'"
                                          << "存货“A”已被供应商报价使用，不能删除！";
}

// Over the login handed to clients, bound to a clerk with the rights of 产品报价 only.
void TestQuotes::databaseRefuses() {
    QFETCH(QString, rights);
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    Book b;
    b.cs.loginAsClerk({{3, QStringLiteral("baProductQuote")}}, rights);
    // A second connection with the client parameters runs the statement under the clerk's login
    // from fn_login, while b.c() stays on the account connection to read the table.
    Connection client;
    client.setParams(test::clientParams());
    client.setDatabase(b.cs.db().name());
    client.open();
    QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = 'clerk'), '')").toBool());
    // The whole table as JSON text, ordered by fID, serves as a snapshot to tell whether the
    // statement changed anything.
    const QString before = b.c().scalar("select string_agg(to_jsonb(q)::text, ';' order by fID) from tProviderQuote q").toString();
    QCOMPARE(test::errorOf([&] { client.exec(sql); }), refusal);
    const QString after = b.c().scalar("select string_agg(to_jsonb(q)::text, ';' order by fID) from tProviderQuote q").toString();
    // A refused statement must leave the quotes untouched and an accepted one must change them;
    // the delete refusals on tProvider and tProduct also leave the quotes as they were.
    QCOMPARE(after == before, !refusal.isEmpty());
}

// Both windows as the buyer sees them, kept under the build's screenshots.
void TestQuotes::picture() {
    QFETCH(Side, side);
    Book b;
    msg::Script script;
    Window<TfrmQuote> w(open(side));
    w->show();
    // Waits until the window is exposed so the screenshot captures painted content.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    test::screenshot(w.get(), side == Side::Material ? QStringLiteral("product-quotes") : QStringLiteral("provider-quotes"));
}

// QTEST_MAIN builds a full application object, needed because these tests open widget windows.
QTEST_MAIN(TestQuotes)
#include "tst_quotes.moc"
