/*
 * Checks that window classes reach page functions and pickers only after the shell, master-data
 * and sales registration functions run. QTest runs the slots in declaration order and they share
 * one client session made in initTestCase. The first two slots check that nothing opens and the
 * customer picker shows no dialog. registerTheLibraries then registers, and every later slot
 * depends on that. cleanup deletes leftover top-level TfrmBase windows after each slot, so one
 * slot's windows do not reach the next.
 */
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

#include "client/frameworks/pickers.h"
#include "client/masterdata/pickers/tfrmfilters.h"
#include "client/masterdata/registration.h"
#include "client/sales/registration.h"
#include "client/shell/catalogue.h"
#include "client/shell/registration.h"
#include "client/shell/tfrmbase.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "tests/support/clientsession.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::client;

// The libraries' windows reach the page functions through their registration functions
// alone: linking a library registers nothing (this test is built without the startup
// registration the other client tests get), calling them registers every window.
class TestRegistration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { cs_ = std::make_unique<test::ClientSession>(); }
    void cleanupTestCase() { cs_.reset(); }
    void cleanup();

    void pageFunctionsOpenNothingBeforeRegistration_data() { functions(); }
    void pageFunctionsOpenNothingBeforeRegistration();
    void pickersChooseNothingBeforeRegistration();
    void registerTheLibraries();
    void pageFunctionsOpenTheirWindows_data() { functions(); }
    void pageFunctionsOpenTheirWindows();
    void pickersShowAfterRegistration();
    void everyRegisteredClassOpensFromItsPageFunction();

private:
    // Rows shared by both data slots: module, action and the class name each should open once
    // registered.
    static void functions();
    // The customer picker's dialog while pick() runs, rejected at once; null when none shows.
    static QPointer<QWidget> pickCustomer(int* result);

    std::unique_ptr<test::ClientSession> cs_;
};

void TestRegistration::functions() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("windowClass");
    QTest::newRow("shell: users") << 1 << "saUser" << "TfrmBaseUser";
    QTest::newRow("master data: customers") << 1 << "coCustomer" << "TfrmBaseCustomer";
    QTest::newRow("master data: a query") << 11 << "baCustomer" << "TfrmQueryCustomer";
    QTest::newRow("sales: sell orders") << 2 << "saSaleOrder" << "TfrmSellOrder";
    // A state window opens the same sell-order class as the plain order window.
    QTest::newRow("sales: a state window") << 2 << "stSubmit" << "TfrmSellOrder";
}

// Guarded pointers are collected first. Deleting one window can free others it owns, which nulls
// their QPointers, and deleting null does nothing.
void TestRegistration::cleanup() {
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmBase*>(w)) windows << w;
    for (const QPointer<QWidget>& w : windows) delete w.data();  // an owner frees what it owns
}

// A 10 ms timer runs while pick() blocks. Once a modal dialog is active, the timer records it and
// rejects it, so pick() returns.
QPointer<QWidget> TestRegistration::pickCustomer(int* result) {
    QPointer<QWidget> shown;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown = dialog;
            dialog->reject();
        }
    });
    poll.start();
    *result = pick(Picker::Customer, nullptr);
    return shown;
}

void TestRegistration::pageFunctionsOpenNothingBeforeRegistration() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, windowClass);
    // The registry must still be empty, otherwise this test proves nothing.
    QCOMPARE(registeredWindowClasses(), QStringList{});
    QWidget page;
    // The count of top-level widgets shows that no window was created and left behind.
    const int windows = QApplication::topLevelWidgets().size();
    QCOMPARE(openPageFunction(&page, module, action), nullptr);
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
}

void TestRegistration::pickersChooseNothingBeforeRegistration() {
    int result = -1;
    QCOMPARE(pickCustomer(&result), nullptr);
    // With no dialog shown, pick() returns 0, which is also the rejected result.
    QCOMPARE(result, 0);
}

void TestRegistration::registerTheLibraries() {
    registerShellWindows();
    registerMasterdataWindows();
    registerSalesWindows();
    // Each named class has a factory after the three calls.
    for (const char* c : {"TfrmBaseUser", "TfrmGroupRight", "TfrmBaseProduct", "TfrmBaseBOM", "TfrmBaseCustomer",
                          "TfrmBaseUnits", "TfrmSellOrder", "TfrmQuerySellOrder", "TfrmContractManage"})
        QVERIFY2(windowClassFactory(QString::fromLatin1(c)), c);
}

void TestRegistration::pageFunctionsOpenTheirWindows() {
    QFETCH(int, module);
    QFETCH(QString, action);
    QFETCH(QString, windowClass);
    msg::Script script;
    QWidget page;
    QPointer<QWidget> w = openPageFunction(&page, module, action);
    QVERIFY(w);
    // section(':', -1) drops any namespace prefix from the class name before comparing.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()).section(u':', -1), windowClass);
    // The window opens as a child of the page that called it.
    QCOMPARE(w->parentWidget(), &page);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

void TestRegistration::pickersShowAfterRegistration() {
    int result = -1;
    QPointer<QWidget> shown = pickCustomer(&result);
    QVERIFY(qobject_cast<TfrmCustomerFilter*>(shown.data()));
    QCOMPARE(result, 0);  // rejected: nothing chosen
}

// A class registered under a name no page function names never opens from a page (a
// misspelt name, say): each one opens from a function that names it, as a window of that
// function. Only the customer BOM, customer product and transport mode windows have no
// function on the pages.
void TestRegistration::everyRegisteredClassOpensFromItsPageFunction() {
    msg::Script script;
    QStringList unnamed;
    for (const QString& cls : registeredWindowClasses()) {
        const PageDef* opener = nullptr;
        const PageFunctionDef* function = nullptr;
        // The first page function naming the class is taken; any later ones are skipped.
        for (const PageDef& page : pageCatalogue())
            for (const PageFunctionDef& f : page.functions)
                if (!function && f.windowClass && cls == QString::fromUtf8(f.windowClass)) {
                    opener = &page;
                    function = &f;
                }
        if (!function) {
            unnamed << cls;
            continue;
        }
        QWidget page;
        QPointer<QWidget> w = openPageFunction(&page, opener->moduleId, QString::fromUtf8(function->action));
        QVERIFY2(w, qPrintable(cls));
        auto* form = qobject_cast<TfrmBase*>(w.data());
        QVERIFY2(form, qPrintable(cls));
        // The form must carry that function's module and action, and liveInstance must return this
        // same window.
        QCOMPARE(form->moduleId(), opener->moduleId);
        QCOMPARE(form->actionName(), QString::fromUtf8(function->action));
        QCOMPARE(liveInstance(cls), w.data());
        delete w.data();
    }
    // The list follows the order of registeredWindowClasses().
    QCOMPARE(unnamed, (QStringList{"TfrmBaseCustomerBOM", "TfrmBaseCustomerProduct", "TfrmBaseTranMode"}));
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
}

QTEST_MAIN(TestRegistration)
#include "tst_registration.moc"
