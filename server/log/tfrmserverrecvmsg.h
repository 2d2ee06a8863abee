#pragma once

#include <QStringList>
#include <QTimer>

#include "server/admin/tfrmserverbase.h"

class QPlainTextEdit;
class QPushButton;

namespace tessor::server {

class ServerCore;

// "消息接收": the messages clients have sent, kept while the server runs; lists are
// saved to and opened from the message folder. Kept and reused.
class TfrmServerRecvMsg : public TfrmServerBase {
    Q_OBJECT
public:
    explicit TfrmServerRecvMsg(ServerCore& core, QWidget* parent = nullptr);

    QPlainTextEdit* edList;
    QPushButton *btClose, *btOpen, *btSave;
    QString lastSaved() const { return lastSaved_; }

public Q_SLOTS:
    void openList();
    void saveList();

    // Shows the lines that came in since the last drawing: at once after a quiet
    // spell, else when the short timer runs out.
    void showArrived();

private:
    void refresh();

    ServerCore& core_;
    QString lastSaved_;
    // Lines not shown yet: a flood is drawn a few times a second, not once per message.
    QStringList arrived_;
    QTimer drawTimer_;
};

}  // namespace tessor::server
