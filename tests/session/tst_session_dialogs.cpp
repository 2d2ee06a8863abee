#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "client/session/tfrmchangepwd.h"
#include "client/shell/windowregistry.h"
#include "tests/support/clientsession.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::client;

class TestSessionDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void changePassword_data();
    void changePassword();
    void changePasswordIsTheMainWindowsDialog();

private:
    bool passwordIs(const QString& password) {
        return cs_->account()
            .scalar("select fn_pwcheck(:p, fPWD) from tUser where fCode = 'admin'", {{"p", password}})
            .toBool();
    }
    std::unique_ptr<test::ClientSession> cs_;
};

void TestSessionDialogs::init() {
    cs_ = std::make_unique<test::ClientSession>();
    cs_->account().exec("update tUser set fPWD = 'Old1' where fCode = 'admin'");
    QVERIFY(cs_->account().scalar("select fn_login((select fID from tUser where fCode = 'admin'), 'Old1')").toBool());
}

void TestSessionDialogs::cleanup() { cs_.reset(); }

void TestSessionDialogs::changePassword_data() {
    QTest::addColumn<QString>("oldTyped");
    QTest::addColumn<QString>("newTyped");
    QTest::addColumn<QString>("confirmTyped");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("changed");
    QTest::newRow("wrong old") << "Old2" << "New2" << "New2" << "原密码不正确！" << false;
    QTest::newRow("confirmation differs") << "Old1" << "New2" << "New3" << "验证密码与新密码不同！" << false;
    QTest::newRow("letters in another case") << "oLD1" << "New2" << "nEW2" << "密码修改成功！" << true;
}

void TestSessionDialogs::changePassword() {
    QFETCH(QString, oldTyped);
    QFETCH(QString, newTyped);
    QFETCH(QString, confirmTyped);
    QFETCH(QString, box);
    QFETCH(bool, changed);
    TfrmChangePWD w(nullptr);
    QCOMPARE(w.windowTitle(), QString("更改密码"));
    QCOMPARE(w.edOld->echoMode(), QLineEdit::Password);
    w.show();
    w.edOld->setText(oldTyped);
    w.edNew->setText(newTyped);
    w.edConfirm->setText(confirmTyped);
    msg::Script script;
    w.btnOk->click();
    QCOMPARE(script.texts(), QStringList{box});
    QVERIFY(w.isVisible());  // the dialog stays open either way
    QCOMPARE(passwordIs("NEW2"), changed);
    QCOMPARE(passwordIs("old1"), !changed);
    // stored as a hash, never as typed
    const QString stored = cs_->account().scalar("select fPWD from tUser where fCode = 'admin'").toString();
    QVERIFY(!stored.contains("New2", Qt::CaseInsensitive) && !stored.contains("Old1", Qt::CaseInsensitive));
}

void TestSessionDialogs::changePasswordIsTheMainWindowsDialog() {
    const DialogFactory* factory = dialogClassFactory("TfrmChangePWD");
    QVERIFY(factory);
    std::unique_ptr<QDialog> d((*factory)(nullptr));
    QVERIFY(qobject_cast<TfrmChangePWD*>(d.get()));
}

QTEST_MAIN(TestSessionDialogs)
#include "tst_session_dialogs.moc"
