#pragma once

#include <QStringList>
#include <QTcpSocket>

#include "protocol/framer.h"

namespace tessor::test {

// A client speaking the session protocol over a real socket, message by message.
class RawClient {
public:
    bool connectTo(quint16 port, int timeoutMs = 5000);
    // One message: NUL-terminated as our programs send it, or, for a plain peer
    // (terminates = false), the bare text as the protocol itself has it.
    void send(const QString& message);
    void sendBytes(const QByteArray& bytes);  // exactly these bytes
    // The next message from the server, or a null string after the timeout.
    QString next(int timeoutMs = 5000);
    // True when nothing arrives within the time.
    bool silent(int ms = 300);
    bool waitClosed(int timeoutMs = 5000);
    QString localIp() const { return socket.localAddress().toString(); }
    quint16 localPort() const { return socket.localPort(); }

    // True once the server has ended a message with a NUL.
    bool serverTerminates() const { return framer_.peerTerminates(); }

    QTcpSocket socket;
    bool terminates = true;

private:
    protocol::Framer framer_;
    QStringList pending_;
};

}  // namespace tessor::test
