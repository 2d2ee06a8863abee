// The sales and purchase analysis windows over a small book of confirmed bills: each
// window's rows and footer sum for a period, for one partner or for all; a cancelled
// picker keeps the partner and rows, and a date change reruns for them; a period ending
// before it starts refused with the database's message, nothing changed; the printed
// lists with their partner, period and total; the page functions.
#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "client/analyses/tfrmanalysis.h"
#include "client/frameworks/pickers.h"
#include "client/shell/windows.h"
#include "report/document.h"
#include "tests/support/clientsession.h"
#include "tests/support/pdftext.h"
#include "tests/support/testhelpers.h"
#include "widgets/datagrid.h"
#include "widgets/dateedit.h"
#include "widgets/msgbox.h"
#include "widgets/recordsetmodel.h"
#include "widgets/sumfooter.h"

using namespace tessor;
using client::Analysis;
using client::TfrmAnalysis;

// Registers Analysis as a metatype so that QTest::addColumn<Analysis> and QFETCH can carry it in
// the data rows.
Q_DECLARE_METATYPE(tessor::client::Analysis)

namespace {

using test::Window;

// Seed rows that the bills refer to. generate_series(1, 2) makes two products (P1, P2) and two
// providers (V1, V2). Customer C1 has a full address and C2 has only a code and name. Every
// product gets fPrePrice 3, which matches the 3.00 expected in the product-sum price column
// whatever the bill price was.
const char* const kBook = R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '成衣');
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fPrePrice)
select 'P' || g, '衬衫' || g, t.fID, '件', 3 from tProductType t, generate_series(1, 2) g;
insert into tStorage (fCode, fName) values ('S1', '成品仓');
insert into tArea (fCode, fName) values ('01', '华东');
insert into tCustomer (fCode, fName, fAreaID, fPostCode, fAddress, fTel, fRelation)
select 'C1', '华美服饰', fID, '200001', '上海市南京路1号', '021-1234', '王经理' from tArea;
insert into tCustomer (fCode, fName) values ('C2', '新客户');
insert into tPType (fCode, fName) values ('01', '面料');
insert into tProvider (fCode, fName, fTypeID) select 'V' || g, '供应商' || g, t.fID from tPType t, generate_series(1, 2) g;
)";

// Each test function builds its own book, so the analyses only ever see these rows plus any bills
// the test adds itself.
struct Book {
    test::ClientSession cs;
    // The account connection used for every insert and id lookup in the book.
    Connection& c() { return cs.account(); }

    // Loads the seed first, then adds the bills in a fixed order. Bill ids come from pGetInNumber
    // in call order, which is why gridRows drops the 单号 column.
    Book() {
        cs.db().run(QString::fromUtf8(kBook));
        // purchases: V1 receives 100 P1 @2 and 100 P2 @3 and returns 5 P1 @2; V2 10 P2 @5
        bill(5, "V1", "2026-03-01", "P1:100@2,P2:100@3");
        // Return bills count negative: −5 × 2 = −10, which leaves V1 at 490.00.
        bill(6, "V1", "2026-03-10", "P1:5@2");
        // Dated on the last day of the year, so V2's 50.00 shows only if kTo is inclusive.
        bill(5, "V2", "2026-12-31", "P2:10@5");
        // sales: C1 takes 10 P1 @10 and 5 P2 @20 and returns 3 P1 @10; C2 takes 4 P1 @12;
        // C2's last delivery is not confirmed
        bill(2, "C1", "2026-05-01", "P1:10@10,P2:5@20");
        bill(2, "C2", "2026-05-02", "P1:4@12");
        bill(3, "C1", "2026-05-04", "P1:3@10");
        // Left unconfirmed, so this bill must appear in no expected row. The all-customers detail
        // lists four rows, not five.
        bill(2, "C2", "2026-05-05", "P2:1@20", false);
    }

    // Looks a code up across products, customers and providers at once. The book's P, C and V
    // codes never collide, so the union yields a single fID.
    int id(const QString& code) {
        return c().scalar("select fID from tProduct where fCode = :c union all select fID from tCustomer where fCode = :c "
                          "union all select fID from tProvider where fCode = :c",
                          {{"c", code}})
            .toInt();
    }

    // A direct bill of `type` (5 receipt, 6 purchase return, 2 delivery, 3 sales return)
    // for `partner` dated `date`, lines "product:qty@price" separated by commas.
    void bill(int type, const QString& partner, const QString& date, const QString& lines, bool confirmed = true) {
        // Table and column names that differ between the four bill kinds.
        struct Kind {
            const char *master, *sub, *depot, *kind, *partnerColumn;
        };
        // Any type other than 5, 6 or 2 falls through to the sales-return tables.
        const Kind k = type == 5   ? Kind{"tPOIncoming", "tPOIncomingSub", "fInDepot", "fInType", "fProvideID"}
                       : type == 6 ? Kind{"tPOBack", "tPOBackSub", "fOutDepot", "fOutType", "fProvideID"}
                       : type == 2 ? Kind{"tSellOut", "tSellOutSub", "fOutDepot", "fOutType", "fCustomerID"}
                                   : Kind{"tSellBack", "tSellBackSub", "fInDepot", "fInType", "fCustomerID"};
        // pGetInNumber supplies the bill's fID. The insert below asks pGetOutNumber with the same
        // type for its fNO.
        const int bill = c().scalar("select innumber from pGetInNumber(:t)", {{"t", type}}).toInt();
        // Master row in storage S1 with kind '1'. The partner goes into fProvideID or fCustomerID,
        // depending on the kind.
        c().exec(QStringLiteral("insert into %1 (fID, fNO, fDate, fMaker, %2, %3, %4) values (:id, "
                                "(select outnumber from pGetOutNumber(:t)), :d, '制单', "
                                "(select fID from tStorage where fCode = 'S1'), '1', :p)")
                     .arg(QLatin1String(k.master), QLatin1String(k.depot), QLatin1String(k.kind), QLatin1String(k.partnerColumn)),
                 {{"id", bill}, {"t", type}, {"d", date}, {"p", id(partner)}});
        // For "P1:100@2", section(':', 0, 0) gives "P1", section(':', 1) gives "100@2" (cut at '@'
        // to "100"), and section('@', 1) gives the price "2".
        for (const QString& line : lines.split(u','))
            c().exec(QStringLiteral("insert into %1 (fID, fResID, fQty, fUnitPrice) values (:id, :r, :q, :pr)")
                         .arg(QLatin1String(k.sub)),
                     {{"id", bill},
                      {"r", id(line.section(u':', 0, 0))},
                      {"q", line.section(u':', 1).section(u'@', 0, 0)},
                      {"pr", line.section(u'@', 1)}});
        // Only bills flagged here count in the analyses, as the unconfirmed 2026-05-05 delivery
        // shows.
        if (confirmed)
            c().exec(QStringLiteral("update %1 set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '审核' "
                                    "where fID = :id")
                         .arg(QLatin1String(k.master)),
                     {{"id", bill}});
    }
};

// Answers every picker with `answer` while it lives.
struct Pickers {
    // The id every picker returns. The tests set 0 or −1 to stand for a picker closed without a
    // choice.
    int answer = 0;
    // The lambdas capture this, so the destructor installs empty functions again. Otherwise a
    // later picker call would use a dead object.
    Pickers() {
        for (auto p : {client::Picker::Customer, client::Picker::Product, client::Picker::Provider})
            client::installPicker(p, [this](QWidget*) { return answer; });
    }
    ~Pickers() {
        for (auto p : {client::Picker::Customer, client::Picker::Product, client::Picker::Provider}) client::installPicker(p, {});
    }
};

// The grid's rows as "cell|cell|…", bill numbers left out (the book numbers them).
QStringList gridRows(const TfrmAnalysis* w) {
    QStringList out;
    // Reads what the grid displays, through its model.
    const ui::RecordSetModel* m = w->grid->gridModel();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() != QStringLiteral("单号"))
                cells << m->data(m->index(r, c), Qt::DisplayRole).toString();
        out << cells.join(u'|');
    }
    return out;
}

// Both editors are set first and then editingFinished is emitted on the end date. This is how the
// tests make the window read again. Setting the dates alone is not relied on to query.
void setPeriod(TfrmAnalysis* w, const QString& from, const QString& to) {
    w->dtpFrom->setDate(QDate::fromString(from, Qt::ISODate));
    w->dtpTo->setDate(QDate::fromString(to, Qt::ISODate));
    Q_EMIT w->dtpTo->editingFinished();
}

QString pdfOf(const report::Document& doc) {
    // The temporary directory and the PDF in it are removed when pdfOf returns, after the text has
    // been read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    // A failed write yields an empty string, so every later contains() check fails.
    if (!report::writePdf(doc, path)) return {};
    return test::squeezed(test::pdfText(path));
}

// Pictures under build/screenshots for looking at.
void save(const QImage& image, const QString& name) {
    // Screenshots go beside the directory named by TESSOR_BIN_DIR. mkpath creates any missing
    // parent directories.
    const QString dir = qEnvironmentVariable("TESSOR_BIN_DIR") + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    // A failed save fails the calling test through QVERIFY.
    QVERIFY(image.save(dir + u'/' + name + QStringLiteral(".png")));
}

QImage firstPage(const report::Document& doc) {
    // 150 dots per inch is about 5.906 dots per millimetre, so a 210 mm wide page becomes int(210
    // × 5.906) = 1240 pixels.
    const double dotsPerMm = 150 / 25.4;
    QImage page(int(doc.pageSize(0).width() * dotsPerMm), int(doc.pageSize(0).height() * dotsPerMm), QImage::Format_RGB32);
    // Format_RGB32 starts uninitialised, so the page is filled white before painting.
    page.fill(Qt::white);
    QPainter p(&page);
    doc.paint(0, p, dotsPerMm);
    return page;
}

// The whole year. Every bill in the book falls inside it, including V2's on 2026-12-31.
const QString kFrom = QStringLiteral("2026-01-01");
const QString kTo = QStringLiteral("2026-12-31");

}  // namespace

// QTest feeds each _data slot's rows to the slot of the same name without the suffix.
class TestAnalysesWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void analyses_data();
    void analyses();
    void cancelledPickerKeepsPartner_data();
    void cancelledPickerKeepsPartner();
    void reversedPeriodChangesNothing_data();
    void reversedPeriodChangesNothing();
    void clientLoginRunsEachAnalysis_data();
    void clientLoginRunsEachAnalysis();
    void pageFunctions_data();
    void pageFunctions();
    void look();
};

// Each window over the year: opened without rows, then for the picked partner (打开) or,
// where none is picked, for every partner after a date change; the footer sum and the
// printed list with its title, partner, period and total.
void TestAnalysesWindows::analyses_data() {
    QTest::addColumn<Analysis>("analysis");
    // An empty partner means no picker is used. The dates are changed instead, and all partners
    // are read.
    QTest::addColumn<QString>("partner");  // picked by 打开; empty: a date change, all partners
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QStringList>("printed");

    // C1 alone: three rows, 100 + 100 − 30 = 170.00. The printed line "衬衫1销售退货-310.00-30.00" is
    // the return row with its spaces squeezed out: quantity −3, price 10.00, amount −30.00.
    QTest::newRow("customer detail")
        << Analysis::CustomerSellDetail << "C1"
        << QStringList{"2026-05-01|衬衫1|销售出仓|10|10.00|100.00", "2026-05-01|衬衫2|销售出仓|5|20.00|100.00",
                       "2026-05-04|衬衫1|销售退货|-3|10.00|-30.00"}
        << "170.00"
        << QStringList{"客户销售明细表", "客户编码：C1客户名称：华美服饰", "日期：2026-01-01至2026-12-31",
                       "日期单号产品名称描述数量单价金额", "衬衫1销售退货-310.00-30.00", "合计：170.00"};
    // Adds C2's confirmed 2026-05-02 delivery of 48.00, giving 218.00.
    QTest::newRow("customer detail, no customer chosen: every customer")
        << Analysis::CustomerSellDetail << ""
        << QStringList{"2026-05-01|衬衫1|销售出仓|10|10.00|100.00", "2026-05-01|衬衫2|销售出仓|5|20.00|100.00",
                       "2026-05-02|衬衫1|销售出仓|4|12.00|48.00", "2026-05-04|衬衫1|销售退货|-3|10.00|-30.00"}
        << "218.00" << QStringList{"合计：218.00"};
    // C1's net quantity of P1 is 10 − 3 = 7, worth 100 − 30 = 70.00. P2 is 5, worth 100.00.
    QTest::newRow("one customer's products")
        << Analysis::ProductSumByOneCustomer << "C1" << QStringList{"P1|衬衫1|7|3.00|70.00", "P2|衬衫2|5|3.00|100.00"}
        << "170.00"
        << QStringList{"单一客户销售统计表", "客户编码：C1客户名称：华美服饰", "产品编码产品名称数量单价金额",
                       "P1衬衫173.0070.00", "合计：170.00"};
    // P1 over both customers: quantity 10 − 3 + 4 = 11, amount 100 − 30 + 48 = 118.00. The grid
    // row carries no price cell, but the printed line has 3.00 between 11 and 118.00.
    QTest::newRow("every customer's products")
        << Analysis::ProductSum << "" << QStringList{"P1|衬衫1|11|118.00", "P2|衬衫2|5|100.00"} << "218.00"
        << QStringList{"产品销售汇总表", "产品编码产品名称数量单价金额", "P1衬衫1113.00118.00", "合计：218.00"};
    // P1 by customer: C1 has 7 worth 70.00 and C2 has 4 worth 48.00, which sum to 118.00.
    QTest::newRow("one product's customers")
        << Analysis::CustomerSumByOneProduct << "P1" << QStringList{"C1|华美服饰|7|70.00", "C2|新客户|4|48.00"}
        << "118.00"
        << QStringList{"单一产品销售统计表", "产品编码：P1产品名称：衬衫1", "客户名称数量金额", "新客户448.00",
                       "合计：118.00"};
    // C1's quantity is 10 + 5 − 3 = 12 and its amount 170.00. C2 has 4, worth 48.00.
    QTest::newRow("every product's customers")
        << Analysis::CustomerSum << "" << QStringList{"C1|华美服饰|12|170.00", "C2|新客户|4|48.00"} << "218.00"
        << QStringList{"客户销售汇总表", "华美服饰12170.00", "合计：218.00"};
    // V1 alone: 200 + 300 − 10 = 490.00.
    QTest::newRow("provider detail")
        << Analysis::ProviderSupplyDetail << "V1"
        << QStringList{"2026-03-01|衬衫1|采购入仓|100|2.00|200.00", "2026-03-01|衬衫2|采购入仓|100|3.00|300.00",
                       "2026-03-10|衬衫1|采购退货|-5|2.00|-10.00"}
        << "490.00"
        << QStringList{"供应商供货明细表", "供应商编码：V1供应商名称：供应商1", "衬衫2采购入仓1003.00300.00",
                       "合计：490.00"};
    // V1 490.00 plus V2 10 × 5 = 50.00 gives 540.00. The space in "供应商2 50.00" is removed before
    // matching.
    QTest::newRow("provider totals")
        << Analysis::ProviderSum << "" << QStringList{"V1|供应商1|490.00", "V2|供应商2|50.00"} << "540.00"
        << QStringList{"采购统计表", "供应商名称金额", "供应商2 50.00", "合计：540.00"};
}

void TestAnalysesWindows::analyses() {
    QFETCH(Analysis, analysis);
    QFETCH(QString, partner);
    QFETCH(QStringList, rows);
    QFETCH(QString, sum);
    QFETCH(QStringList, printed);
    Book b;
    Pickers pickers;
    msg::Script script;
    Window<TfrmAnalysis> w(new TfrmAnalysis(nullptr, {}, 2, analysis));
    // The title label shows the title from the analysis declaration.
    QCOMPARE(w->lbTitle->text(), w->decl().title);
    // opened without a period: no rows
    QVERIFY(w->QinfoBase.isActive());
    QVERIFY(w->QinfoBase.isEmpty());
    QCOMPARE(w->dateTo(), QDate::currentDate());
    QCOMPARE(w->dateFrom(), QDate::currentDate().addDays(-30));
    // The open action is visible exactly when the declaration names a kind of partner.
    QCOMPARE(w->accOpen->isVisible(), w->decl().partner != client::AnalysisParty::None);
    if (partner.isEmpty()) {
        setPeriod(w.get(), kFrom, kTo);
    } else {
        // The dates are set without editingFinished, so the only read comes from the picker answer
        // below.
        w->dtpFrom->setDate(QDate::fromString(kFrom, Qt::ISODate));
        w->dtpTo->setDate(QDate::fromString(kTo, Qt::ISODate));
        pickers.answer = b.id(partner);
        w->accOpen->trigger();
        QCOMPARE(w->partnerId(), b.id(partner));
        // The first panel label shows the picked partner's code.
        QCOMPARE(w->panel.value(0)->text(), partner);
    }
    // No message box was shown. On failure, the last message is printed.
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(gridRows(w.get()), rows);
    QCOMPARE(w->footer->sumText(w->decl().amountField), sum);

    // The report must build without warnings before its PDF text is searched.
    const report::Document doc = w->renderReport();
    QCOMPARE(doc.warnings(), QStringList());
    const QString text = pdfOf(doc);
    // printed is a local copy from QFETCH, so appending the period line to it only affects this
    // loop. Spaces are dropped from each expected line to match the PDF text.
    for (QString s : printed << QStringLiteral("日期：2026-01-01至2026-12-31")) {
        s.remove(u' ');
        QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" in ") + text));
    }
}

void TestAnalysesWindows::cancelledPickerKeepsPartner_data() {
    QTest::addColumn<Analysis>("analysis");
    QTest::addColumn<QString>("partner");
    // The year's sum, read after the first pick.
    QTest::addColumn<QString>("sum");       // over the year
    QTest::addColumn<QString>("from");      // a later first day
    QTest::addColumn<QString>("laterSum");  // of the partner from then on
    // From 2026-05-02, only C1's 2026-05-04 return of −30.00 remains.
    QTest::newRow("customer detail") << Analysis::CustomerSellDetail << "C1" << "170.00" << "2026-05-02" << "-30.00";
    // C2's only confirmed delivery is on 2026-05-02, and the later one is unconfirmed, so nothing
    // remains from 2026-05-03.
    QTest::newRow("one customer's products") << Analysis::ProductSumByOneCustomer << "C2" << "48.00" << "2026-05-03" << "0.00";
    // P2 was sold to confirmed bills only on 2026-05-01, so the sum is 0.00 from 2026-05-02.
    QTest::newRow("one product's customers") << Analysis::CustomerSumByOneProduct << "P2" << "100.00" << "2026-05-02" << "0.00";
    // From 2026-03-05, only V1's −10.00 return remains.
    QTest::newRow("provider detail") << Analysis::ProviderSupplyDetail << "V1" << "490.00" << "2026-03-05" << "-10.00";
}

// A picker closed without a choice keeps the partner, its panel and rows; the next date
// change reads the rows of that partner again.
void TestAnalysesWindows::cancelledPickerKeepsPartner() {
    QFETCH(Analysis, analysis);
    QFETCH(QString, partner);
    QFETCH(QString, sum);
    QFETCH(QString, from);
    QFETCH(QString, laterSum);
    Book b;
    Pickers pickers;
    msg::Script script;
    Window<TfrmAnalysis> w(new TfrmAnalysis(nullptr, {}, 2, analysis));
    setPeriod(w.get(), kFrom, kTo);
    pickers.answer = b.id(partner);
    w->accOpen->trigger();
    const QStringList rows = gridRows(w.get());
    QCOMPARE(w->footer->sumText(w->decl().amountField), sum);

    // Both 0 and −1 must leave the partner, the panel label and the rows as they were.
    for (int cancelled : {0, -1}) {
        pickers.answer = cancelled;
        w->accOpen->trigger();
        QCOMPARE(w->partnerId(), b.id(partner));
        QCOMPARE(w->panel.value(0)->text(), partner);
        QCOMPARE(gridRows(w.get()), rows);
    }
    // leaving a date unchanged reads nothing again: a bill confirmed meanwhile shows only
    // after a change
    setPeriod(w.get(), kFrom, kTo);
    QCOMPARE(gridRows(w.get()), rows);
    // A real date change reads again for the same partner, so the footer drops to laterSum.
    setPeriod(w.get(), from, kTo);
    QCOMPARE(w->partnerId(), b.id(partner));
    QCOMPARE(w->footer->sumText(w->decl().amountField), laterSum);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

void TestAnalysesWindows::reversedPeriodChangesNothing_data() {
    QTest::addColumn<Analysis>("analysis");
    QTest::addColumn<QString>("partner");  // empty: every partner
    QTest::addColumn<QString>("sum");
    QTest::newRow("customer detail") << Analysis::CustomerSellDetail << "C1" << "170.00";
    QTest::newRow("one product's customers") << Analysis::CustomerSumByOneProduct << "P1" << "118.00";
    QTest::newRow("every customer's products") << Analysis::ProductSum << "" << "218.00";
    QTest::newRow("provider totals") << Analysis::ProviderSum << "" << "540.00";
}

// An end before the start: the database's message, and the rows, the partner and the
// period printed stay those read before; picking a partner meanwhile changes nothing
// either.
void TestAnalysesWindows::reversedPeriodChangesNothing() {
    QFETCH(Analysis, analysis);
    QFETCH(QString, partner);
    QFETCH(QString, sum);
    Book b;
    Pickers pickers;
    msg::Script script;
    Window<TfrmAnalysis> w(new TfrmAnalysis(nullptr, {}, 2, analysis));
    setPeriod(w.get(), kFrom, kTo);
    if (!partner.isEmpty()) {
        pickers.answer = b.id(partner);
        w->accOpen->trigger();
    }
    const QStringList rows = gridRows(w.get());
    QCOMPARE(w->footer->sumText(w->decl().amountField), sum);
    QVERIFY(script.shown().isEmpty());

    // The end date is one day before the start date. The refusal text checked below is the one the
    // database returns.
    setPeriod(w.get(), "2026-06-02", "2026-06-01");
    QCOMPARE(script.texts(), QStringList{"结束日期不能早于开始日期！"});
    QCOMPARE(gridRows(w.get()), rows);
    QCOMPARE(w->footer->sumText(w->decl().amountField), sum);
    // The period shown, and later printed, stays the last one that was read successfully.
    QCOMPARE(w->shownFrom(), QDate(2026, 1, 1));
    QCOMPARE(w->shownTo(), QDate(2026, 12, 31));
    if (!partner.isEmpty()) {
        script.clear();
        // Picks a second partner of the same kind: P2 for the product window, C2 for customer
        // detail. The editors still hold the reversed dates, so the same message appears and the
        // old partner stays.
        pickers.answer = b.id(partner == "P1" ? "P2" : "C2");
        w->accOpen->trigger();
        QCOMPARE(script.texts(), QStringList{"结束日期不能早于开始日期！"});
        QCOMPARE(w->partnerId(), b.id(partner));
        QCOMPARE(w->panel.value(0)->text(), partner);
        QCOMPARE(gridRows(w.get()), rows);
    }
    // The printed list still carries the year and the old total.
    const QString text = pdfOf(w->renderReport());
    QVERIFY2(text.contains(QStringLiteral("日期：2026-01-01至2026-12-31")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("合计：") + sum), qPrintable(text));
}

void TestAnalysesWindows::clientLoginRunsEachAnalysis_data() {
    QTest::addColumn<Analysis>("analysis");
    QTest::addColumn<int>("rows");
    // Four rows: C1's three plus C2's one confirmed delivery.
    QTest::newRow("customer detail") << Analysis::CustomerSellDetail << 4;
    QTest::newRow("one customer's products") << Analysis::ProductSumByOneCustomer << 2;
    QTest::newRow("every customer's products") << Analysis::ProductSum << 2;
    QTest::newRow("one product's customers") << Analysis::CustomerSumByOneProduct << 2;
    QTest::newRow("every product's customers") << Analysis::CustomerSum << 2;
    // Four rows: V1's three lines plus V2's one.
    QTest::newRow("provider detail") << Analysis::ProviderSupplyDetail << 4;
    QTest::newRow("provider totals") << Analysis::ProviderSum << 2;
}

// The window's query as the login handed to clients runs it, for a clerk.
void TestAnalysesWindows::clientLoginRunsEachAnalysis() {
    QFETCH(Analysis, analysis);
    QFETCH(int, rows);
    Book b;
    msg::Script script;
    Window<TfrmAnalysis> w(new TfrmAnalysis(nullptr, {}, 2, analysis));
    setPeriod(w.get(), kFrom, kTo);
    // The count is taken first through the window's own session, so it is the number to compare
    // against.
    QCOMPARE(w->QinfoBase.recordCount(), rows);
    b.cs.loginAsClerk({{2, QStringLiteral("reSaleParticular")}});
    // A separate connection with the client parameters, opened on the same database as the book.
    Connection client;
    client.setParams(test::clientParams());
    client.setDatabase(b.cs.db().name());
    client.open();
    // fn_login for the clerk, with an empty password, must return true before the window's query
    // is tried.
    QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = 'clerk'), '')").toBool());
    int read = 0;
    // Runs the window's own SQL and parameters. errorOf must return an empty string, and each row
    // read is counted.
    QCOMPARE(test::errorOf([&] {
                 QSqlQuery q = client.exec(w->QinfoBase.sql(), w->QinfoBase.params());
                 while (q.next()) ++read;
             }),
             QString());
    QCOMPARE(read, rows);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

void TestAnalysesWindows::pageFunctions_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    // Each row gives a module number, an action name and the caption checkPageFunction expects.
    QTest::newRow("reSaleParticular") << 2 << "reSaleParticular" << "客户销售明细表";
    QTest::newRow("reProdSumbyOneCust") << 2 << "reProdSumbyOneCust" << "单一客户销售统计表";
    QTest::newRow("acProductSellTotal") << 2 << "acProductSellTotal" << "客户产品汇总表";
    QTest::newRow("reCustSumbyOneProd") << 2 << "reCustSumbyOneProd" << "单一产品销售统计表";
    QTest::newRow("reCustomerTotal") << 2 << "reCustomerTotal" << "产品客户汇总表";
    QTest::newRow("rePurchaseDetailbyPro") << 3 << "rePurchaseDetailbyPro" << "供应商供货明细表";
    QTest::newRow("rePurchaseTotalbyPro") << 3 << "rePurchaseTotalbyPro" << "供应商供货汇总";
    // Module 11 reaches the same captions through different action names.
    QTest::newRow("guidance reSellDetail") << 11 << "reSellDetail" << "客户销售明细表";
    QTest::newRow("guidance rePurchaseTotal") << 11 << "rePurchaseTotal" << "供应商供货汇总";
}

void TestAnalysesWindows::pageFunctions() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, caption);
    // The book stays alive while the page function is checked.
    Book b;
    test::checkPageFunction(module, action, caption);
}

// The customer detail window and its printed list, for looking at (build/screenshots).
void TestAnalysesWindows::look() {
    Book b;
    // Twelve extra bills on even days from 6 to 28. Days 6, 12, 18 and 24 are sales returns and
    // the rest are deliveries. Because day is always even, 1 + day % 2 is always 1, so every line
    // is P1. Each quantity equals the day, and the price is 10 + day % 5; for example, day 8 gives
    // 8 @ 13.
    for (int day = 6; day <= 28; day += 2)
        b.bill(day % 3 ? 2 : 3, "C1", QStringLiteral("2026-05-%1").arg(day, 2, 10, QChar(u'0')),
               QStringLiteral("P%1:%2@%3").arg(1 + day % 2).arg(day).arg(10 + day % 5));
    Pickers pickers;
    msg::Script script;
    Window<TfrmAnalysis> w(new TfrmAnalysis(nullptr, {}, 2, Analysis::CustomerSellDetail));
    // Covers May only. The dates are set without editingFinished, so the picker's answer triggers
    // the single read.
    w->dtpFrom->setDate(QDate(2026, 5, 1));
    w->dtpTo->setDate(QDate(2026, 5, 31));
    pickers.answer = b.id("C1");
    w->accOpen->trigger();
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    // The window is shown and exposed before grab, so the screenshot has painted content.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    save(w->grab().toImage(), QStringLiteral("customer-sell-detail-window"));
    const report::Document doc = w->renderReport();
    QCOMPARE(doc.warnings(), QStringList());
    save(firstPage(doc), QStringLiteral("customer-sell-detail-report"));
}

QTEST_MAIN(TestAnalysesWindows)
#include "tst_analyses_windows.moc"
