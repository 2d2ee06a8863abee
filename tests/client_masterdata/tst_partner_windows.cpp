/*
 * Checks the partner windows for customers, providers, areas and customer products against the
 * small master-data fixture. Each test function gets a fresh client session with the fixture
 * loaded and the book not yet in effect. Windows are opened through open<W>(), which keeps the
 * latest in w_ for cleanup to delete. Actions are called directly, and results are read from the
 * window's record set, from the database and from a msg::Script. The script records the texts of
 * the messages shown and hands out queued answers in order.
 */
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "client/masterdata/bom/tfrmbasecustomerproduct.h"
#include "client/masterdata/partners/partnerqueries.h"
#include "client/masterdata/partners/tfrmbasearea.h"
#include "client/masterdata/partners/tfrmbasepartner.h"
#include "client/masterdata/pickers/searchconditions.h"
#include "client/masterdata/pickers/treecombo.h"
#include "client/session/session.h"
#include "client/shell/catalogue.h"
#include "client/shell/windows.h"
#include "report/document.h"
#include "tests/client_masterdata/fixture.h"
#include "tests/support/pdftext.h"
#include "widgets/msgbox.h"

using namespace tessor;

class TestPartnerWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        cs_ = std::make_unique<test::ClientSession>();
        // The book starts out not in effect, so the opening balances can be edited; only
        // openingBalancesOnlyBeforeTheBookIsInEffect switches it on, and it does so before opening
        // its window.
        cs_->setInEffect(false);
        cs_->db().run(test::kMasterFixture);
    }
    void cleanup() {
        delete w_;
        // Nulled because providerNeedsAType deletes w_ partway through, and the next init must not
        // see a stale pointer.
        w_ = nullptr;
        cs_.reset();
    }

    void filterTakesTheAreaAndItsSubAreas_data();
    void filterTakesTheAreaAndItsSubAreas();
    void choosingAnAreaFillsItsCode();
    void openingBalancesOnlyBeforeTheBookIsInEffect_data();
    void openingBalancesOnlyBeforeTheBookIsInEffect();
    void providerNeedsAType();
    void customerStillUsedByABillIsNotDeleted();
    void areaWithSubAreasIsNotDeleted();
    void customerProductNeedsAnInternalProduct();
    void pageFunctionsOpenTheirWindows();
    void partnerReportsPrintTheirLists_data();
    void partnerReportsPrintTheirLists();

private:
    // Builds W with an empty action name and module 1, with delete-on-close off so that w_ stays
    // the owner. Only the latest window is tracked, so a test that opens a second one deletes the
    // first itself.
    template <typename W>
    W* open() {
        auto* w = new W(nullptr, QString(), 1);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        w_ = w;
        return w;
    }
    // The fCode of each record, in the record set's own order; the expected lists are written in
    // that order.
    QStringList codes(const data::RecordSet& rs) {
        QStringList list;
        for (int r = 0; r < rs.recordCount(); ++r) list << rs.valueAt(r, rs.fieldIndex("fCode")).toString();
        return list;
    }

    std::unique_ptr<test::ClientSession> cs_;
    QWidget* w_ = nullptr;
};

// The partner search's area takes the area and its sub-areas ("01-1" not "01-10").
void TestPartnerWindows::filterTakesTheAreaAndItsSubAreas_data() {
    QTest::addColumn<bool>("provider");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected");
    // The fixture has K1 in area 01-1, K2 in 01-10 and K3 in 01 itself. So 01-1 gives only K1,
    // while 01 gives all three, its own customer and both sub-areas'.
    QTest::newRow("customers of 01-1") << false << "01-1" << "" << QStringList{"K1"};
    QTest::newRow("customers of 01") << false << "01" << "" << QStringList{"K1", "K2", "K3"};
    QTest::newRow("customers of 01 coded k%") << false << "01" << "k%" << QStringList{"K1", "K2", "K3"};
    // With no area, the code "k2" still picks K2, so the code match ignores case here.
    QTest::newRow("customer k2 exactly") << false << "" << "k2" << QStringList{"K2"};
    QTest::newRow("providers of 01-10") << true << "01-10" << "" << QStringList{"G2"};
}

void TestPartnerWindows::filterTakesTheAreaAndItsSubAreas() {
    QFETCH(bool, provider);
    QFETCH(QString, area);
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    // The static_cast gives both branches of the conditional the common base type.
    client::TfrmBasePartner* w = provider ? static_cast<client::TfrmBasePartner*>(open<client::TfrmBaseProvider>())
                                          : open<client::TfrmBaseCustomer>();
    QVERIFY(w->acFilter->isVisible());
    // The same built conditions go to both the edit window and the query window, and each must
    // give the same codes.
    w->applyFilter(client::buildSearchConditions("fAreaCode", area, code, QString()));
    QCOMPARE(codes(w->QBaseInfo), expected);

    // the same conditions in the query window
    client::TfrmQueryPartner* q = provider ? static_cast<client::TfrmQueryPartner*>(new client::TfrmQueryProvider(nullptr))
                                           : new client::TfrmQueryCustomer(nullptr);
    q->setAttribute(Qt::WA_DeleteOnClose, false);
    q->applySearch(client::buildSearchConditions("fAreaCode", area, code, QString()));
    QCOMPARE(codes(q->QQuery), expected);
    // q is not tracked by w_, so it is deleted here.
    delete q;
}

void TestPartnerWindows::choosingAnAreaFillsItsCode() {
    msg::Script script;
    auto* w = open<client::TfrmBaseCustomer>();
    QVERIFY(w->QBaseInfo.locate("fCode", {"K3"}));
    // The area picker stays read-only until modify starts an edit.
    QVERIFY(w->cbArea->isReadOnly());
    w->acModifyExecute();
    QVERIFY(!w->cbArea->isReadOnly());
    // Choosing an area by its key copies that area's code into fAreaCode at once, before the save.
    w->cbArea->chooseKey(test::idOf(*cs_, "tArea", "01-10"));
    QCOMPARE(w->QBaseInfo.value("fAreaCode").toString(), QStringLiteral("01-10"));
    QVERIFY(w->acSaveExecute());
    QCOMPARE(cs_->account().scalar("select fAreaCode from tCustomer where fCode = 'K3'").toString(),
             QStringLiteral("01-10"));
    QVERIFY(script.texts().isEmpty());
}

// The opening receivable and balance can be changed only before the book is in effect;
// the database refuses them afterwards too.
void TestPartnerWindows::openingBalancesOnlyBeforeTheBookIsInEffect_data() {
    QTest::addColumn<bool>("inEffect");
    QTest::newRow("not yet in effect") << false;
    QTest::newRow("in effect") << true;
}

void TestPartnerWindows::openingBalancesOnlyBeforeTheBookIsInEffect() {
    QFETCH(bool, inEffect);
    cs_->setInEffect(inEffect);
    msg::Script script;
    auto* w = open<client::TfrmBaseCustomer>();
    QVERIFY(w->QBaseInfo.locate("fCode", {"K1"}));
    QVERIFY(w->edOriginSum->isReadOnly());
    w->acModifyExecute();
    // Once the book is in effect, both opening fields stay read-only even while editing.
    QCOMPARE(w->edOriginSum->isReadOnly(), inEffect);
    QCOMPARE(w->edRemain->isReadOnly(), inEffect);
    if (!inEffect) {
        w->edOriginSum->setText("1234.5");
        QVERIFY(w->acSaveExecute());
        QCOMPARE(cs_->account().scalar("select fOriginSum from tCustomer where fCode = 'K1'").toDouble(), 1234.5);
    } else {
        w->edCode->setFocus();
        QVERIFY(w->acSaveExecute());  // other fields still save
        QString error;
        try {
            // A direct update that bypasses the window, to show that the database refuses the
            // change too; the refusal text arrives as a DbError.
            cs_->account().exec("update tCustomer set fOriginSum = 1 where fCode = 'K1'");
        } catch (const DbError& e) {
            error = e.message();
        }
        QVERIFY2(error.contains("帐套已经启用"), qPrintable(error));
    }
    QVERIFY(script.texts().isEmpty());
}

void TestPartnerWindows::providerNeedsAType() {
    msg::Script script;
    auto* p = open<client::TfrmBaseProvider>();
    p->acNewExecute();
    QCOMPARE(p->pages->currentIndex(), 0);
    p->QBaseInfo.setValue("fCode", "g9");
    p->QBaseInfo.setValue("fName", "新供应商");
    QVERIFY(!p->acSaveExecute());
    QCOMPARE(script.texts(), QStringList{"供应商类别不能为空，请重新输入！"});
    // The fixture has exactly one tPType row, so this scalar is its id.
    p->QBaseInfo.setValue("fTypeID", cs_->account().scalar("select fID from tPType"));
    QVERIFY(p->acSaveExecute());
    // Deleted by hand because the next open<> replaces w_.
    delete w_;
    w_ = nullptr;

    script.clear();
    auto* c = open<client::TfrmBaseCustomer>();
    c->acNewExecute();
    c->QBaseInfo.setValue("fCode", "K9");
    QVERIFY(!c->acSaveExecute());
    QCOMPARE(script.texts(), QStringList{"客户名称不能为空，请重新输入！"});
    c->QBaseInfo.setValue("fName", "新客户");
    QVERIFY(c->acSaveExecute());
    // a code another customer holds is refused when typed
    c->acNewExecute();
    script.clear();
    // "k1" differs from K1 only in case, yet the commit refuses it as a duplicate code.
    c->edCode->setText("k1");
    c->edCode->setFocus();
    QVERIFY(!c->links()->commit());
    QCOMPARE(script.texts(), QStringList{"客户编码重复，请重新输入"});
}

// Refused with the database's text; an unused customer goes.
void TestPartnerWindows::customerStillUsedByABillIsNotDeleted() {
    // An order now refers to K1, so the database refuses to delete K1 while leaving K3 free to go.
    cs_->account().exec("insert into tSellOrder (fID, fNO, fCustomerID, fShipDate) "
                        "select 1, 'SO-1', fID, current_date from tCustomer where fCode = 'K1'");
    msg::Script script;
    // Two answers are queued: one for the delete question and one for the failure message that
    // follows.
    script.answer(msg::Answer::Ok).answer(msg::Answer::Ok);
    auto* w = open<client::TfrmBaseCustomer>();
    QVERIFY(w->QBaseInfo.locate("fCode", {"K1"}));
    w->acDeleteExecute();
    QCOMPARE(script.texts().size(), 2);
    QVERIFY2(script.last().startsWith("删除失败!") && script.last().contains("K1"), qPrintable(script.last()));
    QCOMPARE(cs_->account().scalar("select count(*) from tCustomer where fCode = 'K1'").toInt(), 1);
    QVERIFY(w->QBaseInfo.locate("fCode", {"K3"}));
    w->acDeleteExecute();
    QCOMPARE(cs_->account().scalar("select count(*) from tCustomer where fCode = 'K3'").toInt(), 0);
}

void TestPartnerWindows::areaWithSubAreasIsNotDeleted() {
    msg::Script script;
    auto* w = open<client::TfrmBaseArea>();
    QVERIFY(w->QBaseInfo.locate("fCode", {"01"}));
    // Area 01 has the sub-areas 01-1 and 01-10, so it is refused with a single text; no question
    // is asked and no answer is needed.
    w->acDeleteExecute();
    QCOMPARE(script.texts(), QStringList{"请先删除子类"});
    // an area still used by a customer: the database's text
    script.clear();
    // Area 01-1 has no sub-areas but is used by K1 and G1, so the question is answered and the
    // database then refuses.
    script.answer(msg::Answer::Ok);
    QVERIFY(w->QBaseInfo.locate("fCode", {"01-1"}));
    w->acDeleteExecute();
    QCOMPARE(script.texts().size(), 2);
    QVERIFY2(script.last().startsWith("删除失败!"), qPrintable(script.last()));
    // The fixture's three areas are all still there.
    QCOMPARE(cs_->account().scalar("select count(*) from tArea").toInt(), 3);
}

void TestPartnerWindows::customerProductNeedsAnInternalProduct() {
    msg::Script script;
    auto* w = open<client::TfrmBaseCustomerProduct>();
    w->acNewExecute();
    w->QBaseInfo.setValue("fCode", "mr-x");
    w->QBaseInfo.setValue("fName", "Jacket");
    QVERIFY(!w->acSaveExecute());
    QCOMPARE(script.texts(), QStringList{"产品内部ID不能为空，请重新输入！"});
    // Setting the internal product id fills in that product's name, here X's.
    w->QBaseInfo.setValue("fProdIDIN", test::idOf(*cs_, "tProduct", "X"));
    QCOMPARE(w->QBaseInfo.value("sProdfName").toString(), QStringLiteral("夹克"));
    QVERIFY(w->acSaveExecute());
    // The fixture has two customer products, so the new one makes three.
    QCOMPARE(cs_->account().scalar("select count(*) from tProductOUT").toInt(), 3);
}

// Every function of the pages that names one of these windows opens it.
void TestPartnerWindows::pageFunctionsOpenTheirWindows() {
    msg::Script script;
    const QStringList classes{"TfrmBaseProductType", "TfrmBaseProduct", "TfrmQueryProduct", "TfrmBaseArea",
                              "TfrmBaseCustomer",    "TfrmBaseProvider", "TfrmQueryCustomer", "TfrmQueryProvider",
                              "TfrmBaseBOM"};
    QSet<QString> seen;
    int functions = 0;
    // Every page function is walked, but only those whose window class is in the list are opened.
    // The class name is compared after its last ':' so that a namespace prefix is dropped.
    for (const client::PageDef& page : client::pageCatalogue()) {
        for (const client::PageFunctionDef& f : page.functions) {
            const QString cls = f.windowClass ? QString::fromUtf8(f.windowClass) : QString();
            if (!classes.contains(cls)) continue;
            QWidget* w = client::openPageFunction(nullptr, page.moduleId, QString::fromUtf8(f.action));
            QVERIFY2(w, f.action);
            QCOMPARE(QString::fromLatin1(w->metaObject()->className()).section(u':', -1), cls);
            auto* form = qobject_cast<client::TfrmBase*>(w);
            QVERIFY(form);
            QCOMPARE(form->actionName(), QString::fromUtf8(f.action));
            QCOMPARE(form->moduleId(), page.moduleId);
            w->close();
            // Processes pending deferred deletions, so each closed window is destroyed before the
            // next one opens.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            seen << cls;
            ++functions;
        }
    }
    // Each listed class must have been opened at least once, through at least 20 functions in all.
    QCOMPARE(seen.size(), classes.size());
    QVERIFY(functions >= 20);
    QVERIFY(script.texts().isEmpty());
}

// The printed lists of the partner queries, rendered to PDF and read back.
void TestPartnerWindows::partnerReportsPrintTheirLists_data() {
    QTest::addColumn<bool>("provider");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("customers") << false << QStringList{"客户基础资料", "编号", "联系人", "Email", "华联", "南昌百货", "总部"};
    QTest::newRow("providers") << true << QStringList{"供应商资料", "供应商编码", "联系人手机", "恒盛纺织", "赣纺"};
}

void TestPartnerWindows::partnerReportsPrintTheirLists() {
    QFETCH(bool, provider);
    QFETCH(QStringList, expected);
    client::TfrmQueryPartner* q = provider ? static_cast<client::TfrmQueryPartner*>(open<client::TfrmQueryProvider>())
                                           : open<client::TfrmQueryCustomer>();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("list.pdf");
    // The report is written to a PDF in a temporary directory and its text is read back. Each
    // expected text is then searched as a substring of the squeezed text.
    QVERIFY(report::writePdf(q->renderReport(), pdf));
    const QString text = test::squeezed(test::pdfText(pdf));
    for (const QString& e : expected) QVERIFY2(text.contains(e), qPrintable(e));
}

QTEST_MAIN(TestPartnerWindows)
#include "tst_partner_windows.moc"
