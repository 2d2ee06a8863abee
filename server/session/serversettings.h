#pragma once

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

namespace tessor::server {

// server.ini, read once at start-up. Missing keys take the defaults below.
//   [ConnetString] Provider, PassWord, PSI, UserId   the login handed to clients in the Connect reply
//   [Lan] ServerName, [Remote] ServerName            the data source handed to each kind of client
//   [Server] Port (1981), SystemDatabase (TessorSys) where the server listens, which database is the system one
//   [Server] TemplateDatabase (tessortem)            what new account books are copies of
//   [Server] PgBinDir                                 where pg_dump and pg_restore are (found when empty)
//   [Server] MessageFolder                            where received-message lists are saved (empty: the
//                                                     user's application data folder)
//   [Server] OwnerUserId, OwnerPassWord               the server's own login, owner of the databases; never
//                                                     handed out (empty: the login of [ConnetString])
//   [Server] ImportUserId, ImportPassWord             the login that restores an imported book, owning
//                                                     nothing but it meanwhile (empty: the server's own)
//   [Server] AllowedClients                           address ranges ("10.0.0.0/24, 192.168.1.7") that get
//                                                     the Connect reply (empty: every address)
struct ServerSettings {
    QString provider = QStringLiteral("SQLOLEDB.1");
    // The login the server itself works as: the owner's when OwnerUserId is given,
    // else that of [ConnetString].
    QString password;
    QString psi = QStringLiteral("True");
    QString userId = QStringLiteral("sa");
    // The login handed to clients when it is not the server's own (OwnerUserId given).
    QString clientUserId;
    QString clientPassword;
    QString importUserId;
    QString importPassword;
    QString allowedClients;
    QString lanServer = QStringLiteral("127.0.0.1");
    QString remoteServer = QStringLiteral("127.0.0.1");
    quint16 port = 1981;
    QString systemDatabase = QStringLiteral("TessorSys");
    QString templateDatabase = QStringLiteral("tessortem");
    QString pgBinDir;
    QString messageFolder;

    static ServerSettings load(const QString& iniPath);
    // The server's own connection strings.
    QString lanString() const;
    QString remoteString() const;
    // What the Connect replies carry: the client login.
    QString clientLanString() const;
    QString clientRemoteString() const;

    // The ranges of AllowedClients; an entry that is no address or range is left out
    // (and reported by badAllowedClients()).
    QList<QPair<QHostAddress, int>> allowedRanges() const;
    QStringList badAllowedClients() const;
    bool clientAllowed(const QHostAddress& peer) const;
};

}  // namespace tessor::server
