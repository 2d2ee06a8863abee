/*
 * Builds a modal dialog in which the user types a free-text message and sends it to the server
 * over the shared client link. The constructor lays out the label, the text edit and three
 * buttons. 确定 runs sendMessage, which takes the text from messageText, refuses an empty one, and
 * writes it through TdmClient::instance() only when a link exists. The dialog stays open after
 * sending, so several messages can go out in turn.
 */
#include "client/session/tfrmsendmessage.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "protocol/messages.h"
#include "widgets/msgbox.h"

namespace tessor::client {

TfrmSendMessage::TfrmSendMessage(QWidget* owner) : TfrmBase(owner) {
    setWindowTitle(QStringLiteral("发送消息（至控制端）"));
    setModal(true);
    // Enter belongs to the text
    setKeyPreview(false);
    edMessage = new QPlainTextEdit(this);
    edMessage->setObjectName(QStringLiteral("edMessage"));
    edMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    edMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* label = new QLabel(QStringLiteral("消息："), this);
    label->setBuddy(edMessage);

    btnOk = new QPushButton(QStringLiteral("确定[&O]"), this);
    btnClear = new QPushButton(QStringLiteral("清除[&L]"), this);
    btnExit = new QPushButton(QStringLiteral("退出[&C]"), this);
    // no default button: Enter in the text is a line break
    for (QPushButton* b : {btnOk, btnClear, btnExit}) b->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(btnOk, QDialogButtonBox::ActionRole);
    buttons->addButton(btnClear, QDialogButtonBox::ResetRole);
    buttons->addButton(btnExit, QDialogButtonBox::RejectRole);
    connect(btnOk, &QPushButton::clicked, this, [this] { sendMessage(); });
    connect(btnClear, &QPushButton::clicked, edMessage, &QPlainTextEdit::clear);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    auto* main = new QVBoxLayout(this);
    main->addWidget(label);
    main->addWidget(edMessage, 1);
    main->addWidget(buttons);
    resize(420, 300);
}

QString TfrmSendMessage::messageText() const {
    QString text;
    // Every line, the first one included, gets a CR LF in front: "ab\ncd" becomes "\r\nab\r\ncd"
    // before protocol::trimmed is applied.
    for (const QString& line : edMessage->toPlainText().split(u'\n')) text += QStringLiteral("\r\n") + line;
    return protocol::trimmed(text);
}

bool TfrmSendMessage::sendMessage() {
    const QString text = messageText();
    // An empty result stops here with an error box, and nothing is sent.
    if (text.isEmpty()) {
        msg::error(this, QStringLiteral("不能发送空消息！"));
        return false;
    }
    TdmClient* dm = TdmClient::instance();
    // without a link nothing is written (send() would add its own socket box)
    const bool sent = dm && dm->isLinked() && dm->send(protocol::clientMessage(dm->hostName(), text));
    // A box is shown for both outcomes; false also covers the case where there is no client
    // instance at all.
    msg::information(this, sent ? QStringLiteral("消息已发送!") : QStringLiteral("消息发送失败!"));
    return sent;
}

}  // namespace tessor::client
