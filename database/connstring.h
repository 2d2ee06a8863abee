#pragma once

#include <QString>
#include <optional>

namespace tessor {

// The connection string the server hands to clients, in the ADO form:
// Provider=…;PassWord="…";Persist Security Info=…;User ID=…;Data Source=…;
QString buildConnectionString(const QString& provider, const QString& password, const QString& persistSecurityInfo,
                              const QString& userId, const QString& dataSource);

// Where and as whom to reach PostgreSQL.
struct ConnectionParams {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString user;
    QString password;

    // Reads a connection string of the form above. Keys compare case-insensitively;
    // a value in double quotes may hold ';'. "Data Source" is host or host,port.
    // Empty when the string names no data source or a port that is no port.
    static std::optional<ConnectionParams> parse(const QString& connectionString);
};

}  // namespace tessor
