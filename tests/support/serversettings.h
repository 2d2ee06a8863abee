#pragma once

#include "server/session/serversettings.h"
#include "tests/support/testdb.h"

namespace tessor::test {

// Settings of a server run inside a test: the test cluster, the given system database,
// a free port unless one is named.
inline server::ServerSettings serverSettings(const QString& systemDatabase, quint16 port = 0) {
    const ConnectionParams p = clusterParams();
    server::ServerSettings s;
    s.password = p.password;
    s.userId = p.user;
    s.lanServer = QStringLiteral("%1,%2").arg(p.host).arg(p.port);
    s.remoteServer = s.lanServer;
    s.systemDatabase = systemDatabase;
    s.port = port;
    return s;
}

}  // namespace tessor::test
