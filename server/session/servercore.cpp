#include "server/session/servercore.h"

#include <QDateTime>

#include "protocol/messages.h"
#include "widgets/msgbox.h"

namespace tessor::server {

using protocol::ClientRequest;

ServerCore::ServerCore(TdmServer& dm, QObject* parent) : QObject(parent), dm_(dm) {
    connect(&sessions_, &SessionServer::messageReceived, this, &ServerCore::handle);
}

bool ServerCore::listen() { return sessions_.listen(dm_.settings().port); }

bool ServerCore::startUp(QWidget* window) {
    const bool listening = listen();
    if (!listening) msg::error(window, sessions_.errorString());
    try {
        dm_.open(listening);
    } catch (const DbError& e) {
        msg::error(nullptr, QStringLiteral("获取数据失败！\r\n") + e.message());
        return false;
    }
    return true;
}

void ServerCore::setReceived(const QStringList& lines) {
    received_ = lines;
    Q_EMIT receivedChanged();
}

void ServerCore::handle(const QString& ip, quint16 port, const QString& message) {
    const ClientRequest r = protocol::parseClientMessage(message);
    try {
        switch (r.kind) {
            case ClientRequest::Connect:
                if (r.linkKind == QLatin1String("Lan"))
                    sessions_.send(ip, port, protocol::connectReply(dm_.settings().lanString()));
                else if (r.linkKind == QLatin1String("Rem"))
                    sessions_.send(ip, port, protocol::connectReply(dm_.settings().remoteString()));
                dm_.addClient(ip, r.hostName, port, QDateTime::currentDateTime());
                Q_EMIT clientArrived();
                break;
            case ClientRequest::OpenAccount:
                if (r.openAccountValid) dm_.setAccount(ip, port, r.accountBook, r.userName);
                break;
            case ClientRequest::Close:
                dm_.removeClient(ip, port);
                Q_EMIT clientDeparted();
                break;
            case ClientRequest::Message:
                received_ += protocol::receivedEntries(QDateTime::currentDateTime(), r.text);
                Q_EMIT receivedChanged();
                break;
            case ClientRequest::Unknown:
                break;
        }
    } catch (const DbError& e) {
        qWarning("tState not changed for %s:%u: %s", qPrintable(ip), port, e.what());
    }
}

void ServerCore::disconnectRow(int row) {
    const StateRow* r = dm_.state()->row(row);
    if (!r) return;
    const StateRow copy = *r;
    sessions_.sendAndClose(copy.ip, quint16(copy.port), protocol::disconnectMessage());
    try {
        dm_.removeRow(copy.id);
    } catch (const DbError& e) {
        qWarning("tState row %d not deleted: %s", copy.id, e.what());
    }
}

void ServerCore::disconnectAll() {
    const QList<StateRow> rows = dm_.state()->rows();
    for (const StateRow& r : rows) {
        sessions_.sendAndClose(r.ip, quint16(r.port), protocol::disconnectMessage());
        try {
            dm_.removeRow(r.id);
        } catch (const DbError& e) {
            qWarning("tState row %d not deleted: %s", r.id, e.what());
        }
    }
    try {
        dm_.reloadState();
    } catch (const DbError& e) {
        qWarning("tState not re-read: %s", e.what());
    }
}

bool ServerCore::sendTo(int row, const QString& message) {
    const StateRow* r = dm_.state()->row(row);
    return r && sessions_.send(r->ip, quint16(r->port), message);
}

int ServerCore::broadcast(const QString& message) {
    int sent = 0;
    for (const StateRow& r : dm_.state()->rows())
        if (sessions_.send(r.ip, quint16(r.port), message)) ++sent;
    return sent;
}

}  // namespace tessor::server
