/*
 * Connects the session server's incoming traffic to the database state and to the received-message
 * list. startUp() listens first and then opens the database. Each batch from
 * SessionServer::arrived goes through take(), which turns greetings into state rows and hands
 * every other message to handle(). Client messages and notes are added to received_, capped at
 * kMaxReceivedLines and announced by receivedAppended, while setReceived replaces the list and
 * emits receivedChanged. Sends and disconnects pick clients by their row index in the state table.
 */
#include "server/session/servercore.h"

#include <QDateTime>

#include <cstdio>

#include "protocol/messages.h"
#include "server/admin/accountbooks.h"
#include "server/admin/bookimport.h"
#include "widgets/msgbox.h"

namespace tessor::server {

using protocol::ClientRequest;

ServerCore::ServerCore(TdmServer& dm, QObject* parent) : QObject(parent), dm_(dm) {
    connect(&sessions_, &SessionServer::arrived, this, &ServerCore::take);
    connect(&dm_, &TdmServer::databaseLinkChanged, this, [this](bool up, const QString& why) {
        note(up ? QStringLiteral("与数据库的连接已恢复，连接记录已补写") : QStringLiteral("与数据库的连接已中断：") + why);
    });
}

bool ServerCore::listen() {
    const ServerSettings& s = dm_.settings();
    // clients get their own login, never the server's
    sessions_.setConnectReplies(protocol::connectReply(s.clientLanString()),
                                protocol::connectReply(s.clientRemoteString()));
    for (const QString& bad : s.badAllowedClients())
        qWarning("AllowedClients: \"%s\" is no address or range; left out", qPrintable(bad));
    // The second argument tells the session server whether AllowedClients was left blank.
    sessions_.setAllowedClients(s.allowedRanges(), s.allowedClients.trimmed().isEmpty());
    return sessions_.listen(s.port);
}

bool ServerCore::startUp(QWidget* window) {
    // A failed listen is reported, but the database is still opened with `listening` false, and
    // startUp can still return true.
    const bool listening = listen();
    if (!listening) report(window, sessions_.errorString());
    try {
        dm_.open(listening);
    } catch (const DbError& e) {
        // A database failure is the only false result; main then exits with 1.
        report(nullptr, QStringLiteral("获取数据失败！\r\n") + e.message());
        return false;
    }
    // books of an earlier schema version; only the server that serves them does it
    if (listening)
        for (const QString& problem : AccountBooks(dm_).upgradeAll(window)) report(window, problem);
    return true;
}

void ServerCore::report(QWidget* window, const QString& text) {
    // With windows, the text goes to a message box over `window`, where null means no parent;
    // headless, it goes to a line on stderr.
    if (!headless_) {
        msg::error(window, text);
        return;
    }
    fprintf(stderr, "%s\n", qPrintable(text));
    fflush(stderr);
}

void ServerCore::setReceived(const QStringList& lines) {
    received_ = lines;
    Q_EMIT receivedChanged();
}

void ServerCore::greet(const QString& ip, quint16 port, const QString& hostName, const QDateTime& now) {
    // one row per connection: greeting again without "Close" adds no ghost row
    if (dm_.state()->findPeer(ip, port) >= 0) return;
    try {
        dm_.addClient(ip, hostName, port, now);
    } catch (const DbError& e) {
        // A failed insert only warns, and no clientArrived is emitted.
        qWarning("tState not changed for %s:%u: %s", qPrintable(ip), port, e.what());
        return;
    }
    Q_EMIT clientArrived();
}

void ServerCore::take(const QList<SessionServer::Incoming>& batch) {
    QStringList entries;
    QDateTime now;  // read once per batch: a batch is what came in within moments
    for (const SessionServer::Incoming& in : batch) {
        if (in.kind == SessionServer::Incoming::Greeting) {
            // The time is read only when a greeting or message needs it; handle() shares the same
            // value through its reference.
            if (!now.isValid()) now = QDateTime::currentDateTime();
            greet(in.ip, in.port, in.text, now);
        } else {
            handle(in.ip, in.port, in.text, entries, now);
        }
    }
    if (entries.isEmpty()) return;
    if (headless_) {
        // Headless, the entries also go to stdout, one per line, in the local 8-bit encoding.
        const QByteArray text = (entries.join(u'\n') + u'\n').toLocal8Bit();
        fwrite(text.constData(), 1, size_t(text.size()), stdout);
        fflush(stdout);
    }
    append(entries);
}

void ServerCore::handle(const QString& ip, quint16 port, const QString& message, QStringList& entries,
                        QDateTime& now) {
    const ClientRequest r = protocol::parseClientMessage(message);
    switch (r.kind) {
        case ClientRequest::Connect:  // answered and reported by greet()
            break;
        case ClientRequest::OpenAccount:
            // An OpenAccount whose fields failed to parse is ignored.
            if (r.openAccountValid) dm_.setAccount(ip, port, r.accountBook, r.userName);
            break;
        case ClientRequest::Close:
            dm_.removeClient(ip, port);
            // clientDeparted follows each Close.
            Q_EMIT clientDeparted();
            break;
        case ClientRequest::Message:
            if (!now.isValid()) now = QDateTime::currentDateTime();
            entries += protocol::receivedEntries(now, r.text);
            break;
        case ClientRequest::Emergency: {
            // "0" is the success reply; on failure the DbError message is sent back and noted in
            // its place.
            QString result = QStringLiteral("0");
            try {
                AccountBooks(dm_).redeemEmergencyTicket(r.ticket);
            } catch (const DbError& e) {
                result = e.message();
            }
            sessions_.send(ip, port, protocol::emergencyReply(result));
            note(QStringLiteral("紧急窗口（%1:%2）：%3")
                     .arg(ip)
                     .arg(port)
                     .arg(result == QLatin1String("0") ? QStringLiteral("帐套已处理") : result));
            break;
        }
        case ClientRequest::Import: {
            QString result = QStringLiteral("0");
            try {
                // Reports its result the same way as Emergency: "0" or the DbError message, sent
                // back and noted.
                BookImport(dm_).run({ip, port, r.sourceAccountId, r.kinds, r.ticket});
            } catch (const DbError& e) {
                result = e.message();
            }
            sessions_.send(ip, port, protocol::importReply(result));
            note(QStringLiteral("引入数据（%1:%2）：%3")
                     .arg(ip)
                     .arg(port)
                     .arg(result == QLatin1String("0") ? QStringLiteral("已完成") : result));
            break;
        }
        case ClientRequest::Unknown:
            break;
    }
}

void ServerCore::append(const QStringList& entries) {
    // a flood of messages must not grow without end nor redraw the whole list each time
    const QStringList kept = entries.size() > kMaxReceivedLines ? entries.mid(entries.size() - kMaxReceivedLines) : entries;
    received_ += kept;
    if (received_.size() > kMaxReceivedLines) received_.remove(0, received_.size() - kMaxReceivedLines);
    Q_EMIT receivedAppended(kept);
}

void ServerCore::note(const QString& text) {
    const QString line = QStringLiteral("时间：") + protocol::formatTime(QDateTime::currentDateTime());
    fprintf(stderr, "%s %s\n", qPrintable(line), qPrintable(text));
    fflush(stderr);
    // Each note goes to stderr and into the list as four lines: the time, the text, 25 dashes and
    // a one-space line as a gap.
    append({line, text, QString(25, u'-'), QStringLiteral(" ")});
}

void ServerCore::disconnectRow(int row) {
    const StateRow* r = dm_.state()->row(row);
    if (!r) return;
    // The row is copied before removeRow, which changes the state table the pointer points into.
    const StateRow copy = *r;
    sessions_.sendAndClose(copy.ip, quint16(copy.port), protocol::disconnectMessage());
    dm_.removeRow(copy.id);
}

void ServerCore::disconnectAll() {
    // The loop works on a copy because removeRow changes the table while it runs; afterwards the
    // state is read back from the database, and a failure there only warns.
    const QList<StateRow> rows = dm_.state()->rows();
    for (const StateRow& r : rows) {
        sessions_.sendAndClose(r.ip, quint16(r.port), protocol::disconnectMessage());
        dm_.removeRow(r.id);
    }
    try {
        dm_.reloadState();
    } catch (const DbError& e) {
        qWarning("tState not re-read: %s", e.what());
    }
}

bool ServerCore::sendTo(int row, const QString& message) {
    const StateRow* r = dm_.state()->row(row);
    // Returns false for a row index outside the table or for a send that fails.
    return r && sessions_.send(r->ip, quint16(r->port), message);
}

int ServerCore::broadcast(const QString& message) {
    int sent = 0;
    // Only the sends that succeed are counted.
    for (const StateRow& r : dm_.state()->rows())
        if (sessions_.send(r.ip, quint16(r.port), message)) ++sent;
    return sent;
}

}  // namespace tessor::server
