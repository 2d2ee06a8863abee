/*
 * Reads Client.ini into a ClientSettings whose member defaults stay in place for every key that is
 * missing or rejected, and writes back only the server address.
 */
#include "client/session/clientsettings.h"

#include <QCoreApplication>
#include <QDir>

#include "database/ini.h"
#include "protocol/messages.h"

namespace tessor::client {

namespace {
const QString kSection = QStringLiteral("Client");
}

ClientSettings ClientSettings::load(const QString& iniPath) {
    const IniFile ini(iniPath);
    ClientSettings s;
    s.path = iniPath;
    s.serverAddress = ini.value(kSection, QStringLiteral("ServerAddress"), s.serverAddress);
    s.isRemote = ini.value(kSection, QStringLiteral("IsRemote"), s.isRemote);
    bool ok = false;
    // Kept only if it parses and lies in 1–65535; "0", "70000" or text leaves 1981.
    const uint port = ini.value(kSection, QStringLiteral("ServerPort")).toUInt(&ok);
    if (ok && port > 0 && port <= 65535) s.serverPort = quint16(port);
    const QString sys = ini.value(kSection, QStringLiteral("SystemDatabase"));
    // An empty value keeps the default database name.
    if (!sys.isEmpty()) s.systemDatabase = sys;
    s.reportCompany = ini.value(QStringLiteral("Report"), QStringLiteral("CompanyName"));
    return s;
}

QString ClientSettings::defaultPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Client.ini"));
}

QString ClientSettings::linkKind() const { return protocol::linkKindFor(isRemote); }

// Reopens the file at path, so other keys already saved there are kept.
bool ClientSettings::saveServerAddress(const QString& address) const {
    IniFile ini(path);
    ini.setValue(kSection, QStringLiteral("ServerAddress"), address);
    return ini.save();
}

}  // namespace tessor::client
