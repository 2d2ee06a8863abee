/*
 * Integration tests that run the client against a real server process and live databases. init
 * builds a fresh system database and account database for each test, seeds users, groups and group
 * rights from kBookSql, and registers the book plus a second entry whose database does not exist.
 * cleanup tears everything down again. The helpers drive the login dialog: startClient waits until
 * the account books are listed, fill picks book, user and password, and loginAs tries the login.
 * sysValue and waitSys read or poll the server's tState table. Tests cover login, rights merged
 * across groups, switching books, logout and quit, closing with unsaved windows, putting a book
 * into effect, the function template and database triggers, server messages and disconnects, and
 * screenshots.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "client/session/columncombo.h"
#include "client/session/session.h"
#include "client/session/tdmclient.h"
#include "client/session/tfrmlogin.h"
#include "client/shell/catalogue.h"
#include "client/shell/pictures.h"
#include "client/shell/tfrmmain.h"
#include "client/shell/tfrmmaincontrol.h"
#include "client/shell/tfrmloading.h"
#include "client/shell/tfrmmodulecontrol.h"
#include "client/shell/windows.h"
#include "client/frameworks/tfrmbillbase.h"
#include "database/ini.h"
#include "protocol/messages.h"
#include "protocol/product.h"
#include "server/session/servercore.h"
#include "server/session/tdmserver.h"
#include "server/session/tfrmservermain.h"
#include "tests/support/serverprocess.h"
#include "tests/support/testdb.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::client;
using tessor::test::ServerProcess;
using tessor::test::TestDatabase;

namespace {

// The users of the test account book (besides "admin" with the empty password):
// XS01 "王丽  " (password Secret1) in groups SALE and STOCK; CK01 (password 1234) in no group.
const char* kBookSql = R"(
insert into tUser (fCode, fName, fPWD, fFlag) values ('XS01', '王丽  ', fn_pwhash('Secret1'), 0),
                                                   ('CK01', '赵强', fn_pwhash('1234'), 0),
                                                   ('UM', '李明', fn_pwhash('ä'), 0);
insert into tGroup (fCode, fName) values ('SALE', '销售组'), ('STOCK', '仓库组');
insert into tUserGroup (fUserID, fGroupId)
  select u.fID, g.fID from tUser u, tGroup g where u.fCode = 'XS01';
-- sell orders (204): SALE may add, STOCK may edit; STOCK also runs the stock list (401)
insert into tGroupRight (fGroupID, fFunctionID, fRun, fInsert)
  select fID, 204, 1, 1 from tGroup where fCode = 'SALE';
insert into tGroupRight (fGroupID, fFunctionID, fRun, fEdit)
  select fID, 204, 1, 1 from tGroup where fCode = 'STOCK';
insert into tGroupRight (fGroupID, fFunctionID, fRun)
  select fID, 401, 1 from tGroup where fCode = 'STOCK';
)";

}  // namespace

class TestClientShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void startAndListBooks();
    void login_data();
    void login();
    void rightsOfSeveralGroups();
    void wrongAccountBook();
    void anotherBookClearsTheUser();
    void singleBookIsChosen();
    void logoutAndLoginAsAnother();
    void quittingSendsClose();
    void closingAsksWorkingWindows();
    void titleNamesTheProductOnce();
    void putIntoEffect();
    void templateFunctionsMatchPages();
    void deletingGroupsAndUsersTakesTheirRows();
    void serverDisconnectAndMessage();
    void serverGoesAway();
    void systemDatabaseMissing();
    void screenshots();

private:
    // Holds Client.ini and the pictures for the whole run.
    QTemporaryDir dir_;
    std::unique_ptr<TestDatabase> sys_;
    std::unique_ptr<TestDatabase> book_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<TdmClient> dm_;
    std::unique_ptr<TfrmMain> main_;
    // aId of the registered test book, used to read its aTakeEffect flag back.
    int bookId_ = 0;

    // Client.ini points into the temporary directory. The system database is passed in so a test
    // can name one that does not exist.
    ClientSettings settings(quint16 port, const QString& systemDb) {
        ClientSettings s;
        s.path = dir_.filePath("Client.ini");
        s.serverPort = port;
        s.systemDatabase = systemDb;
        return s;
    }
    // The client linked to the server: account books listed.
    bool startClient(quint16 port) {
        // The main window exists before start(), so its login dialog is already connected when the
        // server's answer arrives. The wait returns false if the books are not open after 10 s.
        dm_ = std::make_unique<TdmClient>(settings(port, sys_->name()));
        main_ = std::make_unique<TfrmMain>(*dm_);
        dm_->start();
        return QTest::qWaitFor([&] { return dm_->accountBooksOpen(); }, 10000);
    }
    TfrmLogin* dialog() { return main_->loginDialog(); }
    // Returns false when the book is not listed. The book is changed only when it differs, because
    // switching books reopens it and clears the chosen user. An unknown user code gives index −1
    // and empty text, so the final comparison reports it.
    bool fill(const QString& book, const QString& user, const QString& password) {
        QComboBox* books = dialog()->accountCombo();
        const int b = books->findText(book);
        if (b < 0) return false;
        if (books->currentIndex() != b) books->setCurrentIndex(b);
        ColumnCombo* users = dialog()->userCombo();
        users->setCurrentIndex(users->findText(user));
        dialog()->passwordEdit()->setText(password);
        return users->currentText() == user;
    }
    bool loginAs(const QString& user, const QString& password) {
        if (!fill("测试帐套", user, password)) return false;
        // Clears the result first, so an accept from an earlier attempt is not counted. tryLogin
        // runs synchronously.
        dialog()->setResult(0);
        dialog()->tryLogin();
        return dialog()->result() == QDialog::Accepted;
    }
    QVariant sysValue(const QString& sql) { return sys_->connection().scalar(sql); }
    // The server writes tState on its own schedule, so the query is polled for up to 5 s until it
    // returns the wanted value.
    bool waitSys(const QString& sql, const QVariant& want) {
        return QTest::qWaitFor([&] { return sysValue(sql) == want; }, 5000);
    }
};

void TestClientShell::initTestCase() {
    useChineseFont();
    QVERIFY(dir_.isValid());
    QVERIFY(writePictures(dir_.path()));
    setPictureDir(dir_.path());
}

// Fresh databases for every test, so no test sees another's users, rights or tState rows. The
// book's aId comes back from the insert's returning clause.
void TestClientShell::init() {
    sys_ = std::make_unique<TestDatabase>(TestDatabase::System);
    book_ = std::make_unique<TestDatabase>(TestDatabase::Account);
    book_->run(QString::fromUtf8(kBookSql));
    bookId_ = sys_->connection()
                  .scalar("insert into tAccount (aName, aCompanyName, aDataBaseName, aTakeEffect) "
                          "values ('测试帐套', '测试公司', :db, 1) returning aId",
                          {{"db", book_->name()}})
                  .toInt();
    // A registered book whose database does not exist. It is listed second and used by
    // wrongAccountBook.
    sys_->run("insert into tAccount (aName, aDataBaseName) values ('丢失的帐套', 'no_such_book_db')");
    // The session is a global, so it is reset here as well.
    session() = Session{};
}

void TestClientShell::cleanup() {
    // Main window before the data module it refers to, then the server, and the databases last,
    // after everything that connects to them.
    main_.reset();
    dm_.reset();
    server_.reset();
    book_.reset();
    sys_.reset();
}

void TestClientShell::startAndListBooks() {
    server_ = std::make_unique<ServerProcess>(sys_->name());
    QVERIFY(server_->start());
    msg::Script script;
    dm_ = std::make_unique<TdmClient>(settings(server_->port(), sys_->name()));
    main_ = std::make_unique<TfrmMain>(*dm_);
    // before the server's answer: nothing to pick
    QVERIFY(!dialog()->accountCombo()->isEnabled() || dialog()->accountCombo()->count() == 0);
    QVERIFY(!dialog()->userCombo()->isEnabled());
    QVERIFY(!dialog()->okButton()->isEnabled());
    QSignalSpy linked(dm_.get(), &TdmClient::systemLinkChanged);
    dm_->start();
    QVERIFY(linked.wait(10000));
    QCOMPARE(linked[0][0].toBool(), true);
    QVERIFY(dm_->accountBooksOpen());
    QVERIFY(dialog()->accountCombo()->isEnabled());
    QCOMPARE(dialog()->accountCombo()->count(), 2);
    QCOMPARE(dialog()->accountCombo()->itemText(0), QStringLiteral("测试帐套"));
    // With two books listed, none is chosen yet.
    QCOMPARE(dialog()->accountCombo()->currentIndex(), -1);
    // the server recorded the greeting: LAN link, this machine's name
    QVERIFY(waitSys("select count(*) from tState", 1));
    // tState holds one row naming this machine, written from the client's greeting.
    QCOMPARE(sysValue("select lUser from tState").toString(), QHostInfo::localHostName());
    QCOMPARE(script.shown().size(), 0);
    // picking the account book opens its users, the company record, and enables the rest
    QVERIFY(fill("测试帐套", "XS01", QString()));
    QVERIFY(dialog()->userCombo()->isEnabled());
    QVERIFY(dialog()->passwordEdit()->isEnabled());
    QVERIFY(dialog()->okButton()->isEnabled());
    // The three seeded users plus admin.
    QCOMPARE(dialog()->userCombo()->count(), 4);
    QVERIFY(dialog()->userCombo()->findText("admin") >= 0);
    QCOMPARE(dm_->account().database(), book_->name());
    QCOMPARE(dm_->companyInfo().rowCount(), 1);
    // The users table the client holds has no password column.
    QCOMPARE(dm_->users().column("fPWD"), -1);  // the client never reads passwords

    // a changed server address is written at once and takes effect at the next start
    QLineEdit* server = dialog()->serverEdit();
    // The dialog is not shown here, so focus in and out are delivered as events to trigger the
    // editor's focus handling.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(server, &in);
    server->selectAll();
    QTest::keyClicks(server, "10.1.2.3");
    // Each keystroke writes the address into Client.ini at once, before focus leaves.
    QCOMPARE(IniFile(dir_.filePath("Client.ini")).value("Client", "ServerAddress"), QStringLiteral("10.1.2.3"));
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(server, &out);
    QCOMPARE(script.last(), QStringLiteral("请修改了IP请关掉现重新启动才有效!!"));
    QCOMPARE(ClientSettings::load(dir_.filePath("Client.ini")).serverAddress, QStringLiteral("10.1.2.3"));
    // The running data module keeps its address; the new one is read only at the next start.
    QCOMPARE(dm_->settings().serverAddress, QStringLiteral("127.0.0.1"));
}

// Password rules traced by the rows: ASCII letters compare regardless of case, while other letters
// must match case. A user with a password is refused an empty one. admin has the empty password,
// and any text is refused.
void TestClientShell::login_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right password") << "XS01" << "Secret1" << true;
    QTest::newRow("ASCII case ignored") << "XS01" << "sECRET1" << true;
    QTest::newRow("wrong password") << "XS01" << "Secret2" << false;
    QTest::newRow("empty for a password") << "XS01" << "" << false;
    QTest::newRow("admin, empty password") << "admin" << "" << true;
    QTest::newRow("admin, any text refused") << "admin" << "x" << false;
    QTest::newRow("other letters keep their case") << "UM" << "Ä" << false;
    QTest::newRow("other letters, same case") << "UM" << "ä" << true;
}

void TestClientShell::login() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    server_ = std::make_unique<ServerProcess>(sys_->name());
    QVERIFY(server_->start());
    QVERIFY(startClient(server_->port()));
    QVERIFY(waitSys("select count(*) from tState", 1));
    msg::Script script;
    QCOMPARE(loginAs(user, password), accepted);
    if (!accepted) {
        // A failed login shows one plain box and clears the password field. Nobody is logged in,
        // and the server records no account book.
        QCOMPARE(script.texts(), QStringList{QStringLiteral("密码验证失败，请输入正确的密码！")});
        QCOMPARE(script.shown()[0].kind, msg::Kind::Plain);
        QCOMPARE(dialog()->passwordEdit()->text(), QString());
        QVERIFY(!session().loggedIn());
        QVERIFY(sysValue("select lAccountName from tState").toString().isEmpty());
        return;
    }
    QCOMPARE(script.shown().size(), 0);
    const Session& s = session();
    QCOMPARE(s.userCode, user);
    QCOMPARE(s.accountId, bookId_);
    QCOMPARE(s.accountName, QStringLiteral("测试帐套"));
    QVERIFY(s.accountInEffect);
    QCOMPARE(s.isAdmin, user == "admin");
    // the server knows who has which account book open; names go without trailing blanks
    const QString name = user == "XS01" ? QStringLiteral("王丽") : user == "admin" ? QStringLiteral("系统管理员")
                                                                                     : QStringLiteral("李明");
    QCOMPARE(s.userName, name);
    // The server's row changes only after the login, hence the poll.
    QVERIFY(waitSys("select lAccountName from tState", QStringLiteral("测试帐套")));
    QCOMPARE(sysValue("select lOperateName from tState").toString(), name);
}

// XS01 belongs to both groups. pGetRight merges them into one row for function 204, with insert
// from one group and edit from the other. So the first-row lookup sees both rights, and 401 adds
// the stock list.
void TestClientShell::rightsOfSeveralGroups() {
    server_ = std::make_unique<ServerProcess>(sys_->name());
    QVERIFY(server_->start());
    QVERIFY(startClient(server_->port()));
    QVERIFY(loginAs("XS01", "Secret1"));
    main_->applyModuleEnabling();
    // the rights of both groups, by the lookup rule
    const Rights order = rightsFor(2, "saSaleOrder");
    QVERIFY(order.run && order.insert && order.edit);
    QVERIFY(!order.remove && !order.confirm);
    QVERIFY(rightsFor(4, "reStoreTotal").run);
    QCOMPARE(rightsFor(2, "saBargain"), Rights{});
    QList<int> on;
    for (int m = 1; m <= kModuleCount; ++m)
        if (main_->moduleAction(m)->isEnabled()) on << m;
    // Modules 2 and 4 follow from the module of functions 204 and 401.
    QCOMPARE(on, (QList<int>{2, 4}));
    TfrmModuleControl* stock = main_->showModulePage(4);
    QStringList functions;
    for (QAction* a : stock->functions())
        if (a->isEnabled()) functions << a->objectName();
    // On the stock page, only the one function with a rights row is enabled.
    QCOMPARE(functions, QStringList{"reStoreTotal"});
}

void TestClientShell::wrongAccountBook() {
    server_ = std::make_unique<ServerProcess>(sys_->name());
    QVERIFY(server_->start());
    QVERIFY(startClient(server_->port()));
    msg::Script script;
    QVERIFY(fill("测试帐套", "XS01", "x"));
    // Switching to the book without a database shows one error box. It disables the user list and
    // closes the previously open book.
    dialog()->accountCombo()->setCurrentIndex(dialog()->accountCombo()->findText("丢失的帐套"));
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.last().startsWith(QStringLiteral("打开帐套失败！请确定当前帐套数据库是否存在！\n\r")));
    QVERIFY(!dialog()->userCombo()->isEnabled());
    QVERIFY(!dm_->account().isOpen());  // the first account database was closed first
    // Without an open book there is nothing to log in with: no new box, no session.
    dialog()->tryLogin();  // nothing to log in with
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(!session().loggedIn());
    // picking the good one again works
    QVERIFY(loginAs("XS01", "Secret1"));
}

void TestClientShell::anotherBookClearsTheUser() {
    // a second account book with the same users: the user is chosen anew all the same
    TestDatabase second(TestDatabase::Account);
    second.run(QString::fromUtf8(kBookSql));
    // Same users as the first book, so only the switch itself can clear the user choice.
    sys_->connection().exec("insert into tAccount (aName, aDataBaseName, aTakeEffect) values ('第二帐套', :db, 1)",
                            {{"db", second.name()}});
    server_ = std::make_unique<ServerProcess>(sys_->name());
    QVERIFY(server_->start());
    QVERIFY(startClient(server_->port()));
    msg::Script script;
    QVERIFY(fill("测试帐套", "XS01", "Secret1"));
    QComboBox* books = dialog()->accountCombo();
    books->setCurrentIndex(books->findText("第二帐套"));
    QCOMPARE(script.shown().size(), 0);
    QVERIFY(dialog()->userCombo()->isEnabled());
    QCOMPARE(dialog()->userCombo()->count(), 4);
    // The user list is filled from the new book with nobody chosen, even though the same code
    // exists there.
    QCOMPARE(dialog()->userCombo()->currentIndex(), -1);
    QCOMPARE(dialog()->userCombo()->currentText(), QString());
    dialog()->tryLogin();  // nobody chosen: nothing happens
    QVERIFY(!session().loggedIn());
    QCOMPARE(script.shown().size(), 0);
    // The second database goes at the end of this function, while the data module lives until
    // cleanup, so its book is closed here.
    dm_->closeAccountBook();  // before its database goes
}

void TestClientShell::singleBookIsChosen() {
    // Only one book remains, so the dialog should choose it and list its users without any pick.
    sys_->run("delete from tAccount where aName = '丢失的帐套'");
    server_ = std::make_unique<ServerProcess>(sys_->name());
    QVERIFY(server_->start());
    msg::Script script;
    QVERIFY(startClient(server_->port()));
    // nothing to choose between: the book is chosen and its users listed
    QCOMPARE(dialog()->accountCombo()->count(), 1);
    QCOMPARE(dialog()->accountCombo()->currentText(), QStringLiteral("测试帐套"));
    QVERIFY(dialog()->userCombo()->isEnabled());
    QCOMPARE(dialog()->userCombo()->count(), 4);
    QVERIFY(dialog()->okButton()->isEnabled());
    QCOMPARE(dm_->account().database(), book_->name());
    QCOMPARE(script.shown().size(), 0);
    QVERIFY(loginAs("XS01", "Secret1"));
}

void TestClientShell::logoutAndLoginAsAnother() {
    server_ = std::make_unique<ServerProcess>(sys_->name());
    QVERIFY(server_->start());
    QVERIFY(startClient(server_->port()));
    QVERIFY(loginAs("XS01", "Secret1"));
    QVERIFY(waitSys("select lOperateName from tState", QStringLiteral("王丽")));
    main_->launcher();
    main_->showModulePage(2);
    QCOMPARE(main_->mdiArea()->subWindowList().size(), 2);
    // a user whose code sorts first appears: after the re-query the list starts with
    // it, but the dialog still shows XS01
    book_->run("insert into tUser (fCode, fName, fPWD) values ('AA01', '甲', fn_pwhash('aa'))");

    msg::Script script;
    script.answer(msg::Answer::Ok);
    bool shownAgain = false;
    QString shownUser, panelUser = QStringLiteral("?"), panelBook = QStringLiteral("?");
    // logout() shows the login dialog modally, so this zero timer runs inside the dialog's loop.
    // It records what is shown while nobody is logged in, then logs XS01 back in.
    QTimer::singleShot(0, this, [&] {
        shownAgain = dialog()->isVisible();
        shownUser = dialog()->userCombo()->currentText();
        panelUser = main_->statusPanel(1)->text();
        panelBook = main_->statusPanel(2)->text();
        dialog()->passwordEdit()->setText("Secret1");
        dialog()->tryLogin();
    });
    main_->logout();
    QVERIFY(shownAgain);
    QCOMPARE(shownUser, QStringLiteral("XS01"));
    // while nobody is logged in, the status bar names nobody
    QCOMPARE(panelUser, QString());
    QCOMPARE(panelBook, QString());
    // After the new login, the status panels are filled again.
    QCOMPARE(main_->statusPanel(1)->text(), QStringLiteral(" 当前用户：王丽"));
    QCOMPARE(script.texts().first(), QStringLiteral("您确定要注销吗?这样将关闭当前帐套!"));
    QCOMPARE(script.shown().first().kind, msg::Kind::WarningOkCancel);
    // The dialog kept the user that was chosen, not the first row of the re-queried list.
    QCOMPARE(session().userCode, QStringLiteral("XS01"));  // the shown user, not the list's first row
    QCOMPARE(dialog()->userCombo()->count(), 5);
    // Logout closed every page; only the launcher sub-window stays.
    QCOMPARE(main_->mdiArea()->subWindowList().size(), 1);  // only the launcher stays
    // the server row keeps working: the greeting without link kind keeps the host name
    // the connection announced, and no second connection string came
    const QString host = QHostInfo::localHostName();
    QVERIFY(waitSys("select lOperateName from tState", QStringLiteral("王丽")));
    // Still one tState row with the host name: logging back in updated the existing row rather
    // than adding one.
    QCOMPARE(sysValue("select count(*) from tState").toInt(), 1);
    QCOMPARE(sysValue("select lUser from tState").toString(), host);
    QVERIFY(dm_->accountBooksOpen());

    // logout again, now as another user: CK01 has no rights at all
    script.answer(msg::Answer::Ok);
    QTimer::singleShot(0, this, [&] {
        fill("测试帐套", "CK01", "1234");
        dialog()->tryLogin();
    });
    main_->logout();
    QCOMPARE(session().userCode, QStringLiteral("CK01"));
    QVERIFY(waitSys("select lOperateName from tState", QStringLiteral("赵强")));
    QCOMPARE(main_->statusPanel(1)->text(), QStringLiteral(" 当前用户：赵强"));
    QCOMPARE(main_->statusPanel(2)->text(), QStringLiteral(" 当前帐套：测试帐套"));
    // CK01 belongs to no group, so the rights table is empty and every module action is off,
    // module 1 included, since the book is in effect.
    for (QAction* a : main_->moduleActions()) QVERIFY(!a->isEnabled());
    QCOMPARE(session().rights.rowCount(), 0);

    // Cancel at the login ends the run without the question
    script.clear();
    script.answer(msg::Answer::Ok);
    QSignalSpy ended(main_.get(), &TfrmMain::ended);
    // Clicking Cancel at the login ends the run: ended fires once, and tState loses the client's
    // row.
    QTimer::singleShot(0, this, [&] { dialog()->cancelButton()->click(); });
    main_->logout();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(script.shown().size(), 1);  // the logout question only
    QVERIFY(waitSys("select count(*) from tState", 0));
}

void TestClientShell::quittingSendsClose() {
    server_ = std::make_unique<ServerProcess>(sys_->name());
    QVERIFY(server_->start());
    QVERIFY(startClient(server_->port()));
    QVERIFY(loginAs("admin", ""));
    main_->show();
    QVERIFY(waitSys("select count(*) from tState", 1));
    msg::Script script;
    script.answer(msg::Answer::Ok);
    QSignalSpy ended(main_.get(), &TfrmMain::ended);
    // Closing the window asks the quit question. The answer OK ends the run, removes the tState
    // row and closes both databases.
    QVERIFY(main_->close());
    QCOMPARE(script.last(), QStringLiteral("您确定退出当前系统吗?"));
    QCOMPARE(ended.count(), 1);
    QVERIFY(waitSys("select count(*) from tState", 0));
    QVERIFY(!dm_->system().isOpen());
    QVERIFY(!dm_->account().isOpen());
}

void TestClientShell::closingAsksWorkingWindows() {
    // closing a page, logging out and quitting: each asks the unsaved window first
    server_ = std::make_unique<ServerProcess>(sys_->name());
    QVERIFY(server_->start());
    QVERIFY(startClient(server_->port()));
    // main_->login() shows the dialog modally; the timer logs in from inside it.
    QTimer::singleShot(0, this, [&] { loginAs("admin", ""); });
    QVERIFY(main_->login());
    main_->show();
    main_->launcher();
    msg::Script script;
    const QString question = QStringLiteral("是否保存当前的修改？");
    QPointer<TfrmModuleControl> page;
    QPointer<TfrmBillBase> order;
    // Opens the sale order window on page 2 and puts it into new-record mode, so it has unsaved
    // changes.
    auto openEditedOrder = [&] {
        page = main_->showModulePage(2);
        order = qobject_cast<TfrmBillBase*>(openPageFunction(page, 2, QStringLiteral("saSaleOrder")));
        return order && order->acNewExecute();
    };
    // Runs pending events, then delivers deferred deletes, so closed windows are freed and the
    // QPointers clear.
    auto settle = [] {
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    bool loginShown = false;
    // If the login dialog appears, it is rejected at once so the test does not block, and
    // loginShown records that it appeared.
    auto watchLogin = [&] {
        QTimer::singleShot(0, this, [&] {
            loginShown = dialog()->isVisible();
            if (loginShown) dialog()->reject();
        });
    };

    // logout: OK to the logout, Cancel to the save question keeps everything
    QVERIFY(openEditedOrder());
    script.clear();
    // Answers in order: OK to the logout question, Cancel to the save question.
    script.answer(msg::Answer::Ok).answer(msg::Answer::Cancel);
    watchLogin();
    main_->logout();
    settle();
    QCOMPARE(script.texts(), (QStringList{QStringLiteral("您确定要注销吗?这样将关闭当前帐套!"), question}));
    QVERIFY(!loginShown);
    // Cancel at the save question stopped the logout: no login dialog, the page and order stay,
    // and the user is still shown.
    QVERIFY(page && order && order->isEditing());
    QCOMPARE(main_->statusPanel(1)->text(), QStringLiteral(" 当前用户：系统管理员"));

    // quitting with the page active: the page asks its window; Cancel keeps both
    script.clear();
    script.answer(msg::Answer::Cancel);
    // Quit acts on the active sub-window, so the page is made active first.
    main_->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(page->parentWidget()));
    main_->quit();
    settle();
    QCOMPARE(script.texts(), QStringList{question});
    QVERIFY(page && order && order->isEditing());
    // No discards the order, and the page closes with it; the launcher stays
    script.clear();
    script.answer(msg::Answer::No);
    main_->quit();
    settle();
    QCOMPARE(script.texts(), QStringList{question});
    QVERIFY(!page && !order);
    QCOMPARE(main_->mdiArea()->subWindowList().size(), 1);
    // No discarded the order: nothing was written to the sale order table.
    QCOMPARE(book_->connection().scalar("select count(*) from tSellOrder").toInt(), 0);

    // closing the main window: Cancel to the save question keeps the program running
    QVERIFY(openEditedOrder());
    script.clear();
    script.answer(msg::Answer::Ok).answer(msg::Answer::Cancel);
    QSignalSpy ended(main_.get(), &TfrmMain::ended);
    // close() returns false, because Cancel at the save question refuses the close after OK to
    // quit.
    QVERIFY(!main_->close());
    QCOMPARE(script.texts(), (QStringList{QStringLiteral("您确定退出当前系统吗?"), question}));
    QCOMPARE(ended.count(), 0);
    QVERIFY(page && order && order->isEditing());
    script.clear();
    script.answer(msg::Answer::Ok).answer(msg::Answer::No);
    // OK to quit, then No to the save question: the close goes through and ended fires.
    QVERIFY(main_->close());
    settle();
    QCOMPARE(ended.count(), 1);
    QVERIFY(!order);
}

void TestClientShell::titleNamesTheProductOnce() {
    // What the desktop shows in a title bar: Qt adds the application's display name
    // unless the title already ends with it.
    auto shownTitle = [](const QWidget* w) {
        // Mirrors the desktop title rule: the display name is appended with a dash unless it
        // equals the application name or the title already ends with it.
        QString shown = w->windowTitle();
        const QString display = QGuiApplication::applicationDisplayName();
        if (display != QCoreApplication::applicationName() && !shown.endsWith(display))
            shown += (shown.isEmpty() ? QString() : QStringLiteral(" \u2014 ")) + display;
        return shown;
    };
    server_ = std::make_unique<ServerProcess>(sys_->name());
    QVERIFY(server_->start());
    QVERIFY(startClient(server_->port()));
    // Must come before the checks, since the titles depend on the display name it sets.
    createSplash();  // as at start-up: it sets the application's title
    QVERIFY(loginAs("admin", ""));
    main_->show();
    main_->launcher();
    // The product title must appear once, whether or not the window title already contains it.
    QCOMPARE(shownTitle(main_.get()).count(productTitle()), 1);
    QCOMPARE(shownTitle(main_.get()), productTitle() + QStringLiteral(" - [主控制台]"));
    main_->showModulePage(2);
    QCOMPARE(shownTitle(main_.get()).count(productTitle()), 1);
    // working windows show their own captions; the boxes carry the product's name
    const QString login = shownTitle(dialog());
    QCOMPARE(login, QStringLiteral("用户登录"));
    QCOMPARE(msg::title(), productTitle());
    closeSplash();
}

void TestClientShell::putIntoEffect() {
    // Every book starts not in effect, so the administrator sees module 1 and the take-effect
    // action only.
    sys_->run("update tAccount set aTakeEffect = 0");
    server_ = std::make_unique<ServerProcess>(sys_->name());
    QVERIFY(server_->start());
    QVERIFY(startClient(server_->port()));
    QVERIFY(loginAs("admin", ""));
    main_->applyModuleEnabling();
    QVERIFY(!session().accountInEffect);
    QVERIFY(main_->takeEffectAction()->isEnabled());
    QVERIFY(main_->moduleAction(1)->isEnabled());
    QVERIFY(!main_->moduleAction(2)->isEnabled());
    msg::Script script;
    script.answer(msg::Answer::Cancel);
    main_->takeEffectAction()->trigger();
    QCOMPARE(script.last(), QStringLiteral("你确定要启用当前帐套吗？"));
    // Cancel leaves the system database's flag at 0.
    QCOMPARE(sysValue("select aTakeEffect from tAccount where aId = " + QString::number(bookId_)).toInt(), 0);
    main_->takeEffectAction()->trigger();  // OK
    // Two boxes, both questions: a successful put-into-effect shows no further message.
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(sysValue("select aTakeEffect from tAccount where aId = " + QString::number(bookId_)).toInt(), 1);
    // OK sets the flag in both databases and in the session. It enables every module and turns off
    // take-effect and import.
    QCOMPARE(book_->connection().scalar("select fTakeEffect from tBookSetting").toInt(), 1);
    QVERIFY(session().accountInEffect);
    for (QAction* a : main_->moduleActions()) QVERIFY(a->isEnabled());
    QVERIFY(!main_->takeEffectAction()->isEnabled());
    QVERIFY(!main_->importAction()->isEnabled());

    // a failure changes neither database: the account book's flag is refused here
    book_->run("update tBookSetting set fTakeEffect = 0");
    sys_->run("update tAccount set aTakeEffect = 0");
    // The check constraint makes the book's update fail.
    book_->run("alter table tBookSetting add constraint no_effect check (fTakeEffect = 0)");
    session().accountInEffect = false;
    main_->takeEffectAction()->setEnabled(true);
    main_->takeEffectAction()->trigger();
    QCOMPARE(script.last(), QStringLiteral("启用帐套失败！"));
    QVERIFY(!session().accountInEffect);
    // The failure message is shown, the session flag stays false, and the system database's flag
    // is still 0, so neither database changed.
    QCOMPARE(sysValue("select aTakeEffect from tAccount where aId = " + QString::number(bookId_)).toInt(), 0);
}

void TestClientShell::templateFunctionsMatchPages() {
    // the template's functions are those of the pages: IDs by position, names, captions
    ResultTable rows;
    {
        QSqlQuery q = book_->connection().exec("select fID, fModuleID, fActionName, fName from tFunction order by fID");
        rows = ResultTable::read(q);
    }
    QHash<int, int> at;
    // Maps each fID to its row, so each catalogue function can be found by its computed ID.
    for (int r = 0; r < rows.rowCount(); ++r) at.insert(rows.value(r, "fID").toInt(), r);
    int total = 0;
    for (const PageDef& p : pageCatalogue()) {
        int n = 0;
        for (const PageFunctionDef& f : p.functions) {
            const int id = functionId(p.moduleId, ++n);
            QVERIFY2(at.contains(id), qPrintable(QString::number(id)));
            const int r = at.value(id);
            QCOMPARE(rows.value(r, "fModuleID").toInt(), p.moduleId);
            QCOMPARE(rows.value(r, "fActionName").toString(), QString::fromLatin1(f.action));
            QCOMPARE(rows.value(r, "fName").toString(), QString::fromUtf8(f.caption));
            ++total;
        }
    }
    // No extra rows: the template holds exactly the catalogue's functions.
    QCOMPARE(rows.rowCount(), total);
    QCOMPARE(book_->connection().scalar("select count(*) from tModule").toInt(), 12);
    QCOMPARE(book_->connection().scalar("select fName from tModule where fID = 11").toString(), QStringLiteral("领导查询"));

    // regenerating a page keeps the right kinds and the group rights of its functions
    book_->run("update tFunction set fName = 'old', fActionName = 'gone' where fID = 201;"
               "insert into tFunction (fID, fModuleID, fActionName) values (299, 2, 'extra');"
               "insert into tGroupRight (fGroupID, fFunctionID, fRun) select fID, 299, 1 from tGroup where fCode = 'SALE'");
    TfrmModuleControl page(nullptr, 2);
    page.regenerateFunctions(book_->connection());
    // Regeneration restores 201's action name and caption from the catalogue.
    QCOMPARE(book_->connection().scalar("select fActionName || '/' || fName from tFunction where fID = 201").toString(),
             QStringLiteral("saBargain/合同维护"));
    // The extra function is gone, leaving page 2's catalogue count.
    QCOMPARE(book_->connection().scalar("select count(*) from tFunction where fModuleID = 2").toInt(), 23);
    // Function 204's right kinds are rewritten by regeneration: insert, confirm and finish are all
    // set.
    QCOMPARE(book_->connection().scalar("select fInsert + fConfirm + fFinish from tFunction where fID = 204").toInt(), 3);
    // The two group rights of a function that stays are kept, while those of the removed 299 are
    // deleted.
    QCOMPARE(book_->connection().scalar("select count(*) from tGroupRight where fFunctionID = 204").toInt(), 2);
    QCOMPARE(book_->connection().scalar("select count(*) from tGroupRight where fFunctionID = 299").toInt(), 0);
}

void TestClientShell::deletingGroupsAndUsersTakesTheirRows() {
    Connection& c = book_->connection();
    const int xs = c.scalar("select fID from tUser where fCode = 'XS01'").toInt();
    auto rights = [&] {
        // Calls pGetRight in the book database directly, for user XS01.
        QSqlQuery q = c.exec("select * from pGetRight(userid => :u)", {{"u", xs}});
        return ResultTable::read(q);
    };
    // two groups on one function: every right that either grants
    ResultTable r = rights();
    // One merged row per function: 204 with both groups' rights, then 401.
    QCOMPARE(r.rowCount(), 2);
    QCOMPARE(r.value(0, "fFunctionID").toInt(), 204);
    QCOMPARE(r.value(0, "fModuleID").toInt(), 2);
    QCOMPARE(r.value(0, "fActionName").toString(), QStringLiteral("saSaleOrder"));
    QCOMPARE(r.value(0, "fInsert").toInt(), 1);
    QCOMPARE(r.value(0, "fEdit").toInt(), 1);
    QCOMPARE(r.value(0, "fDelete").toInt(), 0);
    QCOMPARE(r.value(1, "fActionName").toString(), QStringLiteral("reStoreTotal"));
    // The result also carries an fOther5 column.
    QVERIFY(r.column("fOther5") >= 0);
    // a row with no right set gives the user nothing
    c.exec("update tGroupRight set fRun = 0 where fFunctionID = 401");
    QCOMPARE(rights().rowCount(), 1);
    // a deleted group takes its rights and memberships
    c.exec("delete from tGroup where fCode = 'STOCK'");
    QCOMPARE(c.scalar("select count(*) from tGroupRight where fFunctionID = 401").toInt(), 0);
    r = rights();
    QCOMPARE(r.rowCount(), 1);
    QCOMPARE(r.value(0, "fEdit").toInt(), 0);
    QCOMPARE(c.scalar("select count(*) from tUserGroup").toInt(), 1);
    c.exec("delete from tUser where fCode = 'XS01'");
    // Deleting the user removes his last membership.
    QCOMPARE(c.scalar("select count(*) from tUserGroup").toInt(), 0);
    // codes are unique whatever their case; a password written as typed is stored hashed
    QVERIFY_THROWS_EXCEPTION(DbError, c.exec("insert into tUser (fCode) values ('ck01')"));
    c.exec("update tUser set fPWD = 'Plain' where fCode = 'CK01'");
    // A plain value written to fPWD is replaced by a hash, and fn_pwcheck accepts it with
    // different letter case.
    QVERIFY(c.scalar("select fPWD from tUser where fCode = 'CK01'").toString().startsWith("sha256:$2"));
    QVERIFY(c.scalar("select fn_pwcheck('PLAIN', fPWD) from tUser where fCode = 'CK01'").toBool());
}

void TestClientShell::serverDisconnectAndMessage() {
    // the server in this process, so the test can work its operator actions
    const ConnectionParams p = test::clusterParams();
    server::ServerSettings ss;
    ss.password = p.password;
    ss.userId = p.user;
    ss.lanServer = QStringLiteral("%1,%2").arg(p.host).arg(p.port);
    ss.systemDatabase = sys_->name();
    ss.port = 0;
    server::TdmServer sdm(ss);
    server::ServerCore core(sdm);
    server::TfrmServerMain window(core);
    QVERIFY(core.startUp(&window));
    QVERIFY(startClient(core.sessions().port()));
    QVERIFY(fill("测试帐套", "XS01", "Secret1"));
    QVERIFY(dm_->account().isOpen());
    // a second connection string while the dialog is open: the account book is picked anew
    QSignalSpy relinked(dm_.get(), &TdmClient::systemLinkChanged);
    // A connect reply sent to the client's own port while the dialog is open makes the client
    // relink. It closes the open book and clears the book choice, leaving the list usable.
    QVERIFY(core.sessions().send("127.0.0.1", dm_->socket().localPort(), protocol::connectReply(ss.lanString() + "  ")));
    QVERIFY(relinked.wait(5000));
    QCOMPARE(relinked[0][0].toBool(), true);
    QVERIFY(!dm_->account().isOpen());
    QCOMPARE(dialog()->accountCombo()->currentIndex(), -1);
    QVERIFY(!dialog()->userCombo()->isEnabled());
    QVERIFY(dialog()->accountCombo()->isEnabled());
    QVERIFY(loginAs("XS01", "Secret1"));
    main_->show();
    // The server's state table reaches one row after the login.
    QVERIFY(QTest::qWaitFor([&] { return sdm.state()->rowCount() == 1; }, 5000));

    msg::Script script;
    // broadcast returns the number of clients reached: the one logged-in client.
    QCOMPARE(core.broadcast(protocol::serverMessage({QStringLiteral("下午三点"), QStringLiteral("开会")})), 1);
    QVERIFY(QTest::qWaitFor([&] { return script.shown().size() == 1; }, 5000));
    QCOMPARE(script.shown()[0].kind, msg::Kind::Information);
    QVERIFY(script.last().startsWith(QStringLiteral("服务器消息 [")));
    // An Information box: a header with a bracketed part, then a blank line and each message part
    // on its own CRLF-separated line.
    QVERIFY(script.last().endsWith(QStringLiteral("]:\r\n\r\n下午三点\r\n开会")));
    // an empty message shows the time line only
    core.broadcast(QStringLiteral("MSG"));
    QVERIFY(QTest::qWaitFor([&] { return script.shown().size() == 2; }, 5000));
    // A bare message keyword gives the header line only.
    QVERIFY(script.last().endsWith(QStringLiteral("]:\r\n")));

    QSignalSpy ended(main_.get(), &TfrmMain::ended);
    // Disconnecting every client ends the run: one box, no quit question, the window hidden, and
    // the server's state table emptied.
    core.disconnectAll();
    QVERIFY(ended.wait(5000));
    QCOMPARE(script.last(), QStringLiteral("服务器端已经中止您的使用！程序将退出！"));
    QCOMPARE(script.shown().size(), 3);  // no question before closing
    QVERIFY(!main_->isVisible());
    QVERIFY(main_->closesWithoutAsking());
    QCOMPARE(sdm.state()->rowCount(), 0);
}

void TestClientShell::serverGoesAway() {
    server_ = std::make_unique<ServerProcess>(sys_->name());
    QVERIFY2(server_->start(), qPrintable(server_->errors()));
    QVERIFY(startClient(server_->port()));
    QVERIFY(loginAs("XS01", "Secret1"));
    main_->show();
    QVERIFY(main_->linkPanel()->text().isEmpty());
    msg::Script script;
    // killed: no "Disconnect", the link just ends
    server_->process().kill();
    QVERIFY(QTest::qWaitFor([&] { return !script.shown().isEmpty(); }, 5000));
    QCOMPARE(script.last(), TdmClient::linkLostText());
    QCOMPARE(main_->linkPanel()->text().trimmed(), QStringLiteral("与服务端的连接已断开"));
    // Losing the link shows the lost-link text and fills the link panel, but the main window
    // stays.
    QVERIFY(main_->isVisible());  // the clerk can still save and close what is open
}

void TestClientShell::systemDatabaseMissing() {
    server_ = std::make_unique<ServerProcess>(sys_->name());
    QVERIFY(server_->start());
    msg::Script script;
    // The server is real, but the system database named to the client does not exist.
    dm_ = std::make_unique<TdmClient>(settings(server_->port(), QStringLiteral("no_such_system_db")));
    main_ = std::make_unique<TfrmMain>(*dm_);
    QSignalSpy linked(dm_.get(), &TdmClient::systemLinkChanged);
    dm_->start();
    QVERIFY(linked.wait(10000));
    // systemLinkChanged reports false, the failure box is shown, and the dialog stays unusable.
    QCOMPARE(linked[0][0].toBool(), false);
    QVERIFY(script.last().startsWith(QStringLiteral("程序中止：连接系统管理数据库失败！\n\r")));
    QVERIFY(!dialog()->accountCombo()->isEnabled());
    QVERIFY(!dialog()->okButton()->isEnabled());
}

void TestClientShell::screenshots() {
    // Pictures of the login dialog, the launcher and two pages, for looking at.
    const QString out = QDir(test::binDir()).filePath("../screenshots");
    QDir().mkpath(out);
    server_ = std::make_unique<ServerProcess>(sys_->name());
    QVERIFY(server_->start());
    QVERIFY(startClient(server_->port()));
    msg::Script script;
    bool saved = false;
    // Runs inside main_->login()'s dialog loop. It waits for the dialog to be exposed before
    // grabbing it, then logs in as admin.
    QTimer::singleShot(0, this, [&] {
        saved = QTest::qWaitForWindowExposed(dialog());
        fill("测试帐套", "admin", "");
        saved = saved && dialog()->grab().save(QDir(out).filePath("login.png"));
        dialog()->tryLogin();
    });
    QVERIFY(main_->login());
    QVERIFY(saved);
    main_->resize(1280, 800);
    main_->show();
    main_->launcher();
    QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
    // A short wait lets layout and painting settle before each grab.
    QTest::qWait(50);
    QVERIFY(main_->grab().save(QDir(out).filePath("main-launcher.png")));
    main_->showModulePage(2);
    QTest::qWait(50);
    QVERIFY(main_->grab().save(QDir(out).filePath("page-sell-flow.png")));
    TfrmModuleControl* system = main_->showModulePage(1);
    system->chooseGroup(1);
    QTest::qWait(50);
    QVERIFY(main_->grab().save(QDir(out).filePath("page-system.png")));
    main_->showModulePage(5);
    QTest::qWait(50);
    QVERIFY(main_->grab().save(QDir(out).filePath("page-businessflow.png")));
}

QTEST_MAIN(TestClientShell)
#include "tst_client_shell.moc"
