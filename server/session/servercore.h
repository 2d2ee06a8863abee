#pragma once

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include "server/session/sessionserver.h"
#include "server/session/tdmserver.h"

namespace tessor::server {

// What the server does with each client message, and the operator's actions on
// connections. Connections are found by (IP, port), never by a grid position.
class ServerCore : public QObject {
    Q_OBJECT
public:
    explicit ServerCore(TdmServer& dm, QObject* parent = nullptr);

    bool listen();  // on the port of server.ini
    // Start-up after the windows exist: listen (a failure is shown and the server runs
    // on without clients), then open the data module, wiping tState only when
    // listening. False, after "获取数据失败！", when the process must end.
    bool startUp(QWidget* window);
    // Without windows: failures go to standard error instead of boxes, and client
    // messages to standard output.
    void setHeadless(bool headless) { headless_ = headless; }
    bool headless() const { return headless_; }
    SessionServer& sessions() { return sessions_; }
    TdmServer& dm() { return dm_; }

    // Received client messages; starts with one empty line. At most kMaxReceivedLines
    // are kept: the oldest go first (a list is kept by saving it).
    static constexpr int kMaxReceivedLines = 20000;
    const QStringList& received() const { return received_; }
    void setReceived(const QStringList& lines);

    // Send "Disconnect" to the client of tState row `row`, close it and delete the row.
    void disconnectRow(int row);
    void disconnectAll();
    // A server message to the client of tState row `row`, or to every client in tState.
    bool sendTo(int row, const QString& message);
    int broadcast(const QString& message);

Q_SIGNALS:
    void clientArrived();
    void clientDeparted();
    void receivedChanged();                           // the whole list was replaced
    // Lines added at the end; as many of the oldest went as the list holds too many.
    void receivedAppended(const QStringList& lines);

private:
    void take(const QList<SessionServer::Incoming>& batch);
    void greet(const QString& ip, quint16 port, const QString& hostName, const QDateTime& now);
    // The entries of a client message go to `entries`, added to the list after the batch.
    void handle(const QString& ip, quint16 port, const QString& message, QStringList& entries, QDateTime& now);
    void report(QWidget* window, const QString& text);
    // A line of the server's own in the received list and on standard error.
    void note(const QString& text);
    void append(const QStringList& entries);

    TdmServer& dm_;
    SessionServer sessions_;
    QStringList received_{QString()};
    bool headless_ = false;
};

}  // namespace tessor::server
