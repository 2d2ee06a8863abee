/*
 * Tests the client's session dialogs against real databases: changing the password, sending a
 * message to the server console, the company-record page and the emergency window. init builds a
 * fresh test::ClientSession for each test, sets admin's password and logs in with fn_login, and
 * cleanup destroys the session. Tests that need a server build a LinkedClient or an EmergencyBook,
 * which start a session server inside this process with a TdmClient connected to it. msg::Script
 * records each message box and supplies scripted answers, so every test compares script.texts()
 * with the expected boxes and then checks the stored rows.
 */
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "client/session/tfrmchangepwd.h"
#include "client/session/tfrmsendmessage.h"
#include "client/shell/tfrmbasecompanyinfo.h"
#include "client/shell/tfrmbaseemergy.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "protocol/messages.h"
#include "server/session/servercore.h"
#include "server/session/tdmserver.h"
#include "server/session/tfrmservermain.h"
#include "tests/support/clientsession.h"
#include "tests/support/serversettings.h"
#include "tests/support/testhelpers.h"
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

    void sendMessage_data();
    void sendMessage();
    void sendMessageWithoutLink();

    void companyRecord_data();
    void companyRecord();
    void companyEditRight_data();
    void companyEditRight();
    void companyNameRequiredByTheDatabase();

    void emergency_data();
    void emergency();
    void emergencyTicketsAreGoodOnce();

private:
    // The column name is pasted into the SQL text, so callers pass literal column names only.
    QString company(const char* column) {
        return cs_->account().scalar(QStringLiteral("select %1 from tCompanyInfo").arg(column)).toString();
    }
    // The account connection as the login handed to clients, bound to the user `code`.
    void asClientLogin(const QString& code, const QString& password = {}) {
        cs_->dm().account().setParams(test::clientParams());
        cs_->dm().openAccountBook(cs_->db().name());
        const int id = cs_->account().scalar("select fID from tUser where fCode = :c", {{"c", code}}).toInt();
        QVERIFY(cs_->dm().checkPassword(id, password));
    }
    // Passes only if password matches admin's stored value under fn_pwcheck.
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
    // Every test starts with admin logged in to the account connection.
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
    // The old password and the confirmation are typed in another letter case, and both are still
    // accepted, so these comparisons ignore case.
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
    // The checks use yet other letter cases. Exactly one of the two passwords must match,
    // depending on whether the change went through.
    QCOMPARE(passwordIs("NEW2"), changed);
    QCOMPARE(passwordIs("old1"), !changed);
    // stored as a hash, never as typed
    const QString stored = cs_->account().scalar("select fPWD from tUser where fCode = 'admin'").toString();
    // The stored value must not contain either password in any case.
    QVERIFY(!stored.contains("New2", Qt::CaseInsensitive) && !stored.contains("Old1", Qt::CaseInsensitive));
}

void TestSessionDialogs::changePasswordIsTheMainWindowsDialog() {
    // The main window looks dialogs up by class name; this checks that the name builds a
    // TfrmChangePWD.
    const DialogFactory* factory = dialogClassFactory("TfrmChangePWD");
    QVERIFY(factory);
    std::unique_ptr<QDialog> d((*factory)(nullptr));
    QVERIFY(qobject_cast<TfrmChangePWD*>(d.get()));
}

namespace {

// Tessorsrv's session server in this process, and a client linked to it.
struct LinkedClient {
    test::TestDatabase sys{test::TestDatabase::System};
    server::TdmServer dm{test::serverSettings(sys.name())};
    server::ServerCore core{dm};
    server::TfrmServerMain window{core};
    QTemporaryDir dir;
    std::unique_ptr<TdmClient> client;

    // Starts the server, then a client pointed at its port and at the system database. The result
    // is true once the client's list of books is open, within 10 seconds.
    bool start() {
        if (!core.startUp(&window)) return false;
        ClientSettings cs;
        cs.path = dir.filePath("Client.ini");
        cs.serverPort = core.sessions().port();
        cs.systemDatabase = sys.name();
        client = std::make_unique<TdmClient>(cs);
        client->start();
        return QTest::qWaitFor([&] { return client->accountBooksOpen(); }, 10000);
    }
};

}  // namespace

void TestSessionDialogs::sendMessage_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box");
    // Blank lines at the start and end are dropped, blank lines between text lines are kept as
    // one, and each line is trimmed. For example, "\n\n  第一行\n\n第二行  \n\n" yields three lines.
    QTest::addColumn<QStringList>("lines");  // the text's lines as the operator reads them
    QTest::newRow("nothing") << "" << "不能发送空消息！" << QStringList{};
    QTest::newRow("blank lines") << "\n  \n\t\n" << "不能发送空消息！" << QStringList{};
    QTest::newRow("one line") << "请备料" << "消息已发送!" << QStringList{"请备料"};
    QTest::newRow("lines between blank ones")
        << "\n\n  第一行\n\n第二行  \n\n" << "消息已发送!" << QStringList{"第一行", "", "第二行"};
}

void TestSessionDialogs::sendMessage() {
    QFETCH(QString, typed);
    QFETCH(QString, box);
    QFETCH(QStringList, lines);
    msg::Script script;
    LinkedClient link;
    QVERIFY(link.start());
    TfrmSendMessage w(nullptr);
    QCOMPARE(w.windowTitle(), QString("发送消息（至控制端）"));
    w.show();
    w.edMessage->setPlainText(typed);
    w.btnOk->click();
    QCOMPARE(script.texts(), QStringList{box});
    QVERIFY(w.isVisible());  // the dialog stays open either way
    // a message of our own after it: once that has arrived, whatever the dialog sent has too
    QVERIFY(link.client->send(protocol::clientMessage("T", "结束")));
    QVERIFY(QTest::qWaitFor([&] { return link.core.received().contains("结束"); }, 5000));
    QStringList expected;
    if (!lines.isEmpty()) {
        // Each message the server receives is a block: a "from" line with the sender's host, a
        // "content" line, the text lines, 25 dashes, and a single space.
        expected << "来自：" + link.client->hostName() << "内容：" << lines << QString(25, u'-') << " ";
    }
    expected << "来自：T" << "内容：" << "结束" << QString(25, u'-') << " ";
    // The first received line is skipped, and "time" lines are removed because they vary from run
    // to run.
    QStringList got = link.core.received().mid(1);
    got.removeIf([](const QString& l) { return l.startsWith("时间："); });
    QCOMPARE(got, expected);

    // The clear button empties the text box.
    w.btnClear->click();
    QVERIFY(w.edMessage->toPlainText().isEmpty());
}

void TestSessionDialogs::sendMessageWithoutLink() {
    // the main window's dialog, on a client whose server is not there
    const DialogFactory* factory = dialogClassFactory("TfrmSendMessage");
    QVERIFY(factory);
    std::unique_ptr<QDialog> d((*factory)(nullptr));
    auto* w = qobject_cast<TfrmSendMessage*>(d.get());
    QVERIFY(w);
    // This session's client has no server link, so sending must fail and the typed text must stay.
    QVERIFY(!cs_->dm().isLinked());
    w->show();
    w->edMessage->setPlainText("你好");
    msg::Script script;
    w->btnOk->click();
    QCOMPARE(script.texts(), QStringList{"消息发送失败!"});
    QCOMPARE(w->edMessage->toPlainText(), QString("你好"));
}

void TestSessionDialogs::companyRecord_data() {
    QTest::addColumn<QString>("name");      // typed into 企业名称
    QTest::addColumn<QString>("step");      // save, cancel or close
    // The same answer goes to whichever question appears. The save rows never ask a question, so
    // there the answer is unused.
    QTest::addColumn<int>("answer");        // to the question, as msg::Answer
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("stored");       // what was typed is stored
    QTest::addColumn<bool>("open");         // the window is still open, and editing
    const int ok = int(msg::Answer::Ok), cancel = int(msg::Answer::Cancel);
    const int yes = int(msg::Answer::Yes), no = int(msg::Answer::No);
    const QString cancelQ = "您确定要取消修改吗?", closeQ = "是否保存当前的修改？", empty = "企业名称不能为空！";
    QTest::newRow("save") << "锦绣服装有限公司" << "save" << ok << QStringList{} << true << false;
    QTest::newRow("save without a name") << "  " << "save" << ok << QStringList{empty} << false << true;
    QTest::newRow("cancel, OK") << "别名" << "cancel" << ok << QStringList{cancelQ} << false << false;
    QTest::newRow("cancel, Cancel") << "别名" << "cancel" << cancel << QStringList{cancelQ} << false << true;
    QTest::newRow("close, Yes") << "锦绣服装有限公司" << "close" << yes << QStringList{closeQ} << true << false;
    QTest::newRow("close, No") << "别名" << "close" << no << QStringList{closeQ} << false << false;
    QTest::newRow("close, Cancel") << "别名" << "close" << cancel << QStringList{closeQ} << false << true;
    // Yes starts a save, which the empty name stops. Both boxes appear and the window stays in
    // editing.
    QTest::newRow("close, Yes without a name") << "" << "close" << yes << QStringList{closeQ, empty} << false << true;
}

void TestSessionDialogs::companyRecord() {
    QFETCH(QString, name);
    QFETCH(QString, step);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(bool, stored);
    QFETCH(bool, open);
    // After seeding, the cached company info is reloaded so it starts with the seeded name.
    cs_->account().exec("update tCompanyInfo set fCompanyName = '原名', fTel = '0512-1'");
    cs_->dm().reloadCompanyInfo();
    msg::Script script;
    QWidget page;
    // The QPointer becomes null if closing deletes the window, and the checks below allow for
    // that.
    QPointer<TfrmBaseCompanyInfo> w = qobject_cast<TfrmBaseCompanyInfo*>(openPageFunction(&page, 1, "syCorpInfo"));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("企业资料管理"));
    auto* edName = fieldEditor<QLineEdit>(w, "fCompanyName");
    auto* edTel = fieldEditor<QLineEdit>(w, "fTel");
    QCOMPARE(edName->text(), QString("原名"));
    QVERIFY(edName->isReadOnly());
    QVERIFY(w->acModify->isEnabled() && !w->acSave->isEnabled() && !w->acCancel->isEnabled());

    w->acModify->trigger();
    QVERIFY(w->isEditing() && !edName->isReadOnly());
    QVERIFY(!w->acModify->isEnabled() && w->acSave->isEnabled() && w->acCancel->isEnabled());
    edName->setText(name);
    edTel->setText("0512-2");
    // The answer has to be queued before the step that asks the question.
    script.answer(msg::Answer(answer));
    if (step == "save")
        w->acSave->trigger();
    else if (step == "cancel")
        w->acCancel->trigger();
    else
        w->close();
    QCOMPARE(script.texts(), boxes);
    QCOMPARE(company("fCompanyName"), stored ? name : QString("原名"));
    QCOMPARE(company("fTel"), QString(stored ? "0512-2" : "0512-1"));
    // the reports name the company as stored
    QCOMPARE(cs_->dm().companyInfo().value(0, "fCompanyName").toString(), company("fCompanyName"));
    // After closing, the window is still shown only when the close was cancelled or the save was
    // refused.
    QCOMPARE(w && w->isVisible(), step != "close" || open);
    if (!w) return;
    QCOMPARE(w->isEditing(), open);
    if (!open) QCOMPARE(edName->text(), company("fCompanyName"));
    delete w.data();
}

void TestSessionDialogs::companyEditRight_data() {
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("without the edit right") << "" << "您没有修改企业资料的权限！";
    QTest::newRow("with the edit right") << "fEdit" << "";
}

void TestSessionDialogs::companyEditRight() {
    QFETCH(QString, rights);
    QFETCH(QString, refusal);
    cs_->account().exec("update tCompanyInfo set fCompanyName = '原名'");
    // The clerk gets the syCorpInfo function with either no rights or only fEdit. asClientLogin
    // then binds the account connection to the clerk.
    cs_->loginAsClerk({{1, "syCorpInfo"}}, rights);
    asClientLogin("clerk");
    msg::Script script;
    TfrmBaseCompanyInfo w(nullptr, "syCorpInfo", 1);
    w.show();
    QCOMPARE(w.CanEdit, refusal.isEmpty());
    QCOMPARE(w.acModify->isEnabled(), refusal.isEmpty());
    // past the window's own rule, the database still decides
    w.acModifyExecute();
    fieldEditor<QLineEdit>(&w, "fCompanyName")->setText("新名");
    // acSaveExecute reports whether the save went through. On refusal, one box starting with the
    // save-failure heading carries the database's message.
    QCOMPARE(w.acSaveExecute(), refusal.isEmpty());
    if (refusal.isEmpty()) {
        QVERIFY(script.texts().isEmpty());
    } else {
        QCOMPARE(script.texts().size(), 1);
        QVERIFY(script.last().startsWith("存盘失败!"));
        QVERIFY2(script.last().contains(refusal), qPrintable(script.last()));
        QVERIFY(w.isEditing());  // what was typed is kept
    }
    QCOMPARE(company("fCompanyName"), refusal.isEmpty() ? QString("新名") : QString("原名"));
}

void TestSessionDialogs::companyNameRequiredByTheDatabase() {
    cs_->account().exec("update tCompanyInfo set fCompanyName = '原名'");
    asClientLogin("admin", "Old1");
    // The blank names "" and "  " are both refused by the database itself, as a client login sees
    // it.
    for (const char* blank : {"", "  "}) {
        const QString error = test::errorOf(
            [&] { cs_->account().exec("update tCompanyInfo set fCompanyName = :n, fTel = '1'", {{"n", blank}}); });
        QVERIFY2(error.contains("企业名称不能为空！"), qPrintable(error));
    }
    QCOMPARE(company("fCompanyName"), QString("原名"));
    // the server sets up a new book before the company may be named
    cs_->db().connection().exec("update tCompanyInfo set fCompanyName = ''");
    QCOMPARE(company("fCompanyName"), QString());
}

namespace {

// A linked client, an account book "甲" listed in the system database, and two server
// administrators with the password "Secret": boss may delete books, clerk may not.
struct EmergencyBook : LinkedClient {
    test::TestDatabase book{test::TestDatabase::Account};
    int id = 0;

    // The boss gets sOpeB = 1 and the clerk gets 0, with the passwords hashed by fn_pwhash.
    // reloadAccountBooks is called so that the dialog's book list includes 甲.
    bool setUp() {
        if (!start()) return false;
        sys.run(QStringLiteral("insert into tSystemManager (sCode, sName, sPassword, sOpeB) values "
                               "('boss', '老板', fn_pwhash('Secret'), 1), ('clerk', '职员', fn_pwhash('Secret'), 0)"));
        id = sys.connection()
                 .scalar("insert into tAccount (aName, aDataBaseName) values ('甲', :d) returning aId", {{"d", book.name()}})
                 .toInt();
        client->reloadAccountBooks();
        return true;
    }
    // listed looks at tAccount; exists looks for the database in pg_database. Detaching clears
    // only the first, while deleting clears both.
    bool listed() { return sys.connection().scalar("select count(*) from tAccount where aId = :i", {{"i", id}}).toInt() == 1; }
    bool exists() {
        return sys.connection().scalar("select count(*) from pg_database where datname = :d", {{"d", book.name()}}).toInt() == 1;
    }
    // Counts tickets not yet used; every finished attempt must leave none.
    int tickets() { return sys.connection().scalar("select count(*) from tEmergencyTicket").toInt(); }
};

}  // namespace

void TestSessionDialogs::emergency_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("deleteBook");
    QTest::addColumn<bool>("inUse");        // a client has the book open
    QTest::addColumn<bool>("confirmed");    // the question answered OK
    // An empty box means only the confirmation question appears. A %1 in it is filled with the
    // book's database name.
    QTest::addColumn<QString>("box");       // after the question; what it starts with
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("exists");
    const QString wrong = "输入的用户名或密码有误！";
    QTest::newRow("question declined") << "boss" << "Secret" << true << false << false << "" << true << true;
    QTest::newRow("wrong password") << "boss" << "Secre" << true << false << true << wrong << true << true;
    // A user name in another letter case is refused, while the "hidden" row shows that a password
    // in another case is accepted.
    QTest::newRow("user name in another case") << "BOSS" << "Secret" << true << false << true << wrong << true << true;
    QTest::newRow("no right to delete books")
        << "clerk" << "Secret" << true << false << true << "删除数据失败，请采用其他办法处理！\r\n您没有删除帐套的权限！"
        << true << true;
    QTest::newRow("book in use") << "boss" << "Secret" << true << true << true << "帐套删除失败！\r\n帐套“甲”正在被客户端"
                                 << true << true;
    // With rbDetach chosen, the book leaves the list but its database remains.
    QTest::newRow("hidden, password letters in any case")
        << "boss" << "SECRET" << false << false << true << "帐套%1删除成功！" << false << true;
    QTest::newRow("deleted") << "boss" << "Secret" << true << false << true << "帐套%1删除成功！" << false << false;
}

void TestSessionDialogs::emergency() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, deleteBook);
    QFETCH(bool, inUse);
    QFETCH(bool, confirmed);
    QFETCH(QString, box);
    QFETCH(bool, listed);
    QFETCH(bool, exists);
    msg::Script script;
    EmergencyBook b;
    QVERIFY(b.setUp());
    // A client holding the book open must make the deletion fail.
    if (inUse) {
        QVERIFY(b.client->send(protocol::openAccountMessage("甲", "admin")));
        QVERIFY(QTest::qWaitFor(
            [&] { return b.sys.connection().scalar("select count(*) from tState where lAccountName = '甲'").toInt() == 1; },
            5000));
    }
    // the main window's dialog
    const DialogFactory* factory = dialogClassFactory("TfrmBaseEmergy");
    QVERIFY(factory);
    std::unique_ptr<QDialog> d((*factory)(nullptr));
    auto* w = qobject_cast<TfrmBaseEmergy*>(d.get());
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("紧急窗口"));
    w->show();
    QVERIFY(w->rbDelete->isChecked());
    QCOMPARE(w->edPassword->echoMode(), QLineEdit::Password);
    // Selects book 甲 in the dialog's list.
    QVERIFY(w->QAccount.locate("aId", {b.id}));
    w->edUser->setText(user);
    w->edPassword->setText(password);
    (deleteBook ? w->rbDelete : w->rbDetach)->setChecked(true);
    script.answer(confirmed ? msg::Answer::Ok : msg::Answer::Cancel);
    w->btnOk->click();
    const QStringList texts = script.texts();
    // The confirmation question always comes first, whatever follows.
    QCOMPARE(texts.value(0), QString("你确定要删除当前选中的数据库吗?"));
    QCOMPARE(texts.size(), box.isEmpty() ? 1 : 2);
    if (!box.isEmpty()) QVERIFY2(texts[1].startsWith(box.arg(b.book.name())), qPrintable(texts[1]));
    QCOMPARE(b.listed(), listed);
    QCOMPARE(b.exists(), exists);
    QCOMPARE(w->isVisible(), listed);  // closed once done
    QCOMPARE(b.tickets(), 0);           // none left to use again
}

void TestSessionDialogs::emergencyTicketsAreGoodOnce() {
    msg::Script script;
    EmergencyBook b;
    QVERIFY(b.setUp());
    // the client's login: tickets, but no hashes and no tickets of others
    Connection c;
    c.setParams(test::clientParams());
    c.setDatabase(b.sys.name());
    c.open();
    // The ticket function takes a manager code, a password and a book id. A wrong password yields
    // null, and a right one yields a ticket of at least 32 characters.
    const QString ticketSql = "select fn_emergency_ticket(:c, :p, :i, false)";
    QVERIFY(c.scalar(ticketSql, {{"c", "boss"}, {"p", "wrong"}, {"i", b.id}}).isNull());
    const QString ticket = c.scalar(ticketSql, {{"c", "boss"}, {"p", "Secret"}, {"i", b.id}}).toString();
    QVERIFY(ticket.size() >= 32);
    // The client login must not read tickets or password hashes, and must not delete tickets: each
    // of these statements has to raise an error.
    for (const char* sql : {"select * from tEmergencyTicket", "select sPassword from tSystemManager",
                            "delete from tEmergencyTicket"})
        QVERIFY2(!test::errorOf([&] { c.exec(sql); }).isEmpty(), sql);

    QSignalSpy replies(b.client.get(), &TdmClient::emergencyReplied);
    QVERIFY(b.client->send(protocol::emergencyMessage(ticket)));
    QVERIFY(replies.wait(10000));
    // The reply "0" means success. The ticket here only takes the book off the list, and the
    // database remains.
    QCOMPARE(replies.last().first().toString(), QString("0"));
    QVERIFY(!b.listed());
    QVERIFY(b.exists());  // taken off the list only
    // the same ticket again, and one made up
    b.sys.run(QStringLiteral("insert into tAccount (aId, aName, aDataBaseName) overriding system value "
                             "values (%1, '甲', '%2')").arg(b.id).arg(b.book.name()));
    // Both the spent ticket and an all-'0' token no login produced get the invalid-or-expired
    // reply, and the book stays listed.
    for (const QString& t : {ticket, QString(48, u'0')}) {
        QVERIFY(b.client->send(protocol::emergencyMessage(t)));
        QVERIFY(replies.wait(10000));
        QCOMPARE(replies.last().first().toString(), QString("请求无效或已过期！"));
    }
    QVERIFY(b.listed());
}

QTEST_MAIN(TestSessionDialogs)
#include "tst_session_dialogs.moc"
