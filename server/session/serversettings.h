#pragma once

#include <QString>

namespace tessor::server {

// server.ini, read once at start-up. Missing keys take the defaults below.
//   [ConnetString] Provider, PassWord, PSI, UserId   how clients and the server log in
//   [Lan] ServerName, [Remote] ServerName            the data source handed to each kind of client
//   [Server] Port (1981), SystemDatabase (TessorSys) where the server listens, which database is the system one
//   [Server] TemplateDatabase (tessortem)            what new account books are copies of
//   [Server] PgBinDir                                 where pg_dump and pg_restore are (found when empty)
//   [Server] MessageFolder                            where received-message lists are saved (empty: the
//                                                     user's application data folder)
struct ServerSettings {
    QString provider = QStringLiteral("SQLOLEDB.1");
    QString password;
    QString psi = QStringLiteral("True");
    QString userId = QStringLiteral("sa");
    QString lanServer = QStringLiteral("127.0.0.1");
    QString remoteServer = QStringLiteral("127.0.0.1");
    quint16 port = 1981;
    QString systemDatabase = QStringLiteral("TessorSys");
    QString templateDatabase = QStringLiteral("tessortem");
    QString pgBinDir;
    QString messageFolder;

    static ServerSettings load(const QString& iniPath);
    QString lanString() const;
    QString remoteString() const;
};

}  // namespace tessor::server
