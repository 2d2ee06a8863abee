/*
 * Sends a typed server message either to the client row selected in the main window or to every
 * row of the state table. While the dialog is shown, the main window is told so through
 * setSendDialogOpen. The text is split into lines and wrapped by protocol::serverMessage, and a
 * send closes the dialog with accept().
 */
#include "server/log/tfrmserversendmsg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "protocol/messages.h"
#include "server/session/servercore.h"
#include "server/session/tfrmservermain.h"
#include "widgets/msgbox.h"

namespace tessor::server {

TfrmServerSendMsg::TfrmServerSendMsg(ServerCore& core, TfrmServerMain& main, QWidget* parent)
    : TfrmServerBase(parent), core_(core), main_(main) {
    setWindowTitle(QStringLiteral("发送消息"));
    resize(420, 300);
    edText = new QPlainTextEdit;
    edText->setLineWrapMode(QPlainTextEdit::NoWrap);
    edText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btSend = new QPushButton(QStringLiteral("发送消息"));
    btBroadcast = new QPushButton(QStringLiteral("广播消息"));
    btClear = new QPushButton(QStringLiteral("清除"));
    btClose = new QPushButton(QStringLiteral("关闭"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btSend, btBroadcast, btClear}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入要发送的信息：")));
    layout->addWidget(edText, 1);
    layout->addLayout(buttons);
    connect(btSend, &QPushButton::clicked, this, &TfrmServerSendMsg::sendSelected);
    connect(btBroadcast, &QPushButton::clicked, this, &TfrmServerSendMsg::broadcast);
    connect(btClear, &QPushButton::clicked, edText, &QPlainTextEdit::clear);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmServerSendMsg::showEvent(QShowEvent* event) {
    // The base's show handling runs first and then the main window learns the dialog is open;
    // hiding does this in the reverse order.
    TfrmServerBase::showEvent(event);
    main_.setSendDialogOpen(true);
}

void TfrmServerSendMsg::hideEvent(QHideEvent* event) {
    main_.setSendDialogOpen(false);
    TfrmServerBase::hideEvent(event);
}

// Example: "a\nb\n" gives ["a", "b"], while "a\n\n" loses only one break and gives ["a", ""].
// Empty text gives no lines at all.
QString TfrmServerSendMsg::message() const {
    QString text = edText->toPlainText();
    QStringList lines;
    if (!text.isEmpty()) {
        if (text.endsWith(u'\n')) text.chop(1);  // a final line break starts no line
        lines = text.split(u'\n');
    }
    return protocol::serverMessage(lines);
}

void TfrmServerSendMsg::sendSelected() {
    const StateRow* row = core_.dm().state()->row(main_.selectedClientRow());
    // a write that fails is reported by the server window; a client without a
    // connection (gone without "Close", or none chosen) is reported here
    if (!row || !core_.sessions().hasPeer(row->ip, quint16(row->port)))
        msg::error(this, QStringLiteral("发送消息失败!"));
    else
        core_.sendTo(main_.selectedClientRow(), message());
    // The dialog closes after the attempt, whether the message was sent or a failure was shown.
    accept();
}

void TfrmServerSendMsg::broadcast() {
    // With no clients in the table the button does nothing and the dialog stays open.
    if (core_.dm().state()->rowCount() == 0) return;
    // The count of clients reached is not used.
    core_.broadcast(message());
    accept();
}

}  // namespace tessor::server
