#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace tessor::server {

class ServerCore;

// Ends a server that runs without windows on SIGTERM or SIGINT: every client is told
// "Disconnect" and closed, tState is written, then the event loop ends. The signal
// handler only writes a byte to a pipe; the work runs in the event loop.
class SignalStop : public QObject {
    Q_OBJECT
public:
    explicit SignalStop(ServerCore& core, QObject* parent = nullptr);
    ~SignalStop() override;

private:
    void stop();

    ServerCore& core_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tessor::server
