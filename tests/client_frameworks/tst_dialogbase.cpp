/*
 * Tests how Enter behaves in dialogs built on TfrmDailogBase. A small Dialog lays out four fields,
 * then a 清除 and a 确定 button. The test can choose whether 确定 is the default button and whether a
 * multi-line memo is the last field. enterInDialogs presses Enter through the fields and checks
 * where focus lands and whether the dialog is accepted. searchDialogTakesEnterAsOk makes the same
 * check on the product lookup dialog.
 */
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "client/frameworks/tfrmdailogbase.h"
#include "client/masterdata/pickers/tfrmsearch.h"

using namespace tessor::client;

namespace {

// Fields, then "清除" before "确定" in tab order, as the search dialogs have them.
class Dialog : public TfrmDailogBase {
public:
    QComboBox* kind = new QComboBox;
    QLineEdit* code = new QLineEdit;
    QPlainTextEdit* memo = new QPlainTextEdit;
    QLineEdit* name = new QLineEdit;
    QPushButton* clear = new QPushButton(QStringLiteral("清除"));
    QPushButton* ok = new QPushButton(QStringLiteral("确定"));
    int cleared = 0;

    // okIsDefault decides whether ok becomes the default button. memoLast swaps the third and
    // fourth fields, in both the layout and the tab chain, so the last field is either the
    // single-line name or the multi-line memo. Delete-on-close is turned off because the dialog
    // lives on the test's stack.
    Dialog(bool okIsDefault, bool memoLast) : TfrmDailogBase(nullptr) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        kind->addItems({QStringLiteral("面料"), QStringLiteral("辅料")});
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(kind);
        layout->addWidget(code);
        layout->addWidget(memoLast ? static_cast<QWidget*>(memo) : name);
        layout->addWidget(memoLast ? static_cast<QWidget*>(name) : memo);
        QWidget* third = memoLast ? static_cast<QWidget*>(name) : memo;
        QWidget* fourth = memoLast ? static_cast<QWidget*>(memo) : name;
        setTabOrder(code, third);
        setTabOrder(third, fourth);
        setTabOrder(fourth, clear);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(clear);
        buttons->addWidget(ok);
        layout->addLayout(buttons);
        ok->setDefault(okIsDefault);
        // Counts clicks on 清除, so the test can show that Enter never pressed it, even when 清除 is
        // the next control in tab order.
        connect(clear, &QPushButton::clicked, this, [this] { ++cleared; });
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
};

// Sends Return to whichever widget has focus at that moment, so each press follows the focus move
// made by the press before it.
void pressEnter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }

}  // namespace

class TestDialogBase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enterInDialogs_data();
    void enterInDialogs();
    void searchDialogTakesEnterAsOk();
};

// The dialog is accepted only when ok is the default and the last field is a single-line edit.
// With the memo last, Enter still leaves the memo.
void TestDialogBase::enterInDialogs_data() {
    QTest::addColumn<bool>("okIsDefault");
    QTest::addColumn<bool>("memoLast");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("确定 is the default: Enter in the last field presses it") << true << false << true;
    QTest::newRow("no default button: Enter moves on") << false << false << false;
    QTest::newRow("a memo last: Enter moves on, types nothing") << true << true << false;
}

void TestDialogBase::enterInDialogs() {
    QFETCH(bool, okIsDefault);
    QFETCH(bool, memoLast);
    QFETCH(bool, accepted);
    Dialog d(okIsDefault, memoLast);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.kind->setFocus();
    // Enter in the combo moves to the code edit instead of accepting the dialog.
    pressEnter();
    QCOMPARE(QApplication::focusWidget(), d.code);
    QTest::keyClicks(d.code, "A01");
    pressEnter();  // not the last field: on to the next
    QWidget* last = memoLast ? static_cast<QWidget*>(d.memo) : d.name;
    QCOMPARE(QApplication::focusWidget(), memoLast ? static_cast<QWidget*>(d.name) : d.memo);
    QVERIFY(d.isVisible());
    pressEnter();
    QCOMPARE(QApplication::focusWidget(), last);
    // This press is made in the last field and decides the case: either the default 确定 accepts, or
    // focus moves on to 清除 without clicking it.
    pressEnter();
    QCOMPARE(d.cleared, 0);
    // The memo received Enter as the third or the fourth press. Its empty text shows that no
    // newline was typed into it.
    QCOMPARE(d.memo->toPlainText(), QString());
    QCOMPARE(d.code->text(), QStringLiteral("A01"));
    if (accepted) {
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    } else {
        QVERIFY(d.isVisible());
        QCOMPARE(QApplication::focusWidget(), d.clear);  // the next control in tab order
    }
}

void TestDialogBase::searchDialogTakesEnterAsOk() {
    TfrmLookupProduct search(nullptr);
    search.setAttribute(Qt::WA_DeleteOnClose, false);
    search.show();
    QVERIFY(QTest::qWaitForWindowActive(&search));
    // "P%" is typed into the code edit. The first Enter moves to the name edit, and the checks
    // afterwards show the typed text is still there once the dialog is accepted.
    search.codeEdit()->setFocus();
    QTest::keyClicks(search.codeEdit(), "P%");
    pressEnter();
    QCOMPARE(QApplication::focusWidget(), search.nameEdit());
    pressEnter();  // the last field: 确定[&O], not 清除[&C] that follows it in tab order
    QVERIFY(!search.isVisible());
    QCOMPARE(search.result(), int(QDialog::Accepted));
    QCOMPARE(search.codeEdit()->text(), QStringLiteral("P%"));
}

QTEST_MAIN(TestDialogBase)
#include "tst_dialogbase.moc"
