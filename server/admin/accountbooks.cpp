/*
 * Creates, imports, backs up, upgrades, removes and detaches account books, each kept in a
 * PostgreSQL database and registered in the system database's tAccount through spDoAccountSet.
 * create and importFile check the name against the system database, make the database, fill it and
 * then register it. If any later step throws, they drop the database they made, and they re-read
 * the account list at the end without letting that re-read fail the call. Imports are restored
 * under a separate login, compared line by line with the template's schema by schemaLines, and
 * only then handed to the server's login by takeOver. Names that go into DDL text pass
 * requirePlain or requireRole first.
 */
#include "server/admin/accountbooks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>

#include "database/connection.h"
#include "database/proccall.h"
#include "database/upgrade.h"
#include "server/admin/pgtool.h"
#include "server/session/tdmserver.h"

namespace tessor::server {

namespace {

// Names that stand in CREATE/DROP DATABASE text: only ever plain lower-case identifiers.
void requirePlain(const QString& name) {
    // At most 63 characters, a lower-case letter first. "acct_1" passes; "Acct_1", "1acct" and
    // "a-b" throw.
    static const QRegularExpression plain(QStringLiteral("^[a-z][a-z0-9_]{0,62}$"));
    if (!plain.match(name).hasMatch()) throw DbError(QStringLiteral("无效的数据库名: ") + name);
}

// Role names stand in SQL text the same way.
void requireRole(const QString& name) {
    // The same rule, except that a role name may also start with an underscore.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    if (!plain.match(name).hasMatch()) throw DbError(QStringLiteral("无效的数据库角色名: ") + name);
}

// What an account book's schema is made of, one line each: schemas, relations and their
// columns, defaults, constraints, indexes, functions with their bodies and settings,
// triggers, rules and views, policies, types, operators, casts, extensions and the other
// objects of its own schemas, and the registries whose text the bills' functions run.
// Two books of one schema version give the same lines. A constraint is named by the
// functions and operators it calls: its text is not kept word for word by a backup.
const char* const kSchemaLines = R"(
with ns as (select oid from pg_namespace where nspname !~ '^pg_' and nspname <> 'information_schema')
select string_agg(x, E'
' order by x) from (
  select 'schema ' || nspname as x from pg_namespace where oid in (select oid from ns)
  union all select 'rel ' || c.oid::regclass::text || ' ' || c.relkind::text || ' ' || c.relrowsecurity::text
    from pg_class c where c.relnamespace in (select oid from ns)
  union all select 'col ' || c.oid::regclass::text || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod)
                   || ' ' || a.attnotnull::text || ' ' || a.attidentity::text || a.attgenerated::text
                   || ' ' || coalesce(pg_get_expr(d.adbin, d.adrelid), '')
    from pg_attribute a join pg_class c on c.oid = a.attrelid
    left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum
   where a.attnum > 0 and not a.attisdropped and c.relnamespace in (select oid from ns)
  union all select 'con ' || conrelid::regclass::text || ' ' || contypid::regtype::text || ' ' || contype::text
                   || ' ' || conname || ' ' || coalesce((
                     select string_agg(case when d.refclassid = 'pg_proc'::regclass
                                            then d.refobjid::regprocedure::text
                                            else d.refobjid::regoperator::text end, ',' order by 1)
                       from pg_depend d
                      where d.classid = 'pg_constraint'::regclass and d.objid = c.oid
                        and d.refclassid in ('pg_proc'::regclass, 'pg_operator'::regclass)), '')
    from pg_constraint c where connamespace in (select oid from ns)
  union all select 'idx ' || pg_get_indexdef(i.indexrelid)
    from pg_index i join pg_class c on c.oid = i.indexrelid where c.relnamespace in (select oid from ns)
  union all select 'fn ' || p.oid::regprocedure::text || ' ' || p.prokind::text || ' ' || l.lanname || ' '
                   || md5(coalesce(p.prosrc, '')) || ' ' || coalesce(p.probin, '') || ' ' || p.prosecdef::text
                   || ' ' || p.provolatile::text || ' ' || coalesce(p.proconfig::text, '')
    from pg_proc p join pg_language l on l.oid = p.prolang where p.pronamespace in (select oid from ns)
  union all select 'trg ' || pg_get_triggerdef(t.oid) || ' ' || t.tgenabled::text
    from pg_trigger t join pg_class c on c.oid = t.tgrelid where not t.tgisinternal
  union all select 'rule ' || r.ev_class::regclass::text || ' ' || r.rulename || ' ' || md5(pg_get_ruledef(r.oid))
                   || ' ' || r.ev_enabled::text
    from pg_rewrite r join pg_class c on c.oid = r.ev_class where c.relnamespace in (select oid from ns)
  union all select 'policy ' || polrelid::regclass::text || ' ' || polname from pg_policy
  union all select 'type ' || t.oid::regtype::text || ' ' || t.typtype::text
    from pg_type t where t.typnamespace in (select oid from ns)
  union all select 'op ' || o.oid::regoperator::text || ' ' || o.oprcode::regprocedure::text
    from pg_operator o where o.oprnamespace in (select oid from ns)
  union all select 'cast ' || castsource::regtype::text || ' ' || casttarget::regtype::text || ' '
                   || castfunc::regprocedure::text || ' ' || castcontext::text from pg_cast where oid >= 16384
  union all select 'ext ' || extname || ' ' || extversion from pg_extension
  union all select 'opclass ' || opcname from pg_opclass where opcnamespace in (select oid from ns)
  union all select 'opfamily ' || opfname from pg_opfamily where opfnamespace in (select oid from ns)
  union all select 'collation ' || collname from pg_collation where collnamespace in (select oid from ns)
  union all select 'conversion ' || conname from pg_conversion where connamespace in (select oid from ns)
  union all select 'tsconfig ' || cfgname from pg_ts_config where cfgnamespace in (select oid from ns)
  union all select 'tsdict ' || dictname from pg_ts_dict where dictnamespace in (select oid from ns)
  union all select 'stats ' || stxname from pg_statistic_ext where stxnamespace in (select oid from ns)
  union all select 'publication ' || pubname from pg_publication
  union all select 'billtype ' || concat_ws(' ', fID, fInSeq, fOutSeq) from public.tbilltype
  union all select 'billtable ' || (to_jsonb(t) - 'fid')::text from public.tbilltable t
  union all select 'billuse ' || (to_jsonb(t) - 'fid')::text from public.tbilluse t
  union all select 'billposting ' || (to_jsonb(t) - 'fid')::text from public.tbillposting t
  union all select 'billlinesource ' || (to_jsonb(t) - 'fid')::text from public.tbilllinesource t
) s
)";

QStringList schemaLines(Connection& c) {
    // nothing of the book's own may stand in for what the query names
    c.exec(QStringLiteral("set search_path = pg_catalog, pg_temp"));
    // The query returns all lines sorted in one newline-joined string, so two lists built this way
    // can be compared with == in order.
    return c.scalar(QString::fromUtf8(kSchemaLines)).toString().split(u'\n');
}

void reloadQuietly(TdmServer& dm) {
    // Runs after the database work is already done. A failed re-read is only logged, so the caller
    // still sees success.
    try {
        dm.reloadAccounts();
    } catch (const DbError& e) {
        qWarning("tAccount not re-read: %s", e.what());
    }
}

}  // namespace

AccountBooks::AccountBooks(TdmServer& dm) : dm_(dm) {}

QString AccountBooks::badBackupText() { return QStringLiteral("所选文件不是帐套备份文件，或文件已损坏！"); }

QString AccountBooks::inUseText(const QString& name) {
    return QStringLiteral("帐套“%1”正在被使用，不能删除！").arg(name);
}

QString AccountBooks::checkDatabaseName(const QString& name) {
    // The database name actually used is whatever fn_acct_dbname returns for the typed one. create
    // and importFile go on with that result only.
    return dm_.sys().scalar(QStringLiteral("select fn_acct_dbname(:n)"), {{QStringLiteral("n"), name}}).toString();
}

bool AccountBooks::nameTaken(const QString& name) {
    // Compares the trimmed name exactly; any returned row means the name is taken.
    return dm_.sys()
        .exec(QStringLiteral("select aName from tAccount where aName=:Name"), {{QStringLiteral("Name"), name.trimmed()}})
        .next();
}

bool AccountBooks::databaseExists(const QString& database) {
    ProcCall call(dm_.sys(), QStringLiteral("spIsExistsDbName"));
    call.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
        .param(QStringLiteral("@DBName"), QMetaType::QString, ProcCall::In, database.trimmed());
    call.exec();
    // Only a return value of exactly 1 counts as existing.
    return call.returnValue().toInt() == 1;
}

AccountBooks::Row AccountBooks::row(int accountId) {
    QSqlQuery q = dm_.sys().exec(QStringLiteral("select aId, aName, aDataBaseName from tAccount where aId = :id"),
                                 {{QStringLiteral("id"), accountId}});
    if (!q.next()) throw DbError(QStringLiteral("帐套不存在，可能已被删除！"));
    // The database name is trimmed and lower-cased so it passes requirePlain in dropDatabase and
    // in the backup tools.
    return Row{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString().trimmed().toLower()};
}

PgTool AccountBooks::tool() {
    // server_version_num divided by 10000 gives the major version, for example 160002 becomes 16.
    const int major = dm_.sys().scalar(QStringLiteral("select current_setting('server_version_num')::int / 10000")).toInt();
    return PgTool(dm_.sys().params(), dm_.settings().pgBinDir, major);
}

void AccountBooks::createDatabase(const QString& database, const QString& templ, const QString& owner) {
    requirePlain(database);
    requirePlain(templ);
    if (!owner.isEmpty()) requireRole(owner);
    // 300 ms between tries and a limit at attempt 10 allow 11 tries, about 3 seconds of waiting,
    // before the book is reported busy.
    for (int attempt = 0;; ++attempt) {
        try {
            dm_.sys().exec(QStringLiteral("create database ") + database + QStringLiteral(" template ") + templ +
                           (owner.isEmpty() ? QString() : QStringLiteral(" owner ") + owner));
            return;
        } catch (const DbError& e) {
            // 42P04 (duplicate database) gets its own message, 55006 (object in use) is retried,
            // and any other error is rethrown unchanged.
            if (e.sqlState() == QLatin1String("42P04")) throw DbError(QStringLiteral("当前数据库名已经存在！"), e.sqlState());
            if (e.sqlState() != QLatin1String("55006")) throw;
            // someone is connected to the template; such sessions are short
            if (attempt >= 10) throw DbError(QStringLiteral("帐套模板正在被使用，请稍后再试！"), e.sqlState());
            QThread::msleep(300);
        }
    }
}

void AccountBooks::dropDatabase(Connection& connection, const QString& database) {
    requirePlain(database);
    // There is no force here, so a session still in the database makes this fail with 55006.
    // remove turns that into the in-use message.
    connection.exec(QStringLiteral("drop database if exists ") + database);
}

void AccountBooks::dropQuietly(const QString& database) {
    // only for a database this operation made a moment ago: nobody else knows it yet
    try {
        requirePlain(database);
        // With (force), sessions in the database are ended first. Every error, including a
        // rejected name, is only logged, because this runs while another error is already being
        // thrown.
        dm_.sys().exec(QStringLiteral("drop database if exists ") + database + QStringLiteral(" with (force)"));
    } catch (const DbError& e) {
        qWarning("database %s not dropped: %s", qPrintable(database), e.what());
    }
}

void AccountBooks::setUpBook(const QString& database, const NewAccountBook& book) {
    // Opens the new book with the system login's parameters. The upgrade runs before the
    // transaction, so the checks and updates below see the program's schema.
    Connection c;
    c.setParams(dm_.sys().params());
    c.setDatabase(database);
    c.open();
    // a template left behind by an older setup still makes books of this version
    upgrade::upgrade(c, upgrade::programSteps(upgrade::Kind::Account));
    Transaction t(c);
    // A book without tUser could have no administrator, so setup stops and create drops the
    // database.
    if (!c.scalar(QStringLiteral("select to_regclass('tuser') is not null")).toBool())
        throw DbError(QStringLiteral("帐套模板中没有用户表 tUser！"));
    const QVariantMap p{{QStringLiteral("name"), book.admin.trimmed()}, {QStringLiteral("pwd"), book.password}};
    // the template's administrator user takes the name and password given
    const QVariant id = c.scalar(QStringLiteral("update tUser set fName = :name, fPWD = fn_pwhash(:pwd), fFlag = 1 "
                                                "where fID = (select fID from tUser where upper(fCode) = 'ADMIN' "
                                                "order by fID limit 1) returning fID"),
                                 p);
    // A null result means no ADMIN row was updated, so a fresh ADMIN user is inserted with the
    // same name and hashed password.
    if (id.isNull())
        c.exec(QStringLiteral("insert into tUser(fCode, fName, fPWD, fStatus, fFlag) "
                              "values ('ADMIN', :name, fn_pwhash(:pwd), 1, 1)"),
               p);
    if (c.scalar(QStringLiteral("select to_regclass('tcompanyinfo') is not null")).toBool()) {
        const QVariantMap company{{QStringLiteral("c"), book.company.trimmed()},
                                  {QStringLiteral("m"), book.currency.trimmed()}};
        // This updates every row of tCompanyInfo and inserts one only when the table is empty. A
        // book without that table skips this step.
        if (c.scalar(QStringLiteral("update tCompanyInfo set fCompanyName = :c, fNatureMoney = :m returning 1"), company)
                .isNull())
            c.exec(QStringLiteral("insert into tCompanyInfo(fCompanyName, fNatureMoney) values (:c, :m)"), company);
    }
    // The user and company changes land together or not at all.
    t.commit();
}

int AccountBooks::create(const NewAccountBook& book, QWidget* progressParent) {
    // create shows no progress of its own.
    Q_UNUSED(progressParent);
    const QString database = checkDatabaseName(book.database);
    if (nameTaken(book.name)) throw DbError(QStringLiteral("当前帐套名已经存在！"));
    if (databaseExists(database)) throw DbError(QStringLiteral("当前数据库名已经存在！"));
    // The template name comes from the settings, lower-cased so requirePlain accepts it. No owner
    // is given, so the new database belongs to the system login.
    createDatabase(database, dm_.settings().templateDatabase.trimmed().toLower());
    int id = 0;
    try {
        setUpBook(database, book);
        ProcCall call(dm_.sys(), QStringLiteral("spDoAccountSet"));
        call.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
            .param(QStringLiteral("@nType"), QMetaType::Int, ProcCall::In, 1)
            .param(QStringLiteral("@dbname"), QMetaType::QString, ProcCall::In, database)
            .param(QStringLiteral("@FilePath"), QMetaType::QString, ProcCall::In, book.folder.trimmed())
            .param(QStringLiteral("@AccSetName"), QMetaType::QString, ProcCall::In, book.name.trimmed())
            .param(QStringLiteral("@CorpName"), QMetaType::QString, ProcCall::In, book.company.trimmed())
            .param(QStringLiteral("@AccSetMan"), QMetaType::QString, ProcCall::In, book.admin.trimmed());
        call.exec();
        id = call.returnValue().toInt();
    } catch (...) {
        dropQuietly(database);
        throw;
    }
    reloadQuietly(dm_);
    return id;
}

int AccountBooks::importFile(const ImportedAccountBook& book, QWidget* progressParent) {
    const QFileInfo file(book.file.trimmed());
    if (!file.isFile()) throw DbError(QStringLiteral("指定的数据文件不存在，请重新输入！"));
    // An absolute path cannot begin with "-", so pg_restore never reads it as an option.
    const QString path = file.absoluteFilePath();  // never taken for an option
    const QString database = checkDatabaseName(book.database);
    if (nameTaken(book.name)) throw DbError(QStringLiteral("当前帐套名已经存在！"));
    if (databaseExists(database)) throw DbError(QStringLiteral("当前数据库名已经存在！"));
    const PgTool pg = tool();
    // is it an archive at all? (reads only the file)
    if (!pg.run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), path}, progressParent, {}).ok)
        throw DbError(badBackupText());

    // A backup's SQL runs as the login that restores it: a login of its own, which owns
    // nothing but the new database until the book has proved to be one, restores it,
    // and everything in the book runs as that login until the server takes it over.
    const ServerSettings& settings = dm_.settings();
    ConnectionParams restorer = dm_.sys().params();
    // With no import login set, the restore runs as the system login and takeOver only grants
    // rights.
    const QString importer = settings.importUserId.trimmed().toLower();
    if (!importer.isEmpty()) {
        requireRole(importer);
        restorer.user = importer;
        restorer.password = settings.importPassword;
    }
    // template0 gives an empty database for the archive. Its owner is the import login, so that
    // login can restore into it.
    createDatabase(database, QStringLiteral("template0"), importer);
    int id = 0;
    try {
        // The major version is read again because this tool runs under the import login's
        // parameters, not tool()'s.
        const int major =
            dm_.sys().scalar(QStringLiteral("select current_setting('server_version_num')::int / 10000")).toInt();
        const PgTool restoreTool(restorer, settings.pgBinDir, major);
        // --single-transaction with --exit-on-error leaves nothing half-loaded on failure.
        // --no-owner makes the restoring login own every object, which takeOver later reassigns.
        const PgTool::Result restored = restoreTool.run(
            QStringLiteral("pg_restore"),
            restoreTool.connectionArgs(database) +
                QStringList{QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                            QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"), path},
            progressParent, QStringLiteral("正在引入帐套..."));
        if (!restored.ok) throw DbError(badBackupText() + QStringLiteral("\r\n") + restored.firstError());
        int takeEffect = 0;
        {
            // The connection is scoped so it closes before takeOver works on the database with the
            // system login.
            Connection c;
            c.setParams(restorer);
            c.setDatabase(database);
            c.open();
            // A database without these two tables cannot be a book, so it is refused before the
            // schema comparison.
            if (!c.scalar(QStringLiteral("select to_regclass('public.tbooksetting') is not null "
                                         "and to_regclass('public.tuser') is not null"))
                     .toBool())
                throw DbError(badBackupText());
            // the file itself is the copy of the book as it was
            upgrade::upgrade(c, upgrade::programSteps(upgrade::Kind::Account));
            // checkRestoredBook throws unless the upgraded book has exactly the schema lines of a
            // book of the program's version.
            checkRestoredBook(c);
            // public is written out because schemaLines left this connection's search_path at
            // pg_catalog.
            takeEffect = c.scalar(QStringLiteral("select fTakeEffect from public.tBookSetting where fID = 1")).toInt();
        }
        takeOver(database, importer);
        ProcCall call(dm_.sys(), QStringLiteral("spDoAccountSet"));
        // nType 0 registers an import. FilePath is the folder of the file and FileNamemdf the file
        // itself. TakeEffect passes on the book's own fTakeEffect.
        call.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
            .param(QStringLiteral("@nType"), QMetaType::Int, ProcCall::In, 0)
            .param(QStringLiteral("@dbname"), QMetaType::QString, ProcCall::In, database)
            .param(QStringLiteral("@FilePath"), QMetaType::QString, ProcCall::In, file.absolutePath())
            .param(QStringLiteral("@AccSetName"), QMetaType::QString, ProcCall::In, book.name.trimmed())
            .param(QStringLiteral("@FileNamemdf"), QMetaType::QString, ProcCall::In, path)
            .param(QStringLiteral("@CorpName"), QMetaType::QString, ProcCall::In, book.company.trimmed())
            .param(QStringLiteral("@AccSetMan"), QMetaType::QString, ProcCall::In, book.importer.trimmed())
            .param(QStringLiteral("@TakeEffect"), QMetaType::Int, ProcCall::In, takeEffect);
        call.exec();
        id = call.returnValue().toInt();
    } catch (...) {
        dropQuietly(database);
        throw;
    }
    reloadQuietly(dm_);
    return id;
}

void AccountBooks::checkRestoredBook(Connection& book) {
    // The template is compared at the book's schema version, so after the book's upgrade both
    // should be at the program's version.
    const QString templ = dm_.settings().templateDatabase.trimmed().toLower();
    requirePlain(templ);
    QStringList want;
    const int version = upgrade::schemaVersion(book);
    bool lags = false;
    {
        Connection t;
        t.setParams(dm_.sys().params());
        t.setDatabase(templ);
        t.open();
        // The book has just been upgraded, so a template at a different version lags the program.
        lags = upgrade::schemaVersion(t) != version;
        if (!lags) want = schemaLines(t);
    }
    if (lags) {
        // a template behind the program: a copy of it brought to the program's version
        const QString scratch = book.database() + QStringLiteral("_cmp");
        createDatabase(scratch, templ);
        try {
            Connection t;
            t.setParams(dm_.sys().params());
            t.setDatabase(scratch);
            t.open();
            upgrade::upgrade(t, upgrade::programSteps(upgrade::Kind::Account));
            want = schemaLines(t);
        } catch (...) {
            dropQuietly(scratch);
            throw;
        }
        // The copy is dropped on success as well; only its lines are kept.
        dropQuietly(scratch);
    }
    const QStringList got = schemaLines(book);
    // Equal sorted lists accept the book. Otherwise the first extra line and the first missing
    // line are logged for the administrator, and the thrown message stays generic.
    if (got == want) return;
    for (const QString& line : got)
        if (!want.contains(line)) {
            qWarning("imported book %s refused: not in the template: %s", qPrintable(book.database()), qPrintable(line));
            break;
        }
    for (const QString& line : want)
        if (!got.contains(line)) {
            qWarning("imported book %s refused: missing: %s", qPrintable(book.database()), qPrintable(line));
            break;
        }
    throw DbError(badBackupText() + QStringLiteral("\r\n") + QStringLiteral("文件中的数据库不是本程序版本的帐套！"));
}

void AccountBooks::takeOver(const QString& database, const QString& restorer) {
    requirePlain(database);
    // An empty restorer means the system login restored the book, and only the grants below are
    // needed.
    if (!restorer.isEmpty()) {
        // settings of the database would apply to the server's own sessions in it
        dm_.sys().exec(QStringLiteral("alter database ") + database + QStringLiteral(" owner to current_user"));
        // Resetting clears per-database settings the backup's login may have set.
        dm_.sys().exec(QStringLiteral("alter database ") + database + QStringLiteral(" reset all"));
    }
    Connection c;
    c.setParams(dm_.sys().params());
    c.setDatabase(database);
    c.open();
    Transaction t(c);
    if (!restorer.isEmpty()) {
        requireRole(restorer);
        // REASSIGN OWNED and DROP OWNED act on the connected database, so they run inside the
        // book. After the reassignment, DROP OWNED removes only what is still granted to the
        // restorer there.
        c.exec(QStringLiteral("reassign owned by ") + restorer + QStringLiteral(" to current_user"));
        c.exec(QStringLiteral("drop owned by ") + restorer);
    }
    // a backup carries no privileges
    c.exec(QStringLiteral("select fn_grant_client()"));
    t.commit();
}

QString AccountBooks::backupFolder(const QString& bookFolder) {
    const QString stored = bookFolder.trimmed();
    // A stored folder is used only when it exists as a directory, and it is made absolute.
    if (!stored.isEmpty() && QFileInfo(stored).isDir()) return QFileInfo(stored).absoluteFilePath();
    const QString backups =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("backups"));
    // the save dialog starts there, so it must exist; failing that, the home folder
    return QDir().mkpath(backups) ? backups : QDir::homePath();
}

void AccountBooks::backup(int accountId, const QString& file, QWidget* progressParent) {
    const Row r = row(accountId);
    const QFileInfo target(file.trimmed());
    const QDir dir = target.absoluteDir();
    // An empty file name or a missing folder is refused before pg_dump runs.
    if (target.fileName().isEmpty() || !dir.exists()) throw DbError(QStringLiteral("无效的备份文件路径！"));
    if (target.exists() && !target.isFile()) throw DbError(QStringLiteral("无效的备份文件路径！"));
    // written beside the target and renamed over it only when complete
    QTemporaryFile part(dir.filePath(QStringLiteral(".tessor-backup-XXXXXX")));
    if (!part.open()) throw DbError(QStringLiteral("无法写入文件夹: ") + dir.absolutePath());
    part.close();
    const PgTool pg = tool();
    const PgTool::Result dumped = pg.run(
        QStringLiteral("pg_dump"),
        pg.connectionArgs(r.database) + QStringList{QStringLiteral("--format=custom"), QStringLiteral("--file=") + part.fileName()},
        progressParent, QStringLiteral("正在备份帐套..."));
    // On failure the temporary file is still auto-removed when part goes out of scope.
    if (!dumped.ok) throw DbError(dumped.firstError());
    if (std::rename(QFile::encodeName(part.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw DbError(QStringLiteral("无法写入文件: ") + target.absoluteFilePath());
    // After the rename the temporary name no longer exists, so the destructor must not try to
    // remove it.
    part.setAutoRemove(false);
}

QStringList AccountBooks::upgradeAll(QWidget* progressParent) {
    QStringList problems;
    QList<upgrade::Step> steps;
    try {
        // If the program's steps cannot be read, that one message is the only problem returned.
        steps = upgrade::programSteps(upgrade::Kind::Account);
    } catch (const DbError& e) {
        return {e.message()};
    }
    const int latest = upgrade::latestVersion(steps);
    // The loop runs over a copy of the list, so a re-read during a backup or upgrade does not
    // change the rows being walked.
    const ResultTable books = dm_.accounts();
    for (int i = 0; i < books.rowCount(); ++i) {
        const int id = books.value(i, QStringLiteral("aId")).toInt();
        const QString name = books.value(i, QStringLiteral("aName")).toString().trimmed();
        const QString database = books.value(i, QStringLiteral("aDataBaseName")).toString().trimmed().toLower();
        const QString failed = QStringLiteral("帐套“%1”升级失败！\r\n").arg(name);
        Connection c;
        c.setParams(dm_.sys().params());
        c.setDatabase(database);
        int version = 0;
        try {
            // A book that cannot be opened or read is skipped with a warning and does not appear
            // among the returned problems.
            c.open();
            version = upgrade::schemaVersion(c);
        } catch (const DbError& e) {
            qWarning("account book %s not checked for an upgrade: %s", qPrintable(database), e.what());
            continue;
        }
        if (version == latest) continue;
        // A book newer than the program is reported and left untouched.
        if (version > latest) {
            problems << failed + upgrade::newerText(version, latest);
            continue;
        }
        try {
            // A version 3 book named acct_1 is backed up as "acct_1-v3-" followed by the timestamp
            // and ".backup", in its own folder when that exists.
            const QString file =
                QDir(backupFolder(books.value(i, QStringLiteral("aFilePath")).toString()))
                    .filePath(QStringLiteral("%1-v%2-%3.backup")
                                  .arg(database)
                                  .arg(version)
                                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
            // The backup comes first. If it fails, the book is reported and not upgraded.
            backup(id, file, progressParent);
            const upgrade::Outcome o = upgrade::upgrade(c, steps);
            qInfo("account book %s upgraded from version %d to %d (backup %s)", qPrintable(database), o.from, o.to,
                  qPrintable(file));
        } catch (const DbError& e) {
            // Each failing book adds one message, and the loop goes on with the next.
            problems << failed + e.message();
        }
    }
    return problems;
}

void AccountBooks::remove(int accountId) {
    const Row r = row(accountId);
    // the in-use check reads tState: a book opened a moment ago must be in it
    if (dm_.statePending()) dm_.reloadState();
    Connection& sys = dm_.sys();
    // CREATE/DROP DATABASE cannot run in a transaction: a connection of its own
    Connection maintenance;
    maintenance.setParams(sys.params());
    maintenance.setDatabase(sys.database());
    maintenance.open();
    {
        // Unregistering happens inside sys's transaction and is committed only after the drop
        // succeeds. If the drop fails, the tAccount row comes back with the rollback.
        Transaction t(sys);
        ProcCall call(sys, QStringLiteral("spDoAccountSet"));
        call.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
            .param(QStringLiteral("@nType"), QMetaType::Int, ProcCall::In, -1)
            .param(QStringLiteral("@dbname"), QMetaType::QString, ProcCall::In, r.database)
            .param(QStringLiteral("@AccSetName"), QMetaType::QString, ProcCall::In, r.name);
        call.exec();
        try {
            dropDatabase(maintenance, r.database);
        } catch (const DbError& e) {
            // a client connected without saying so still holds the database
            if (e.sqlState() == QLatin1String("55006")) throw DbError(inUseText(r.name), e.sqlState());
            throw;
        }
        t.commit();
    }
    reloadQuietly(dm_);
}

void AccountBooks::detach(int accountId) {
    // Detaching unregisters the book through the same nType -1 call as remove, but the database
    // itself is kept.
    const Row r = row(accountId);
    if (dm_.statePending()) dm_.reloadState();
    ProcCall call(dm_.sys(), QStringLiteral("spDoAccountSet"));
    call.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
        .param(QStringLiteral("@nType"), QMetaType::Int, ProcCall::In, -1)
        .param(QStringLiteral("@dbname"), QMetaType::QString, ProcCall::In, r.database)
        .param(QStringLiteral("@AccSetName"), QMetaType::QString, ProcCall::In, r.name);
    call.exec();
    reloadQuietly(dm_);
}

void AccountBooks::redeemEmergencyTicket(const QString& ticket) {
    // used up whatever follows; the administrator must still hold the right
    QSqlQuery q = dm_.sys().exec(
        QStringLiteral("delete from tEmergencyTicket t where eToken = :t "
                       "and eIssued >= localtimestamp(0) - interval '5 minutes' "
                       "and exists (select 1 from tSystemManager m where m.sID = t.eManagerID and m.sOpeB = 1) "
                       "returning eAccountID, eDelete"),
        {{QStringLiteral("t"), ticket}});
    // A ticket that is unknown, too old, or whose manager lacks the right gets the same message.
    if (!q.next()) throw DbError(QStringLiteral("请求无效或已过期！"));
    const int id = q.value(0).toInt();
    // eDelete = 1 removes the book together with its database; any other value only detaches it.
    if (q.value(1).toInt() == 1)
        remove(id);
    else
        detach(id);
}

}  // namespace tessor::server
