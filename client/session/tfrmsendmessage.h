#pragma once

#include "client/shell/tfrmbase.h"

class QPlainTextEdit;
class QPushButton;

namespace tessor::client {

// "发送消息（至控制端）": a text for the operator of Tessorsrv, sent over the client's
// link to the server. Enter starts a new line in the text.
class TfrmSendMessage : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSendMessage(QWidget* owner);

    QPlainTextEdit* edMessage;  // "消息："
    QPushButton* btnOk;         // "确定[&O]"
    QPushButton* btnClear;      // "清除[&L]"
    QPushButton* btnExit;       // "退出[&C]"

    // The text as it goes out: the lines, each after CR LF, trimmed.
    QString messageText() const;
    // The steps of 确定; the dialog stays open. True when the message went out.
    bool sendMessage();
};

}  // namespace tessor::client
