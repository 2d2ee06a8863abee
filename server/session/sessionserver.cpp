#include "server/session/sessionserver.h"

#include <QTcpSocket>

namespace tessor::server {

SessionServer::SessionServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &SessionServer::accept);
}

SessionServer::~SessionServer() {
    for (Client* c : connections_) {
        c->socket->disconnect(this);
        c->socket->abort();
        delete c->socket;
        delete c;
    }
}

bool SessionServer::listen(quint16 port) {
    // Qt listens with a backlog of 50: a burst of clients would wait for SYN retries.
    server_.setListenBacklogSize(1024);
    server_.setMaxPendingConnections(1024);
    return server_.listen(QHostAddress::AnyIPv4, port);
}

void SessionServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto* c = new Client{socket, socket->peerAddress().toString(), socket->peerPort(), protocol::Framer(), {}};
        connections_.append(c);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError e) {
            switch (e) {
                // a peer that goes away is no error to report: the connection simply leaves
                case QAbstractSocket::RemoteHostClosedError: break;
                case QAbstractSocket::HostNotFoundError: Q_EMIT socketError(LookupError); break;
                case QAbstractSocket::ConnectionRefusedError:
                case QAbstractSocket::SocketTimeoutError: Q_EMIT socketError(ConnectError); break;
                default: Q_EMIT socketError(ReceiveError);
            }
            if (socket->state() == QAbstractSocket::UnconnectedState) drop(socket);
        });
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void SessionServer::read(QTcpSocket* socket) {
    Client* c = find(socket);
    if (!c) return;
    const QList<QString> messages = c->framer.feed(socket->readAll());
    const bool overflowed = c->framer.overflowed();
    const QString ip = c->ip;
    const quint16 port = c->port;
    for (const QString& m : messages) {
        // a handler may have closed this connection
        if (!find(socket)) return;
        Q_EMIT messageReceived(ip, port, m);
    }
    if (overflowed && find(socket)) socket->abort();
}

void SessionServer::drop(QTcpSocket* socket) {
    for (qsizetype i = 0; i < connections_.size(); ++i) {
        if (connections_[i]->socket == socket) {
            delete connections_[i];
            connections_.removeAt(i);
            socket->deleteLater();
            return;
        }
    }
}

SessionServer::Client* SessionServer::find(const QString& ip, quint16 port) const {
    for (Client* c : connections_)
        if (c->ip == ip && c->port == port) return c;
    return nullptr;
}

SessionServer::Client* SessionServer::find(QTcpSocket* socket) const {
    for (Client* c : connections_)
        if (c->socket == socket) return c;
    return nullptr;
}

bool SessionServer::hasPeer(const QString& ip, quint16 port) const { return find(ip, port) != nullptr; }

QString SessionServer::announcedHost(const QString& ip, quint16 port) const {
    const Client* c = find(ip, port);
    return c ? c->announcedHost : QString();
}

void SessionServer::setAnnouncedHost(const QString& ip, quint16 port, const QString& host) {
    if (Client* c = find(ip, port)) c->announcedHost = host;
}

bool SessionServer::send(const QString& ip, quint16 port, const QString& message) {
    Client* c = find(ip, port);
    if (!c || c->socket->state() != QAbstractSocket::ConnectedState) return false;
    const QByteArray bytes = protocol::Framer::encode(message, c->framer.peerTerminates());
    if (c->socket->write(bytes) != bytes.size()) {
        Q_EMIT socketError(SendError);
        return false;
    }
    // out now, not when the event loop gets round to it behind other clients' messages
    c->socket->flush();
    return true;
}

bool SessionServer::sendAndClose(const QString& ip, quint16 port, const QString& message) {
    const bool sent = send(ip, port, message);
    if (Client* c = find(ip, port)) c->socket->disconnectFromHost();
    return sent;
}

}  // namespace tessor::server
