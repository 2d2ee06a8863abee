/*
 * Shows ServerCore's received-message list in a read-only text view that stays in step with it. A
 * full replacement (receivedChanged) redraws everything through refresh(). Appended lines
 * (receivedAppended) are buffered in arrived_ and drawn by showArrived(), at most once per 50 ms
 * timer run. Opening and saving work on the core's list, not on the text shown.
 */
#include "server/log/tfrmserverrecvmsg.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "server/admin/filechooser.h"
#include "server/log/messagelist.h"
#include "server/session/servercore.h"
#include "widgets/msgbox.h"

namespace tessor::server {

TfrmServerRecvMsg::TfrmServerRecvMsg(ServerCore& core, QWidget* parent) : TfrmServerBase(parent), core_(core) {
    setWindowTitle(QStringLiteral("消息接收"));
    resize(460, 400);
    edList = new QPlainTextEdit;
    edList->setReadOnly(true);
    edList->setMaximumBlockCount(ServerCore::kMaxReceivedLines);  // drops the oldest lines as the list does
    edList->setLineWrapMode(QPlainTextEdit::NoWrap);
    edList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* box = new QGroupBox(QStringLiteral("客户端消息接收列表"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(edList);
    btClose = new QPushButton(QStringLiteral("关闭"));
    btOpen = new QPushButton(QStringLiteral("打开列表"));
    btSave = new QPushButton(QStringLiteral("保存消息"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btOpen);
    buttons->addWidget(btSave);
    buttons->addStretch();
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box, 1);
    layout->addLayout(buttons);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btOpen, &QPushButton::clicked, this, &TfrmServerRecvMsg::openList);
    connect(btSave, &QPushButton::clicked, this, &TfrmServerRecvMsg::saveList);
    connect(&core_, &ServerCore::receivedChanged, this, &TfrmServerRecvMsg::refresh);
    // The timer is single shot: showArrived restarts it after each drawing, so it keeps running
    // only while lines keep arriving.
    drawTimer_.setSingleShot(true);
    drawTimer_.setInterval(50);
    connect(&drawTimer_, &QTimer::timeout, this, &TfrmServerRecvMsg::showArrived);
    connect(&core_, &ServerCore::receivedAppended, this, [this](const QStringList& lines) {
        arrived_ += lines;
        // The buffer keeps only the newest kMaxReceivedLines, the most the view can hold anyway.
        if (arrived_.size() > ServerCore::kMaxReceivedLines)
            arrived_.remove(0, arrived_.size() - ServerCore::kMaxReceivedLines);
        // a message after a quiet spell is shown at once, the ones close behind it together
        if (!drawTimer_.isActive()) showArrived();
    });
    // Shows whatever the core received before this dialog was made.
    refresh();
}

// Example: a line at 0 ms is drawn at once and starts the timer. Lines at 10 and 30 ms wait and
// are drawn together at 50 ms, which restarts the timer. If nothing comes by 100 ms, the timer
// finds the buffer empty and is not restarted, so the next line is again drawn at once.
void TfrmServerRecvMsg::showArrived() {
    if (arrived_.isEmpty()) return;
    // Each '\n' in the joined text still starts its own block, so the block cap counts lines.
    edList->appendPlainText(arrived_.join(u'\n'));
    arrived_.clear();
    drawTimer_.start();
}

void TfrmServerRecvMsg::refresh() {
    drawTimer_.stop();
    arrived_.clear();  // the whole list is drawn
    edList->setPlainText(core_.received().join(u'\n'));
    // After a full redraw the view scrolls to the newest line.
    edList->verticalScrollBar()->setValue(edList->verticalScrollBar()->maximum());
}

void TfrmServerRecvMsg::openList() {
    if (!msg::yesNo(this, QStringLiteral("此操做将清空当前信息，是否已保存？"))) return;
    const QString path = files::openFile(this, QStringLiteral("打开列表"), messageFolder(core_.dm().settings()),
                                         QStringLiteral("*.log (*.log)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty()) return;
    QStringList lines;
    QString error;
    if (!loadMessageList(path, &lines, &error)) {
        msg::error(this, error);
        return;
    }
    // Replacing the core's list emits receivedChanged, which redraws this view through refresh().
    core_.setReceived(lines);
}

void TfrmServerRecvMsg::saveList() {
    QString error;
    const QString path =
        saveMessageList(core_.received(), messageFolder(core_.dm().settings()), QDateTime::currentDateTime(), &error);
    // An empty path means the save failed, with the reason in `error`.
    if (path.isEmpty()) {
        msg::error(this, error);
        return;
    }
    // Keeps the full path of the file just written.
    lastSaved_ = path;
    msg::information(this, QStringLiteral("保存完毕!"));
}

}  // namespace tessor::server
