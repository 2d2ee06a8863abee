// Lists that grow without bound are read on demand: a window holds only the rows its
// records refer to, a combo finds rows by a limited query on the typed prefix, and a key
// the list lacks (a row another connection made since) is read with one statement.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "client/lookups/lookups.h"
#include "tests/support/clientsession.h"
#include "widgets/lookupcombo.h"

using namespace tessor;
using namespace tessor::client;
using data::RecordSet;

namespace {

// Seeds one unit, one type and 300 products coded by lpad to four digits (g = 7 gives 'P0007'),
// plus codes holding '_', '%' and lower case for the prefix tests; tLine gets five rows over four
// distinct products, since P0007 is inserted a second time.
const char* const kRows = R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '服装');
insert into tProduct (fCode, fName, fTypeID, fUnitsName)
  select 'P' || lpad(g::text, 4, '0'), '产品' || g, (select fID from tProductType), '件'
  from generate_series(1, 300) g;
insert into tProduct (fCode, fName, fTypeID, fUnitsName)
  select v.code, v.name, (select fID from tProductType), '件'
  from (values ('A_1', '下划线'), ('AB1', '字母'), ('A%2', '百分号'), ('q-10', '小写')) as v(code, name);
create table tLine (fLineID integer generated always as identity primary key, fResID integer references tProduct);
insert into tLine (fResID) select fID from tProduct where fCode in ('P0007', 'P0123', 'P0250', 'q-10');
insert into tLine (fResID) select fID from tProduct where fCode = 'P0007';
)";

// Returns the difference of the round-trip counter read before and after f, so anything else that
// moves the counter while f runs is counted with it.
quint64 tripsOf(const std::function<void()>& f) {
    const quint64 before = Connection::roundTrips();
    f();
    return Connection::roundTrips() - before;
}

// Reads the key by code; if no row matches, toInt on the empty result gives 0.
int productId(Connection& c, const QString& code) {
    return c.scalar(QStringLiteral("select fID from tProduct where fCode = :c"), {{QStringLiteral("c"), code}}).toInt();
}

}  // namespace

// Each test builds its own LookupList over the seeded data and measures round trips to show what
// reading on demand costs.
class TestLookups : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensWithoutRows();
    void rowsOfALineSetAreReadInOneStatement();
    void rowMadeByAnotherConnectionResolves();
    void keySetIntoARowIsRead();
    void comboFindsByPrefix_data();
    void comboFindsByPrefix();
    void typedCodeResolvesWithOneQuery();
    void staleRowsAreReadAgain();

private:
    // Made in init and dropped in cleanup, so each test function works on its own freshly seeded
    // session.
    std::unique_ptr<test::ClientSession> cs_;
    // Valid only between init and cleanup, while cs_ holds a session.
    Connection& c() { return cs_->account(); }
};

void TestLookups::init() {
    cs_ = std::make_unique<test::ClientSession>();
    // kRows is a UTF-8 literal, so fromUtf8 keeps its Chinese text intact.
    cs_->db().run(QString::fromUtf8(kRows));
}

void TestLookups::cleanup() { cs_.reset(); }

void TestLookups::opensWithoutRows() {
    LookupList products(Lookup::Products, &c());
    products.readOnDemand();
    QVERIFY(products.readsOnDemand());
    // At most two trips are allowed, and no product rows are fetched, so recordCount stays 0 while
    // the columns are still known.
    QVERIFY(tripsOf([&] { products.refresh(); }) <= 2);  // the counters, the columns
    QVERIFY(products.isActive());
    QCOMPARE(products.recordCount(), 0);
    QVERIFY(products.hasField(QStringLiteral("fCode")));
    // the small lists stay read whole
    LookupList units(Lookup::Units, &c());
    // The units list is read whole; kRows gives it exactly one row.
    QVERIFY(!units.readsOnDemand());
    units.refresh();
    QCOMPARE(units.recordCount(), 1);
}

void TestLookups::rowsOfALineSetAreReadInOneStatement() {
    LookupList products(Lookup::Products, &c());
    products.readOnDemand();
    products.open();
    RecordSet lines(&c());
    lines.setSql(QStringLiteral("select * from tLine order by fLineID"));
    lines.lookupField(QStringLiteral("sCode"), QStringLiteral("fResID"), &products, QStringLiteral("fID"),
                      QStringLiteral("fCode"));
    lines.lookupField(QStringLiteral("sName"), QStringLiteral("fResID"), &products, QStringLiteral("fID"),
                      QStringLiteral("fName"));
    // Five lines refer to four distinct products, and one statement fetches all of them, so
    // products ends with 4 rows, not 5.
    QCOMPARE(tripsOf([&] { lines.open(); }), quint64(2));  // the lines, their products
    QCOMPARE(products.recordCount(), 4);
    QStringList codes;
    // Every display text is served from rows already held, which the zero-trip check below
    // enforces.
    const quint64 shown = tripsOf([&] {
        for (int r = 0; r < lines.recordCount(); ++r)
            codes << lines.displayText(r, lines.fieldIndex(QStringLiteral("sCode"))) +
                         lines.displayText(r, lines.fieldIndex(QStringLiteral("sName")));
    });
    QCOMPARE(shown, quint64(0));
    // The fifth line is the second P0007 insert; it resolves from the same held row.
    QCOMPARE(codes, (QStringList{QStringLiteral("P0007产品7"), QStringLiteral("P0123产品123"),
                                 QStringLiteral("P0250产品250"), QStringLiteral("q-10小写"),
                                 QStringLiteral("P0007产品7")}));
}

void TestLookups::rowMadeByAnotherConnectionResolves() {
    LookupList products(Lookup::Products, &c());
    products.readOnDemand();
    products.open();
    // A separate connection, so its insert is not among the rows products has read.
    Connection other;
    other.setParams(test::clusterParams());
    other.setDatabase(cs_->db().name());
    other.open();
    const int id = other.scalar(QStringLiteral("insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
                                               "values ('NEW1', '新品', (select fID from tProductType), '件') "
                                               "returning fID"))
                       .toInt();
    bool found = false;
    // The missing key costs exactly one statement; a key no row has returns false.
    QCOMPARE(tripsOf([&] { found = products.ensureKey(id); }), quint64(1));
    QVERIFY(found);
    QCOMPARE(products.keyLookup(QStringLiteral("fID"), id, QStringLiteral("fName")).toString(), QStringLiteral("新品"));
    // a key nobody made stays absent
    QVERIFY(!products.ensureKey(999999));
}

void TestLookups::keySetIntoARowIsRead() {
    LookupList products(Lookup::Products, &c());
    products.readOnDemand();
    products.open();
    RecordSet lines(&c());
    // 'where false' opens with the columns and no rows; setUpdateTable lets append and setValue
    // work on it.
    lines.setSql(QStringLiteral("select * from tLine where false"));
    lines.setUpdateTable(QStringLiteral("tLine"), {QStringLiteral("fLineID")});
    lines.lookupField(QStringLiteral("sCode"), QStringLiteral("fResID"), &products, QStringLiteral("fID"),
                      QStringLiteral("fCode"));
    lines.open();
    lines.append();
    const int id = productId(c(), QStringLiteral("P0299"));
    // P0299 is not yet in the list, so setting it as fResID reads that one row.
    QCOMPARE(tripsOf([&] { lines.setValue(QStringLiteral("fResID"), id); }), quint64(1));
    QCOMPARE(lines.text(QStringLiteral("sCode")), QStringLiteral("P0299"));
}

void TestLookups::comboFindsByPrefix_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<int>("rows");
    // P0001 to P0099 are 99 matches, but only 50 rows are expected, so the combo's query is
    // limited. 'A_' and 'A%' must not match AB1, so the typed characters are matched literally,
    // and 'Q-' finding 'q-10' shows the match ignores case.
    QTest::newRow("a prefix of many") << "P00" << QStringList{"P0001", "P0002"} << 50;
    QTest::newRow("folded case") << "Q-" << QStringList{"q-10"} << 1;
    QTest::newRow("an underscore is a character") << "A_" << QStringList{"A_1"} << 1;
    QTest::newRow("a percent sign is a character") << "A%" << QStringList{"A%2"} << 1;
    QTest::newRow("nothing") << "ZZ" << QStringList{} << 0;
}

void TestLookups::comboFindsByPrefix() {
    QFETCH(QString, typed);
    QFETCH(QStringList, first);
    QFETCH(int, rows);
    LookupList products(Lookup::Products, &c());
    products.readOnDemand();
    products.open();
    ui::LookupCombo combo(products.lookupSpec());
    combo.show();
    // The combo is shown, made active and focused, so the key events below are handled by its line
    // edit.
    QApplication::setActiveWindow(&combo);
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    combo.lineEdit()->setFocus();
    quint64 trips = 0;
    for (QChar ch : typed)
        trips += tripsOf([&] {
            // Each character is sent as its own key press with its text, so every prefix from one
            // character up to the whole string is queried.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(combo.lineEdit(), &press);
        });
    QCOMPARE(trips, quint64(typed.size()));  // one limited query per key typed
    QCOMPARE(combo.lineEdit()->text(), typed);
    QAbstractItemModel* shown = combo.listView()->model();
    QCOMPARE(shown->rowCount(), rows);
    for (int i = 0; i < first.size(); ++i) QCOMPARE(shown->index(i, 0).data().toString(), first[i]);
    // Prefix results do not join the list; only a chosen key would.
    QCOMPARE(products.recordCount(), 0);  // nothing chosen yet
    combo.hidePopup();
}

void TestLookups::typedCodeResolvesWithOneQuery() {
    LookupList products(Lookup::Products, &c());
    products.readOnDemand();
    products.open();
    ui::LookupCombo combo(products.lookupSpec());
    QVariant chosen;
    connect(&combo, &ui::LookupCombo::keyChosen, this, [&](const QVariant& k) { chosen = k; });
    // Lower case is typed on purpose: commitText matches it to P0123 and then rewrites the text in
    // the stored case.
    combo.lineEdit()->setText(QStringLiteral("p0123"));
    bool ok = false;
    // Resolving the typed code is a single query, and the row found stays in products.
    QCOMPARE(tripsOf([&] { ok = combo.commitText(); }), quint64(1));
    QVERIFY(ok);
    QCOMPARE(chosen.toInt(), productId(c(), QStringLiteral("P0123")));
    QCOMPARE(combo.lineEdit()->text(), QStringLiteral("P0123"));
    // the chosen row joined the list: showing it reads nothing
    QCOMPARE(tripsOf([&] { QCOMPARE(products.keyLookup(QStringLiteral("fID"), chosen, QStringLiteral("fCode")).toString(), QStringLiteral("P0123")); }),
             quint64(0));
    // a key set from outside shows its code
    combo.setKey(productId(c(), QStringLiteral("P0200")));
    // setKey puts the code for the key into the text.
    QCOMPARE(combo.lineEdit()->text(), QStringLiteral("P0200"));
    // an unknown code is refused and the text goes back
    combo.lineEdit()->setText(QStringLiteral("NOPE"));
    // A refused commit puts back the last accepted text, P0200.
    QVERIFY(!combo.commitText());
    QCOMPARE(combo.lineEdit()->text(), QStringLiteral("P0200"));
}

void TestLookups::staleRowsAreReadAgain() {
    LookupList products(Lookup::Products, &c());
    products.readOnDemand();
    // The on-demand list starts empty; ensureKey then reads just the P0042 row.
    products.refresh();
    const int id = productId(c(), QStringLiteral("P0042"));
    QVERIFY(products.ensureKey(id));
    c().exec(QStringLiteral("update tProduct set fName = '改名' where fID = :id"), {{QStringLiteral("id"), id}});
    // refresh reads again the rows already held, so the count stays 1 and the new name shows.
    QVERIFY(products.refresh());
    QCOMPARE(products.recordCount(), 1);
    QCOMPARE(products.keyLookup(QStringLiteral("fID"), id, QStringLiteral("fName")).toString(), QStringLiteral("改名"));
}

// The moc include that follows supplies the Q_OBJECT code for a class declared inside this .cpp.
QTEST_MAIN(TestLookups)
#include "tst_lookups.moc"
