/*
 * A modal window where the open book takes master data from another account book. The list shows
 * every other book, and one check box per ImportKind sits in captioned groups; clicking a box runs
 * follow, which keeps the boxes consistent with protocol::importNeeds. On 开始引入, importData turns
 * the boxes into a '1'/'0' string, reads this session's token from the account connection, and
 * sends protocol::importMessage with the chosen book's id. askServer then waits up to thirty
 * minutes for importReplied, and only a reply of "0" counts as success.
 */
#include "client/shell/tfrmimportaccountdata.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "client/session/session.h"
#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using protocol::ImportKind;

namespace {

// One group box: its caption and its check boxes, each pairing an ImportKind with the box's
// caption.
struct Group {
    const char* caption;
    QList<QPair<ImportKind, const char*>> boxes;
};

// Built once on first call as a function-local static; the table decides only which group and
// position each box takes, because boxes is indexed by kind and not by table order.
const QList<Group>& groups() {
    static const QList<Group> g = {
        {"产品资料",
         {{protocol::ImportProduct, "产品资料"}, {protocol::ImportStorage, "仓库资料"},
          {protocol::ImportStorageTotal, "产品库存量"}}},
        {"往来单位资料",
         {{protocol::ImportArea, "地区资料"}, {protocol::ImportProvider, "供应商资料"},
          {protocol::ImportCustomer, "客户资料"}, {protocol::ImportAccountP, "供应商帐目余额"},
          {protocol::ImportAccountC, "客户帐目余额"}}},
        {"其他基础资料",
         {{protocol::ImportDep, "部门资料"}, {protocol::ImportEmployee, "员工资料"},
          {protocol::ImportTool, "工作中心，资源"}}},
        {"安全权限", {{protocol::ImportGroup, "权限组"}, {protocol::ImportUser, "用户"}}},
        {"生产计划模板", {{protocol::ImportMPS, "生产计划模板"}}},
    };
    return g;
}

// The heading put before every error that importData shows.
const QString kFailed = QStringLiteral("引入数据失败！") + QStringLiteral("\n\r");

}  // namespace

TfrmImportAccountData::TfrmImportAccountData(QWidget* owner)
    : TfrmBase(owner), QAccount(&TdmClient::instance()->system()) {
    setWindowTitle(QStringLiteral("引入数据"));
    setModal(true);
    QAccount.setObjectName(QStringLiteral("QAccount"));
    // The AccountID parameter leaves the open book out, so it can never be picked as its own
    // source.
    QAccount.setSql(QStringLiteral("select aId, aName, aDataBaseName from tAccount where aID<>:AccountID order by aId"));
    QAccount.setParam(QStringLiteral("AccountID"), session().accountId);
    grid = new ui::DataGrid(&QAccount, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setReadOnly(true);
    grid->setColumns({{QStringLiteral("aName"), QStringLiteral("帐套名"), 160}});

    // boxes is filled to ImportKindCount entries first, so boxes[kind] can be assigned in whatever
    // order the group table lists the kinds.
    for (int k = 0; k < protocol::ImportKindCount; ++k) boxes << nullptr;
    auto* right = new QVBoxLayout;
    for (const Group& g : groups()) {
        auto* group = new QGroupBox(QString::fromUtf8(g.caption), this);
        auto* inner = new QVBoxLayout(group);
        for (const auto& [kind, caption] : g.boxes) {
            auto* b = new QCheckBox(QString::fromUtf8(caption), group);
            // Every box starts checked, so a fresh window asks for every kind.
            b->setChecked(true);
            inner->addWidget(b);
            boxes[kind] = b;
            // clicks only: the rule's own changes start no further rules
            connect(b, &QCheckBox::clicked, this, [this, kind = kind] { follow(kind); });
        }
        right->addWidget(group);
    }
    right->addStretch(1);

    btnImport = new QPushButton(QStringLiteral("开始引入[&I]"), this);
    btnExit = new QPushButton(QStringLiteral("退出[&E]"), this);
    btnImport->setDefault(true);
    connect(btnImport, &QPushButton::clicked, this, [this] { importData(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnImport);
    buttons->addWidget(btnExit);

    auto* top = new QHBoxLayout;
    top->addWidget(grid, 1);
    top->addLayout(right);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(buttons);
    resize(520, 460);
    ui::guarded(this, [this] { QAccount.open(); });
}

// Checking a box walks importNeeds transitively and checks each kind found: if C needs B and B
// needs A, checking C checks B, then A. Unchecking runs the other way and unchecks every kind that
// needs a removed one, so unchecking A unchecks B, then C.
void TfrmImportAccountData::follow(ImportKind kind) {
    if (box(kind)->isChecked()) {
        QList<ImportKind> todo = protocol::importNeeds(kind);
        while (!todo.isEmpty()) {
            const ImportKind k = todo.takeFirst();
            box(k)->setChecked(true);
            todo += protocol::importNeeds(k);
        }
        return;
    }
    QList<ImportKind> gone{kind};
    while (!gone.isEmpty()) {
        const ImportKind g = gone.takeFirst();
        for (int k = 0; k < protocol::ImportKindCount; ++k)
            if (protocol::importNeeds(ImportKind(k)).contains(g) && box(ImportKind(k))->isChecked()) {
                box(ImportKind(k))->setChecked(false);
                gone << ImportKind(k);
            }
    }
}

bool TfrmImportAccountData::importData() {
    TdmClient* dm = TdmClient::instance();
    QString kinds;
    // One character per box in ImportKind order: with three kinds where only the first and third
    // are checked, kinds is "101".
    for (QCheckBox* b : boxes) kinds += b->isChecked() ? u'1' : u'0';
    QString error;
    // The open book must still be in the data module's book list, and a source book must be
    // selected, before anything is asked of the server.
    if (dm->accountBookRow(session().accountId) < 0)
        error = QStringLiteral("当前帐套不在帐套列表中！");
    else if (!QAccount.isActive() || QAccount.currentIndex() < 0)
        error = QStringLiteral("请选择要引入数据的帐套！");
    if (error.isEmpty()) {
        QString token;
        try {
            ui::WaitCursor wait;
            // the binding of this session, which the server checks in the book
            token = dm->account().scalar(QStringLiteral("select current_setting('tessor.session_token', true)")).toString();
        } catch (const DbError& e) {
            error = e.message();
        }
        if (error.isEmpty()) {
            // The request carries the source book's id, the kinds string and the session token in
            // a single message.
            const QString result =
                askServer(protocol::importMessage(QAccount.value(QStringLiteral("aId")).toInt(), kinds, token));
            // An empty result means no answer came at all; any other text besides "0" is the
            // server's own reason.
            if (result.isEmpty())
                error = QStringLiteral("服务器没有应答！");
            else if (result != QLatin1String("0"))
                error = result;
        }
    }
    if (!error.isEmpty()) {
        msg::error(this, kFailed + error);
        return false;
    }
    // The only path that returns true.
    msg::information(this, QStringLiteral("引入数据成功！"));
    return true;
}

QString TfrmImportAccountData::askServer(const QString& request) {
    TdmClient* dm = TdmClient::instance();
    // Without a data module or a live link nothing is sent, and the caller reports that the server
    // gave no answer.
    if (!dm || !dm->isLinked()) return {};
    ui::WaitCursor wait;
    QString result;
    QEventLoop loop;
    // The reply slot and the quit connections use the stack-local loop as context and are dropped
    // when this call returns; the send fails fast before exec, and the wait is capped at thirty
    // minutes.
    connect(dm, &TdmClient::importReplied, &loop, [&](const QString& r) {
        result = r;
        loop.quit();
    });
    // the link going away ends the wait without an answer
    connect(dm, &TdmClient::linkLost, &loop, &QEventLoop::quit);
    connect(dm, &TdmClient::disconnectRequested, &loop, &QEventLoop::quit);
    connect(dm, &TdmClient::socketError, &loop, &QEventLoop::quit);
    // a server that does not know the request never answers it
    QTimer::singleShot(std::chrono::minutes(30), &loop, &QEventLoop::quit);
    if (!dm->send(request)) return {};
    loop.exec();
    return result;
}

}  // namespace tessor::client
