/*
 * Freezes stock through the stored procedure pFrostStorage, either for all storages or for one.
 * The constructor builds two tabs, each with its own start and quit buttons, and opens the storage
 * list behind the one-storage combo. Both start buttons lead to frost(). frost() first looks in
 * tStorageAccount for rows already frozen, asks before going on when it finds one, and then calls
 * the procedure with flag 0 for all storages or 1 for one.
 */
#include "client/stock/tfrmstoragefrost.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "database/proccall.h"
#include "widgets/dataguard.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

// QStorages is built from TdmClient::instance(), which is dereferenced here, so a client instance
// must exist before this window is made.
TfrmStorageFrost::TfrmStorageFrost(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmDailogBase(owner, actionName, moduleId), QStorages(Lookup::Storages, &TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("冻结库存"));
    auto* layout = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("注意：") + QStringLiteral("在冻结库存之前，请确定已发生物流的单据都") +
                                QStringLiteral("\n\r") + QStringLiteral("已经被审核"),
                            this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(note);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    layout->addWidget(pages);
    // Builds a page's button row. The start button is handed back through start, so the connects
    // below can reach it; quit closes the window.
    auto buttons = [this](QWidget* page, QPushButton** start) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        *start = new QPushButton(QStringLiteral("开始冻结"), page);
        auto* quit = new QPushButton(QStringLiteral("退出"), page);
        row->addWidget(*start);
        row->addWidget(quit);
        connect(quit, &QPushButton::clicked, this, &QWidget::close);
        return row;
    };

    auto* all = new QWidget(pages);
    auto* allLayout = new QVBoxLayout(all);
    allLayout->addWidget(new QLabel(QStringLiteral("冻结全部仓库的库存。"), all));
    allLayout->addStretch();
    allLayout->addLayout(buttons(all, &btnFrostAll));
    pages->addTab(all, QStringLiteral("全部"));

    auto* one = new QWidget(pages);
    auto* oneLayout = new QVBoxLayout(one);
    oneLayout->addWidget(new QLabel(QStringLiteral("请指定要冻结的仓库："), one));
    ui::LookupSpec storages = QStorages.lookupSpec();
    storages.columns = {{QStringLiteral("fName"), QStringLiteral("名称"), 120},
                        {QStringLiteral("fCode"), QStringLiteral("编码"), 60}};
    cbStorage = new ui::LookupCombo(storages, one);
    cbStorage->setObjectName(QStringLiteral("cbStorage"));
    oneLayout->addWidget(cbStorage);
    oneLayout->addStretch();
    oneLayout->addLayout(buttons(one, &btnFrostOne));
    pages->addTab(one, QStringLiteral("分仓库"));

    // These connects must follow both pages, because btnFrostAll and btnFrostOne are set only by
    // the buttons lambda.
    connect(btnFrostAll, &QPushButton::clicked, this, [this] { frostAll(); });
    connect(btnFrostOne, &QPushButton::clicked, this, [this] { frostStorage(); });
    ui::guarded(this, [this] { QStorages.open(); }, QStringLiteral("连接数据表失败!"));
    LookupList::refreshOnActivate(this, {&QStorages});
    resize(360, 220);
}

bool TfrmStorageFrost::frostAll() {
    // Flag 0 with depot 0 covers every storage.
    return frost(0, 0, QStringLiteral("表中已有被冻结的库存记录，是否重新冻结并覆盖它？"), QStringLiteral("冻结库存成功！"));
}

bool TfrmStorageFrost::frostStorage() {
    const QVariant depot = cbStorage->key();
    // A null key or a key of 0 means no storage was chosen, and the procedure is not called.
    if (depot.isNull() || depot.toInt() == 0) {
        msg::error(this, QStringLiteral("请选择需冻结的仓库！"));
        return false;
    }
    return frost(1, depot.toInt(), QStringLiteral("该仓库已有被冻结的库存记录，是否重新冻结并覆盖它？"),
                 QStringLiteral("该仓库冻结库存成功！"));
}

bool TfrmStorageFrost::frost(int flag, int depot, const QString& question, const QString& done) {
    Connection& c = TdmClient::instance()->account();
    ui::WaitCursor wait;
    try {
        // Only existence matters, so one row is fetched. With flag 0 any frozen row counts; with
        // flag 1 only rows of that storage count.
        QSqlQuery q = flag == 0 ? c.exec(QStringLiteral("Select * from tStorageAccount limit 1"))
                                : c.exec(QStringLiteral("Select * from tStorageAccount Where fStorageID=:DepotID limit 1"),
                                         {{QStringLiteral("DepotID"), depot}});
        if (q.next()) {
            // The normal cursor is restored before the question. Answering Cancel returns false
            // with nothing frozen.
            wait.restore();
            if (!msg::warningOkCancel(this, question)) return false;
        }
        ui::WaitCursor busy;
        ProcCall p(c, QStringLiteral("pFrostStorage"));
        p.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
            .param(QStringLiteral("@Flag"), QMetaType::Int, ProcCall::In, flag)
            .param(QStringLiteral("@DepotID"), QMetaType::Int, ProcCall::In, depot);
        p.exec();
    } catch (const DbError& e) {
        wait.restore();
        msg::error(this, QStringLiteral("冻结库存失败！\r\n") + e.message());
        return false;
    }
    // Success is reported only after the procedure ran without a database error.
    wait.restore();
    msg::information(this, done);
    return true;
}

}  // namespace tessor::client
