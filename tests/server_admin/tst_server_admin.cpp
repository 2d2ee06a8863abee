/*
 * Drives the server's administration, book-management and logging windows end to end against a
 * scratch PostgreSQL system database. Each test gets a fresh database, a temporary folder and a
 * started Server. Dialogs are worked by clicking or keying into their public widgets. msg::Script
 * and files::Script record every message box and file chooser and hand back queued answers.
 * RawClient sockets act as network clients, so session rows, log entries and messages can be
 * produced. Every database name made for a book is recorded, so cleanup can drop it after the
 * server is gone.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "protocol/messages.h"
#include "report/document.h"
#include "server/admin/accountbookpanel.h"
#include "server/admin/accountbooks.h"
#include "server/admin/adminmodel.h"
#include "server/admin/filechooser.h"
#include "server/admin/servermenus.h"
#include "server/admin/tfrmadminlogin.h"
#include "server/admin/tfrmadminmanage.h"
#include "server/admin/tfrmchangepwd.h"
#include "server/admin/tfrmcreateacctbook.h"
#include "server/admin/tfrmdeleteacctbook.h"
#include "server/admin/tfrmimportacctbook.h"
#include "server/log/logreport.h"
#include "server/log/messagelist.h"
#include "server/log/tfrmserverlog.h"
#include "server/log/tfrmserverrecvmsg.h"
#include "server/log/tfrmserversendmsg.h"
#include "server/session/servercore.h"
#include "server/session/tdmserver.h"
#include "server/session/tfrmservermain.h"
#include "tests/support/pdftext.h"
#include "tests/support/rawclient.h"
#include "tests/support/serversettings.h"
#include "tests/support/testdb.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::server;
using tessor::test::RawClient;
using tessor::test::TestDatabase;

namespace {

// Keeps the shared test settings for the given database and only redirects the folder for saved
// message lists. That folder is the one the receive window proposes, so each test writes into its
// own temporary directory.
ServerSettings settingsFor(const QString& database, const QString& messageFolder) {
    ServerSettings s = test::serverSettings(database);
    s.messageFolder = messageFolder;
    return s;
}

// Members are built in declaration order, and each depends on the one before: core takes dm, and
// window takes core. Reordering them would hand a constructor an unbuilt object. menus stays null
// until init attaches it after start-up.
struct Server {
    TdmServer dm;
    ServerCore core{dm};
    TfrmServerMain window{core};
    ServerMenus* menus = nullptr;
    explicit Server(const ServerSettings& s) : dm(s) {}
    // The listening port clients must connect to; RawClient uses it through client().
    quint16 port() { return core.sessions().port(); }
    // The row count of the client state table; tests poll it to learn that connections were
    // registered or removed.
    int rows() { return dm.state()->rowCount(); }
};

// Runs `body` on the modal dialog of type T once it is shown.
template <typename T>
void whenModal(std::function<void(T*)> body) {
    // The timer lives on the heap so it outlives this call. Arm it before triggering the action
    // that opens the dialog: exec() blocks, and the 10 ms ticks keep firing in the dialog's own
    // event loop until a widget of type T is the active modal one.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, body] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopping and scheduling deletion before body runs makes the body run once, even if
            // its clicks let further timer events through.
            timer->stop();
            timer->deleteLater();
            body(w);
        }
    });
    timer->start();
}

// Enter where the focus is, as a user presses it.
void pressEnter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }

// Keyboard tests need the window both shown and active, otherwise focusWidget() and key clicks do
// not reach its fields.
bool showActive(QWidget* w) {
    w->show();
    return QTest::qWaitForWindowActive(w);
}

}  // namespace

// Each private slot is one test case, with its _data companion feeding rows. QtTest runs init
// before and cleanup after every test and row, so no state carries over between them.
class TestServerAdmin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void loginPasswords_data();
    void loginPasswords();
    void loginRightsThroughMenu();
    void loginByEnter_data();
    void loginByEnter();
    void enterGoesOnInWizardAndPasswordChange();
    void changePassword();
    void manageAdministrators();
    void createWizard();
    void badNamesCreateNothing_data();
    void badNamesCreateNothing();
    void backupDeleteImport();
    void backupFolderProposed_data();
    void backupFolderProposed();
    void deleteRefusedWhileInUse();
    void badBackupFiles_data();
    void badBackupFiles();
    void sessionLogAndReport();
    void logReportDrawsOneLineBetweenColumns();
    void messagesToOneAndToAll();
    void savedListsNeverOverwrite();

private:
    // Names are unique per process and call: with pid 4321, the second call gives "tsa_4321_2".
    // Recording the name in made_ lets cleanup drop it even when a test fails midway. The "t"
    // prefix also keeps it out of otherDatabases().
    QString bookDatabase() {
        static int serial = 0;
        const QString name = QStringLiteral("tsa_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        made_ << name;
        return name;
    }
    // Asks the server catalog directly, so the check holds whether or not the application created
    // the database.
    bool databaseExists(const QString& name) {
        return db_->connection()
                   .scalar("select count(*) from pg_database where datname = :n", {{"n", name}})
                   .toInt() == 1;
    }
    // The number of registered account books in the system database's tAccount table.
    int accountRows() { return db_->connection().scalar("select count(*) from tAccount").toInt(); }
    // Databases besides the test databases that other tests make and drop meanwhile.
    int otherDatabases() {
        // The backslash escapes the underscore for LIKE, so only names starting with a literal
        // "t_" are excluded. A database wrongly created under a name such as "ab-c" would
        // therefore raise this count.
        return db_->connection().scalar("select count(*) from pg_database where datname not like 't\\_%'").toInt();
    }
    // rights needs at least six characters; each '1' turns on the matching sOpeA..sOpeF column.
    // For example, "101010" sets A, C and E. An empty password is stored as an empty string, not
    // hashed. The name is the code plus a fixed suffix, and RETURNING hands back the new sID.
    int addAdmin(const QString& code, const QString& password, const QString& rights) {
        QVariantMap p{{"code", code}, {"pw", password}};
        for (int i = 0; i < 6; ++i) p.insert(QStringLiteral("o%1").arg(i), rights[i] == u'1' ? 1 : 0);
        return db_->connection()
            .scalar("insert into tSystemManager(sCode, sName, sPassword, sOpeA, sOpeB, sOpeC, sOpeD, sOpeE, sOpeF) "
                    "values (:code, :code || '名', case when :pw = '' then '' else fn_pwhash(:pw) end, "
                    ":o0, :o1, :o2, :o3, :o4, :o5) returning sID",
                    p)
            .toInt();
    }
    // Goes through the AccountBooks service rather than the wizard, with fixed company, currency,
    // administrator and the book password "Pass1". It returns the book id that the panels report
    // as currentId.
    int createBook(const QString& name, const QString& database) {
        return AccountBooks(srv_->dm).create(
            {name, dir_->path(), database, QStringLiteral("织造有限公司"), QStringLiteral("人民币"),
             QStringLiteral("王经理"), QStringLiteral("Pass1")});
    }
    // The greeting is sent at once. "ConnectLanPC-B" later appears as client "PC-B" in the log. A
    // failed connection yields null rather than a client.
    std::unique_ptr<RawClient> client(const QString& greeting) {
        auto c = std::make_unique<RawClient>();
        if (!c->connectTo(srv_->port())) return nullptr;
        c->send(greeting);
        return c;
    }

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<Server> srv_;
    std::unique_ptr<QTemporaryDir> dir_;
    // Book databases made during the current test, dropped by cleanup.
    QStringList made_;
};

// In test mode QStandardPaths resolves to test locations, so the backups folder under
// AppDataLocation never touches a real user profile.
void TestServerAdmin::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

// The database and folder come first because the server settings name both. startUp must succeed
// before menus are built over core and window.
void TestServerAdmin::init() {
    db_ = std::make_unique<TestDatabase>(TestDatabase::System);
    dir_ = std::make_unique<QTemporaryDir>();
    srv_ = std::make_unique<Server>(settingsFor(db_->name(), dir_->filePath("messages")));
    QVERIFY(srv_->core.startUp(&srv_->window));
    srv_->menus = new ServerMenus(srv_->core, srv_->window);
}

// The server goes first so its connections close before the drops. "with (force)" ends any
// sessions left on a book database. db_ is released only after the loop, because databaseExists
// queries through it.
void TestServerAdmin::cleanup() {
    srv_.reset();
    for (const QString& name : std::as_const(made_))
        if (databaseExists(name)) test::clusterExec("drop database " + name + " with (force)");
    made_.clear();
    db_.reset();
    dir_.reset();
}

// The rows show ASCII letters matching in either case while other letters' case must match. An
// empty stored password, as a new administrator has, accepts only an empty entry.
void TestServerAdmin::loginPasswords_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same") << "Secret7" << "Secret7" << true;
    QTest::newRow("ASCII case differs") << "Secret7" << "sECRET7" << true;
    QTest::newRow("other letters' case counts") << "größe" << "GRÖSSE" << false;
    QTest::newRow("non-ASCII case differs") << "ä1" << "Ä1" << false;
    QTest::newRow("wrong") << "Secret7" << "Secret" << false;
    QTest::newRow("new administrator, empty") << "" << "" << true;
    QTest::newRow("new administrator, typed") << "" << "x" << false;
}

// A second administrator makes the combo hold two entries; index 1 is A01, shown as "[code]name".
// Rights "101010" should grant NewBook and ReadLog but not DeleteBook once logged in.
void TestServerAdmin::loginPasswords() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    addAdmin("other", "x", "111111");
    const int id = addAdmin("A01", stored, "101010");
    TfrmAdminLogin dialog(srv_->dm, srv_->window);
    QCOMPARE(dialog.cbAdmin->count(), 2);
    dialog.cbAdmin->setCurrentIndex(1);
    QCOMPARE(dialog.cbAdmin->currentText(), QStringLiteral("[A01]A01名"));
    dialog.edPassword->setText(typed);
    // Created before the click so the refusal box is recorded instead of blocking.
    msg::Script boxes;
    dialog.btOk->click();
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    if (accepted) {
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(srv_->dm.adminId(), id);
        QVERIFY(srv_->window.right(TfrmServerMain::NewBook));
        QVERIFY(!srv_->window.right(TfrmServerMain::DeleteBook));
        QVERIFY(srv_->window.right(TfrmServerMain::ReadLog));
    } else {
        // A refusal shows exactly one plain box and leaves both the logged-in id and the rights
        // unset.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown()[0].kind, msg::Kind::Plain);
        QCOMPARE(boxes.last(), QStringLiteral("密码错误，请重新输入！"));
        QCOMPARE(srv_->dm.adminId(), 0);
        QVERIFY(!srv_->window.right(TfrmServerMain::NewBook));
    }
}

// A client is connected first so the client-control actions have a row to act on. The wait makes
// sure the server has registered it before rights are checked.
void TestServerAdmin::loginRightsThroughMenu() {
    TfrmServerMain& w = srv_->window;
    addAdmin("A", "pa", "101011");  // new, import, log, clients
    addAdmin("B", "pb", "010100");  // delete, administrators
    auto c = client("ConnectLanPC1");
    QVERIFY(QTest::qWaitFor([&] { return srv_->rows() == 1; }, 5000));
    // Arms the modal hook, then triggers the menu action; the hook fills and confirms the login
    // dialog inside exec(). "PA" against stored "pa" relies on ASCII case-insensitivity.
    auto loginAs = [&](int index, const QString& password) {
        whenModal<TfrmAdminLogin>([=](TfrmAdminLogin* d) {
            d->cbAdmin->setCurrentIndex(index);
            d->edPassword->setText(password);
            d->btOk->click();
        });
        w.acLogin->trigger();
    };
    loginAs(0, "PA");
    QVERIFY(w.mnAccounts->isEnabled() && w.mnSecurity->isEnabled());
    QVERIFY(!w.acLogin->isEnabled() && w.acLogout->isEnabled());
    QVERIFY(w.acNewBook->isEnabled() && !w.acDeleteBook->isEnabled());
    QVERIFY(w.acImportBook->isEnabled() && w.acBackupBook->isEnabled());
    QVERIFY(!w.acAdminManage->isEnabled() && w.acServerLog->isEnabled());
    QVERIFY(w.acDisconnect->isEnabled() && w.acDisconnectAll->isEnabled());
    QVERIFY(w.acChangePwd->isEnabled());

    msg::Script boxes;
    // Logout asks for confirmation; Yes is queued so it goes through without a visible box.
    boxes.answer(msg::Answer::Yes);
    w.acLogout->trigger();
    QVERIFY(!w.mnAccounts->isEnabled() && w.acLogin->isEnabled());
    // the flags of the last administrator stay, and with them the client actions
    QVERIFY(w.right(TfrmServerMain::NewBook) && w.right(TfrmServerMain::ControlClients));
    QVERIFY(w.acDisconnect->isEnabled());

    // B's rights "010100" swap which book actions are on. Without the clients right, disconnect
    // turns off again.
    loginAs(1, "pb");
    QVERIFY(!w.acNewBook->isEnabled() && w.acDeleteBook->isEnabled());
    QVERIFY(!w.acImportBook->isEnabled() && !w.acBackupBook->isEnabled());
    QVERIFY(w.acAdminManage->isEnabled() && !w.acServerLog->isEnabled());
    QVERIFY(!w.acDisconnect->isEnabled());
    QVERIFY(!w.right(TfrmServerMain::NewBook));

    // a cancelled login changes nothing
    whenModal<TfrmAdminLogin>([](TfrmAdminLogin* d) { d->btCancel->click(); });
    // Logout, then a login whose dialog is cancelled by the hook armed above; the menus must stay
    // locked.
    boxes.answer(msg::Answer::Yes);
    w.acLogout->trigger();
    w.acLogin->trigger();
    QVERIFY(w.acLogin->isEnabled() && !w.mnAccounts->isEnabled());
}

// "Pa" against stored "pa" passes by ASCII case. Enter on the help button acts as the OK button,
// while Enter on the cancel button cancels.
void TestServerAdmin::loginByEnter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("enterOn");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("right password, Enter in it") << "Pa" << "password" << "logged in";
    QTest::newRow("wrong password, Enter in it") << "pb" << "password" << "refused";
    QTest::newRow("Enter on 帮助 presses 确定") << "pa" << "help" << "logged in";
    QTest::newRow("Enter on 放弃 presses 放弃") << "pa" << "cancel" << "cancelled";
}

void TestServerAdmin::loginByEnter() {
    QFETCH(QString, typed);
    QFETCH(QString, enterOn);
    QFETCH(QString, outcome);
    addAdmin("other", "x", "111111");
    const int id = addAdmin("A01", "pa", "101010");
    TfrmAdminLogin dialog(srv_->dm, srv_->window);
    // The dialog must be active for pressEnter to reach the focused widget.
    QVERIFY(showActive(&dialog));
    dialog.cbAdmin->setCurrentIndex(1);
    dialog.cbAdmin->setFocus();
    // Enter in the combo box moves focus rather than submitting, which the next compare confirms.
    pressEnter();  // the combo box: on to the password
    QCOMPARE(QApplication::focusWidget(), dialog.edPassword);
    QTest::keyClicks(dialog.edPassword, typed);
    if (enterOn == "help") dialog.btHelp->setFocus();
    if (enterOn == "cancel") dialog.btCancel->setFocus();
    // Created just before the Enter that may submit, so a refusal box is captured.
    msg::Script boxes;
    pressEnter();
    if (outcome == "logged in") {
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(srv_->dm.adminId(), id);
        QVERIFY(srv_->window.right(TfrmServerMain::NewBook));
    } else {
        QCOMPARE(boxes.texts(), outcome == "refused" ? QStringList{"密码错误，请重新输入！"} : QStringList{});
        QCOMPARE(dialog.isVisible(), outcome == "refused");
        QCOMPARE(srv_->dm.adminId(), 0);
    }
    // Tab from the password reaches 确定 before the other buttons
    if (outcome == "refused") {
        dialog.edPassword->setFocus();
        QTest::keyClick(dialog.edPassword, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.btOk);
    }
}

// Walks both wizard steps by Enter alone. Enter in a field moves to the next field, and in a
// step's last field it acts as that step's default button. Nothing may be created, since the
// administrator is left out.
void TestServerAdmin::enterGoesOnInWizardAndPasswordChange() {
    TfrmCreateAcctBook wizard(srv_->dm);
    QVERIFY(showActive(&wizard));
    wizard.edName->setFocus();
    wizard.edName->setText("回车帐套");
    pressEnter();
    QCOMPARE(QApplication::focusWidget(), wizard.edFolder);
    QTest::keyClicks(wizard.edFolder, dir_->path());
    pressEnter();  // past the folder button: a typed folder needs no chooser
    QCOMPARE(QApplication::focusWidget(), wizard.edDatabase);
    // A fresh database name, recorded for cleanup in case the wizard did create it.
    QTest::keyClicks(wizard.edDatabase, bookDatabase());
    msg::Script boxes;
    pressEnter();  // the step's last field: 下一步
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.last()));
    QCOMPARE(wizard.pages->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), wizard.edCompany);
    wizard.edCompany->setText("公司");
    pressEnter();
    QCOMPARE(QApplication::focusWidget(), wizard.edCurrency);
    wizard.edCurrency->setText("人民币");
    pressEnter();
    QCOMPARE(QApplication::focusWidget(), wizard.edAdmin);
    pressEnter();  // no administrator typed
    QCOMPARE(QApplication::focusWidget(), wizard.edPassword);
    pressEnter();  // the last field: 完成, which finds the administrator missing
    // Finishing without an administrator gives exactly this one box.
    QCOMPARE(boxes.texts(), QStringList{"请指定帐套管理员！"});
    wizard.btHelp->setFocus();
    pressEnter();  // 帮助 does nothing: Enter there is 完成's too
    QCOMPARE(boxes.texts().size(), 2);
    // Going back puts focus on the first field, and Enter in the database field moves to step 2
    // again without a new box.
    wizard.btBack->click();  // back on step 1, Enter in its last field is 下一步 again
    QCOMPARE(QApplication::focusWidget(), wizard.edName);
    wizard.edDatabase->setFocus();
    pressEnter();
    QCOMPARE(wizard.pages->currentIndex(), 1);
    QCOMPARE(boxes.texts().size(), 2);
    QVERIFY(wizard.isVisible());
    QCOMPARE(accountRows(), 0);

    // Stored "Old1" matches the typed "old1" by ASCII case, and "new1" confirms "New1" the same
    // way.
    const int id = addAdmin("A", "Old1", "000000");
    srv_->dm.setAdminId(id);
    TfrmChangePwd change(srv_->dm);
    QVERIFY(showActive(&change));
    change.edOld->setFocus();
    QTest::keyClicks(change.edOld, "old1");
    pressEnter();
    QTest::keyClicks(change.edNew, "New1");
    pressEnter();
    QCOMPARE(QApplication::focusWidget(), change.edConfirm);
    QTest::keyClicks(change.edConfirm, "new1");
    boxes.clear();
    pressEnter();
    QCOMPARE(boxes.texts(), QStringList{"密码修改成功！"});
}

// attempt fills the three fields, clears earlier boxes and clicks OK, returning the one message
// shown. checks verifies a candidate against the stored hash with the database's own fn_pwcheck.
void TestServerAdmin::changePassword() {
    const int id = addAdmin("A", "Old1", "000000");
    srv_->dm.setAdminId(id);
    TfrmChangePwd dialog(srv_->dm);
    msg::Script boxes;
    auto attempt = [&](const QString& old, const QString& n, const QString& confirm) {
        dialog.edOld->setText(old);
        dialog.edNew->setText(n);
        dialog.edConfirm->setText(confirm);
        boxes.clear();
        dialog.btOk->click();
        return boxes.last();
    };
    auto checks = [&](const QString& password) {
        return db_->connection()
            .scalar("select fn_pwcheck(:p, sPassword) from tSystemManager where sID = :id", {{"p", password}, {"id", id}})
            .toBool();
    };
    QCOMPARE(attempt("old2", "n", "n"), QStringLiteral("旧密码不对！"));
    QCOMPARE(boxes.shown()[0].kind, msg::Kind::Error);
    // The confirmation differs from the new password in more than case, so it is refused and the
    // stored password stays "Old1".
    QCOMPARE(attempt("OLD1", "New1", "new2"), QStringLiteral("验证错误！"));
    QVERIFY(checks("old1"));
    QCOMPARE(attempt("old1", "New1", "NEW1"), QStringLiteral("密码修改成功！"));
    QCOMPARE(boxes.shown()[0].kind, msg::Kind::Information);
    QVERIFY(checks("new1"));
    QVERIFY(!checks("old1"));
    // The stored value is a hash, so the new password's text appears in it in no case.
    const QString stored = db_->connection().scalar("select sPassword from tSystemManager where sID = :id", {{"id", id}}).toString();
    QVERIFY(!stored.contains("New1", Qt::CaseInsensitive));
    // the empty password is a password too
    QCOMPARE(attempt("NEW1", "", ""), QStringLiteral("密码修改成功！"));
    QVERIFY(checks(""));
    QVERIFY(!checks("new1"));
}

// The model starts in Browse with one row and read-only cells; New, Save, Edit and Cancel move it
// through Insert and Edit and back. The header check ties OpeF to client control.
void TestServerAdmin::manageAdministrators() {
    const int me = addAdmin("A", "pa", "111111");
    TfrmAdminManage window(srv_->dm);
    AdminModel* m = window.model();
    msg::Script boxes;
    QCOMPARE(m->rowCount(), 1);
    QVERIFY(window.btNew->isEnabled() && !window.btSave->isEnabled());
    QCOMPARE(m->headerData(AdminModel::OpeF, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("控制客户端"));
    // browsing: nothing is editable
    QVERIFY(!(m->flags(m->index(0, AdminModel::Code)) & Qt::ItemIsEditable));
    // setData refuses edits outside Insert or Edit, not only the view flags.
    QVERIFY(!m->setData(m->index(0, AdminModel::Code), "X", Qt::EditRole));

    window.btNew->click();
    QVERIFY(!window.btNew->isEnabled() && !window.btDelete->isEnabled() && window.btSave->isEnabled());
    QCOMPARE(m->rowCount(), 2);
    // a code is required; the row stays in editing
    window.btSave->click();
    // Saving without a code fails, and the model stays in Insert so the user can finish the row.
    QVERIFY(boxes.last().startsWith("存盘失败!"));
    QCOMPARE(m->state(), AdminModel::Insert);
    QVERIFY(m->setData(m->index(1, AdminModel::Code), "B02", Qt::EditRole));
    QVERIFY(m->setData(m->index(1, AdminModel::Name), "李四", Qt::EditRole));
    // Rights are set through the check state; OpeB checked and OpeA untouched give 1 and 0 in the
    // table.
    QVERIFY(m->setData(m->index(1, AdminModel::OpeB), Qt::Checked, Qt::CheckStateRole));
    window.btSave->click();
    QCOMPARE(m->state(), AdminModel::Browse);
    QSqlQuery q = db_->connection().exec("select sName, sPassword, sOpeA, sOpeB from tSystemManager where sCode = 'B02'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("李四"));
    QCOMPARE(q.value(1).toString(), QString());  // the empty password until it is changed
    QCOMPARE(q.value(2).toInt(), 0);
    QCOMPARE(q.value(3).toInt(), 1);

    // edit, then cancel: the row is as it was
    window.grid->setCurrentIndex(m->index(1, 0));
    // Select row 1 first, since Edit acts on the grid's current row.
    window.btEdit->click();
    QVERIFY(m->setData(m->index(1, AdminModel::Name), "改名", Qt::EditRole));
    // The first Cancel click is answered Cancel in the confirmation, so editing continues. The
    // next click, without a new answer queued, goes through and restores the old name.
    boxes.answer(msg::Answer::Cancel);
    window.btCancel->click();
    QCOMPARE(boxes.last(), QStringLiteral("你确定要取消修改吗？"));
    QCOMPARE(m->state(), AdminModel::Edit);
    window.btCancel->click();
    QCOMPARE(m->state(), AdminModel::Browse);
    QCOMPARE(m->index(1, AdminModel::Name).data().toString(), QStringLiteral("李四"));

    // delete asks; the logged-in administrator may be deleted too
    srv_->dm.setAdminId(me);
    // Row 0 is the logged-in administrator; deleting them is allowed after the warning box is
    // confirmed.
    window.grid->setCurrentIndex(m->index(0, 0));
    boxes.answer(msg::Answer::Cancel);
    window.btDelete->click();
    QCOMPARE(boxes.last(), QStringLiteral("你确定要删除此操作员？"));
    QCOMPARE(boxes.shown().last().kind, msg::Kind::WarningOkCancel);
    QCOMPARE(m->rowCount(), 2);
    window.btDelete->click();
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(db_->connection().scalar("select count(*) from tSystemManager").toInt(), 1);
}

// Checks the wizard's validation order on step 1 (name, folder, database, then whether the folder
// exists), the Back/Next/Finish enabling, then step 2's checks. The row and the book database are
// checked afterwards.
void TestServerAdmin::createWizard() {
    const QString database = bookDatabase();
    const int before = accountRows();
    TfrmCreateAcctBook wizard(srv_->dm);
    msg::Script boxes;
    QVERIFY(wizard.btNext->isEnabled() && !wizard.btBack->isEnabled() && !wizard.btFinish->isEnabled());
    // the first step's checks, in order
    wizard.btNext->click();
    QCOMPARE(boxes.last(), QStringLiteral("请指定帐套名称！"));
    wizard.edName->setText("  棉纺一厂 ");
    wizard.btNext->click();
    QCOMPARE(boxes.last(), QStringLiteral("请指定帐套路径！"));
    wizard.edFolder->setText(dir_->filePath("no-such-folder"));
    wizard.btNext->click();
    QCOMPARE(boxes.last(), QStringLiteral("请指定数据库名称！"));
    // Typed in upper case; the query below finds the row under the lower-case name, so the stored
    // database name is lowered.
    wizard.edDatabase->setText(database.toUpper());
    wizard.btNext->click();
    QCOMPARE(boxes.last(), QStringLiteral("无效的帐套路径！"));
    QCOMPARE(wizard.pages->currentIndex(), 0);
    // the folder comes from the chooser; a cancelled chooser keeps the text
    files::Script chooser;
    // Only the first folder click gets an answer, with a trailing slash. The second click has
    // none, and the text must keep the first answer.
    chooser.answer(dir_->path() + "/");
    wizard.btFolder->click();
    QCOMPARE(chooser.asked().last().caption, QStringLiteral("请选择存放路径："));
    wizard.btFolder->click();
    QCOMPARE(wizard.edFolder->text(), dir_->path() + "/");
    wizard.btNext->click();
    QCOMPARE(wizard.pages->currentIndex(), 1);
    QVERIFY(!wizard.btNext->isEnabled() && wizard.btBack->isEnabled() && wizard.btFinish->isEnabled());
    wizard.btBack->click();
    QVERIFY(wizard.btNext->isEnabled() && !wizard.btBack->isEnabled() && !wizard.btFinish->isEnabled());
    wizard.btNext->click();

    wizard.btFinish->click();
    QCOMPARE(boxes.last(), QStringLiteral("请指定企业名称！"));
    wizard.edCompany->setText("棉纺一厂有限公司");
    wizard.btFinish->click();
    QCOMPARE(boxes.last(), QStringLiteral("请指定本位币！"));
    wizard.edCurrency->setText("人民币");
    wizard.btFinish->click();
    QCOMPARE(boxes.last(), QStringLiteral("请指定帐套管理员！"));
    wizard.edAdmin->setText("张主管");
    // The password is checked later in the new book as "MIMA9", so the book's administrator
    // password matches by ASCII case too.
    wizard.edPassword->setText("Mima9");  // may also be empty
    boxes.clear();
    wizard.btFinish->click();
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.last()));
    QCOMPARE(wizard.result(), int(QDialog::Accepted));

    // the list shows it at once
    QCOMPARE(accountRows(), before + 1);
    QCOMPARE(srv_->dm.accounts().rowCount(), before + 1);
    QSqlQuery q = db_->connection().exec("select aName, aCompanyName, aDataBaseName, aFilePath, aUser, aTakeEffect "
                                         "from tAccount where aDataBaseName = :d",
                                         {{"d", database}});
    QVERIFY(q.next());
    // The leading and trailing spaces typed in the name are trimmed away.
    QCOMPARE(q.value(0).toString(), QStringLiteral("棉纺一厂"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("棉纺一厂有限公司"));
    // cleanPath removes the trailing slash the chooser returned, so the stored folder has none.
    QCOMPARE(q.value(3).toString(), QDir::cleanPath(dir_->path()));
    QCOMPARE(q.value(4).toString(), QStringLiteral("张主管"));
    QCOMPARE(q.value(5).toInt(), 0);
    // creating writes nothing into the folder
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 0);

    // the book opens and its administrator's password checks
    Connection book;
    // Opens the new book's own database to check its user and company tables.
    book.setParams(test::clusterParams());
    book.setDatabase(database);
    book.open();
    QSqlQuery u = book.exec("select fName, fFlag, fn_pwcheck('MIMA9', fPWD), fn_pwcheck('', fPWD) from tUser "
                            "where upper(fCode) = 'ADMIN'");
    QVERIFY(u.next());
    QCOMPARE(u.value(0).toString(), QStringLiteral("张主管"));
    QCOMPARE(u.value(1).toInt(), 1);
    QVERIFY(u.value(2).toBool());
    QVERIFY(!u.value(3).toBool());
    QCOMPARE(book.scalar("select fCompanyName || '/' || fNatureMoney from tCompanyInfo").toString(),
             QStringLiteral("棉纺一厂有限公司/人民币"));
}

// "$system", "$taken" and "$fresh" are placeholders the test replaces. The real names depend on
// the system database and on names made at run time. A database name allows letters, digits and
// underscores, starts with a letter and has at most 50 characters, so 51 a's is refused. Reserved
// names match in any case, as "Postgres" shows.
void TestServerAdmin::badNamesCreateNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("message");
    const QString plain = "数据库名只能由英文字母、数字和下划线组成，以字母开头，最长50个字符！";
    QTest::newRow("digit first") << "新帐套" << "1abc" << plain;
    QTest::newRow("hyphen") << "新帐套" << "ab-c" << plain;
    QTest::newRow("quote") << "新帐套" << "a\"; drop database x; --" << plain;
    QTest::newRow("non-ASCII") << "新帐套" << "帐套" << plain;
    QTest::newRow("51 characters") << "新帐套" << QString(51, u'a') << plain;
    QTest::newRow("postgres") << "新帐套" << "Postgres" << "数据库名“postgres”是系统数据库的名称，不能使用！";
    QTest::newRow("template") << "新帐套" << "tessortem" << "数据库名“tessortem”是系统数据库的名称，不能使用！";
    QTest::newRow("system database") << "新帐套" << "$system" << "是系统数据库的名称，不能使用！";
    QTest::newRow("another book's database") << "新帐套" << "$taken" << "当前数据库名已经存在！";
    QTest::newRow("another book's name") << "老帐套" << "$fresh" << "当前帐套名已经存在！";
    QTest::newRow("name too long") << QString(51, u'帐') << "$fresh" << "帐套名称不能超过50个字符！";
}

void TestServerAdmin::badNamesCreateNothing() {
    QFETCH(QString, name);
    QFETCH(QString, database);
    QFETCH(QString, message);
    // An existing book supplies a taken book name and a taken database name.
    const QString taken = bookDatabase();
    createBook("老帐套", taken);
    if (database == "$system") database = db_->name();
    if (database == "$taken") database = taken;
    if (database == "$fresh") database = bookDatabase();
    const int books = accountRows();
    // Counted before the attempt; a database made under a refused name would raise it.
    const int databases = otherDatabases();

    TfrmCreateAcctBook wizard(srv_->dm);
    msg::Script boxes;
    wizard.edName->setText(name);
    wizard.edFolder->setText(dir_->path());
    wizard.edDatabase->setText(database);
    wizard.btNext->click();
    // Names that pass step 1 reach the finish checks, where the clash or length is reported.
    if (wizard.pages->currentIndex() == 1) {
        wizard.edCompany->setText("公司");
        wizard.edCurrency->setText("人民币");
        wizard.edAdmin->setText("管理员");
        wizard.btFinish->click();
    }
    // Exactly one box, ending with the expected text, and no row or database left behind.
    QCOMPARE(boxes.shown().size(), 1);
    QVERIFY2(boxes.last().endsWith(message), qPrintable(boxes.last()));
    QVERIFY(wizard.result() != QDialog::Accepted);
    QCOMPARE(accountRows(), books);
    QCOMPARE(otherDatabases(), databases);

    // the service refuses the same without the dialog
    try {
        // The service itself raises the same message as DbError, so the rules hold even without
        // the dialog.
        AccountBooks(srv_->dm).create({name, dir_->path(), database, "公司", "元", "管理员", ""});
        QFAIL("created");
    } catch (const DbError& e) {
        QVERIFY2(e.message().endsWith(message), qPrintable(e.message()));
    }
    QCOMPARE(accountRows(), books);
    QCOMPARE(otherDatabases(), databases);
}

// A user is added to the book before backup, so the restore can be shown to carry data. Backup,
// delete and import then run in sequence on the same file.
void TestServerAdmin::backupDeleteImport() {
    const QString database = bookDatabase();
    const int id = createBook("印染帐套", database);
    {
        Connection book;
        book.setParams(test::clusterParams());
        book.setDatabase(database);
        book.open();
        book.exec("insert into tUser(fCode, fName, fPWD) values ('ZHANG', '张三', fn_pwhash('zs'))");
    }
    msg::Script boxes;
    files::Script chooser;

    // backup: proposed in the book's folder; the file is what the chooser names
    const QString file = dir_->filePath("印染.backup");
    TfrmBackupAcctBook backup(srv_->dm);
    QVERIFY(backup.panel->select("印染帐套"));
    QCOMPARE(backup.panel->edDatabase->text(), database);
    chooser.answer(dir_->filePath("印染"));  // the extension is added
    backup.btBackup->click();
    QVERIFY2(QFileInfo::exists(file), qPrintable(boxes.texts().join('|')));
    QCOMPARE(boxes.shown().last().kind, msg::Kind::Information);
    QCOMPARE(boxes.last(), QStringLiteral("帐套备份完毕！\r\n备份文件：") + QDir::toNativeSeparators(file));
    // The proposed name starts with the book's database name and a dash inside the book's folder.
    QVERIFY(chooser.asked().last().dir.startsWith(QDir(dir_->path()).filePath(database + "-")));
    QVERIFY(chooser.asked().last().filter.contains("*.backup"));
    // Read inside a lambda so the QFile is closed before the overwrite attempt below.
    const QByteArray saved = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // "PGDMP" is the header of a pg_dump custom-format archive.
    QVERIFY(saved.startsWith("PGDMP"));
    // an existing file is replaced only when the user says so
    chooser.answer(file);
    boxes.answer(msg::Answer::Cancel);
    backup.btBackup->click();
    QCOMPARE(boxes.shown().last().kind, msg::Kind::WarningOkCancel);
    QVERIFY(boxes.last().startsWith("文件已经存在，是否覆盖？"));
    // Cancelling the overwrite leaves the folder with just the earlier backup.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no leftovers

    // delete
    TfrmDeleteAcctBook remove(srv_->dm);
    // select picks the book by name, and currentId must equal the id createBook returned.
    QVERIFY(remove.panel->select("印染帐套"));
    QCOMPARE(remove.panel->currentId(), id);
    boxes.answer(msg::Answer::Cancel);
    remove.btDelete->click();
    // Cancelled: the database still exists. The next click, with no answer queued, deletes it and
    // shows only the question.
    QCOMPARE(boxes.last(), QStringLiteral("删除后将无法恢复，您确定要删除当前帐套吗？"));
    QVERIFY(databaseExists(database));
    boxes.clear();
    remove.btDelete->click();
    QCOMPARE(boxes.shown().size(), 1);  // the question only
    QVERIFY(!databaseExists(database));
    QCOMPARE(accountRows(), 0);
    QCOMPARE(remove.panel->currentId(), 0);

    // import it back under another database name
    const QString restored = bookDatabase();
    // The second argument fills the importer field; the name field starts with a default that the
    // test replaces.
    TfrmImportAcctBook import(srv_->dm, "赵引入");
    QCOMPARE(import.edName->text(), QStringLiteral("演示帐套"));
    QCOMPARE(import.edImporter->text(), QStringLiteral("赵引入"));
    chooser.answer(file);
    import.btFile->click();
    QCOMPARE(import.edFile->text(), file);
    QCOMPARE(chooser.asked().last().filter, TfrmImportAcctBook::fileFilter());
    import.edName->setText("印染帐套");
    import.edDatabase->setText(restored);
    boxes.clear();
    import.btImport->click();
    // Importing without a company name shows exactly this one message.
    QCOMPARE(boxes.texts().join('|'), QStringLiteral("请指定企业名称！"));
    import.edCompany->setText("印染厂");
    boxes.clear();
    import.btImport->click();
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.last()));
    // After success the panel shows the imported book with the importer as its user.
    QCOMPARE(import.panel->edName->text(), QStringLiteral("印染帐套"));
    QCOMPARE(import.panel->edUser->text(), QStringLiteral("赵引入"));
    QCOMPARE(import.panel->edCompany->text(), QStringLiteral("印染厂"));

    Connection book;
    book.setParams(test::clusterParams());
    book.setDatabase(restored);
    book.open();
    QCOMPARE(book.scalar("select fName from tUser where fCode = 'ZHANG'").toString(), QStringLiteral("张三"));
    // The administrator password from createBook, "Pass1", still checks after the restore.
    QVERIFY(book.scalar("select fn_pwcheck('PASS1', fPWD) from tUser where upper(fCode) = 'ADMIN'").toBool());
    // the restored book works: functions and triggers came back
    book.exec("update tUser set fPWD = 'plain' where fCode = 'ZHANG'");
    // Writing a plain value makes the restored trigger replace it with a hash, which shows the
    // functions and triggers came back with the data.
    QVERIFY(book.scalar("select fPWD <> 'plain' and fn_pwcheck('PLAIN', fPWD) from tUser where fCode = 'ZHANG'").toBool());

    // the same name again is refused, and nothing is made
    const QString again = bookDatabase();
    import.edDatabase->setText(again);
    // The book name is still taken by the import above, so this import is refused before any
    // database is made.
    boxes.clear();
    import.btImport->click();
    QCOMPARE(boxes.last(), QStringLiteral("引入帐套失败！\r\n当前帐套名已经存在！"));
    QVERIFY(!databaseExists(again));
    QCOMPARE(accountRows(), 1);
}

void TestServerAdmin::backupFolderProposed_data() {
    QTest::addColumn<QString>("stored");
    // Three stored folders: the existing temp folder, none, and one that does not exist.
    QTest::newRow("the book's folder") << "folder";
    QTest::newRow("no folder") << "";
    QTest::newRow("a folder that is gone") << "gone";
}

void TestServerAdmin::backupFolderProposed() {
    QFETCH(QString, stored);
    const QString database = bookDatabase();
    createBook("备份帐套", database);
    // Applied to every tAccount row, and the reload makes the data module pick up the changed
    // path.
    const QString folder = stored == "folder" ? dir_->path() : stored == "gone" ? dir_->filePath("gone") : QString();
    db_->connection().exec("update tAccount set aFilePath = :f", {{"f", folder}});
    srv_->dm.reloadAccounts();
    const QString backups =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("backups");
    // QDir::removeRecursively also returns true when the folder is already absent. The test then
    // proves the backup dialog creates it.
    QVERIFY(QDir(backups).removeRecursively());
    // Only an existing stored folder is proposed; an empty or missing one falls back to the
    // application's backups folder.
    const QString expected = stored == "folder" ? dir_->path() : backups;

    TfrmBackupAcctBook backup(srv_->dm);
    QVERIFY(backup.panel->select("备份帐套"));
    files::Script chooser;
    msg::Script boxes;
    // With no answer queued the chooser is cancelled; the proposal is still recorded, and nothing
    // is written or shown.
    backup.btBackup->click();  // cancelled: nothing is written, nothing said
    const QString proposed = chooser.asked().last().dir;
    QCOMPARE(QFileInfo(proposed).absolutePath(), expected);
    QVERIFY(QFileInfo(expected).isDir());  // made when missing, so the dialog can open there
    QVERIFY(QFileInfo(proposed).fileName().startsWith(database + "-"));
    QVERIFY(boxes.shown().isEmpty());
    QVERIFY(QDir(expected).entryList(QDir::Files).isEmpty());

    chooser.answer(proposed);  // taken as proposed
    // Accepting the proposal unchanged writes the backup there and reports it with native
    // separators.
    backup.btBackup->click();
    QVERIFY2(QFileInfo(proposed).isFile(), qPrintable(boxes.texts().join('|')));
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("帐套备份完毕！\r\n备份文件：") + QDir::toNativeSeparators(proposed)});
    QVERIFY(QFile::remove(proposed));
}

// Two holders block deletion: a client with the book open, and any open connection to its
// database. Each refusal must leave both the row and the database in place.
void TestServerAdmin::deleteRefusedWhileInUse() {
    const QString database = bookDatabase();
    createBook("在用帐套", database);
    auto c = client("ConnectLanWS-07");
    // Consumes the server's reply to the greeting before the book is opened.
    QVERIFY(!c->next().isNull());
    c->send(protocol::openAccountMessage("在用帐套", "王五"));
    QVERIFY(QTest::qWaitFor([&] { return srv_->dm.usage()->rowCount() == 1; }, 5000));

    TfrmDeleteAcctBook remove(srv_->dm);
    QVERIFY(remove.panel->select("在用帐套"));
    msg::Script boxes;
    remove.btDelete->click();
    // The client name in the refusal comes from the greeting "ConnectLanWS-07".
    QCOMPARE(boxes.last(), QStringLiteral("删除帐套失败！\r\n帐套“在用帐套”正在被客户端“WS-07”使用，不能删除！"));
    QVERIFY(databaseExists(database));
    QCOMPARE(accountRows(), 1);

    // a connection to the book's database that tState does not know of holds it too
    c->send("Close");
    // The client has closed, so its state row is gone. Only the raw connection opened below still
    // holds the database.
    QVERIFY(QTest::qWaitFor([&] { return srv_->rows() == 0; }, 5000));
    {
        Connection open;
        open.setParams(test::clusterParams());
        open.setDatabase(database);
        open.open();
        boxes.clear();
        remove.btDelete->click();
        QCOMPARE(boxes.last(), QStringLiteral("删除帐套失败！\r\n帐套“在用帐套”正在被使用，不能删除！"));
        QVERIFY(databaseExists(database));
        // The tAccount row was removed and then restored when the database drop failed.
        QCOMPARE(accountRows(), 1);  // the row's deletion was rolled back
        QCOMPARE(remove.panel->edName->text(), QStringLiteral("在用帐套"));
    }
    // The raw connection closed at the end of the block above, so this attempt succeeds.
    boxes.clear();
    remove.btDelete->click();
    QCOMPARE(boxes.shown().size(), 1);
    QVERIFY(!databaseExists(database));
    QCOMPARE(accountRows(), 0);
}

void TestServerAdmin::badBackupFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << "text";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("truncated backup") << "truncated";
    QTest::newRow("plain SQL dump") << "sql";
    QTest::newRow("backup of another database") << "foreign";
}

// A good backup is made first, then damaged as the row asks. A truncated one keeps the first two
// thirds of its bytes; for example, 9000 bytes become 6000. Every kind must fail with the
// bad-backup text, leaving no database, no row and an unchanged model.
void TestServerAdmin::badBackupFiles() {
    QFETCH(QString, kind);
    const QString source = bookDatabase();
    createBook("来源", source);
    const QString good = dir_->filePath("good.backup");
    // Only the "来源" book exists, so row 0 of the accounts model is its row.
    AccountBooks(srv_->dm).backup(srv_->dm.accounts().value(0, "aId").toInt(), good);
    QByteArray bytes;
    {
        QFile f(good);
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    if (kind == "text") bytes = "这不是帐套文件\n";
    if (kind == "empty") bytes.clear();
    if (kind == "truncated") bytes = bytes.left(bytes.size() * 2 / 3);
    if (kind == "sql") bytes = "create table tEvil(x int);\n";
    if (kind == "foreign") {
        // a real archive, but of the system database
        QProcess dump;
        // pg_dump reads the password from PGPASSWORD; --no-password stops it from prompting if
        // that fails.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PGPASSWORD", test::clusterParams().password);
        dump.setProcessEnvironment(env);
        dump.start("pg_dump", {"--host=127.0.0.1", "--port=" + QString::number(test::clusterParams().port),
                               "--username=" + test::clusterParams().user, "--no-password", "--format=custom", "--dbname=" + db_->name()});
        QVERIFY(dump.waitForFinished(30000));
        bytes = dump.readAllStandardOutput();
        // A genuine custom-format archive, just not of a book, so only a content check can reject
        // it.
        QVERIFY(bytes.startsWith("PGDMP"));
    }
    const QString file = dir_->filePath("bad.backup");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const int books = accountRows();
    const QString target = bookDatabase();
    TfrmImportAcctBook import(srv_->dm, "引入人");
    import.edFile->setText(file);
    import.edName->setText("坏帐套");
    import.edDatabase->setText(target);
    import.edCompany->setText("公司");
    msg::Script boxes;
    import.btImport->click();
    // Checks only the prefix, since the text after it can differ by kind.
    QVERIFY2(boxes.last().startsWith(QStringLiteral("引入帐套失败！\r\n") + AccountBooks::badBackupText()),
             qPrintable(boxes.last()));
    QVERIFY(!databaseExists(target));
    QCOMPARE(accountRows(), books);
    QCOMPARE(srv_->dm.accounts().rowCount(), books);
}

// Builds three log rows: a closed session from client A, one inserted for the previous day, and
// client B still connected. Queries by date and the PDF report are then checked against them.
void TestServerAdmin::sessionLogAndReport() {
    auto a = client("ConnectLanPC-A");
    QVERIFY(!a->next().isNull());
    a->send(protocol::openAccountMessage("演示帐套", "张三"));
    QVERIFY(QTest::qWaitFor([&] { return srv_->dm.usage()->rowCount() == 1; }, 5000));
    a->send("Close");
    QVERIFY(QTest::qWaitFor([&] { return srv_->rows() == 0; }, 5000));
    // an older session the day before, and a later one still open
    db_->run("insert into tLog(lIntime, lOuttime, lAccountName, lOperateName, lUser, lIp, lPort) values "
             "(localtimestamp(0) - interval '1 day', localtimestamp(0) - interval '23 hours', '旧帐套', '李四', "
             "'OLD', '10.0.0.1', 4000)");
    // Waits just over a second so B's login time is later than A's at second precision, which
    // fixes the newest-first order checked below.
    QTest::qWait(1100);  // the next session begins a second later
    auto b = client("ConnectLanPC-B");
    QVERIFY(!b->next().isNull());
    QVERIFY(QTest::qWaitFor([&] { return srv_->rows() == 1; }, 5000));

    TfrmServerLog log(srv_->dm);
    // The date field starts on today, and printing before any query opens nothing.
    QCOMPARE(log.edDate->date(), QDate::currentDate());
    log.btPrint->click();  // nothing to print before a query
    QVERIFY(!log.isQueryOpen());
    log.btQuery->click();
    QCOMPARE(log.lbResult->text(), QStringLiteral("共查找到2记录！"));
    LogModel* m = log.model();
    QCOMPARE(m->headerData(LogModel::OperateName, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("操作员名称"));
    QCOMPARE(m->index(0, LogModel::User).data().toString(), QStringLiteral("PC-B"));  // newest first
    // B's session is still open, so its logout time is empty.
    QCOMPARE(m->index(0, LogModel::OutTime).data().toString(), QString());
    QCOMPARE(m->index(1, LogModel::User).data().toString(), QStringLiteral("PC-A"));
    QCOMPARE(m->index(1, LogModel::AccountName).data().toString(), QStringLiteral("演示帐套"));
    QCOMPARE(m->index(1, LogModel::OperateName).data().toString(), QStringLiteral("张三"));
    QCOMPARE(m->index(1, LogModel::Ip).data().toString(), QStringLiteral("127.0.0.1"));
    const QDateTime in = QDateTime::fromString(m->index(1, LogModel::InTime).data().toString(), "yyyy-MM-dd hh:mm:ss");
    const QDateTime out = QDateTime::fromString(m->index(1, LogModel::OutTime).data().toString(), "yyyy-MM-dd hh:mm:ss");
    QVERIFY(in.isValid() && out.isValid() && in <= out);
    // A's login happened during this test, well under a minute ago.
    QVERIFY(qAbs(in.secsTo(QDateTime::currentDateTime())) < 60);

    log.edDate->setDate(QDate::currentDate().addDays(-1));
    log.btQuery->click();
    QCOMPARE(log.lbResult->text(), QStringLiteral("共查找到1记录！"));
    QCOMPARE(m->index(0, LogModel::User).data().toString(), QStringLiteral("OLD"));
    // A date with no sessions gives a zero count and an empty model.
    log.edDate->setDate(QDate(2001, 1, 1));
    log.btQuery->click();
    QCOMPARE(log.lbResult->text(), QStringLiteral("共查找到0记录！"));
    QCOMPARE(m->rowCount(), 0);

    // the report, read back from its PDF
    log.edDate->setDate(QDate::currentDate());
    // Re-queries today so the model holds A and B for the report.
    log.btQuery->click();
    const QString pdf = dir_->filePath("log.pdf");
    QVERIFY(writeLogReportPdf(m->rows(), pdf));
    // The extracted text and the expected values below both go through test::squeezed, so they
    // compare in the same form.
    const QString page = test::squeezed(test::pdfText(pdf));
    for (const char* s : {"上机日志表", "注册时间", "退出时间", "帐套名", "操作员", "客户端名称", "客户端IP地址",
                          "端口号", "演示帐套", "张三", "PC-A", "PC-B", "127.0.0.1"})
        QVERIFY2(page.contains(QString::fromUtf8(s)), s);
    QVERIFY(page.contains(test::squeezed(in.toString("yyyy-MM-dd hh:mm:ss"))));
    QVERIFY(page.contains(test::squeezed(out.toString("yyyy-MM-dd hh:mm:ss"))));
    // The report keeps the query's newest-first order.
    QVERIFY(page.indexOf("PC-B") < page.indexOf("PC-A"));
}

// Renders the log report for two rows, one without a logout time, and scans thin horizontal strips
// of page 0 for the vertical lines it crosses.
void TestServerAdmin::logReportDrawsOneLineBetweenColumns() {
    ResultTable rows;
    rows.columns = QStringList{"lIntime", "lOuttime", "lAccountName", "lOperateName", "lUser", "lIp", "lPort"};
    const QDateTime in(QDate(2024, 3, 5), QTime(8, 9, 10));
    rows.rows << QVariantList{in, in.addSecs(3600), "演示帐套", "张三", "PC-A", "192.168.1.20", 50123}
              << QVariantList{in, QVariant(), "演示帐套", "李四", "PC-B", "192.168.1.21", 50124};
    const report::Document doc = logReport(rows);
    QCOMPARE(doc.pageCount(), 1);
    const QSizeF page = doc.pageSize(0);
    constexpr double dots = 40;  // per mm: lines 0.2 mm wide are 8 dots, side by side ones stand apart
    constexpr double margin = 6.35;
    // Vertical lines crossing a scan line at y mm: their left and right edges in mm.
    auto linesAt = [&](double y) {
        QImage strip(int(page.width() * dots), 8, QImage::Format_RGB32);
        strip.fill(Qt::white);
        {
            QPainter p(&strip);
            p.translate(0, -y * dots + 4);
            doc.paint(0, p, dots);
        }
        QList<QPair<double, double>> lines;
        int start = -1;
        for (int x = 0; x <= strip.width(); ++x) {
            const bool dark = x < strip.width() && qGray(strip.pixel(x, 4)) < 128;
            if (dark && start < 0) start = x;
            if (!dark && start >= 0) {
                lines.append({start / dots, x / dots});
                start = -1;
            }
        }
        return lines;
    };
    auto describe = [](const QList<QPair<double, double>>& lines) {
        QStringList out;
        for (const auto& l : lines) out << QStringLiteral("%1-%2").arg(l.first, 0, 'f', 2).arg(l.second, 0, 'f', 2);
        return out.join(' ');
    };
    // the caption row above its texts, and the first detail row below its texts
    for (const double y : {margin + 15.5, margin + 21.431 + 5.6}) {
        const auto lines = linesAt(y);
        QVERIFY2(lines.size() == 8, qPrintable(describe(lines)));  // seven boxes in a row share their inner lines
        for (const auto& l : lines) QVERIFY2(l.second - l.first < 0.4, qPrintable(describe(lines)));
        QVERIFY2(lines.first().first >= margin && lines.last().second <= page.width() - margin,
                 qPrintable(describe(lines)));
    }
}

// Three clients show the difference between sending to the selected row and broadcasting. Then one
// client drops without "Close", keeping its row while its session is gone, so a send to it fails.
void TestServerAdmin::messagesToOneAndToAll() {
    auto a = client("ConnectLanA");
    auto b = client("ConnectLanB");
    auto c = client("ConnectLanC");
    QVERIFY(QTest::qWaitFor([&] { return srv_->rows() == 3; }, 5000));
    // Each client's greeting reply is consumed so next() later returns the message.
    for (auto* x : {a.get(), b.get(), c.get()}) QVERIFY(!x->next().isNull());
    TfrmServerSendMsg* send = srv_->menus->sendDialog();
    send->edText->setPlainText("第一行\n第二行\n");
    // B's row, found by its peer
    const int rowB = srv_->dm.state()->findPeer(b->localIp(), b->localPort());
    srv_->window.clientGrid()->setCurrentIndex(srv_->dm.state()->index(rowB, 0));
    msg::Script boxes;
    send->show();
    send->btSend->click();
    // Line breaks become CRLF after a "MSG" header line, and the trailing newline is dropped:
    // "第一行\n第二行\n" arrives as "MSG\r\n第一行\r\n第二行".
    QCOMPARE(b->next(), QStringLiteral("MSG\r\n第一行\r\n第二行"));
    // A and C must stay silent for a while, proving the send went to B alone.
    QVERIFY(a->silent(200) && c->silent(50));
    QVERIFY(!send->isVisible());
    QVERIFY(boxes.shown().isEmpty());

    send->show();
    send->btBroadcast->click();
    // A broadcast reaches every client once; A receives nothing further after it.
    for (auto* x : {a.get(), b.get(), c.get()}) QCOMPARE(x->next(), QStringLiteral("MSG\r\n第一行\r\n第二行"));
    QVERIFY(a->silent(100));
    send->btClear->click();
    QCOMPARE(send->edText->toPlainText(), QString());

    // a client gone without "Close" still has its row; sending to it fails
    const QString ipB = b->localIp();
    const quint16 portB = b->localPort();
    b->socket.abort();
    QVERIFY(QTest::qWaitFor([&] { return !srv_->core.sessions().hasPeer(ipB, portB); }, 5000));
    // The state row survives the lost connection, so the grid still selects B.
    QCOMPARE(srv_->rows(), 3);
    send->show();
    send->btSend->click();
    QCOMPARE(boxes.last(), QStringLiteral("发送消息失败!"));
    QVERIFY(a->silent(100));
}

// saveMessageList is called twice with the same time. The first file is named from that time as
// year-month-day-hourminutesecond with ".log", and the second must get a different name instead of
// replacing it.
void TestServerAdmin::savedListsNeverOverwrite() {
    const QString folder = dir_->filePath("messages");
    const QDateTime now(QDate(2024, 3, 5), QTime(8, 9, 10));
    QString error;
    const QStringList lines{QString(), "时间：2024-03-05 08:09:10", "来自：A", "-------------------------", " "};
    const QString first = saveMessageList(lines, folder, now, &error);
    const QString second = saveMessageList(lines, folder, now, &error);
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("2024-03-05-080910.log"));
    QVERIFY(!second.isEmpty() && second != first);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);

    // through the window: saved, then opened back after the question
    auto a = client("ConnectLanA");
    // The greeting reply is consumed before the client message is sent.
    QVERIFY(!a->next().isNull());
    a->send(protocol::clientMessage("A", "你好"));
    // Waits until the received list holds the entry produced for this message.
    QVERIFY(QTest::qWaitFor([&] { return srv_->core.received().size() == 7; }, 5000));
    TfrmServerRecvMsg* window = srv_->menus->receiveWindow();
    QVERIFY(window->edList->toPlainText().contains("你好"));
    msg::Script boxes;
    // Two saves in a row keep both files, giving four with the two saved above.
    window->btSave->click();
    window->btSave->click();
    QCOMPARE(boxes.texts(), (QStringList{"保存完毕!", "保存完毕!"}));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 4);
    const QStringList kept = srv_->core.received();

    files::Script chooser;
    // Answering No to the question about unsaved content stops before any file chooser is shown.
    boxes.answer(msg::Answer::No);
    window->btOpen->click();
    QCOMPARE(boxes.last(), QStringLiteral("此操做将清空当前信息，是否已保存？"));
    QVERIFY(chooser.asked().isEmpty());
    // Reopening the file just saved leaves the list as it was, and the chooser starts in the
    // messages folder.
    chooser.answer(window->lastSaved());
    window->btOpen->click();
    QCOMPARE(chooser.asked().last().dir, folder);
    QCOMPARE(srv_->core.received(), kept);
    // Opening the earlier file replaces the list with its lines, and the edit shows them joined by
    // newlines.
    chooser.answer(first);
    window->btOpen->click();
    QCOMPARE(srv_->core.received(), lines);
    QCOMPARE(window->edList->toPlainText(), lines.join('\n'));
    // a file that cannot be read leaves the list alone
    chooser.answer(dir_->filePath("missing.log"));
    // An unreadable file gives an error box and keeps the list from the previous open.
    boxes.clear();
    window->btOpen->click();
    QCOMPARE(boxes.shown().last().kind, msg::Kind::Error);
    QCOMPARE(srv_->core.received(), lines);
}

// With QtWidgets included, QTEST_MAIN creates a QApplication. The moc include is needed because
// the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(TestServerAdmin)
#include "tst_server_admin.moc"
