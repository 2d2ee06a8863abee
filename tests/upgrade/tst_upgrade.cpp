/*
 * Tests the schema upgrade engine for account books and the system database, and the paths that
 * use it: import, creation, server start-up, the command-line tool and client login. TestSteps
 * copies the program's own steps into a temporary folder, adds a probe step (and optionally a
 * failing one) and names that folder in TESSOR_UPGRADE_STEPS, so the tests expect the program to
 * be one version ahead of the templates. Databases come from TestDatabase or from bookDatabase,
 * whose names cleanup drops after every test function. Versions live in tSchemaVersion; makeNewer
 * and markAt write rows there directly to set up books ahead of or level with the program.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "client/session/columncombo.h"
#include "client/session/tdmclient.h"
#include "client/session/tfrmlogin.h"
#include "database/upgrade.h"
#include "server/admin/accountbooks.h"
#include "server/session/servercore.h"
#include "server/session/tdmserver.h"
#include "tests/support/serverprocess.h"
#include "tests/support/serversettings.h"
#include "tests/support/testdb.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::server;
using tessor::test::TestDatabase;

namespace {

// Fixtures and probe SQL are read from the source tree named by TESSOR_SOURCE_DIR, not from the
// build folder.
QString source(const QString& path) { return QDir(qEnvironmentVariable("TESSOR_SOURCE_DIR")).filePath(path); }

// The version is zero-padded to four digits: stepName(7, "probe") gives "0007_probe.sql", the only
// number form stepFolders accepts.
QString stepName(int version, const QString& what) {
    return QStringLiteral("%1_%2.sql").arg(version, 4, 10, QLatin1Char('0')).arg(what);
}

// Upgrade steps for one test: the program's own, then the test's probe step on top (and,
// when failing, a step after it that fails half-way), in a folder that
// TESSOR_UPGRADE_STEPS names while this lives.
class TestSteps {
public:
    // `probeTail`: SQL run at the end of the account probe step
    explicit TestSteps(bool failing = false, const QByteArray& probeTail = {}) {
        // Unset before the program's steps are read in write, so they are not taken from a folder
        // some earlier TestSteps left named.
        qunsetenv("TESSOR_UPGRADE_STEPS");
        // Only the account base is kept; tests read the system base from the database itself.
        base_ = write(upgrade::Kind::Account, "account", failing, probeTail);
        write(upgrade::Kind::System, "system", false, {});
        // Set only once both folders are complete; encodeName turns the path into the local
        // file-name encoding.
        qputenv("TESSOR_UPGRADE_STEPS", QFile::encodeName(dir_.path()));
    }
    ~TestSteps() { qunsetenv("TESSOR_UPGRADE_STEPS"); }
    QString path() const { return dir_.path(); }
    // With a base of 5, probe() is 6, probeName() is "0006_probe.sql" and breaksName() is
    // "0007_breaks.sql".
    int base() const { return base_; }       // the template's version
    int probe() const { return base_ + 1; }  // after the probe step
    QString probeName() const { return stepName(probe(), "probe"); }
    QString breaksName() const { return stepName(probe() + 1, "breaks"); }

private:
    // Copies every own step under its own file name, so the folder holds the whole chain from the
    // first step up; the probe then comes at base + 1 with probeTail appended, and the failing
    // step at base + 2. Returns the base.
    int write(upgrade::Kind kind, const QString& folder, bool failing, const QByteArray& probeTail) {
        QDir(dir_.path()).mkpath(folder);
        const QDir d(dir_.filePath(folder));
        const QList<upgrade::Step> own = upgrade::programSteps(kind);
        for (const upgrade::Step& s : own) save(d.filePath(s.name), s.sql.toUtf8());
        const int base = upgrade::latestVersion(own);
        // The probe comes from "probe_account.sql" or "probe_system.sql" in tests/upgrade, chosen
        // by the folder name.
        save(d.filePath(stepName(base + 1, "probe")), read("tests/upgrade/probe_" + folder + ".sql") + probeTail);
        if (failing) save(d.filePath(stepName(base + 2, "breaks")), read("tests/upgrade/breaks.sql"));
        return base;
    }
    static QByteArray read(const QString& path) {
        QFile f(source(path));
        // A file that cannot be opened reads as empty bytes rather than stopping the test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void save(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }

    QTemporaryDir dir_;
    int base_ = 1;
};

int versionOf(Connection& c) { return upgrade::schemaVersion(c); }
bool hasTable(Connection& c, const QString& table) {
    // to_regclass returns null for an unknown relation instead of raising, so a missing table
    // reads as false.
    return c.scalar(QStringLiteral("select to_regclass(:t) is not null"), {{QStringLiteral("t"), table}}).toBool();
}
// A version above any the program knows.
constexpr int kNewer = 999;
// Adds a row at version 999 on top of the existing ones; the tests then read 999 as the book's
// version.
void makeNewer(Connection& c) {
    c.exec(QStringLiteral("insert into tSchemaVersion (fVersion, fStep) values (:v, 'later')"), {{"v", kNewer}});
}
// Records versions up to `version` as done, without running anything.
void markAt(Connection& c, int version) {
    // One 'done' row for each version from the current highest plus one up to `version`: highest 3
    // and version 6 give rows 4, 5 and 6. When the table is already at or past `version`, the
    // series is empty and nothing is added.
    c.exec(
        QStringLiteral("insert into tSchemaVersion (fVersion, fStep) "
                       "select v, 'done' from generate_series((select max(fVersion) + 1 from tSchemaVersion), :v) v"),
        {{"v", version}});
}

// The backup of the demo book as version 1 shipped it, restored into a new database.
bool restoreFixture(const QString& database) {
    // template0 gives a database with no objects, so the restored tables meet nothing of the same
    // name. The name comes from bookDatabase, so cleanup drops it even when the restore fails.
    test::clusterExec("create database " + database + " template template0");
    const ConnectionParams p = test::clusterParams();
    QProcess restore;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // PGPASSWORD hands the password to pg_restore, which would otherwise prompt for it.
    env.insert("PGPASSWORD", p.password);
    restore.setProcessEnvironment(env);
    // --no-owner and --no-privileges restore everything as the test role without the roles the
    // backup names; --exit-on-error turns any failed statement into a nonzero exit code.
    restore.start(
        "/usr/lib/postgresql/15/bin/pg_restore",
        {"--host=" + p.host, "--port=" + QString::number(p.port), "--username=" + p.user, "--no-owner",
         "--no-privileges", "--exit-on-error", "--dbname=" + database, source("tests/fixtures/demo-book-v1.backup")});
    // False on a timeout, on a program that did not start, or on any restore error.
    return restore.waitForFinished(60000) && restore.exitCode() == 0;
}

}  // namespace

class TestUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void stepFolders_data();
    void stepFolders();
    void stepsRunOnceAndRecordTheVersion();
    void failingStepKeepsItsVersionAndNamesIt();
    void newerDatabaseIsNotTouched();
    void twoUpgradersAtOnceApplyEachStepOnce();
    void demoBookBackupImportedAndUpgraded();
    void upgradedBookMatchesNewBook();
    void importRefusesWhatItCannotUpgrade_data();
    void importRefusesWhatItCannotUpgrade();
    void createdBookHasProgramVersion();
    void startUpUpgradesListedBooks_data();
    void startUpUpgradesListedBooks();
    void headlessStartUpReportsAFailingStep();
    void scriptUpgradesOneBook_data();
    void scriptUpgradesOneBook();
    void loginRefusesOtherVersions_data();
    void loginRefusesOtherVersions();

private:
    // Only makes a name ("tup_<pid>_<n>") and records it for cleanup; the database itself is
    // created by the caller or by the code under test.
    QString bookDatabase() {
        static int serial = 0;
        const QString name = QStringLiteral("tup_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        made_ << name;
        return name;
    }
    // A connection as the owner role, separate from any that TestDatabase holds; the caller owns
    // it.
    std::unique_ptr<Connection> open(const QString& database) {
        auto c = std::make_unique<Connection>();
        c->setParams(test::clusterParams());
        c->setDatabase(database);
        c->open();
        return c;
    }
    // Lists a book in the system database's tAccount and returns its new aId; `folder` is stored
    // in aFilePath.
    int addBook(TestDatabase& sys, const QString& name, const QString& database, const QString& folder = {}) {
        return sys.connection()
            .scalar(QStringLiteral("insert into tAccount (aName, aDataBaseName, aFilePath) values (:n, :d, :f) "
                                   "returning aId"),
                    {{QStringLiteral("n"), name}, {QStringLiteral("d"), database}, {QStringLiteral("f"), folder}})
            .toInt();
    }

    QStringList made_;
};

// QStandardPaths test mode sends writes to test locations instead of the user's own folders.
void TestUpgrade::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

// Runs after each test function and each data row. The forced drop also ends sessions still open
// on these databases.
void TestUpgrade::cleanup() {
    qunsetenv("TESSOR_UPGRADE_STEPS");
    for (const QString& name : std::as_const(made_))
        test::clusterExec("drop database if exists " + name + " with (force)");
    made_.clear();
}

void TestUpgrade::stepFolders_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<int>>("versions");
    QTest::addColumn<QString>("refused");  // the file named in the error
    QTest::newRow("no folder") << QStringList() << QList<int>() << QString();
    QTest::newRow("in order") << QStringList{"0003_b.sql", "0002_a.sql", "notes.txt"} << QList<int>{2, 3} << QString();
    QTest::newRow("gap") << QStringList{"0002_a.sql", "0004_c.sql"} << QList<int>() << "0004_c.sql";
    QTest::newRow("one number twice") << QStringList{"0002_a.sql", "0002_b.sql"} << QList<int>() << "0002_b.sql";
    QTest::newRow("not from 2") << QStringList{"0003_a.sql"} << QList<int>() << "0003_a.sql";
    QTest::newRow("short number") << QStringList{"0002_a.sql", "3_b.sql"} << QList<int>() << "3_b.sql";
    QTest::newRow("blank in name") << QStringList{"0002_a b.sql"} << QList<int>() << "0002_a b.sql";
}

void TestUpgrade::stepFolders() {
    QFETCH(QStringList, files);
    QFETCH(QList<int>, versions);
    QFETCH(QString, refused);
    QTemporaryDir dir;
    // With no files, the folder given does not exist, and the row expects an empty list, not an
    // error.
    const QString folder = files.isEmpty() ? dir.filePath("missing") : dir.path();
    for (const QString& f : files) {
        QFile file(dir.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("select 1;");
    }
    try {
        QList<int> got;
        for (const upgrade::Step& s : upgrade::stepsInFolder(folder)) got << s.version;
        // Getting here means stepsInFolder did not throw, which a row that expects a refusal must
        // fail.
        QVERIFY2(refused.isEmpty(), "accepted");
        QCOMPARE(got, versions);
    } catch (const DbError& e) {
        QVERIFY2(!refused.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains(refused), qPrintable(e.message()));
    }
}

// The template stands at base, so exactly the probe step runs, and its file name is recorded as
// fStep for the new version.
void TestUpgrade::stepsRunOnceAndRecordTheVersion() {
    TestSteps steps;
    TestDatabase book;
    Connection& c = book.connection();
    QCOMPARE(versionOf(c), steps.base());
    const upgrade::Outcome o = upgrade::upgrade(c, upgrade::programSteps(upgrade::Kind::Account));
    QCOMPARE(o.from, steps.base());
    QCOMPARE(o.to, steps.probe());
    QCOMPARE(o.applied, QStringList{steps.probeName()});
    QCOMPARE(versionOf(c), steps.probe());
    QCOMPARE(c.scalar("select fStep from tSchemaVersion where fVersion = :v", {{"v", steps.probe()}}).toString(),
             steps.probeName());
    // the step saw the rows already there
    QCOMPARE(c.scalar("select fProbe from tUser where upper(fCode) = 'ADMIN'").toString(),
             QStringLiteral("probe admin"));
    // a second run finds nothing to do
    QVERIFY(upgrade::upgrade(c, upgrade::programSteps(upgrade::Kind::Account)).applied.isEmpty());
    // One row in tUpgradeProbe after two runs shows that the probe's SQL ran only once.
    QCOMPARE(c.scalar("select count(*) from tUpgradeProbe").toInt(), 1);

    // the system database has steps of its own
    TestDatabase sys(TestDatabase::System);
    // The system base is read from the database, since TestSteps keeps only the account base.
    const int sysBase = versionOf(sys.connection());
    QCOMPARE(upgrade::upgrade(sys.connection(), upgrade::programSteps(upgrade::Kind::System)).to, sysBase + 1);
    QVERIFY(hasTable(sys.connection(), "tupgradeprobe"));
}

// The failing step comes right after the probe. The error names its file and carries the
// database's own message, the probe stays applied, nothing the failing step made survives, and the
// connection is left outside a transaction.
void TestUpgrade::failingStepKeepsItsVersionAndNamesIt() {
    TestSteps steps(true);
    TestDatabase book;
    Connection& c = book.connection();
    try {
        upgrade::upgrade(c, upgrade::programSteps(upgrade::Kind::Account));
        QFAIL("the failing step went through");
    } catch (const DbError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("升级步骤 %1 失败：").arg(steps.breaksName())),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains("fnosuchcolumn"), qPrintable(e.message()));
    }
    // the step before it stays, nothing of the failing one does, and the book works on
    QVERIFY(!c.inTransaction());
    QCOMPARE(versionOf(c), steps.probe());
    QVERIFY(hasTable(c, "tupgradeprobe"));
    QVERIFY(!hasTable(c, "thalfdone"));
    QCOMPARE(c.scalar("select count(*) from tUser where fProbe is null").toInt(), 0);
}

// With a row at 999, upgrade throws VersionError quoting both versions, and neither runs a step
// nor adds a version row.
void TestUpgrade::newerDatabaseIsNotTouched() {
    TestSteps steps;
    TestDatabase book;
    Connection& c = book.connection();
    makeNewer(c);
    const int rows = c.scalar("select count(*) from tSchemaVersion").toInt();
    try {
        upgrade::upgrade(c, upgrade::programSteps(upgrade::Kind::Account));
        QFAIL("a newer database was upgraded");
    } catch (const upgrade::VersionError& e) {
        QCOMPARE(e.message(), QStringLiteral("数据库版本(999)高于程序版本(%1)，请使用新版程序！").arg(steps.probe()));
    }
    QVERIFY(!hasTable(c, "tupgradeprobe"));
    QCOMPARE(c.scalar("select count(*) from tSchemaVersion").toInt(), rows);
}

// Two tessor-upgrade processes start on one book at the same time, and the one-second sleep in the
// probe makes their work overlap. Both must exit 0, and the probe must show up once across both
// outputs and once in tSchemaVersion.
void TestUpgrade::twoUpgradersAtOnceApplyEachStepOnce() {
    // say the server starts while scripts/db upgrades: the step is slow enough to overlap
    TestSteps steps(false, "\nselect pg_sleep(1);\n");
    TestDatabase book;
    const ConnectionParams p = test::clusterParams();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSWORD", p.password);
    QProcess first, second;
    for (QProcess* tool : {&first, &second}) {
        tool->setProcessEnvironment(env);
        tool->start(QDir(test::binDir()).filePath("tessor-upgrade"),
                    {"--host", p.host, "--port", QString::number(p.port), "--user", p.user, book.name()});
    }
    QString out;
    for (QProcess* tool : {&first, &second}) {
        // Output is read only after exit; QProcess keeps it buffered until then.
        QVERIFY(tool->waitForFinished(60000));
        QVERIFY2(tool->exitCode() == 0, tool->readAllStandardError().constData());
        out += QString::fromUtf8(tool->readAllStandardOutput());
    }
    QCOMPARE(out.count(steps.probeName()), 1);
    QCOMPARE(book.connection()
                 .scalar("select count(*) from tSchemaVersion where fStep = :s", {{"s", steps.probeName()}})
                 .toInt(),
             1);
    QCOMPARE(versionOf(book.connection()), steps.probe());
}

// importFile restores the v1 backup into a new database, lists it and upgrades it. The counts
// "2,31,5,5" are users, products, customers and sales orders in the fixture. The company name is
// the one passed to the import, and XS01's password '1234' still checks.
void TestUpgrade::demoBookBackupImportedAndUpgraded() {
    TestSteps steps;
    TestDatabase sys(TestDatabase::System);
    TdmServer dm(test::serverSettings(sys.name()));
    dm.open(true);
    const QString database = bookDatabase();
    const int id =
        AccountBooks(dm).importFile({source("tests/fixtures/demo-book-v1.backup"), QStringLiteral("演示帐套"), database,
                                     QStringLiteral("锦绣服装有限公司"), QStringLiteral("张三")});
    QVERIFY(id > 0);
    QCOMPARE(sys.connection().scalar("select aDataBaseName from tAccount where aId = :i", {{"i", id}}).toString(),
             database);
    QCOMPARE(sys.connection().scalar("select aTakeEffect from tAccount where aId = :i", {{"i", id}}).toInt(), 1);

    auto c = open(database);
    QCOMPARE(versionOf(*c), steps.probe());
    const QString counts = c->scalar(
                                "select concat_ws(',', (select count(*) from tUser), (select count(*) from tProduct), "
                                "(select count(*) from tCustomer), (select count(*) from tSellOrder))")
                               .toString();
    QCOMPARE(counts, QStringLiteral("2,31,5,5"));
    QCOMPARE(c->scalar("select string_agg(fCode || '=' || fName || '=' || fProbe, ';' order by fCode) from tUser")
                 .toString(),
             QStringLiteral("XS01=王丽=probe XS01;admin=系统管理员=probe admin"));
    QCOMPARE(c->scalar("select fCompanyName from tCompanyInfo").toString(), QStringLiteral("锦绣服装有限公司"));
    QVERIFY(c->scalar("select fn_pwcheck('1234', fPWD) from tUser where fCode = 'XS01'").toBool());

    // the book as version 1 made it, from before versions were kept, counts as version 1
    const QString unversioned = bookDatabase();
    QVERIFY(restoreFixture(unversioned));
    auto u = open(unversioned);
    QVERIFY(!hasTable(*u, "tschemaversion"));
    QCOMPARE(versionOf(*u), 1);
    QCOMPARE(upgrade::upgrade(*u, upgrade::programSteps(upgrade::Kind::Account)).to, steps.probe());
    QCOMPARE(u->scalar("select count(*) from tSchemaVersion").toInt(), steps.probe());
    QCOMPARE(u->scalar("select count(*) from tProduct").toInt(), 31);
}

// Tables, columns, functions, triggers, indexes, views and the bill registry of a book
// that the steps brought from version 1 are those of a book made new: a step that
// forgets part of a change, or a base script edited after the release, shows here.
void TestUpgrade::upgradedBookMatchesNewBook() {
    // Builds one text line per object of each database and compares the sorted lists. md5 of
    // function sources and view definitions compares their bodies without printing them, and
    // sorting makes the order in which the objects were made irrelevant.
    const QString old = bookDatabase();
    QVERIFY(restoreFixture(old));
    auto upgraded = open(old);
    upgrade::upgrade(*upgraded, upgrade::programSteps(upgrade::Kind::Account));
    TestDatabase fresh(TestDatabase::Account);
    const QString schema = QStringLiteral(
        "select string_agg(x, E'\\n' order by x) from ("
        " select 'col ' || table_name || '.' || column_name || ' ' || data_type || ' ' || is_nullable"
        "        || coalesce(' default ' || column_default, '') as x"
        "   from information_schema.columns where table_schema = 'public'"
        " union all select 'function ' || p.oid::regprocedure::text || ' ' || md5(p.prosrc)"
        "   from pg_proc p join pg_namespace n on n.oid = p.pronamespace where n.nspname = 'public'"
        " union all select 'trigger ' || tgrelid::regclass::text || ' ' || pg_get_triggerdef(oid)"
        "   from pg_trigger where not tgisinternal"
        " union all select 'index ' || indexdef from pg_indexes where schemaname = 'public'"
        " union all select 'view ' || viewname || ' ' || md5(definition) from pg_views where schemaname = 'public'"
        " union all select 'bill ' || concat_ws(' ', fBillType, fMaster, fLines, fCancelKind, fNegate, fReverseFn,"
        "                                       fLineFree, fTypeWhere) from tBillTable"
        " union all select 'counter ' || fTable from tTableVersion) s");
    const QStringList want = fresh.connection().scalar(schema).toString().split(u'\n');
    const QStringList got = upgraded->scalar(schema).toString().split(u'\n');
    // Each differing line is logged before QCOMPARE, which reports only the first difference.
    for (const QString& line : want)
        if (!got.contains(line)) qWarning("missing after the upgrade: %s", qPrintable(line));
    for (const QString& line : got)
        if (!want.contains(line)) qWarning("only after the upgrade: %s", qPrintable(line));
    QCOMPARE(got, want);
}

void TestUpgrade::importRefusesWhatItCannotUpgrade_data() {
    // True imports a backup of a book at version 999; false imports the v1 fixture while a failing
    // step is in place.
    QTest::addColumn<bool>("newer");  // else the v1 demo book with a step that fails
    QTest::newRow("newer book") << true;
    QTest::newRow("a step fails") << false;
}

void TestUpgrade::importRefusesWhatItCannotUpgrade() {
    QFETCH(bool, newer);
    std::unique_ptr<TestSteps> steps;
    // Only the failing row needs the extra steps; the newer row runs against the program's own.
    if (!newer) steps = std::make_unique<TestSteps>(true);
    TestDatabase sys(TestDatabase::System);
    TdmServer dm(test::serverSettings(sys.name()));
    dm.open(true);
    AccountBooks books(dm);
    QTemporaryDir dir;
    QString file = source("tests/fixtures/demo-book-v1.backup");
    std::unique_ptr<TestDatabase> made;
    if (newer) {
        made = std::make_unique<TestDatabase>();
        makeNewer(made->connection());
        file = dir.filePath("newer.backup");
        // The book at 999 has to be listed in tAccount for backup to reach it by id; its backup
        // becomes the file to import.
        books.backup(addBook(sys, QStringLiteral("新版帐套"), made->name()), file);
    }

    const QString database = bookDatabase();
    const int rows = sys.connection().scalar("select count(*) from tAccount").toInt();
    try {
        books.importFile(
            {file, QStringLiteral("引入的帐套"), database, QStringLiteral("公司"), QStringLiteral("张三")});
        QFAIL("the book was imported");
    } catch (const DbError& e) {
        if (newer)
            QCOMPARE(e.message(), upgrade::newerText(kNewer, upgrade::programVersion(upgrade::Kind::Account)));
        else
            QVERIFY2(e.message().startsWith(QStringLiteral("升级步骤 %1 失败：").arg(steps->breaksName())),
                     qPrintable(e.message()));
    }
    // nothing recorded, and the database made for it is gone
    QCOMPARE(sys.connection().scalar("select count(*) from tAccount").toInt(), rows);
    QCOMPARE(sys.connection().scalar("select count(*) from pg_database where datname = :d", {{"d", database}}).toInt(),
             0);
}

// The template lacks the probe step, so create has to run it. The admin row the probe marked ends
// up carrying the manager name passed to create.
void TestUpgrade::createdBookHasProgramVersion() {
    // a template one step behind the program
    TestSteps steps;
    TestDatabase sys(TestDatabase::System);
    TdmServer dm(test::serverSettings(sys.name()));
    dm.open(true);
    QTemporaryDir dir;
    const QString database = bookDatabase();
    QVERIFY(AccountBooks(dm).create({QStringLiteral("新帐套"), dir.path(), database, QStringLiteral("公司"),
                                     QStringLiteral("元"), QStringLiteral("经理"), QStringLiteral("pw")}) > 0);
    auto c = open(database);
    QCOMPARE(versionOf(*c), steps.probe());
    QCOMPARE(c->scalar("select fName from tUser where fProbe = 'probe admin'").toString(), QStringLiteral("经理"));
}

void TestUpgrade::startUpUpgradesListedBooks_data() {
    QTest::addColumn<bool>("failing");
    QTest::newRow("upgraded") << false;
    QTest::newRow("a step fails") << true;
}

// Four books are listed: one at the template's version, one marked at the program's version, one
// at 999, and one whose database does not exist. startUp must still succeed and listen, and the
// messages it shows are collected by script.
void TestUpgrade::startUpUpgradesListedBooks() {
    QFETCH(bool, failing);
    TestSteps steps(failing);
    const int program = upgrade::programVersion(upgrade::Kind::Account);
    TestDatabase sys(TestDatabase::System);
    QTemporaryDir folder;
    TestDatabase older, current, newer;
    markAt(current.connection(), program);
    makeNewer(newer.connection());
    addBook(sys, QStringLiteral("旧帐套"), older.name(), folder.path());
    addBook(sys, QStringLiteral("新帐套"), current.name(), folder.path());
    addBook(sys, QStringLiteral("更新的帐套"), newer.name(), folder.path());
    addBook(sys, QStringLiteral("丢失的帐套"), QStringLiteral("no_such_book_db"), folder.path());

    TdmServer dm(test::serverSettings(sys.name()));
    ServerCore core(dm);
    msg::Script script;
    QVERIFY(core.startUp(nullptr));
    QVERIFY(core.sessions().isListening());

    // the older book as far as the steps go, the failing one left out whole
    QCOMPARE(versionOf(older.connection()), steps.probe());
    QCOMPARE(older.connection().scalar("select fProbe from tUser where upper(fCode) = 'ADMIN'").toString(),
             QStringLiteral("probe admin"));
    QVERIFY(!hasTable(older.connection(), "thalfdone"));
    // a backup of the older book as it was, and of no other
    const QStringList backups = QDir(folder.path()).entryList({"*.backup"}, QDir::Files);
    QCOMPARE(backups.size(), 1);
    QVERIFY2(backups[0].startsWith(QStringLiteral("%1-v%2-").arg(older.name()).arg(steps.base())),
             qPrintable(backups[0]));
    QProcess list;
    list.start("/usr/lib/postgresql/15/bin/pg_restore", {"--list", folder.filePath(backups[0])});
    QVERIFY(list.waitForFinished(30000));
    QCOMPARE(list.exitCode(), 0);
    QVERIFY(!QString::fromUtf8(list.readAllStandardOutput()).contains("tupgradeprobe", Qt::CaseInsensitive));
    // the newer book is named and left as it is
    QCOMPARE(versionOf(newer.connection()), kNewer);
    QVERIFY(!hasTable(newer.connection(), "tupgradeprobe"));
    // A book already at the program's version gets neither steps nor a backup.
    QCOMPARE(versionOf(current.connection()), program);
    QVERIFY(!hasTable(current.connection(), "tupgradeprobe"));

    const QString newerText = QStringLiteral("帐套“更新的帐套”升级失败！\r\n") + upgrade::newerText(kNewer, program);
    // Every message shown is of the error kind.
    for (const msg::Shown& s : script.shown()) QCOMPARE(s.kind, msg::Kind::Error);
    if (!failing) {
        // Without a failing step the only message is the one about the newer book; the current
        // book and the missing database produce none.
        QCOMPARE(script.texts(), QStringList{newerText});
        return;
    }
    // With a failing step the older book's failure comes first, then the newer book's.
    QCOMPARE(script.shown().size(), 2);
    const QString first = script.texts()[0];
    QVERIFY2(first.startsWith(QStringLiteral("帐套“旧帐套”升级失败！\r\n升级步骤 %1 失败：").arg(steps.breaksName())),
             qPrintable(first));
    QCOMPARE(script.texts()[1], newerText);
}

// Runs a real server without a display: it starts and serves despite the failing step, writes the
// failure to standard error, and shows no message box, so no "MSGBOX" line appears.
void TestUpgrade::headlessStartUpReportsAFailingStep() {
    TestSteps steps(true);
    TestDatabase sys(TestDatabase::System);
    TestDatabase older;
    QTemporaryDir folder;
    addBook(sys, QStringLiteral("旧帐套"), older.name(), folder.path());
    test::ServerProcess server(sys.name());
    server.headless = true;
    QVERIFY2(server.start(), qPrintable(server.errors()));  // it serves all the same
    const QString errors = server.errors();
    QVERIFY2(errors.contains(QStringLiteral("帐套“旧帐套”升级失败！\r\n升级步骤 %1 失败：").arg(steps.breaksName())),
             qPrintable(errors));
    QVERIFY(!errors.contains("MSGBOX"));
    QCOMPARE(versionOf(older.connection()), steps.probe());
}

void TestUpgrade::scriptUpgradesOneBook_data() {
    QTest::addColumn<bool>("newer");
    QTest::newRow("older book") << false;
    QTest::newRow("newer book") << true;
}

void TestUpgrade::scriptUpgradesOneBook() {
    // scripts/db upgrade on the test cluster: the engine of the server in a program of its own
    QFETCH(bool, newer);
    TestSteps steps;
    TestDatabase book;
    if (newer) makeNewer(book.connection());
    QProcess script;
    // The name is passed in upper case, while the output is expected to carry the lower-case name.
    script.start(source("tests/support/cluster"), {"upgrade", book.name().toUpper()});
    QVERIFY(script.waitForFinished(120000));
    const QString out = QString::fromUtf8(script.readAllStandardOutput());
    const QString err = QString::fromUtf8(script.readAllStandardError());
    if (newer) {
        QVERIFY(script.exitCode() != 0);
        // A book at 999 makes the script exit nonzero with "<name>: " and the newer-version text,
        // and leaves the book untouched.
        QVERIFY2(err.contains(book.name() + ": " + upgrade::newerText(kNewer, steps.probe())), qPrintable(err));
        QVERIFY(!hasTable(book.connection(), "tupgradeprobe"));
        return;
    }
    QVERIFY2(script.exitCode() == 0, qPrintable(err));
    QVERIFY2(out.contains(QStringLiteral("%1: version %2 -> %3 (%4)")
                              .arg(book.name())
                              .arg(steps.base())
                              .arg(steps.probe())
                              .arg(steps.probeName())),
             qPrintable(out));
    QCOMPARE(versionOf(book.connection()), steps.probe());
}

void TestUpgrade::loginRefusesOtherVersions_data() {
    QTest::addColumn<bool>("programAhead");  // the program knows the probe step
    QTest::addColumn<bool>("newer");
    QTest::newRow("same version") << false << false;
    QTest::newRow("newer book") << false << true;
    QTest::newRow("older book") << true << false;
}

// programAhead adds the probe step so the program is one version past the book; newer marks the
// book at 999. Only equal versions let the login form open the book's users.
void TestUpgrade::loginRefusesOtherVersions() {
    QFETCH(bool, programAhead);
    QFETCH(bool, newer);
    std::unique_ptr<TestSteps> steps;
    if (programAhead) steps = std::make_unique<TestSteps>();
    TestDatabase sys(TestDatabase::System);
    TestDatabase book;
    if (newer) makeNewer(book.connection());
    addBook(sys, QStringLiteral("测试帐套"), book.name());
    const int bookVersion = versionOf(book.connection());
    const int program = upgrade::programVersion(upgrade::Kind::Account);

    client::ClientSettings settings;
    settings.path = QStringLiteral("/nonexistent/Client.ini");
    settings.systemDatabase = sys.name();
    client::TdmClient dm(settings);
    // The system connection is opened by hand; the account connection only gets its parameters
    // here and is opened by the login form.
    dm.system().setParams(test::clusterParams());
    dm.system().setDatabase(sys.name());
    dm.system().open();
    dm.account().setParams(test::clusterParams());
    dm.reloadAccountBooks();

    msg::Script script;
    client::TfrmLogin login(dm);  // the only book is opened at once
    QCOMPARE(login.accountCombo()->currentIndex(), 0);
    if (bookVersion == program) {
        QCOMPARE(script.shown().size(), 0);
        QVERIFY(login.userCombo()->isEnabled());
        QVERIFY(dm.usersOpen());
        return;
    }
    // Versions differ in both remaining rows, so one error naming both versions is expected, and
    // the book's connection and users stay closed.
    QVERIFY(newer || programAhead);
    QCOMPARE(
        script.texts(),
        QStringList{
            QStringLiteral("帐套版本(%1)与程序版本(%2)不符，请先在服务器端升级帐套！").arg(bookVersion).arg(program)});
    QCOMPARE(script.shown()[0].kind, msg::Kind::Error);
    QVERIFY(!login.userCombo()->isEnabled());
    QVERIFY(!dm.account().isOpen());
    QVERIFY(!dm.usersOpen());
}

// The QApplication include makes QTEST_MAIN create a QApplication, which the login form's widgets
// need.
QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
