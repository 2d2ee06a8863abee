#pragma once

#include <QStringList>
#include <QTcpSocket>

#include "protocol/framer.h"

namespace tessor::test {

// A client speaking the session protocol over a real socket, message by message.
class RawClient {
public:
    bool connectTo(quint16 port, int timeoutMs = 5000);
    void send(const QString& message);       // one framed message
    void sendBytes(const QByteArray& bytes);  // exactly these bytes
    // The next message from the server, or a null string after the timeout.
    QString next(int timeoutMs = 5000);
    // True when nothing arrives within the time.
    bool silent(int ms = 300);
    bool waitClosed(int timeoutMs = 5000);
    QString localIp() const { return socket.localAddress().toString(); }
    quint16 localPort() const { return socket.localPort(); }

    QTcpSocket socket;

private:
    protocol::Framer framer_;
    QStringList pending_;
};

}  // namespace tessor::test
