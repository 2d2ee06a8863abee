/*
 * Reads server.ini into ServerSettings, where each missing key keeps the member's default, and
 * builds connection strings for the server's own login and for the login handed to clients. When
 * OwnerUserId is given, the [ConnetString] login moves to the client fields and the owner's login
 * takes its place. The client strings fall back to the server's own only when no owner is given.
 * AllowedClients is split into entries, each parsed as an IPv4 range.
 */
#include "server/session/serversettings.h"

#include <QRegularExpression>
#include <QStringList>

#include "database/connstring.h"
#include "database/ini.h"

namespace tessor::server {

ServerSettings ServerSettings::load(const QString& iniPath) {
    const IniFile ini(iniPath);
    ServerSettings s;
    s.provider = ini.value(QStringLiteral("ConnetString"), QStringLiteral("Provider"), s.provider);
    s.password = ini.value(QStringLiteral("ConnetString"), QStringLiteral("PassWord"), s.password);
    s.psi = ini.value(QStringLiteral("ConnetString"), QStringLiteral("PSI"), s.psi);
    s.userId = ini.value(QStringLiteral("ConnetString"), QStringLiteral("UserId"), s.userId);
    const QString owner = ini.value(QStringLiteral("Server"), QStringLiteral("OwnerUserId")).trimmed();
    // The client fields must copy userId and password before the owner's login overwrites them.
    if (!owner.isEmpty()) {
        s.clientUserId = s.userId;
        s.clientPassword = s.password;
        s.userId = owner;
        s.password = ini.value(QStringLiteral("Server"), QStringLiteral("OwnerPassWord"));
    }
    s.importUserId = ini.value(QStringLiteral("Server"), QStringLiteral("ImportUserId")).trimmed();
    s.importPassword = ini.value(QStringLiteral("Server"), QStringLiteral("ImportPassWord"));
    s.allowedClients = ini.value(QStringLiteral("Server"), QStringLiteral("AllowedClients"));
    s.lanServer = ini.value(QStringLiteral("Lan"), QStringLiteral("ServerName"), s.lanServer);
    s.remoteServer = ini.value(QStringLiteral("Remote"), QStringLiteral("ServerName"), s.remoteServer);
    bool ok = false;
    // A value that is not a number, or is above 65535 (for example "70000"), leaves the port at
    // 1981.
    const uint port = ini.value(QStringLiteral("Server"), QStringLiteral("Port")).toUInt(&ok);
    if (ok && port <= 65535) s.port = quint16(port);
    s.systemDatabase = ini.value(QStringLiteral("Server"), QStringLiteral("SystemDatabase"), s.systemDatabase);
    s.templateDatabase = ini.value(QStringLiteral("Server"), QStringLiteral("TemplateDatabase"), s.templateDatabase);
    s.pgBinDir = ini.value(QStringLiteral("Server"), QStringLiteral("PgBinDir"), s.pgBinDir);
    s.messageFolder = ini.value(QStringLiteral("Server"), QStringLiteral("MessageFolder"), s.messageFolder);
    return s;
}

QString ServerSettings::lanString() const { return buildConnectionString(provider, password, psi, userId, lanServer); }

QString ServerSettings::remoteString() const {
    return buildConnectionString(provider, password, psi, userId, remoteServer);
}

QString ServerSettings::clientLanString() const {
    if (clientUserId.isEmpty()) return lanString();
    return buildConnectionString(provider, clientPassword, psi, clientUserId, lanServer);
}

QString ServerSettings::clientRemoteString() const {
    if (clientUserId.isEmpty()) return remoteString();
    return buildConnectionString(provider, clientPassword, psi, clientUserId, remoteServer);
}

namespace {

QStringList entries(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
}

}  // namespace

QList<QPair<QHostAddress, int>> ServerSettings::allowedRanges() const {
    QList<QPair<QHostAddress, int>> ranges;
    for (const QString& e : entries(allowedClients)) {
        auto range = QHostAddress::parseSubnet(e.contains(u'/') ? e : e + QStringLiteral("/32"));
        if (range.first.protocol() == QAbstractSocket::IPv4Protocol && range.second >= 0) ranges.append(range);
    }
    return ranges;
}

QStringList ServerSettings::badAllowedClients() const {
    QStringList bad;
    for (const QString& e : entries(allowedClients)) {
        auto range = QHostAddress::parseSubnet(e.contains(u'/') ? e : e + QStringLiteral("/32"));
        // This test is the exact negation of the one in allowedRanges(), so each entry lands in
        // exactly one of the two lists.
        if (range.first.protocol() != QAbstractSocket::IPv4Protocol || range.second < 0) bad << e;
    }
    return bad;
}

bool ServerSettings::clientAllowed(const QHostAddress& peer) const {
    // Only text with no entries at all admits everyone. If every entry is bad, allowedRanges() is
    // empty and no peer matches.
    if (entries(allowedClients).isEmpty()) return true;
    for (const auto& range : allowedRanges())
        if (peer.isInSubnet(range)) return true;
    return false;
}

}  // namespace tessor::server
