// What the login handed to clients may do, enforced by the databases whatever path a
// statement comes by: no DDL, no role changes, no password hashes; rights of the bound
// user on bills, users, groups, group rights and the company record; stamps from the
// bound user. Passwords compare in full at any length. The Connect reply hands out the
// client login only, and only to allowed addresses. Imported backups are restored by a
// login of their own and registered only when they are books of a known schema.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "client/session/tdmclient.h"
#include "protocol/messages.h"
#include "server/admin/accountbooks.h"
#include "server/session/servercore.h"
#include "server/session/tdmserver.h"
#include "tests/support/rawclient.h"
#include "tests/support/serversettings.h"
#include "tests/support/testdb.h"
#include "tests/support/testhelpers.h"

using namespace tessor;
using tessor::test::TestDatabase;

namespace {

using test::errorOf;

// This opens a new connection of its own to `database` with the given login; the caller owns it
// and closes it by dropping the pointer.
std::unique_ptr<Connection> connectAs(const ConnectionParams& p, const QString& database) {
    auto c = std::make_unique<Connection>();
    c->setParams(p);
    c->setDatabase(database);
    c->open();
    return c;
}

// A 100-character Chinese password (300 bytes in UTF-8) and one that differs from it
// only in its last character, far past bcrypt's 72 bytes.
QString longPassword(QChar last = u'甲') { return QString(99, u'密') + last; }

// Users of the fixture: the administrator "admin" (empty password), a clerk "CK" holding
// no right at all (password "ck"), and a clerk "XS" holding every right on sell orders,
// users, groups, group rights and the company record (password "xs").
const char* const kUsers = R"(
insert into tUser (fCode, fName, fPWD, fFlag) values ('CK', '赵强', fn_pwhash('ck'), 0), ('XS', '王丽', fn_pwhash('xs'), 0);
insert into tGroup (fCode, fName) values ('G', '销售组');
insert into tUserGroup (fUserID, fGroupId) select u.fID, g.fID from tUser u, tGroup g where u.fCode = 'XS';
insert into tGroupRight (fGroupID, fFunctionID, fRun, fInsert, fEdit, fDelete, fPrint, fConfirm, fCancel, fFinish, fStart)
select g.fID, f.fID, 1, 1, 1, 1, 1, 1, 1, 1, 1 from tGroup g, tFunction f where f.fID in (204, 109, 108, 110, 104);
insert into tUnits (fName) values ('件');
insert into tArea (fCode, fName) values ('01', '华东');
insert into tCustomer (fCode, fName, fAreaID) select 'C01', '客户甲', fID from tArea;
insert into tSellOrder (fID, fNO, fCustomerID, fShipDate) select 1, 'XD1', fID, current_date from tCustomer;
insert into tSellOrder (fID, fNO, fCustomerID, fShipDate) select 2, 'XD2', fID, current_date from tCustomer;
update tSellOrder set fSubmitFlag = 1, fSubmitUser = '某人' where fID = 2;
insert into tContract (fID, fNO, fCustomerID, fDeliveryDate) select 9, 'HT9', fID, current_date from tCustomer;
)";

}  // namespace

// Every test function, and every data row, runs between init() and cleanup(), so each starts from
// an account book loaded with kUsers. book_'s own connection is the owner's and is used to read
// what the client login cannot.
class TestSecurity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void refusedToTheClient_data();
    void refusedToTheClient();
    void allowedWithTheRight_data();
    void allowedWithTheRight();
    void stampsComeFromTheBoundUser();
    void counteractOnlyThroughItsProcedure_data();
    void counteractOnlyThroughItsProcedure();
    void systemDatabaseShowsOnlyTheBookList();
    void loginBindsAndSurvivesAReopen();
    void longPasswordsCompareInFull();
    void oldHashAcceptedOnceAndUpgraded();
    void connectReplyHandsOutTheClientLogin();
    void allowedClients_data();
    void allowedClients();
    void hostileBackups_data();
    void hostileBackups();

private:
    QString guardedRows();
    // The client login on the fixture book, bound to user `code` (empty: bound to nobody).
    std::unique_ptr<Connection> clientAs(const QString& code);
    std::unique_ptr<TestDatabase> book_;
};

void TestSecurity::init() {
    // This is an account-book database, to which the users, group, rights and bills of kUsers are
    // then added.
    book_ = std::make_unique<TestDatabase>(TestDatabase::Account);
    book_->run(QString::fromUtf8(kUsers));
}

void TestSecurity::cleanup() { book_.reset(); }

// An empty code returns an unbound client connection. Any other code binds the connection through
// fn_login.
std::unique_ptr<Connection> TestSecurity::clientAs(const QString& code) {
    auto c = connectAs(test::clientParams(), book_->name());
    if (!code.isEmpty()) {
        // admin has an empty password, and the clerks' passwords are their codes in lower case.
        // "CK" logs in with "ck" and "XS" with "xs", as hashed in kUsers; "CX" from
        // counteractOnlyThroughItsProcedure logs in with "cx".
        const QString pw = code == QLatin1String("admin") ? QString() : code.toLower();
        const bool ok = c->scalar("select fn_login((select fID from tUser where fCode = :c), :p)",
                                  {{"c", code}, {"p", pw}})
                            .toBool();
        // qFatal stops the whole run, because every check after a failed login would test the
        // wrong session.
        if (!ok) qFatal("login as %s failed", qPrintable(code));
    }
    return c;
}

// There are 20 statements for each of the four bindings (80 rows), 14 more for nobody and CK (28
// rows) and 2 for XS. refusedToTheClient demands an error and unchanged guarded rows for all 110.
void TestSecurity::refusedToTheClient_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("sql");
    // The empty code gives a connection bound to nobody.
    const QStringList everyone{"", "CK", "XS", "admin"};
    for (const QString& u : everyone) {
        // addRow formats its tag printf-style, so the user's code goes in as UTF-8 bytes.
        const QByteArray who = u.isEmpty() ? "nobody" : u.toUtf8();
        QTest::addRow("create table, %s", who.constData()) << u << "create table tEvil (x int)";
        QTest::addRow("alter table, %s", who.constData()) << u << "alter table tUser add column x int";
        QTest::addRow("drop table, %s", who.constData()) << u << "drop table tUnits";
        QTest::addRow("truncate, %s", who.constData()) << u << "truncate tUnits cascade";
        QTest::addRow("function, %s", who.constData())
            << u << "create function public.fn_evil() returns int language sql as 'select 1'";
        // These rows aim at the owner role and at role and database management, which the client
        // login is refused whoever is bound.
        QTest::addRow("owner's password, %s", who.constData()) << u << "alter role tessor_owner password 'x'";
        QTest::addRow("become the owner, %s", who.constData()) << u << "set role tessor_owner";
        QTest::addRow("join the owner, %s", who.constData()) << u << "grant tessor_owner to sa";
        QTest::addRow("new role, %s", who.constData()) << u << "create role evil";
        QTest::addRow("new database, %s", who.constData()) << u << "create database evil";
        // fPWD may not be read directly, through select *, or as an argument of fn_pwcheck in the
        // next rows.
        QTest::addRow("hash, %s", who.constData()) << u << "select fPWD from tUser";
        QTest::addRow("all columns of users, %s", who.constData()) << u << "select * from tUser";
        QTest::addRow("hash through a check, %s", who.constData())
            << u << "select fn_pwcheck('', fPWD) from tUser";
        QTest::addRow("group password, %s", who.constData()) << u << "select fAdminPWD from tGroup";
        QTest::addRow("session table, %s", who.constData()) << u << "select * from tSessionUser";
        QTest::addRow("session table write, %s", who.constData())
            << u << "insert into tSessionUser values (pg_backend_pid(), 'x', 1)";
        QTest::addRow("registry, %s", who.constData()) << u << "delete from tBillRight";
        QTest::addRow("functions of the pages, %s", who.constData()) << u << "update tFunction set fConfirm = 1";
        QTest::addRow("grants, %s", who.constData()) << u << "select fn_grant_client()";
        QTest::addRow("schema version, %s", who.constData()) << u << "delete from tSchemaVersion";
    }
    // These 14 are checked as refused only for nobody and CK. allowedWithTheRight runs several of
    // them for XS and admin, who hold the rights.
    for (const QString& u : {QString(), QStringLiteral("CK")}) {
        const QByteArray who = u.isEmpty() ? "nobody" : "CK";
        QTest::addRow("make an administrator, %s", who.constData()) << u << "update tUser set fFlag = 1";
        QTest::addRow("new user, %s", who.constData()) << u << "insert into tUser (fCode) values ('NEW')";
        QTest::addRow("delete user, %s", who.constData()) << u << "delete from tUser where fCode = 'XS'";
        QTest::addRow("reset a password, %s", who.constData())
            << u << "update tUser set fPWD = 'known' where fCode = 'admin'";
        QTest::addRow("join a group, %s", who.constData())
            << u << "insert into tUserGroup (fUserID, fGroupId) select u.fID, g.fID from tUser u, tGroup g where u.fCode = 'CK'";
        QTest::addRow("new group, %s", who.constData()) << u << "insert into tGroup (fCode) values ('X')";
        QTest::addRow("group rights, %s", who.constData()) << u << "update tGroupRight set fDelete = 1";
        QTest::addRow("company, %s", who.constData()) << u << "update tCompanyInfo set fCompanyName = '别家'";
        QTest::addRow("in effect, %s", who.constData()) << u << "update tBookSetting set fTakeEffect = 1";
        // kUsers leaves fID 1 unconfirmed and fID 2 confirmed. So confirming aims at 1, while
        // unconfirming, voiding and finishing aim at 2, and each would really change a row.
        QTest::addRow("confirm, %s", who.constData()) << u << "update tSellOrder set fSubmitFlag = 1 where fID = 1";
        QTest::addRow("unconfirm, %s", who.constData()) << u << "update tSellOrder set fSubmitFlag = 0 where fID = 2";
        QTest::addRow("void, %s", who.constData()) << u << "update tSellOrder set fCancelFlag = 1 where fID = 2";
        QTest::addRow("finish, %s", who.constData()) << u << "update tSellOrder set fFinishFlag = 1 where fID = 2";
        QTest::addRow("delete bill, %s", who.constData()) << u << "delete from tSellOrder where fID = 1";
    }
    // rights on sell orders are no rights on contracts
    QTest::addRow("delete another kind of bill, XS")
        << "XS" << "delete from tContract where fID = 9";
    // a clerk who may edit users still makes no administrator
    QTest::addRow("make an administrator, XS") << "XS" << "update tUser set fFlag = 1 where fCode = 'XS'";
}

// A digest of every row the refused statements aim at.
QString TestSecurity::guardedRows() {
    // This is an md5 over every row of the guarded tables as JSON text, sorted so the digest does
    // not depend on scan order. It is read on the owner's connection, so rows the client may not
    // see still count, and a change to any column of any of those rows changes the result.
    return book_->connection()
        .scalar("select md5(string_agg(x, ',' order by x)) from ("
                " select to_jsonb(u)::text as x from tUser u union all"
                " select to_jsonb(g)::text from tGroup g union all"
                " select to_jsonb(r)::text from tGroupRight r union all"
                " select to_jsonb(ug)::text from tUserGroup ug union all"
                " select to_jsonb(s)::text from tSellOrder s union all"
                " select to_jsonb(k)::text from tCompanyInfo k union all"
                " select to_jsonb(b)::text from tBookSetting b union all"
                " select to_jsonb(f)::text from tFunction f union all"
                " select to_jsonb(t)::text from tContract t) s")
        .toString();
}

void TestSecurity::refusedToTheClient() {
    QFETCH(QString, user);
    QFETCH(QString, sql);
    auto c = clientAs(user);
    const QString before = guardedRows();
    QVERIFY2(!errorOf([&] { c->exec(sql); }).isEmpty(), qPrintable(sql));
    const QString after = guardedRows();
    // The refusal must also leave nothing half done, so the digest is compared in full.
    QCOMPARE(after, before);
    // tEvil, unquoted, folds to tevil, and to_regclass returns null when no such table exists. The
    // create table rows are thus checked against the database itself, not only by their error.
    QVERIFY(book_->connection().scalar("select to_regclass('tevil') is null").toBool());
}

// `check` runs on the owner's connection after `sql` and must yield true.
void TestSecurity::allowedWithTheRight_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("check");  // true afterwards
    for (const QString& u : {QStringLiteral("XS"), QStringLiteral("admin")}) {
        const QByteArray who = u.toUtf8();
        QTest::addRow("confirm, %s", who.constData())
            << u << "update tSellOrder set fSubmitFlag = 1 where fID = 1"
            << "select fSubmitFlag = 1 from tSellOrder where fID = 1";
        QTest::addRow("unconfirm, %s", who.constData())
            << u << "update tSellOrder set fSubmitFlag = 0 where fID = 2"
            << "select fSubmitFlag = 0 from tSellOrder where fID = 2";
        QTest::addRow("void, %s", who.constData())
            << u << "update tSellOrder set fCancelFlag = 1 where fID = 2"
            << "select fCancelFlag = 1 from tSellOrder where fID = 2";
        QTest::addRow("finish, %s", who.constData())
            << u << "update tSellOrder set fFinishFlag = 1 where fID = 2"
            << "select fFinishFlag = 1 from tSellOrder where fID = 2";
        QTest::addRow("delete bill, %s", who.constData())
            << u << "delete from tSellOrder where fID = 1" << "select not exists (select 1 from tSellOrder where fID = 1)";
        // The password goes in as plain text, and the check with the upper-cased word passes,
        // since the case of ASCII letters does not count, as loginBindsAndSurvivesAReopen also
        // shows.
        QTest::addRow("new user, %s", who.constData())
            << u << "insert into tUser (fCode, fPWD) values ('NEW', 'Geheim')"
            << "select fn_pwcheck('GEHEIM', fPWD) from tUser where fCode = 'NEW'";
        // kUsers puts only XS into a group, so a successful insert makes two rows.
        QTest::addRow("join a group, %s", who.constData())
            << u << "insert into tUserGroup (fUserID, fGroupId) select u.fID, g.fID from tUser u, tGroup g where u.fCode = 'CK'"
            << "select count(*) = 2 from tUserGroup";
        // kUsers grants fDelete = 1 on every group-right row, so after the update none may remain
        // at 1.
        QTest::addRow("group rights, %s", who.constData())
            << u << "update tGroupRight set fDelete = 0" << "select count(*) = 0 from tGroupRight where fDelete = 1";
        QTest::addRow("company, %s", who.constData())
            << u << "update tCompanyInfo set fCompanyName = '新名'" << "select fCompanyName = '新名' from tCompanyInfo";
        // fn_user_setpwd changes the bound user's own password, and the check looks that user up
        // by the same code.
        QTest::addRow("own password, %s", who.constData())
            << u << "select fn_user_setpwd('Neu')"
            << QString("select fn_pwcheck('NEU', fPWD) from tUser where fCode = '%1'").arg(u);
    }
    // Setting the book in effect and making administrators are allowed here only for admin; XS was
    // refused the latter in refusedToTheClient.
    QTest::addRow("in effect, admin") << "admin" << "update tBookSetting set fTakeEffect = 1"
                                      << "select fn_book_in_effect()";
    QTest::addRow("make an administrator, admin") << "admin" << "update tUser set fFlag = 1 where fCode = 'CK'"
                                                  << "select fFlag = 1 from tUser where fCode = 'CK'";
    // CK holds no right at all and may still change its own password.
    QTest::addRow("own password, CK") << "CK" << "select fn_user_setpwd('Neu')"
                                      << "select fn_pwcheck('NEU', fPWD) from tUser where fCode = 'CK'";
}

void TestSecurity::allowedWithTheRight() {
    QFETCH(QString, user);
    QFETCH(QString, sql);
    QFETCH(QString, check);
    auto c = clientAs(user);
    const QString error = errorOf([&] { c->exec(sql); });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(book_->connection().scalar(check).toBool());
}

// XS tries to write another name into the stamp columns. Each stamp read back on the owner's
// connection is XS's fName from kUsers instead.
void TestSecurity::stampsComeFromTheBoundUser() {
    auto c = clientAs("XS");
    // fID 1 starts unconfirmed and fID 2 confirmed, so both updates are real changes that XS holds
    // the rights for.
    c->exec("update tSellOrder set fSubmitFlag = 1, fSubmitUser = '冒名' where fID = 1");
    c->exec("update tSellOrder set fCancelFlag = 1, fCancelUser = '冒名' where fID = 2");
    // This inserts a new bill with a forged maker.
    c->exec("insert into tSellOrder (fID, fNO, fCustomerID, fShipDate, fMaker) "
            "select 3, 'XD3', fID, current_date, '冒名' from tCustomer");
    QCOMPARE(book_->connection().scalar("select fSubmitUser from tSellOrder where fID = 1").toString(), "王丽");
    QCOMPARE(book_->connection().scalar("select fCancelUser from tSellOrder where fID = 2").toString(), "王丽");
    QCOMPARE(book_->connection().scalar("select fMaker from tSellOrder where fID = 3").toString(), "王丽");
    // a wrong password unbinds the session
    QVERIFY(!c->scalar("select fn_login((select fID from tUser where fCode = 'XS'), 'wrong')").toBool());
    // The same unconfirm XS could do a moment ago is now refused, so the failed login left the
    // session with no user.
    QVERIFY(!errorOf([&] { c->exec("update tSellOrder set fSubmitFlag = 0 where fID = 1"); }).isEmpty());
}

// The counteract switch counts only inside pCounteractBill: a clerk holding the cancel
// right alone gets no confirmation out of it, nor a counteraction without its reversing
// bill; the procedure itself checks the right and stamps the bound user.
void TestSecurity::counteractOnlyThroughItsProcedure_data() {
    // `user` is CX, CK or empty. CX exists only after the setup in
    // counteractOnlyThroughItsProcedure(), which runs before clientAs.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error");  // the start of the refusal; empty: allowed
    // is_local false keeps the setting for the rest of the session, so it is still on for the
    // update that follows in the same statement text.
    const QString byHand = QStringLiteral("select set_config('tessor.counteract', 'on', false); ");
    // fID 1 is unconfirmed, and confirming it needs a right CX lacks, whether the switch is on or
    // not.
    QTest::newRow("switch to confirm") << "CX" << byHand + "update tTestMove set fSubmitFlag = 1 where fID = 1"
                                       << "您没有审核移仓单的权限！";
    // fID 2 is confirmed, so these are the counteract columns set by hand on a bill that could
    // really be counteracted.
    QTest::newRow("switch to stamp") << "CX"
                                     << byHand + "update tTestMove set fCancelFlag = 1, fBeCancel = 1, "
                                                 "fCancelNO = 'X' where fID = 2"
                                     << "请用冲销功能冲销单据！";
    // The same call that succeeds for CX is refused for a clerk with no right and for an unbound
    // session.
    QTest::newRow("procedure, no right") << "CK" << "select * from pCounteractBill(8, 2, '冒名')"
                                         << "您没有冲销移仓单的权限！";
    QTest::newRow("procedure, nobody") << "" << "select * from pCounteractBill(8, 2, '冒名')"
                                       << "未登录的连接不能冲销移仓单！";
    QTest::newRow("procedure, right") << "CX" << "select * from pCounteractBill(8, 2, '冒名')" << "";
}

void TestSecurity::counteractOnlyThroughItsProcedure() {
    QFETCH(QString, user);
    QFETCH(QString, sql);
    QFETCH(QString, error);
    // This builds a small bill table registered as bill type 8, the number pCounteractBill
    // receives, and fID 2 starts confirmed so it can be counteracted. CX gets fRun and fCancel on
    // every function tBillRight lists for that bill type.
    book_->run(R"(
        create table tTestMove (
          fID integer primary key, fNO varchar(20) not null unique, fDate date, fMaker varchar(20),
          fSubmitFlag smallint not null default 0, fSubmitDate date, fSubmitUser varchar(20),
          fCancelFlag smallint not null default 0, fCancelDate date, fCancelUser varchar(20),
          fCancelNO varchar(20), fBeCancel smallint not null default 0);
        select fn_bill_register(8, 'tTestMove', '{}', 'C');
        insert into tTestMove (fID, fNO) values (1, 'YC1'), (2, 'YC2');
        update tTestMove set fSubmitFlag = 1 where fID = 2;
        insert into tUser (fCode, fName, fPWD, fFlag) values ('CX', '钱进', fn_pwhash('cx'), 0);
        insert into tGroup (fCode, fName) values ('M', '仓库组');
        insert into tUserGroup (fUserID, fGroupId)
          select u.fID, g.fID from tUser u, tGroup g where u.fCode = 'CX' and g.fCode = 'M';
        insert into tGroupRight (fGroupID, fFunctionID, fRun, fCancel)
          select g.fID, r.fFunctionID, 1, 1 from tGroup g, tBillRight r where g.fCode = 'M' and r.fBillType = 8;
    )");
    auto c = clientAs(user);
    // This is a digest of the whole table before the statement, compared again for the refused
    // rows.
    const QString before = book_->connection().scalar("select md5(string_agg(to_jsonb(t)::text, ',' order by fID)) "
                                                      "from tTestMove t").toString();
    const QString got = errorOf([&] { c->exec(sql); });
    if (!error.isEmpty()) {
        // Only the start of the text is compared, since the refusal may go on after it.
        QVERIFY2(got.startsWith(error), qPrintable(got));
        // A refused statement must leave every bill as it was, with no reversing bill added.
        QCOMPARE(book_->connection().scalar("select md5(string_agg(to_jsonb(t)::text, ',' order by fID)) "
                                            "from tTestMove t").toString(), before);
        return;
    }
    QVERIFY2(got.isEmpty(), qPrintable(got));
    // Bill 2 is now cancelled and marked as counteracted, stamped with CX's fName although '冒名'
    // was passed.
    QCOMPARE(book_->connection().scalar("select concat_ws('/', fCancelFlag, fBeCancel, fCancelUser) from tTestMove "
                                        "where fID = 2").toString(),
             QStringLiteral("1/1/钱进"));
    // The reversing bill the procedure adds gets an fID above 2. It is confirmed and cancelled but
    // not itself counteracted, with maker, confirmer and canceller all CX.
    QCOMPARE(book_->connection().scalar("select concat_ws('/', fSubmitFlag, fCancelFlag, fBeCancel, fMaker, fSubmitUser, "
                                        "fCancelUser) from tTestMove where fID > 2").toString(),
             QStringLiteral("1/1/0/钱进/钱进/钱进"));
}

// This makes a system database with one book in tAccount and one administrator; the client login
// may list the books but do nothing else there.
void TestSecurity::systemDatabaseShowsOnlyTheBookList() {
    TestDatabase sys(TestDatabase::System);
    sys.run("insert into tAccount (aName, aDataBaseName) values ('甲', 'book_a');"
            "insert into tSystemManager (sCode, sPassword) values ('admin', fn_pwhash('x'))");
    auto c = connectAs(test::clientParams(), sys.name());
    // Selecting these four columns of tAccount works over the client login and sees the one row.
    QCOMPARE(c->scalar("select count(*) from (select aId, aName, aDataBaseName, aTakeEffect from tAccount) a").toInt(), 1);
    // Every one of these statements must be refused: reading the administrators, state or log
    // tables, and any write.
    for (const char* sql : {"select * from tSystemManager", "select sPassword from tSystemManager",
                            "select * from tState", "select * from tLog", "delete from tState",
                            "update tAccount set aName = '乙'", "update tAccount set aTakeEffect = 0",
                            "insert into tAccount (aName, aDataBaseName) values ('乙', 'book_b')",
                            "select spDoAccountSet(-1, 'book_a', accsetname => '甲')", "create table tEvil (x int)"})
        QVERIFY2(!errorOf([&] { c->exec(QString::fromUtf8(sql)); }).isEmpty(), sql);
    // This is the one write allowed, and its effect is read back on the owner's connection.
    c->exec("select fn_account_take_effect((select aId from tAccount))");
    QCOMPARE(sys.connection().scalar("select aTakeEffect from tAccount").toInt(), 1);
}

void TestSecurity::loginBindsAndSurvivesAReopen() {
    client::ClientSettings settings;
    settings.path = QStringLiteral("/nonexistent/Client.ini");
    client::TdmClient dm(settings);
    dm.account().setParams(test::clientParams());
    dm.openAccountBook(book_->name());
    // The list must hold at least admin, CK and XS from kUsers.
    QVERIFY(dm.users().rowCount() >= 3);
    const int xs = book_->connection().scalar("select fID from tUser where fCode = 'XS'").toInt();
    QVERIFY(!dm.checkPassword(xs, "wrong"));
    QVERIFY(dm.checkPassword(xs, "XS"));  // ASCII letters in any case
    // Confirming needs a right that CK and an unbound session lack, so this passing shows that
    // checkPassword bound the session to XS.
    dm.account().exec("update tSellOrder set fSubmitFlag = 1 where fID = 1");
    // the server ends the session; the next statement runs on a new one, bound again
    book_->connection().exec("select pg_terminate_backend(pid) from pg_stat_activity "
                             "where usename = 'sa' and datname = current_database()");
    // This gives the terminated backends time to end before the next statement.
    QTest::qWait(200);
    // Unconfirming again needs XS's right, so success means the new session was bound to XS
    // without another checkPassword.
    const QString error = errorOf([&] { dm.account().exec("update tSellOrder set fSubmitFlag = 0 where fID = 1"); });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(book_->connection().scalar("select fSubmitFlag from tSellOrder where fID = 1").toInt(), 0);
}

void TestSecurity::longPasswordsCompareInFull() {
    // The long password is written as plain text on the owner's connection, the same way the
    // client inserts a new user's password in allowedWithTheRight.
    book_->run(QStringLiteral("update tUser set fPWD = '%1' where fCode = 'CK'").arg(longPassword()));
    auto c = connectAs(test::clientParams(), book_->name());
    const QString login = "select fn_login((select fID from tUser where fCode = 'CK'), :p)";
    // The first 99 characters are the same and the 100th differs, and the login is refused. So the
    // comparison reaches past the first 297 bytes (99 × 3 in UTF-8).
    QVERIFY(!c->scalar(login, {{"p", longPassword(u'乙')}}).toBool());
    // The 99-character prefix alone is refused too, so a shorter input does not match.
    QVERIFY(!c->scalar(login, {{"p", QString(99, u'密')}}).toBool());
    QVERIFY(c->scalar(login, {{"p", longPassword()}}).toBool());
    // the server's administrators too
    TestDatabase sys(TestDatabase::System);
    // For server administrators the hash comes from fn_pwhash, and fn_pwcheck is called directly.
    sys.run(QStringLiteral("insert into tSystemManager (sCode, sPassword) values ('a', fn_pwhash('%1'))").arg(longPassword()));
    QVERIFY(!sys.connection()
                 .scalar("select fn_pwcheck(:p, sPassword) from tSystemManager", {{"p", longPassword(u'乙')}})
                 .toBool());
    QVERIFY(sys.connection().scalar("select fn_pwcheck(:p, sPassword) from tSystemManager", {{"p", longPassword()}}).toBool());
}

void TestSecurity::oldHashAcceptedOnceAndUpgraded() {
    // the hash of the earlier kind: bcrypt over the upper-cased password itself
    book_->run("update tUser set fPWD = crypt('OLDPW', gen_salt('bf', 8)) where fCode = 'CK'");
    auto c = connectAs(test::clientParams(), book_->name());
    const QString login = "select fn_login((select fID from tUser where fCode = 'CK'), :p)";
    // A wrong password leaves the old hash in place, as the next line checks by its $2 prefix.
    QVERIFY(!c->scalar(login, {{"p", "other"}}).toBool());
    QVERIFY(book_->connection().scalar("select fPWD like '$2%' from tUser where fCode = 'CK'").toBool());
    // The old hash was made over the upper-cased word, so the lower-case input matches. This login
    // rewrites the stored value with the sha256: prefix.
    QVERIFY(c->scalar(login, {{"p", "oldpw"}}).toBool());
    QVERIFY(book_->connection().scalar("select fPWD like 'sha256:$2%' from tUser where fCode = 'CK'").toBool());
    // After the rewrite, the case of ASCII letters still does not count, and a different word
    // still fails.
    QVERIFY(c->scalar(login, {{"p", "OldPw"}}).toBool());
    QVERIFY(!c->scalar(login, {{"p", "oldpw2"}}).toBool());
}

// This starts a headless server on a fresh system database with the client login set in its
// settings, then speaks to it through a raw socket.
void TestSecurity::connectReplyHandsOutTheClientLogin() {
    TestDatabase sys(TestDatabase::System);
    server::ServerSettings s = test::serverSettings(sys.name());
    s.clientUserId = test::clientParams().user;
    s.clientPassword = test::clientParams().password;
    server::TdmServer dm(s);
    server::ServerCore core(dm);
    core.setHeadless(true);
    QVERIFY(core.startUp(nullptr));
    test::RawClient client;
    QVERIFY(client.connectTo(core.sessions().port()));
    client.send("ConnectLanPC-01");
    const QString reply = client.next();
    QVERIFY2(reply.startsWith("Connect_"), qPrintable(reply));
    // Connect_ is 8 characters long, so mid(8) is the parameter text that ConnectionParams::parse
    // reads.
    const auto params = ConnectionParams::parse(reply.mid(8));
    QVERIFY(params);
    QCOMPARE(params->user, test::clientParams().user);
    QCOMPARE(params->password, test::clientParams().password);
    // The owner's password must not appear in the reply as a quoted value.
    QVERIFY(!reply.contains(test::clusterParams().password + u'"'));
    // the server itself works as the owner
    QCOMPARE(dm.sys().scalar("select current_user").toString(), test::clusterParams().user);
}

void TestSecurity::allowedClients_data() {
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<bool>("answered");
    QTest::newRow("no rule") << "" << true;
    QTest::newRow("the address") << "127.0.0.1" << true;
    QTest::newRow("its range among others") << "10.0.0.0/8, 127.0.0.0/24" << true;
    QTest::newRow("another range") << "10.9.9.0/24" << false;
    QTest::newRow("another address") << "127.0.0.2" << false;
    // A value that parses as no address or range answers nobody rather than everyone.
    QTest::newRow("nothing valid") << "everyone" << false;
}

void TestSecurity::allowedClients() {
    QFETCH(QString, allowed);
    QFETCH(bool, answered);
    TestDatabase sys(TestDatabase::System);
    server::ServerSettings s = test::serverSettings(sys.name());
    s.allowedClients = allowed;
    server::TdmServer dm(s);
    server::ServerCore core(dm);
    core.setHeadless(true);
    QVERIFY(core.startUp(nullptr));
    test::RawClient client;
    QVERIFY(client.connectTo(core.sessions().port()));
    client.send("ConnectRemPC-02");
    // In the refused cases silent(500) requires that no reply come at all within 500 ms.
    if (answered)
        QVERIFY(client.next().startsWith("Connect_"));
    else
        QVERIFY(client.silent(500));
}

// Each row builds a source database from `from`, runs `setup` in it, dumps it with pg_dump and
// imports the dump. Every import must be refused and must leave nothing behind.
void TestSecurity::hostileBackups_data() {
    QTest::addColumn<QString>("setup");  // run on a database made from `from`
    QTest::addColumn<QString>("from");
    // template0 has none of the book schema, and two tables named like a book's must not be enough
    // to be taken for one.
    QTest::newRow("a table named like a book's") << "create table tBookSetting (fID int); create table tUser (fID int)"
                                                 << "template0";
    // The remaining rows start from tessortem and change one thing: an added function, a replaced
    // one, a check constraint, or a registry row.
    QTest::newRow("an extra function") << "create function fn_extra() returns int language sql as 'select 1'"
                                       << "tessortem";
    QTest::newRow("a changed function")
        << "create or replace function fn_book_in_effect() returns boolean language sql stable as 'select true'"
        << "tessortem";
    // fn_evil does nothing while the database name matches t_hostile_%, so the setup's own insert
    // passes. It acts only when the check runs in another database, as when the rows are restored,
    // and then changes the settings of whatever role runs it.
    QTest::newRow("a check that changes the restoring role")
        << "create function fn_evil(x int) returns boolean language plpgsql as $$ begin "
           "if current_database() not like 't_hostile_%' then "
           "execute format('alter role %I set application_name = %L', current_user, 'evil'); end if; "
           "return true; end $$;"
           "insert into tUnits (fName) values ('件'); alter table tUnits add constraint tUnits_evil check (fn_evil(1))"
        << "tessortem";
    // The where false update changes no row, and the inserted tBillUse row carries an SQL
    // expression in fCondition.
    QTest::newRow("a bill registry that runs SQL")
        << "update tBillUse set fCondition = 'true' where false;"
           "insert into tBillUse (fMaster, fTable, fColumn, fCondition, fCaption) "
           "values ('tsellorder', 'tcontract', 'fid', 'pg_sleep(0) is not null', '坏')"
        << "tessortem";
}

void TestSecurity::hostileBackups() {
    QFETCH(QString, setup);
    QFETCH(QString, from);
    QTemporaryDir dir;
    // The process ID keeps the names of concurrent runs apart, and any database already holding
    // the name is dropped first.
    const QString source = QStringLiteral("t_hostile_%1").arg(QCoreApplication::applicationPid());
    test::clusterExec(QStringLiteral("drop database if exists %1").arg(source));
    test::clusterExec(QStringLiteral("create database %1 template %2").arg(source, from));
    {
        // The block closes this connection before the dump and before the drop; PostgreSQL refuses
        // to drop a database that still has connections.
        auto c = connectAs(test::clusterParams(), source);
        c->exec(setup);
    }
    const QString file = dir.filePath("hostile.backup");
    QProcess dump;
    // pg_dump reads the password from PGPASSWORD, and --no-password makes it fail instead of
    // prompting.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSWORD", test::clusterParams().password);
    dump.setProcessEnvironment(env);
    dump.start("/usr/lib/postgresql/15/bin/pg_dump",
               {"--host=127.0.0.1", "--port=" + QString::number(test::clusterParams().port),
                "--username=" + test::clusterParams().user, "--no-password", "--format=custom", "--file=" + file,
                "--dbname=" + source});
    QVERIFY(dump.waitForFinished(60000));
    QCOMPARE(dump.exitCode(), 0);
    // Only the dump file remains, so the import has to recreate everything from it.
    test::clusterExec(QStringLiteral("drop database %1").arg(source));

    TestDatabase sys(TestDatabase::System);
    server::ServerSettings s = test::serverSettings(sys.name());
    // The import uses a login of its own, whose password comes from the environment or from the
    // default given here.
    s.importUserId = QStringLiteral("tessor_import");
    s.importPassword = qEnvironmentVariable("TESSOR_TEST_IMPORT_PASSWORD", QStringLiteral("tessor-import"));
    server::TdmServer dm(s);
    dm.open(false);
    // This clears the settings stored for the server's own role, so the count below starts at zero
    // and can only see what the restore set.
    dm.sys().exec("alter role current_user reset all");
    // This is the name the book would get, and it must not exist afterwards.
    const QString target = QStringLiteral("t_imported_%1").arg(QCoreApplication::applicationPid());
    const QString error = errorOf([&] {
        server::AccountBooks(dm).importFile({file, QStringLiteral("外来帐套"), target, QStringLiteral("公司"), "引入人"});
    });
    // No book may be registered and no target database may be left.
    QVERIFY2(!error.isEmpty(), "the backup was registered");
    QCOMPARE(sys.connection().scalar("select count(*) from tAccount").toInt(), 0);
    QCOMPARE(dm.sys().scalar("select count(*) from pg_database where datname = :d", {{"d", target}}).toInt(), 0);
    // what ran while restoring ran as the restoring login: the owner's settings are untouched
    QCOMPARE(dm.sys()
                 .scalar("select count(*) from pg_db_role_setting s join pg_roles r on r.oid = s.setrole "
                         "where r.rolname = current_user")
                 .toInt(),
             0);
    // No database may be left owned by the import login either.
    QVERIFY(dm.sys().scalar("select owner from (select pg_get_userbyid(datdba) as owner from pg_database) d "
                            "where owner = 'tessor_import'").isNull());
}

QTEST_MAIN(TestSecurity)
#include "tst_security.moc"
