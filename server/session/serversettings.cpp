#include "server/session/serversettings.h"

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
    s.lanServer = ini.value(QStringLiteral("Lan"), QStringLiteral("ServerName"), s.lanServer);
    s.remoteServer = ini.value(QStringLiteral("Remote"), QStringLiteral("ServerName"), s.remoteServer);
    bool ok = false;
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

}  // namespace tessor::server
