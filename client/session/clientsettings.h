#pragma once

#include <QString>

namespace tessor::client {

// Client.ini, beside the program (or the file given with --config):
//   [Client] ServerAddress (127.0.0.1)   IPv4 address of Tessorsrv, used as an address
//            IsRemote (False)            link kind: trimmed "False" is "Lan", anything else "Rem"
//            ServerPort (1981)           where Tessorsrv listens
//            SystemDatabase (TessorSys)  name of the system database
//   [Report] CompanyName ()              company named in printed titles (default: the company record)
struct ClientSettings {
    QString path;
    QString serverAddress = QStringLiteral("127.0.0.1");
    QString isRemote = QStringLiteral("False");
    quint16 serverPort = 1981;
    QString systemDatabase = QStringLiteral("TessorSys");
    // [Report] CompanyName: the company printed in report titles; when empty, the
    // account book's company record names it.
    QString reportCompany;

    static ClientSettings load(const QString& iniPath);
    static QString defaultPath();  // Client.ini in the program's folder
    QString linkKind() const;
    // Writes "ServerAddress" at once, keeping the rest of the file.
    bool saveServerAddress(const QString& address) const;
};

}  // namespace tessor::client
