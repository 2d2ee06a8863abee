/*
 * Reads numbered SQL upgrade steps from a built-in resource folder, or from a folder named by the
 * environment, and applies them to a database in order, recording each one in tSchemaVersion.
 * stepsInFolder checks file names and gapless numbering as it reads, and programSteps chooses the
 * folder. upgrade reads the current version and refuses a database newer than the steps. It then
 * runs each missing step in its own transaction under an exclusive lock on the version table, so a
 * step and its version row commit together. The text helpers build the messages that the client
 * and the tool show.
 */
#include "database/upgrade.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace tessor::upgrade {

namespace {

QString builtInFolder(Kind kind) {
    return kind == Kind::Account ? QStringLiteral(":/upgrade/account") : QStringLiteral(":/upgrade/system");
}

bool hasVersionTable(Connection& c) {
    return c.scalar(QStringLiteral("select to_regclass('tschemaversion') is not null")).toBool();
}

}  // namespace

QList<Step> stepsInFolder(const QString& folder) {
    // Four digits, an underscore, then letters, digits or underscores: 0002_add_index.sql matches,
    // while 2_add.sql or 0002-add.sql throws.
    static const QRegularExpression named(QStringLiteral("^(\\d{4})_[A-Za-z0-9_]+\\.sql$"));
    QList<Step> steps;
    const QDir dir(folder);
    if (!dir.exists()) return steps;
    // Sorting by name gives numeric order only because the prefix is zero-padded to four digits:
    // 0002 sorts before 0010.
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QRegularExpressionMatch m = named.match(file);
        if (!m.hasMatch())
            throw DbError(QStringLiteral("升级步骤文件名应为 NNNN_名称.sql：%1").arg(dir.filePath(file)));
        const int version = m.captured(1).toInt();
        // latestVersion of an empty list is 1, so the first file must be 0002 and each later file
        // exactly one higher; a gap or a duplicate number throws.
        if (version != latestVersion(steps) + 1)
            throw DbError(QStringLiteral("升级步骤应从 0002 起依次编号：%1").arg(dir.filePath(file)));
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly)) throw DbError(QStringLiteral("无法读取升级步骤：%1").arg(dir.filePath(file)));
        steps.append(Step{version, file, QString::fromUtf8(f.readAll())});
    }
    return steps;
}

QList<Step> programSteps(Kind kind) {
    const QString tried = qEnvironmentVariable("TESSOR_UPGRADE_STEPS");
    if (tried.isEmpty()) return stepsInFolder(builtInFolder(kind));
    return stepsInFolder(
        QDir(tried).filePath(kind == Kind::Account ? QStringLiteral("account") : QStringLiteral("system")));
}

// Without steps, the database stays at the base version 1.
int latestVersion(const QList<Step>& steps) { return steps.isEmpty() ? 1 : steps.last().version; }

int programVersion(Kind kind) { return latestVersion(programSteps(kind)); }

// query_to_xml runs the inner query from text, so tSchemaVersion is not named in the outer
// statement, which can therefore be planned even where the table does not exist.
int schemaVersion(Connection& c) {
    // one round trip: the table is read only where it exists (a book made before versions
    // were kept has none and is version 1)
    return c
        .scalar(QStringLiteral(
            "select coalesce((select (xpath('/row/v/text()', query_to_xml("
            "'select max(fVersion) as v from tSchemaVersion', false, true, '')))[1]::text::integer"
            " where to_regclass('tschemaversion') is not null), 1)"))
        .toInt();
}

Outcome upgrade(Connection& c, const QList<Step>& steps) {
    Outcome out;
    // from and to start equal, so a database that is already current returns from == to and no
    // applied names.
    out.from = out.to = schemaVersion(c);
    const int latest = latestVersion(steps);
    if (out.from > latest) throw VersionError(newerText(out.from, latest));
    for (const Step& step : steps) {
        // Steps at or below the version already reached are in the database and are skipped.
        if (step.version <= out.to) continue;
        Transaction t(c);
        try {
            // The table is created inside the step's transaction, so if the first step fails, the
            // table's creation rolls back with it.
            if (!hasVersionTable(c)) {
                // a database made before versions were kept is version 1
                c.exec(
                    QStringLiteral("create table if not exists tSchemaVersion ("
                                   " fVersion integer primary key check (fVersion >= 1),"
                                   " fStep varchar(100) not null,"
                                   " fApplied timestamp(0) not null default localtimestamp(0));"
                                   "insert into tSchemaVersion (fVersion, fStep) values (1, 'base')"));
            }
            // another upgrader of this database waits here, then finds the step done
            c.exec(QStringLiteral("lock table tSchemaVersion in exclusive mode"));
            // The version is read again under the lock, because another upgrader may have applied
            // this step while this one waited.
            const int now = schemaVersion(c);
            // Commits only the lock and any version table made; out.to takes the version found,
            // and the step is not listed as applied.
            if (now >= step.version) {
                t.commit();
                out.to = now;
                continue;
            }
            c.exec(step.sql);
            c.exec(QStringLiteral("insert into tSchemaVersion (fVersion, fStep) values (:v, :n)"),
                   {{QStringLiteral("v"), step.version}, {QStringLiteral("n"), step.name}});
            t.commit();
        } catch (const DbError& e) {
            // The error is rethrown naming the step and keeping the original SQL state; later
            // steps are not tried.
            throw DbError(stepFailedText(step.name, e.message()), e.sqlState());
        }
        out.to = step.version;
        out.applied << step.name;
    }
    return out;
}

QString newerText(int database, int program) {
    return QStringLiteral("数据库版本(%1)高于程序版本(%2)，请使用新版程序！").arg(database).arg(program);
}

QString mismatchText(int book, int program) {
    return QStringLiteral("帐套版本(%1)与程序版本(%2)不符，请先在服务器端升级帐套！").arg(book).arg(program);
}

QString stepFailedText(const QString& step, const QString& error) {
    return QStringLiteral("升级步骤 %1 失败：%2").arg(step, error);
}

}  // namespace tessor::upgrade
