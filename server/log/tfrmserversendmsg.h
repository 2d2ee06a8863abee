#pragma once

#include "server/admin/tfrmserverbase.h"

class QPlainTextEdit;
class QPushButton;

namespace tessor::server {

class ServerCore;
class TfrmServerMain;

// "发送消息": a server message to the client selected in the server window, or to
// every client in the table. Kept and reused.
class TfrmServerSendMsg : public TfrmServerBase {
    Q_OBJECT
public:
    TfrmServerSendMsg(ServerCore& core, TfrmServerMain& main, QWidget* parent = nullptr);

    QPlainTextEdit* edText;
    QPushButton *btSend, *btBroadcast, *btClear, *btClose;

public Q_SLOTS:
    void sendSelected();
    void broadcast();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString message() const;

    ServerCore& core_;
    TfrmServerMain& main_;
};

}  // namespace tessor::server
