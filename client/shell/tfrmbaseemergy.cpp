/*
 * A modal window that lists every account book from the system database in a read-only grid and,
 * on 确定, hides or deletes the selected one. dropSelected asks for confirmation, then has the
 * system database turn the typed code, password, book id and choice into a ticket through
 * fn_emergency_ticket. askServer sends that ticket over the data module's link and runs a local
 * event loop until the server replies, the link goes away or five minutes pass. The dialog accepts
 * and closes only after a reply of "0"; every other outcome shows a message and leaves it open.
 */
#include "client/shell/tfrmbaseemergy.h"

#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "client/frameworks/fielddecl.h"
#include "client/session/tdmclient.h"
#include "protocol/messages.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::FieldType;

// QAccount reads through the data module's system connection, so TdmClient::instance() must
// already exist when this window is built.
TfrmBaseEmergy::TfrmBaseEmergy(QWidget* owner) : TfrmBase(owner), QAccount(&TdmClient::instance()->system()) {
    setWindowTitle(QStringLiteral("紧急窗口"));
    setModal(true);
    QAccount.setObjectName(QStringLiteral("QAccount"));
    QAccount.setSql(QStringLiteral("select aId,aName,aDataBaseName,aDate,aUser,aTakeEffect,aCompanyName,aFilePath "
                                   "from tAccount order by aId"));
    // The two typed fields are declared before the query opens, so the grid shows aDate as
    // yyyy-MM-dd and aTakeEffect by its boolean type.
    FieldDecl(QStringLiteral("aDate")).type(FieldType::DateTime).format(QStringLiteral("yyyy-MM-dd")).declareIn(QAccount);
    FieldDecl(QStringLiteral("aTakeEffect")).type(FieldType::Boolean).declareIn(QAccount);
    grid = new ui::DataGrid(&QAccount, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setReadOnly(true);
    grid->setColumns({{QStringLiteral("aId"), QStringLiteral("ID"), 40},
                      {QStringLiteral("aName"), QStringLiteral("帐套名称"), 100},
                      {QStringLiteral("aDataBaseName"), QStringLiteral("数据库名"), 100},
                      {QStringLiteral("aDate"), QStringLiteral("建帐日期"), 80},
                      {QStringLiteral("aUser"), QStringLiteral("管理员"), 70},
                      {QStringLiteral("aTakeEffect"), QStringLiteral("是否启用"), 60},
                      {QStringLiteral("aCompanyName"), QStringLiteral("公司名称"), 140},
                      {QStringLiteral("aFilePath"), QStringLiteral("文件路径"), 160}});

    edUser = new QLineEdit(this);
    edPassword = new QLineEdit(this);
    // an administrator's password is not left on the screen
    edPassword->setEchoMode(QLineEdit::Password);
    rbDetach = new QRadioButton(QStringLiteral("隐藏选中的帐套"), this);
    rbDelete = new QRadioButton(QStringLiteral("删除选中的帐套(不可恢复)！！"), this);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    // accept() runs only when dropSelected returns true; on any failure the window stays open with
    // the typed code and password kept for another try.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (dropSelected()) accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), edUser);
    form->addRow(QStringLiteral("密码："), edPassword);
    auto* choice = new QVBoxLayout;
    choice->addWidget(rbDetach);
    choice->addWidget(rbDelete);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(form, 1);
    bottom->addLayout(choice);
    bottom->addLayout(buttons);
    auto* main = new QVBoxLayout(this);
    main->addWidget(grid, 1);
    main->addLayout(bottom);
    resize(720, 360);
    ui::guarded(this, [this] { QAccount.open(); });
}

void TfrmBaseEmergy::showEvent(QShowEvent* event) {
    // The choice is reset to deletion every time the window is shown, before the base class's own
    // show handling runs.
    rbDelete->setChecked(true);
    TfrmBase::showEvent(event);
}

bool TfrmBaseEmergy::dropSelected() {
    // Without an open list or a current row there is no book id to send, so 确定 does nothing.
    if (!QAccount.isActive() || QAccount.currentIndex() < 0) return false;
    if (!msg::warningOkCancel(this, QStringLiteral("你确定要删除当前选中的数据库吗?"))) return false;
    // The database name is read before the request goes out and is used only to name the book in
    // the closing message.
    const QString database = QAccount.value(QStringLiteral("aDataBaseName")).toString().trimmed();
    const QString failed = QStringLiteral("删除数据失败，请采用其他办法处理！");
    QString ticket;
    try {
        ui::WaitCursor wait;
        // The code and password travel as bound parameters; del is 1 for 删除 and 0 for 隐藏, and the
        // scalar the function returns is the ticket text.
        ticket = QAccount.connection()
                     ->scalar(QStringLiteral("select fn_emergency_ticket(:code, :pw, :id, :del = 1)"),
                              {{QStringLiteral("code"), edUser->text()},
                               {QStringLiteral("pw"), edPassword->text()},
                               {QStringLiteral("id"), QAccount.value(QStringLiteral("aId"))},
                               {QStringLiteral("del"), rbDelete->isChecked() ? 1 : 0}})
                     .toString();
    } catch (const DbError& e) {
        // A database error shows the general failure text with the error's own message on the next
        // line.
        msg::error(this, failed + QStringLiteral("\r\n") + e.message());
        return false;
    }
    // An empty ticket is taken as rejected credentials, and no request reaches the server.
    if (ticket.isEmpty()) {
        msg::error(this, QStringLiteral("输入的用户名或密码有误！"));
        return false;
    }
    const QString result = askServer(ticket);
    // An empty result means no answer came at all (no link, a failed send, a lost link or the time
    // limit), which is told apart from a refusal below.
    if (result.isEmpty()) {
        msg::error(this, failed);
        return false;
    }
    // Any reply other than "0" is the server's own reason, shown under the failure heading.
    if (result != QLatin1String("0")) {
        msg::error(this, QStringLiteral("帐套删除失败！") + QStringLiteral("\r\n") + result);
        return false;
    }
    msg::error(this, QStringLiteral("帐套") + database + QStringLiteral("删除成功！"));
    return true;
}

QString TfrmBaseEmergy::askServer(const QString& ticket) {
    TdmClient* dm = TdmClient::instance();
    // Without a data module or a live link nothing is sent and the empty result reports no answer.
    if (!dm || !dm->isLinked()) return {};
    ui::WaitCursor wait;
    QString result;
    QEventLoop loop;
    // Every connection here, the timer included, uses the stack-local loop as its context, so they
    // are all dropped when askServer returns and a late reply touches nothing.
    connect(dm, &TdmClient::emergencyReplied, &loop, [&](const QString& r) {
        result = r;
        loop.quit();
    });
    // the link going away ends the wait without an answer
    connect(dm, &TdmClient::linkLost, &loop, &QEventLoop::quit);
    connect(dm, &TdmClient::disconnectRequested, &loop, &QEventLoop::quit);
    connect(dm, &TdmClient::socketError, &loop, &QEventLoop::quit);
    // a server that does not know the request never answers it
    QTimer::singleShot(std::chrono::minutes(5), &loop, &QEventLoop::quit);
    // A failed send returns before the loop starts, so the call never waits for a message that was
    // not sent.
    if (!dm->send(protocol::emergencyMessage(ticket))) return {};
    // exec blocks this call while still handling events; result stays empty unless
    // emergencyReplied fired before a quit.
    loop.exec();
    return result;
}

}  // namespace tessor::client
