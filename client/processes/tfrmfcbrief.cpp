/*
 * Shows production orders (tProduceOrder) from a date range in one state, summed per product in
 * QSum, with the orders of QSum's current product in QOrders below. reload builds both queries
 * from the dates and the state, binds the dates, reopens QSum and reattaches QOrders, which takes
 * :fProductID from QSum as its master. Product code, name, spec and colour come from the products
 * list through fProductID. In a fixed window the state is set once from the constructor's kind and
 * its chooser is hidden.
 */
#include "client/processes/tfrmfcbrief.h"

#include <QComboBox>
#include <QDate>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

namespace {

// Indexed by Kind, with one entry per enumerator; the first two entries belong to AllTasks and
// Unconfirmed.
const char* const kTitles[] = {"生 产 大 纲", "生 产 大 纲", "生 产 大 纲(未生产)", "生 产 大 纲(在生产)",
                               "生 产 大 纲(已完成)"};
const char* const kCaptions[] = {"生产大纲查询", "生产大纲查询", "生产大纲(未生产)", "生产大纲(在生产)",
                                 "生产大纲(已完成)"};

QList<ActionDecl> briefActions() {
    auto item = [](const char* name, const char* text, QKeySequence key = {}, bool divider = false) {
        return ActionDecl{QString::fromLatin1(name), QString::fromUtf8(text), {}, key, -1, true, Right::None, divider};
    };
    // The four move actions are bound to QSum by navigate in the constructor.
    return {item("acFirst", "首条", QKeySequence(Qt::Key_F2)), item("acPrior", "上条", QKeySequence(Qt::Key_F3)),
            item("acNext", "下条", QKeySequence(Qt::Key_F4)),  item("acLast", "末条", QKeySequence(Qt::Key_F5)),
            item("acPrint", "打印", QKeySequence(Qt::CTRL | Qt::Key_P), true),
            item("acExit", "关闭", QKeySequence(Qt::CTRL | Qt::Key_Q), true)};
}

}  // namespace

// AllTasks adds nothing beyond the cancel test; NotStarted, for example, gives " and fCancelFlag=0
// and fSubmitFlag=1 and fBeginFlag=0". The leading " and " lets reload append the result straight
// after its where clause.
QString TfrmFCBrief::stateCondition(Kind kind) {
    // a voided order is no task of production in any state
    QString c = QStringLiteral(" and fCancelFlag=0");
    switch (kind) {
        case AllTasks: break;
        case Unconfirmed: c += QStringLiteral(" and fSubmitFlag=0"); break;
        case NotStarted: c += QStringLiteral(" and fSubmitFlag=1 and fBeginFlag=0"); break;
        case InProduction: c += QStringLiteral(" and fBeginFlag=1 and fEndFlag=0"); break;
        case Finished: c += QStringLiteral(" and fBeginFlag=1 and fEndFlag=1"); break;
    }
    return c;
}

TfrmFCBrief::TfrmFCBrief(QWidget* owner, const QString& actionName, int moduleId, bool fixed, Kind kind)
    : TfrmQueryBase(owner, actionName, moduleId), fixed_(fixed) {
    // The plain caption unless the window is fixed; a window fixed to InProduction shows
    // "生产大纲(在生产)".
    setWindowTitle(QString::fromUtf8(kCaptions[fixed ? kind : AllTasks]));
    Connection* c = &TdmClient::instance()->account();
    // products converts to RecordSet*; the cast gives the initialiser list a single element type.
    for (RecordSet* rs : {static_cast<RecordSet*>(&products), &QSum, &QOrders}) rs->setConnection(c);
    products.readOnDemand();

    for (RecordSet* rs : {&QSum, &QOrders}) {
        // Each lookup maps fProductID to the products row with that fID and shows one of its
        // fields, e.g. sName shows fName.
        for (const auto& [name, result] :
             {std::pair{"sCode", "fCode"}, {"sName", "fName"}, {"sSpec", "fSpec"}, {"sColor", "fColor"}})
            rs->lookupField(QString::fromLatin1(name), QStringLiteral("fProductID"), &products, QStringLiteral("fID"),
                            QString::fromLatin1(result));
    }
    QSum.field(QStringLiteral("sumQty")).format(QStringLiteral("0.00"));
    QOrders.field(QStringLiteral("fQty")).format(QStringLiteral("0.00"));
    QOrders.field(QStringLiteral("fDate")).format(QStringLiteral("yyyy-mm-dd"));
    QOrders.field(QStringLiteral("fFinishDate")).format(QStringLiteral("yyyy-mm-dd"));

    core_ = new RecordCore(this);
    core_->buildActions(briefActions());
    // The navigation actions work on QSum, the product summary.
    core_->navigate([this] { return &QSum; });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });
    // 打印 prints nothing here

    title = new QLabel(QString::fromUtf8(kTitles[fixed ? kind : AllTasks]), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);

    edBegin = new ui::DateEdit(this);
    edBegin->setObjectName(QStringLiteral("edBegin"));
    // The default range covers the last 60 days up to today.
    edBegin->setDate(QDate::currentDate().addDays(-60));
    edEnd = new ui::DateEdit(this);
    edEnd->setObjectName(QStringLiteral("edEnd"));
    edEnd->setDate(QDate::currentDate());
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    for (const char* t : {"所有任务", "未审核", "已审核", "生产中", "生产完成"}) cbType->addItem(QString::fromUtf8(t));
    // An unfixed window starts with no state (-1), so reload reads nothing until the user picks
    // one; this is set before the connect below, so it does not call reload itself.
    cbType->setCurrentIndex(fixed ? kind : -1);

    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("开始时间："), this));
    dates->addWidget(edBegin);
    dates->addSpacing(16);
    dates->addWidget(new QLabel(QStringLiteral("结束时间："), this));
    dates->addWidget(edEnd);
    dates->addSpacing(16);
    auto* typeLabel = new QLabel(QStringLiteral("生产类型："), this);
    dates->addWidget(typeLabel);
    dates->addWidget(cbType);
    dates->addStretch();
    // Only the unfixed window shows the state chooser.
    typeLabel->setVisible(!fixed);
    cbType->setVisible(!fixed);

    sumGrid = new ui::DataGrid(&QSum, this);
    sumGrid->setObjectName(QStringLiteral("sumGrid"));
    sumGrid->setColumns({{QStringLiteral("sCode"), QStringLiteral("产品编码"), 100},
                         {QStringLiteral("sName"), QStringLiteral("产品名称"), 160},
                         {QStringLiteral("sSpec"), QStringLiteral("规格"), 90},
                         {QStringLiteral("sColor"), QStringLiteral("颜色"), 70},
                         {QStringLiteral("sumQty"), QStringLiteral("数量总计"), 90}});
    orderGrid = new ui::DataGrid(&QOrders, this);
    orderGrid->setObjectName(QStringLiteral("orderGrid"));
    orderGrid->setColumns({{QStringLiteral("fNO"), QStringLiteral("生产单号"), 110},
                           {QStringLiteral("sCode"), QStringLiteral("产品编码"), 100},
                           {QStringLiteral("sName"), QStringLiteral("产品名称"), 150},
                           {QStringLiteral("fQty"), QStringLiteral("数量"), 80},
                           {QStringLiteral("fDate"), QStringLiteral("录单日期"), 90},
                           {QStringLiteral("fFinishDate"), QStringLiteral("完成日期"), 90},
                           {QStringLiteral("fMaker"), QStringLiteral("制单人"), 80}});
    for (ui::DataGrid* g : {sumGrid, orderGrid}) {
        g->setReadOnly(true);
        g->setRowSelect(true);
    }
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(sumGrid);
    split->addWidget(orderGrid);
    split->setSizes({280, 200});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->setMenuBar(core_->toolBar());
    layout->addWidget(title);
    layout->addLayout(dates);
    layout->addWidget(split, 1);
    resize(820, 580);

    // the orders follow the chosen product: :fProductID is bound from its fProductID
    QOrders.setMaster(&QSum);
    // A move in QSum updates the navigation actions; QOrders follows the move through its master
    // link.
    connect(&QSum, &RecordSet::currentChanged, this, [this] { core_->updateNavigation(); });
    // A change to either date, or to the state, rebuilds both queries.
    connect(edBegin, &ui::DateEdit::editingFinished, this, [this] { reload(); });
    connect(edEnd, &ui::DateEdit::editingFinished, this, [this] { reload(); });
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] { reload(); });
    LookupList::refreshOnActivate(this, {&products});
    // Reads once with the initial dates and state.
    reload();
}

void TfrmFCBrief::reload() {
    // In a fixed window this is still the constructor's kind, because the combo is hidden and
    // never changed.
    const int kind = cbType->currentIndex();
    // With no state chosen nothing is read and only the actions are updated.
    if (kind < 0) {
        core_->updateNavigation();
        return;
    }
    // Finished, for example, gives " where fDate>=:BeginDate and fDate<=:EndDate and fCancelFlag=0
    // and fBeginFlag=1 and fEndFlag=1"; both queries share it, so the orders listed below add up
    // to the sum shown above.
    const QString where = QStringLiteral(" where fDate>=:BeginDate and fDate<=:EndDate") + stateCondition(Kind(kind));
    // Only fProductID is grouped, so the sort by product code goes through a subquery on tProduct.
    QSum.setSql(QStringLiteral("select fProductID,sum(fQty) sumQty from tProduceOrder") + where +
                QStringLiteral(" group by fProductID order by (select p.fCode from tProduct p where p.fID = fProductID)"));
    QOrders.setSql(QStringLiteral("select fID,fNO,fSOID,fProductID,fQty,fDate,fFinishDate,fMaker from tProduceOrder") +
                   where + QStringLiteral(" and fProductID=:fProductID order by fDate, fNO"));
    // Both queries use the dates, so both receive them; QOrders' :fProductID comes from QSum
    // instead.
    for (RecordSet* rs : {&QSum, &QOrders}) {
        rs->setParam(QStringLiteral("BeginDate"), edBegin->date());
        rs->setParam(QStringLiteral("EndDate"), edEnd->date());
    }
    ui::WaitCursor wait;
    ui::guarded(this, [this] {
        products.refresh();
        // QOrders is detached while QSum is closed and reopened, then attached again so that it
        // binds :fProductID from the new current product.
        QOrders.detach();
        if (QSum.isActive()) QSum.close();
        QSum.open();
        QOrders.attach();
    });
    // Runs after a failed read as well, so the navigation matches whatever QSum now holds.
    core_->updateNavigation();
}

}  // namespace tessor::client
