/*
 * Builds the server's main window: two read-only grids over the client list and its account-usage
 * view, and the menus of actions, which are public members. Enabling follows three rules: the
 * new-client and departed-client rules, run on ServerCore's signals, and the login rule, run after
 * an administrator logs in or out and driven by the six right flags given to setRights. The
 * disconnect actions need both a non-empty client list and the ControlClients right. Socket errors
 * from the session server are shown as message boxes on a later event-loop turn, and closing the
 * window asks for confirmation whenever the data module is open.
 */
#include "server/session/tfrmservermain.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenuBar>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "protocol/product.h"
#include "server/session/servercore.h"
#include "widgets/msgbox.h"
#include "widgets/splash.h"

namespace tessor::server {

namespace {

// Each grid selects a single whole row and never edits; the last column stretches to fill the
// width.
QTableView* makeGrid(QAbstractItemModel* model) {
    auto* grid = new QTableView;
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

QGroupBox* group(const QString& title, QWidget* content) {
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(content);
    return box;
}

}  // namespace

TfrmServerMain::TfrmServerMain(ServerCore& core, QWidget* parent) : QMainWindow(parent), core_(core) {
    setWindowTitle(productTitle());
    resize(720, 520);

    TdmServer& dm = core_.dm();
    clientGrid_ = makeGrid(dm.state());
    // Hides the columns from OperateName up to ColumnCount, so the client grid shows IP, host,
    // port and time.
    for (int c = StateModel::OperateName; c < StateModel::ColumnCount; ++c) clientGrid_->setColumnHidden(c, true);
    clientGrid_->setColumnWidth(StateModel::Ip, 120);
    clientGrid_->setColumnWidth(StateModel::User, 160);

    // The proxy keeps the source's column numbers, so StateModel's enum indexes this grid too.
    usageGrid_ = makeGrid(dm.usage());
    // shown as 帐套名, 操作员, 客户机名, 端口
    usageGrid_->setColumnHidden(StateModel::Ip, true);
    usageGrid_->setColumnHidden(StateModel::InTime, true);
    QHeaderView* h = usageGrid_->horizontalHeader();
    // Each move looks up the column's current visual index first, because earlier moves shift
    // positions; after the four moves the visible order is account book, operator, host, port.
    h->moveSection(h->visualIndex(StateModel::AccountName), 0);
    h->moveSection(h->visualIndex(StateModel::OperateName), 1);
    h->moveSection(h->visualIndex(StateModel::User), 2);
    h->moveSection(h->visualIndex(StateModel::Port), 3);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(group(QStringLiteral("客户端连接信息表"), clientGrid_));
    splitter->addWidget(group(QStringLiteral("客户端帐套使用信息表"), usageGrid_));
    setCentralWidget(splitter);

    // Actions start enabled unless told otherwise; those that need a login or connected clients
    // start disabled and are turned on by the apply rules.
    auto action = [this](const QString& text, bool enabled = true) {
        auto* a = new QAction(text, this);
        a->setEnabled(enabled);
        return a;
    };
    acLogin = action(QStringLiteral("注册"));
    acLogout = action(QStringLiteral("注销"), false);
    acDisconnect = action(QStringLiteral("断开当前客户"), false);
    acDisconnectAll = action(QStringLiteral("断开所有客户"), false);
    acExit = action(QStringLiteral("退出"));
    acNewBook = action(QStringLiteral("新建..."));
    acDeleteBook = action(QStringLiteral("删除..."));
    acImportBook = action(QStringLiteral("引入..."));
    acBackupBook = action(QStringLiteral("备份..."));
    acServerLog = action(QStringLiteral("登录日志"));
    acAdminManage = action(QStringLiteral("操作员..."));
    acChangePwd = action(QStringLiteral("修改密码"));
    acSendMsg = action(QStringLiteral("发送消息..."), false);
    acRecvMsg = action(QStringLiteral("接受消息..."), false);
    acHelp = action(QStringLiteral("帮助"));
    acAbout = action(QStringLiteral("关于..."));

    QMenu* system = menuBar()->addMenu(QStringLiteral("系统管理"));
    system->addActions({acLogin, acLogout});
    system->addSeparator();
    system->addActions({acDisconnect, acDisconnectAll});
    system->addSeparator();
    system->addAction(acExit);
    mnAccounts = menuBar()->addMenu(QStringLiteral("帐套管理"));
    mnAccounts->addActions({acNewBook, acDeleteBook, acImportBook, acBackupBook});
    mnAccounts->addSeparator();
    mnAccounts->addAction(acServerLog);
    // The account and security menus stay disabled until applyLogin(true).
    mnAccounts->setEnabled(false);
    mnSecurity = menuBar()->addMenu(QStringLiteral("安全管理"));
    mnSecurity->addActions({acAdminManage, acChangePwd});
    mnSecurity->setEnabled(false);
    QMenu* messages = menuBar()->addMenu(QStringLiteral("消息管理"));
    messages->addActions({acSendMsg, acRecvMsg});
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->addActions({acHelp, acAbout});

    connect(acDisconnect, &QAction::triggered, this, &TfrmServerMain::disconnectSelected);
    connect(acDisconnectAll, &QAction::triggered, this, &TfrmServerMain::disconnectAllClients);
    connect(acExit, &QAction::triggered, this, &QWidget::close);
    connect(acAbout, &QAction::triggered, this, &TfrmServerMain::about);
    connect(acLogout, &QAction::triggered, this, [this] {
        if (msg::yesNo(this, QStringLiteral("是否确定要注销?"))) applyLogin(false);
    });

    // Arrivals and departures re-run the enabling rules, since both depend on the client count.
    connect(&core_, &ServerCore::clientArrived, this, &TfrmServerMain::applyNewClientRule);
    connect(&core_, &ServerCore::clientDeparted, this, &TfrmServerMain::applyDepartedClientRule);
    connect(&core_.sessions(), &SessionServer::socketError, this, [this](SessionServer::ErrorKind kind) {
        // Shown after the socket's handler has returned, so no handler is re-entered.
        QString text;
        switch (kind) {
            case SessionServer::SendError:
                // A send error is shown only while the send dialog is open; otherwise it is
                // dropped silently.
                if (sendDialogOpen_) text = QStringLiteral("发送消息失败!");
                break;
            case SessionServer::ReceiveError: text = QStringLiteral("接收消息失败!"); break;
            case SessionServer::ConnectError: text = QStringLiteral("连接失败!"); break;
        }
        // text is captured by value, because the local is gone by the time the box appears.
        if (!text.isEmpty()) QTimer::singleShot(0, this, [this, text] { msg::error(this, text); });
    });
}

int TfrmServerMain::selectedClientRow() const {
    const QModelIndex i = clientGrid_->currentIndex();
    // -1 when no row is current; the row is a StateModel row, since this grid sits on the model
    // without a proxy.
    return i.isValid() ? i.row() : -1;
}

void TfrmServerMain::applyNewClientRule() {
    // An arrival always enables the message actions, and enables the disconnect actions only with
    // clients present and the ControlClients right.
    const bool can = core_.dm().state()->rowCount() > 0 && rights_[ControlClients];
    acDisconnect->setEnabled(can);
    acDisconnectAll->setEnabled(can);
    acSendMsg->setEnabled(true);
    acRecvMsg->setEnabled(true);
}

void TfrmServerMain::applyDepartedClientRule() {
    // Nothing changes while any client remains; only an empty list disables the client actions.
    if (core_.dm().state()->rowCount() > 0) return;
    acDisconnect->setEnabled(false);
    acDisconnectAll->setEnabled(false);
    acSendMsg->setEnabled(false);
    acRecvMsg->setEnabled(false);
}

void TfrmServerMain::applyLogin(bool loggedIn) {
    mnAccounts->setEnabled(loggedIn);
    mnSecurity->setEnabled(loggedIn);
    acLogin->setEnabled(!loggedIn);
    acLogout->setEnabled(loggedIn);
    // A logout stops here and leaves the per-item actions as they were, since their menus are
    // disabled anyway.
    if (!loggedIn) return;
    acNewBook->setEnabled(rights_[NewBook]);
    acDeleteBook->setEnabled(rights_[DeleteBook]);
    acImportBook->setEnabled(rights_[ImportBook]);
    acBackupBook->setEnabled(rights_[ImportBook]);  // a backup is what an import reads
    acAdminManage->setEnabled(rights_[ManageAdmins]);
    acServerLog->setEnabled(rights_[ReadLog]);
    // The same rule as on arrival, so rights granted by this login take effect for clients already
    // connected.
    const bool can = core_.dm().state()->rowCount() > 0 && rights_[ControlClients];
    acDisconnect->setEnabled(can);
    acDisconnectAll->setEnabled(can);
}

void TfrmServerMain::disconnectSelected() {
    // The rule runs even when the question is declined; it changes nothing then unless the list is
    // already empty.
    if (msg::yesNo(this, QStringLiteral("是否断开当前客户机?"))) core_.disconnectRow(selectedClientRow());
    applyDepartedClientRule();
}

void TfrmServerMain::disconnectAllClients() {
    if (msg::yesNo(this, QStringLiteral("是否断开所有客户机?"))) core_.disconnectAll();
    applyDepartedClientRule();
}

void TfrmServerMain::about() { (new SplashWindow(this))->show(); }

void TfrmServerMain::closeEvent(QCloseEvent* event) {
    // With no database open there are no sessions to end, so the window closes without asking.
    if (!core_.dm().isOpen()) {
        event->accept();
        return;
    }
    // With clients connected they are disconnected after confirmation; with none a different
    // question is asked. Declining either ignores the event and the window stays open.
    if (core_.dm().state()->rowCount() > 0) {
        if (!msg::okCancel(this, QStringLiteral("确定关闭服务器端吗？客户机将断开连接！"))) {
            event->ignore();
            return;
        }
        core_.disconnectAll();
    } else if (!msg::okCancel(this, QStringLiteral("确定关闭服务器端吗？客户机将无法使用！"))) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace tessor::server
