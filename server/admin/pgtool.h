#pragma once

#include <QString>
#include <QStringList>

#include "database/connstring.h"

class QWidget;

namespace tessor::server {

// pg_dump and pg_restore, run as child processes: the arguments go as a list (no
// shell), the password only into the child's environment (PGPASSWORD).
class PgTool {
public:
    struct Result {
        bool ok = false;    // started, finished normally, exit code 0
        QString errors;     // what the tool wrote to standard error
        QString firstError() const;  // its first message, without the program's prefix
    };

    // `binDir` from the settings; when empty the tools of the server's major version
    // are looked for, then the PATH.
    PgTool(ConnectionParams params, QString binDir, int serverMajor);

    // Throws DbError when the program cannot be found.
    QString program(const QString& name) const;
    // Connection options for a tool that talks to the server.
    QStringList connectionArgs(const QString& database) const;
    // Runs the tool to its end, keeping the window responsive; past a second a
    // progress dialog (when `parent` is given) shows that it is busy.
    Result run(const QString& name, const QStringList& args, QWidget* parent, const QString& label) const;

private:
    ConnectionParams params_;
    QString binDir_;
    int serverMajor_;
};

}  // namespace tessor::server
