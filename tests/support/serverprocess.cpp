/*
 * Writes an ini file for Tessorsrv from the cluster parameters and starts that binary from
 * TESSOR_BIN_DIR, with its stdout and stderr sent to log files in dir_. The port comes from
 * polling the stdout log for "listening on port N". The constructor must run before start because
 * it writes the ini that start passes with --config. stop, which the destructor also calls,
 * terminates the process and kills it if needed.
 */
#include "tests/support/serverprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "tests/support/testdb.h"

namespace tessor::test {

// Without the variable, the binary is looked for in the working directory.
QString binDir() { return qEnvironmentVariable("TESSOR_BIN_DIR", QStringLiteral(".")); }

ServerProcess::ServerProcess(const QString& systemDatabase, const QString& extraIni) {
    const ConnectionParams p = clusterParams();
    QFile f(iniPath());
    // If the ini cannot be opened, nothing is written, but start still launches the server with
    // that path.
    if (f.open(QIODevice::WriteOnly)) {
        const QString source = QStringLiteral("%1,%2").arg(p.host).arg(p.port);
        // Port=0 leaves the choice of port to the server, which is why start reads the port back
        // from the log.
        f.write(QStringLiteral("[ConnetString]\nPassWord=%1\nUserId=%2\n[Lan]\nServerName=%3\n[Remote]\nServerName=%3\n"
                               "[Server]\nPort=0\nSystemDatabase=%4\n")
                    .arg(p.password, p.user, source, systemDatabase)
                    .toUtf8());
        // The extra text is appended after the generated sections.
        f.write(extraIni.toUtf8());
    }
}

ServerProcess::~ServerProcess() { stop(); }

bool ServerProcess::start(int timeoutMs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList args{QStringLiteral("--config"), iniPath()};
    // Headless mode removes every display variable and passes --headless. Otherwise the server
    // gets the offscreen platform.
    if (headless) {
        for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(v));
        args << QStringLiteral("--headless");
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    env.insert(QStringLiteral("TESSOR_MSGBOX"), QStringLiteral("auto"));
    process_.setProcessEnvironment(env);
    process_.setStandardOutputFile(dir_.filePath(QStringLiteral("stdout.log")));
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("stderr.log")));
    process_.start(QDir(binDir()).filePath(QStringLiteral("Tessorsrv")), args);
    if (!process_.waitForStarted(timeoutMs)) return false;
    static const QRegularExpression listening(QStringLiteral("listening on port (\\d+)"));
    QDeadlineTimer deadline(timeoutMs);
    // The whole stdout log is reread on every round. For example, "listening on port 40123" sets
    // port_ to 40123.
    while (!deadline.hasExpired()) {
        const auto m = listening.match(output());
        if (m.hasMatch()) {
            port_ = quint16(m.captured(1).toUInt());
            return true;
        }
        // A server that exits before announcing its port counts as a failed start.
        if (process_.state() != QProcess::Running) return false;
        // Waiting 50 ms for the process to finish acts as a pause that also returns early if it
        // exits.
        process_.waitForFinished(50);
    }
    return false;
}

void ServerProcess::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // The process gets 3 seconds to exit after terminate before it is killed.
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

namespace {
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}  // namespace

QString ServerProcess::errors() { return readAll(dir_.filePath(QStringLiteral("stderr.log"))); }

QString ServerProcess::output() { return readAll(dir_.filePath(QStringLiteral("stdout.log"))); }

}  // namespace tessor::test
