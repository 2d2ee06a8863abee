#pragma once

#include <QProcess>
#include <QTemporaryDir>

namespace tessor::test {

// Tessorsrv run as a process of its own on a free port, against `systemDatabase`.
class ServerProcess {
public:
    explicit ServerProcess(const QString& systemDatabase, const QString& extraIni = {});
    ~ServerProcess();

    bool start(int timeoutMs = 15000);
    bool headless = false;  // --headless, with no display in its environment
    void stop();
    quint16 port() const { return port_; }
    qint64 pid() const { return process_.processId(); }
    QString iniPath() const { return dir_.filePath(QStringLiteral("server.ini")); }
    // Standard error so far: the message boxes it answered, as "MSGBOX kind: text".
    QString errors();
    // Standard output so far. Both go to files, so a server that writes much is never
    // held up by a caller that is not reading.
    QString output();
    QProcess& process() { return process_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;

};

QString binDir();  // where the programs are (TESSOR_BIN_DIR)

}  // namespace tessor::test
