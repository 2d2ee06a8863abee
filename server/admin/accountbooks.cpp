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
    static const QRegularExpression plain(QStringLiteral("^[a-z][a-z0-9_]{0,62}$"));
    if (!plain.match(name).hasMatch()) throw DbError(QStringLiteral("无效的数据库名: ") + name);
}

void reloadQuietly(TdmServer& dm) {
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
    return dm_.sys().scalar(QStringLiteral("select fn_acct_dbname(:n)"), {{QStringLiteral("n"), name}}).toString();
}

bool AccountBooks::nameTaken(const QString& name) {
    return dm_.sys()
        .exec(QStringLiteral("select aName from tAccount where aName=:Name"), {{QStringLiteral("Name"), name.trimmed()}})
        .next();
}

bool AccountBooks::databaseExists(const QString& database) {
    ProcCall call(dm_.sys(), QStringLiteral("spIsExistsDbName"));
    call.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
        .param(QStringLiteral("@DBName"), QMetaType::QString, ProcCall::In, database.trimmed());
    call.exec();
    return call.returnValue().toInt() == 1;
}

AccountBooks::Row AccountBooks::row(int accountId) {
    QSqlQuery q = dm_.sys().exec(QStringLiteral("select aId, aName, aDataBaseName from tAccount where aId = :id"),
                                 {{QStringLiteral("id"), accountId}});
    if (!q.next()) throw DbError(QStringLiteral("帐套不存在，可能已被删除！"));
    return Row{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString().trimmed().toLower()};
}

PgTool AccountBooks::tool() {
    const int major = dm_.sys().scalar(QStringLiteral("select current_setting('server_version_num')::int / 10000")).toInt();
    return PgTool(dm_.sys().params(), dm_.settings().pgBinDir, major);
}

void AccountBooks::createDatabase(const QString& database, const QString& templ) {
    requirePlain(database);
    requirePlain(templ);
    for (int attempt = 0;; ++attempt) {
        try {
            dm_.sys().exec(QStringLiteral("create database ") + database + QStringLiteral(" template ") + templ);
            return;
        } catch (const DbError& e) {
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
    connection.exec(QStringLiteral("drop database if exists ") + database);
}

void AccountBooks::dropQuietly(const QString& database) {
    // only for a database this operation made a moment ago: nobody else knows it yet
    try {
        requirePlain(database);
        dm_.sys().exec(QStringLiteral("drop database if exists ") + database + QStringLiteral(" with (force)"));
    } catch (const DbError& e) {
        qWarning("database %s not dropped: %s", qPrintable(database), e.what());
    }
}

void AccountBooks::setUpBook(const QString& database, const NewAccountBook& book) {
    Connection c;
    c.setParams(dm_.sys().params());
    c.setDatabase(database);
    c.open();
    // a template left behind by an older setup still makes books of this version
    upgrade::upgrade(c, upgrade::programSteps(upgrade::Kind::Account));
    Transaction t(c);
    if (!c.scalar(QStringLiteral("select to_regclass('tuser') is not null")).toBool())
        throw DbError(QStringLiteral("帐套模板中没有用户表 tUser！"));
    const QVariantMap p{{QStringLiteral("name"), book.admin.trimmed()}, {QStringLiteral("pwd"), book.password}};
    // the template's administrator user takes the name and password given
    const QVariant id = c.scalar(QStringLiteral("update tUser set fName = :name, fPWD = fn_pwhash(:pwd), fFlag = 1 "
                                                "where fID = (select fID from tUser where upper(fCode) = 'ADMIN' "
                                                "order by fID limit 1) returning fID"),
                                 p);
    if (id.isNull())
        c.exec(QStringLiteral("insert into tUser(fCode, fName, fPWD, fStatus, fFlag) "
                              "values ('ADMIN', :name, fn_pwhash(:pwd), 1, 1)"),
               p);
    if (c.scalar(QStringLiteral("select to_regclass('tcompanyinfo') is not null")).toBool()) {
        const QVariantMap company{{QStringLiteral("c"), book.company.trimmed()},
                                  {QStringLiteral("m"), book.currency.trimmed()}};
        if (c.scalar(QStringLiteral("update tCompanyInfo set fCompanyName = :c, fNatureMoney = :m returning 1"), company)
                .isNull())
            c.exec(QStringLiteral("insert into tCompanyInfo(fCompanyName, fNatureMoney) values (:c, :m)"), company);
    }
    t.commit();
}

int AccountBooks::create(const NewAccountBook& book, QWidget* progressParent) {
    Q_UNUSED(progressParent);
    const QString database = checkDatabaseName(book.database);
    if (nameTaken(book.name)) throw DbError(QStringLiteral("当前帐套名已经存在！"));
    if (databaseExists(database)) throw DbError(QStringLiteral("当前数据库名已经存在！"));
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
    const QString path = file.absoluteFilePath();  // never taken for an option
    const QString database = checkDatabaseName(book.database);
    if (nameTaken(book.name)) throw DbError(QStringLiteral("当前帐套名已经存在！"));
    if (databaseExists(database)) throw DbError(QStringLiteral("当前数据库名已经存在！"));
    const PgTool pg = tool();
    // is it an archive at all? (reads only the file)
    if (!pg.run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), path}, progressParent, {}).ok)
        throw DbError(badBackupText());

    createDatabase(database, QStringLiteral("template0"));
    int id = 0;
    try {
        const PgTool::Result restored = pg.run(
            QStringLiteral("pg_restore"),
            pg.connectionArgs(database) + QStringList{QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                                                      QStringLiteral("--exit-on-error"),
                                                      QStringLiteral("--single-transaction"), path},
            progressParent, QStringLiteral("正在引入帐套..."));
        if (!restored.ok) throw DbError(badBackupText() + QStringLiteral("\r\n") + restored.firstError());
        int takeEffect = 0;
        {
            Connection c;
            c.setParams(dm_.sys().params());
            c.setDatabase(database);
            c.open();
            if (!c.scalar(QStringLiteral("select to_regclass('tbooksetting') is not null")).toBool())
                throw DbError(badBackupText());
            // the file itself is the copy of the book as it was
            upgrade::upgrade(c, upgrade::programSteps(upgrade::Kind::Account));
            takeEffect = c.scalar(QStringLiteral("select fTakeEffect from tBookSetting where fID = 1")).toInt();
        }
        ProcCall call(dm_.sys(), QStringLiteral("spDoAccountSet"));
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

QString AccountBooks::backupFolder(const QString& bookFolder) {
    const QString stored = bookFolder.trimmed();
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
    if (!dumped.ok) throw DbError(dumped.firstError());
    if (std::rename(QFile::encodeName(part.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw DbError(QStringLiteral("无法写入文件: ") + target.absoluteFilePath());
    part.setAutoRemove(false);
}

QStringList AccountBooks::upgradeAll(QWidget* progressParent) {
    QStringList problems;
    QList<upgrade::Step> steps;
    try {
        steps = upgrade::programSteps(upgrade::Kind::Account);
    } catch (const DbError& e) {
        return {e.message()};
    }
    const int latest = upgrade::latestVersion(steps);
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
            c.open();
            version = upgrade::schemaVersion(c);
        } catch (const DbError& e) {
            qWarning("account book %s not checked for an upgrade: %s", qPrintable(database), e.what());
            continue;
        }
        if (version == latest) continue;
        if (version > latest) {
            problems << failed + upgrade::newerText(version, latest);
            continue;
        }
        try {
            const QString file =
                QDir(backupFolder(books.value(i, QStringLiteral("aFilePath")).toString()))
                    .filePath(QStringLiteral("%1-v%2-%3.backup")
                                  .arg(database)
                                  .arg(version)
                                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"))));
            backup(id, file, progressParent);
            const upgrade::Outcome o = upgrade::upgrade(c, steps);
            qInfo("account book %s upgraded from version %d to %d (backup %s)", qPrintable(database), o.from, o.to,
                  qPrintable(file));
        } catch (const DbError& e) {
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

}  // namespace tessor::server
