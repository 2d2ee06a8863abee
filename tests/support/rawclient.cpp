/*
 * Connects a QTcpSocket to localhost and frames outgoing text with Framer. Incoming bytes go
 * through the same framer, complete messages queue in pending_, and next hands them out one at a
 * time.
 */
#include "tests/support/rawclient.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTest>

namespace tessor::test {

bool RawClient::connectTo(quint16 port, int timeoutMs) {
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(timeoutMs);
}

void RawClient::send(const QString& message) { sendBytes(protocol::Framer::encode(message, terminates)); }

void RawClient::sendBytes(const QByteArray& bytes) {
    socket.write(bytes);
    socket.flush();
}

QString RawClient::next(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Messages already queued are returned without reading the socket again. A null string means
    // the deadline passed, or the socket is no longer connected and has nothing left to read.
    while (pending_.isEmpty()) {
        if (socket.bytesAvailable() == 0) {
            // let the application's own sockets (a server in this process) run too
            QTest::qWait(5);
            if (socket.bytesAvailable() == 0 && deadline.hasExpired()) return {};
            if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0) return {};
            continue;
        }
        pending_ += framer_.feed(socket.readAll());
    }
    return pending_.takeFirst();
}

// A message that does arrive within the time is consumed and lost to later next calls.
bool RawClient::silent(int ms) { return next(ms).isNull(); }

bool RawClient::waitClosed(int timeoutMs) {
    return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

}  // namespace tessor::test
