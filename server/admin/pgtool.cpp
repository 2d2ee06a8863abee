/*
 * Runs PostgreSQL client tools as child processes and reports how they ended. program finds the
 * executable and connectionArgs builds the server options. run starts the tool with the password
 * only in its environment and waits in a local event loop that ignores user input, showing a busy
 * dialog after one second. Result::firstError pulls the first message out of what the tool wrote
 * to standard error.
 */
#include "server/admin/pgtool.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#include "database/connection.h"

namespace tessor::server {

PgTool::PgTool(ConnectionParams params, QString binDir, int serverMajor)
    : params_(std::move(params)), binDir_(std::move(binDir)), serverMajor_(serverMajor) {}

QString PgTool::program(const QString& name) const {
    auto executable = [](const QString& path) {
        const QFileInfo f(path);
        return f.isFile() && f.isExecutable();
    };
    // With a binDir set, only that folder is tried. The PATH is searched only when binDir is
    // empty, after the folder for the known major version.
    if (!binDir_.isEmpty()) {
        const QString p = QDir(binDir_).filePath(name);
        if (executable(p)) return p;
    } else {
        const QString versioned = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(serverMajor_).arg(name);
        if (serverMajor_ > 0 && executable(versioned)) return versioned;
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty()) return found;
    }
    throw DbError(QStringLiteral("找不到程序 %1，请安装 PostgreSQL 客户端工具！").arg(name));
}

// --no-password makes the tool fail instead of prompting when the password in the environment is
// refused.
QStringList PgTool::connectionArgs(const QString& database) const {
    return {QStringLiteral("--host=") + params_.host, QStringLiteral("--port=") + QString::number(params_.port),
            QStringLiteral("--username=") + params_.user, QStringLiteral("--no-password"),
            QStringLiteral("--dbname=") + database};
}

PgTool::Result PgTool::run(const QString& name, const QStringList& args, QWidget* parent, const QString& label) const {
    Result result;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), params_.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
    // C messages keep standard error in English, so the prefixes stripped by firstError match.
    env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    process.setProgram(program(name));
    process.setArguments(args);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());

    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Among the errors, only FailedToStart ends the loop, because in that case finished is never
    // emitted.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    std::unique_ptr<QProgressDialog> progress;
    QTimer later;
    later.setSingleShot(true);
    if (parent) {
        QObject::connect(&later, &QTimer::timeout, &loop, [&] {
            progress = std::make_unique<QProgressDialog>(label, QString(), 0, 0, parent);
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumDuration(0);
            progress->show();
        });
        later.start(1000);
    }
    process.start();
    // user input waits: nothing may start a second operation meanwhile
    if (process.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
    later.stop();
    progress.reset();
    result.errors = QString::fromUtf8(process.readAllStandardError());
    // On failure to start, the error string replaces standard error and ok stays false.
    if (process.error() == QProcess::FailedToStart) {
        result.errors = process.errorString();
        return result;
    }
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}

QString PgTool::Result::firstError() const {
    // Example: "pg_restore: error: could not connect" yields "could not connect". The whole
    // trimmed text is returned only when every line strips down to nothing.
    for (QString line : errors.split(u'\n', Qt::SkipEmptyParts)) {
        line = line.trimmed();
        // "pg_restore: error: …"
        for (const char* prefix : {"pg_restore:", "pg_dump:"})
            if (line.startsWith(QLatin1String(prefix))) line = line.mid(qsizetype(strlen(prefix))).trimmed();
        for (const char* kind : {"error:", "fatal:", "warning:"})
            if (line.startsWith(QLatin1String(kind))) line = line.mid(qsizetype(strlen(kind))).trimmed();
        if (!line.isEmpty()) return line;
    }
    return errors.trimmed();
}

}  // namespace tessor::server
