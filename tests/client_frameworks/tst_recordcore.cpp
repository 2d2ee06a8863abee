// The behaviour every record window takes from its core, checked in each framework.
#include <QAction>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

#include "client/frameworks/tfrmbaseinfoquerybase.h"
#include "client/frameworks/tfrmdetailbase.h"
#include "client/masterdata/bom/tfrmbasebom.h"
#include "client/masterdata/catalogues/simplecatalogues.h"
#include "client/sales/tfrmsellorder.h"
#include "tests/client_bills/billfixture.h"
#include "tests/client_frameworks/windowtest.h"
#include "tests/support/clientsession.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::client;
using msg::Answer;

namespace {

// The functions the clerk's rights are given for; the list windows below borrow the units'.
const QList<QPair<int, QString>> kFunctions{{1, "coUnit"}, {2, "saSaleOrder"}, {1, "acBOM"}};
// Every right the clerk can be given. actionNeedsItsRight grants all of them except the one under
// test, so each right named in its data rows (fInsert, fEdit, fDelete, fPrint, fConfirm) must be
// in this list.
const QStringList kRights{"fInsert", "fEdit", "fDelete", "fPrint", "fConfirm", "fCancel", "fFinish", "fStart"};

// A list window over the units table, built under the coUnit function so that the clerk's coUnit
// rights govern its actions; its SQL and its one grid column are set before FormCreate, which the
// constructor calls last.
class UnitList : public TfrmBaseInfoQueryBase {
public:
    UnitList() : TfrmBaseInfoQueryBase(nullptr, "coUnit", 1) {
        QQuery.setSql("select * from tUnits order by fName");
        addGrid({{"fName", "名称", 100}});
        FormCreate();
    }
};

// A report window over the units, also under coUnit; its open action sets and opens the query, and
// openWindow calls that action itself so the report has rows when its actions are checked.
class UnitReport : public TfrmDetailBase {
public:
    UnitReport() : TfrmDetailBase(nullptr, "coUnit", 1) {}
    void accOpenExecute() override {
        QinfoBase.setSql("select * from tUnits order by fName");
        QinfoBase.open();
    }
};

// A window of one framework, shown, with the current record where the action's state
// rule holds.
QWidget* openWindow(const QString& framework) {
    // Each known framework builds one window under a function name and module id that appear in
    // kFunctions (coUnit 1, saSaleOrder 2, acBOM 1), so the rights given at login apply to it.
    QWidget* w = nullptr;
    if (framework == "catalogue") {
        w = new TfrmBaseUnits(nullptr, "coUnit", 1);
    } else if (framework == "bill") {
        w = new TfrmSellOrder(nullptr, "saSaleOrder", 2);
    } else if (framework == "list") {
        w = new UnitList;
    } else if (framework == "report") {
        auto* r = new UnitReport;
        r->accOpenExecute();
        w = r;
    } else if (framework == "bom") {
        w = new TfrmBaseBOM(nullptr, "acBOM", 1);
    }
    // With delete-on-close off, the caller's unique_ptr owns the window and a close only hides it;
    // escapeWhileEditingAsks depends on this when it checks visibility after close().
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    return w;
}

}  // namespace

class TestRecordCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void actionNeedsItsRight_data();
    void actionNeedsItsRight();
    void escapeWhileEditingAsks_data();
    void escapeWhileEditingAsks();

private:
    // One client session per test function, made in init and dropped in cleanup.
    std::unique_ptr<test::ClientSession> cs_;
};

void TestRecordCore::init() {
    cs_ = std::make_unique<test::ClientSession>();
    const test::BillData data = test::BillData::seed(cs_->account());
    // Gives the bill window an existing order, left unconfirmed, to open on.
    test::makeOrder(cs_->account(), data, test::OrderState::Unconfirmed);
}

void TestRecordCore::cleanup() {
    // Checked before the session is dropped, so a test that leaves a transaction open fails.
    QVERIFY2(!cs_->account().inTransaction(), "a transaction was left open");
    cs_.reset();
}

void TestRecordCore::actionNeedsItsRight_data() {
    QTest::addColumn<QString>("framework");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("right");
    const struct {
        const char *framework, *action, *right;
    } rows[] = {
        {"catalogue", "acNew", "fInsert"},  {"catalogue", "acModify", "fEdit"},
        {"catalogue", "acDelete", "fDelete"}, {"catalogue", "acPrint", "fPrint"},
        {"bill", "acNew", "fInsert"},       {"bill", "acImport", "fInsert"},
        {"bill", "acModify", "fEdit"},      {"bill", "acDelete", "fDelete"},
        {"bill", "acConfirm", "fConfirm"},  {"bill", "acPrint", "fPrint"},
        {"list", "acPrint", "fPrint"},      {"report", "acPrint", "fPrint"},
        {"bom", "acNew", "fInsert"},        {"bom", "acModify", "fEdit"},
        {"bom", "acDelete", "fDelete"},
    };
    // Each row is named after its framework and action, e.g. "bill acImport", which needs fInsert.
    for (const auto& r : rows)
        QTest::addRow("%s %s", r.framework, r.action) << QString(r.framework) << QString(r.action) << QString(r.right);
}

// Every other right held, the action stays disabled without its own; with it, it is enabled.
void TestRecordCore::actionNeedsItsRight() {
    QFETCH(QString, framework);
    QFETCH(QString, action);
    QFETCH(QString, right);
    QStringList others = kRights;
    // For "bill acConfirm" the clerk is then given fInsert, fEdit, fDelete, fPrint, fCancel,
    // fFinish and fStart, joined with commas.
    others.removeAll(right);
    cs_->loginAsClerk(kFunctions, others.join(','));
    {
        // The inner scope destroys the first window before the rights change, so the second window
        // is opened under the new rights.
        std::unique_ptr<QWidget> w(openWindow(framework));
        auto* a = w->findChild<QAction*>(action);
        QVERIFY(a);
        QVERIFY2(!a->isEnabled(), "enabled without its right");
    }
    // Grants the right on every row of tGroupRight, then logs the clerk in again so that the
    // session reads it.
    cs_->db().run("update tGroupRight set " + right + " = 1");
    cs_->loginAs("clerk");
    std::unique_ptr<QWidget> w(openWindow(framework));
    QVERIFY2(w->findChild<QAction*>(action)->isEnabled(), "disabled with its right");
}

void TestRecordCore::escapeWhileEditingAsks_data() {
    QTest::addColumn<QString>("framework");
    QTest::newRow("catalogue") << "catalogue";
    QTest::newRow("bill") << "bill";
    QTest::newRow("bom") << "bom";
}

// Escape on an edited window asks the close question as closing does: Cancel keeps the
// window and the edit; a close answered No asks once and discards.
void TestRecordCore::escapeWhileEditingAsks() {
    QFETCH(QString, framework);
    msg::Script script;
    std::unique_ptr<QWidget> w(openWindow(framework));
    test::showActive(w.get());
    // Each framework reports an open edit differently; the BOM window uses isPending.
    std::function<bool()> editing;
    // The first cast that succeeds decides how the new record is started; the bill's acNewExecute
    // returns whether it started, and that result is checked.
    if (auto* c = qobject_cast<TfrmInfoBase*>(w.get())) {
        c->acNewExecute();
        editing = [c] { return c->isEditing(); };
    } else if (auto* b = qobject_cast<TfrmBillBase*>(w.get())) {
        QVERIFY(b->acNewExecute());
        editing = [b] { return b->isEditing(); };
    } else if (auto* m = qobject_cast<TfrmBaseBOM*>(w.get())) {
        m->acNewExecute();
        editing = [m] { return m->isPending(); };
    }
    QVERIFY(editing());

    // Cancel answers the close question, so the window must stay shown with the edit still open.
    script.answer(Answer::Cancel);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QCOMPARE(script.texts(), QStringList{"是否保存当前的修改？"});
    QVERIFY(w->isVisible());
    QVERIFY(editing());

    script.clear();
    // The earlier text and answer are cleared, and No is queued; close() then goes ahead, asks
    // exactly once and drops the edit.
    script.answer(Answer::No);
    // close() returns true and only hides the window, since delete-on-close is off.
    QVERIFY(w->close());
    QCOMPARE(script.texts(), QStringList{"是否保存当前的修改？"});
    QVERIFY(!w->isVisible());
    QVERIFY(!editing());
}

QTEST_MAIN(TestRecordCore)
#include "tst_recordcore.moc"
