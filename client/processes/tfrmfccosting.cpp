/*
 * Costs one production order. The user picks an order whose plan state is '2' from vProduceMPS,
 * and the window shows its header, its material issue bills (tTakeMateriel) and product receipt
 * bills (tProductIncome) with their lines, and the stock of its product in each storage. loadOrder
 * fills all of these and shows, in green, the quantity, unit price and amount received so far.
 * After a confirmation, acCalcExecute shows in red the issued material cost spread over the
 * received quantity rounded to a whole number. orderId_, productId_ and mpsState_ carry the chosen
 * order between these steps.
 */
#include "client/processes/tfrmfccosting.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"
#include "widgets/sumfooter.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

namespace {

// One session connection serves every record set and direct query in this file.
Connection& account() { return TdmClient::instance()->account(); }

// A decimal as the database gives it as text, with at least two and at most the
// decimals it has: "25.0000" → "25.00", "333.3333" stays.
QString decimalText(const QString& exact) {
    // Empty input counts as "0", so "" gives "0.00" and "7" gives "7.00".
    QString t = exact.isEmpty() ? QStringLiteral("0") : exact;
    // Trailing zeros are cut only down to two decimals, and missing ones are added: "12.3400"
    // becomes "12.34" and "1.5" becomes "1.50".
    int dot = int(t.indexOf(u'.'));
    if (dot < 0) {
        t += QStringLiteral(".00");
        return t;
    }
    while (t.size() > dot + 3 && t.endsWith(u'0')) t.chop(1);
    while (t.size() < dot + 3) t += u'0';
    return t;
}

// Issue and receipt bills of an order, with the names of their departments and storages.
QString billsSql(const QString& table) {
    // Every join is a left join, so a bill whose department or storage is missing still appears,
    // with a null name; :fID is the order id set in loadOrder.
    return QStringLiteral("select m.*, od.fName as sOutDep, os.fName as sOutDepot, id.fName as sInDep, "
                          "is_.fName as sInDepot from %1 m "
                          "left join tDepartment od on od.fID = m.fOutDep left join tStorage os on os.fID = m.fOutDepot "
                          "left join tDepartment id on id.fID = m.fInDep left join tStorage is_ on is_.fID = m.fInDepot "
                          "where m.fProduceID=:fID order by m.fDate, m.fNO")
        .arg(table);
}

QString linesSql(const QString& table) {
    // sTotal is quantity times fPrePrice for each line; the inner join to tProduct drops lines
    // whose product is absent; :fID is the bill's fID, bound through setMaster.
    return QStringLiteral("select l.fID,l.fResID,l.fQty,l.fPrePrice,l.fQty*l.fPrePrice as sTotal, p.fCode, p.fName "
                          "from %1 l join tProduct p on p.fID = l.fResID where l.fID=:fID order by l.fSubID")
        .arg(table);
}

// Only the four captions vary per page; the field names are the same because both bill tables are
// read through billsSql.
QList<ui::Column> billColumns(const QString& outDep, const QString& outDepot, const QString& inDep,
                              const QString& inDepot) {
    return {{QStringLiteral("fNO"), QStringLiteral("单号"), 110},
            {QStringLiteral("fHandWorkNO"), QStringLiteral("手工单号"), 90},
            {QStringLiteral("sOutDep"), outDep, 90},
            {QStringLiteral("sOutDepot"), outDepot, 90},
            {QStringLiteral("sInDep"), inDep, 90},
            {QStringLiteral("sInDepot"), inDepot, 90},
            {QStringLiteral("fDate"), QStringLiteral("录单日期"), 90}};
}

QList<ui::Column> lineColumns(const QString& price) {
    return {{QStringLiteral("fCode"), QStringLiteral("产品编码"), 100},
            {QStringLiteral("fName"), QStringLiteral("产品名称"), 150},
            {QStringLiteral("fQty"), QStringLiteral("数量"), 80},
            {QStringLiteral("fPrePrice"), price, 80},
            {QStringLiteral("sTotal"), QStringLiteral("金额"), 100}};
}

void formatBills(RecordSet& bills, RecordSet& lines) {
    bills.field(QStringLiteral("fDate")).format(QStringLiteral("yyyy-mm-dd"));
    // The date and money formats are set on the fields before the sets are opened.
    for (const char* f : {"fQty", "fPrePrice", "sTotal"}) lines.field(QString::fromLatin1(f)).format(QStringLiteral("0.00"));
}

// Every list in this window is read-only with whole-row selection.
ui::DataGrid* listGrid(RecordSet* rs, const QList<ui::Column>& columns, QWidget* parent) {
    auto* g = new ui::DataGrid(rs, parent);
    g->setColumns(columns);
    g->setReadOnly(true);
    g->setRowSelect(true);
    return g;
}

// The products received from the order: (fResID, Qty) of the order's own product first.
const char* const kReceived =
    "select fResID, sum(fQty) as Qty, sum(fQty*fPrePrice) as Total from tProductIncomeSub "
    "where fID in (select fID from tProductIncome where fProduceID = :id) "
    "group by fResID order by (fResID = :product) desc, fResID limit 1";

}  // namespace

TfrmFCCosting::TfrmFCCosting(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("生产成本核算"));
    Connection* c = &account();
    // Each record set gets the connection before any of its SQL runs.
    for (RecordSet* rs : {&QOrders, &QTake, &QTakeSub, &QIncome, &QIncomeSub, &QStore}) rs->setConnection(c);
    // Only orders whose plan state is '2' are offered.
    QOrders.setSql(QStringLiteral(
        "select v.fID, v.fNO, v.fMpsDate, v.fMpsName, v.fSONO, v.fProductID, p.fCode, p.fName as fProductName, "
        "       v.fQty, v.fFinishDate, v.fMpsState "
        "  from vProduceMPS v join tProduct p on p.fID = v.fProductID where v.fMpsState='2' order by v.fNO"));
    QOrders.field(QStringLiteral("fMpsDate")).format(QStringLiteral("yyyy-mm-dd"));
    QTake.setSql(billsSql(QStringLiteral("tTakeMateriel")));
    QTakeSub.setSql(linesSql(QStringLiteral("tTakeMaterielSub")));
    QIncome.setSql(billsSql(QStringLiteral("tProductIncome")));
    QIncomeSub.setSql(linesSql(QStringLiteral("tProductIncomeSub")));
    formatBills(QTake, QTakeSub);
    formatBills(QIncome, QIncomeSub);
    QStore.setSql(QStringLiteral("select t.*, s.fName as sStorage, p.fCode, p.fName from tStorageTotal t "
                                 "join tStorage s on s.fID = t.fStorageID join tProduct p on p.fID = t.fProductID "
                                 "where t.fProductID=:fProductID order by s.fID"));
    QStore.field(QStringLiteral("fCurQty")).format(QStringLiteral("0.00"));
    // the lines follow their bill: :fID is bound from its fID
    QTakeSub.setMaster(&QTake);
    // Like the issue lines, the receipt lines take :fID from their current bill.
    QIncomeSub.setMaster(&QIncome);

    core_ = new RecordCore(this);
    auto item = [](const char* name, const char* text, QKeySequence key = {}, bool divider = false) {
        return ActionDecl{QString::fromLatin1(name), QString::fromUtf8(text), {}, key, -1, true, Right::None, divider};
    };
    core_->buildActions({item("acOpen", "打开", QKeySequence(Qt::CTRL | Qt::Key_O)), item("acCalc", "计算", {}, true),
                         item("acExit", "关闭", QKeySequence(Qt::CTRL | Qt::Key_Q), true)});
    core_->onTriggered(QStringLiteral("acOpen"), [this] { acOpenExecute(); });
    core_->onTriggered(QStringLiteral("acCalc"), [this] { acCalcExecute(); });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });

    auto* head = new QGroupBox(this);
    auto* headGrid = new QGridLayout(head);
    int n = 0;
    for (const char* label : {"生产单号：", "销售单号：", "完工日期：", "计划名称：", "生产计划日期：", "产品代码：",
                              "产品名称：", "生产数量："}) {
        auto* edit = new QLineEdit(head);
        edit->setReadOnly(true);
        header << edit;
        // The eight labels fill two rows of four, each label in an even column with its edit in
        // the next; n = 5 (产品代码) goes to row 1, label in column 2, edit in column 3. header
        // receives the edits in this order, which loadOrder's field list follows.
        headGrid->addWidget(new QLabel(QString::fromUtf8(label), head), n / 4, (n % 4) * 2, Qt::AlignRight);
        headGrid->addWidget(edit, n / 4, (n % 4) * 2 + 1);
        ++n;
    }

    auto* tabs = new QTabWidget(this);
    // Each page puts the bill grid above the line grid in a vertical splitter and returns the
    // layout under the lines, so that a page can add more below them.
    auto billPage = [&](const QString& caption, RecordSet* bills, RecordSet* lines, const QList<ui::Column>& billCols,
                        const QList<ui::Column>& lineCols, ui::DataGrid** billGrid, ui::DataGrid** lineGrid) {
        auto* split = new QSplitter(Qt::Vertical, tabs);
        *billGrid = listGrid(bills, billCols, split);
        auto* below = new QWidget(split);
        auto* belowLayout = new QVBoxLayout(below);
        belowLayout->setContentsMargins(0, 0, 0, 0);
        *lineGrid = listGrid(lines, lineCols, below);
        belowLayout->addWidget(*lineGrid, 1);
        split->addWidget(*billGrid);
        split->addWidget(below);
        tabs->addTab(split, caption);
        return belowLayout;
    };
    billPage(QStringLiteral("生产领料(成本)"), &QTake, &QTakeSub,
             billColumns(QStringLiteral("出货部门"), QStringLiteral("出货仓库"), QStringLiteral("领料部门"),
                         QStringLiteral("领料仓库")),
             lineColumns(QStringLiteral("成本价")), &takeGrid, &takeSubGrid);
    // Only the receipt page keeps the returned layout, for its totals footer.
    QVBoxLayout* incomeBelow =
        billPage(QStringLiteral("生产入仓(成本)"), &QIncome, &QIncomeSub,
                 billColumns(QStringLiteral("出货部门"), QStringLiteral("出货仓库"), QStringLiteral("领料部门"),
                             QStringLiteral("领料仓库")),
                 lineColumns(QStringLiteral("参考价")), &incomeGrid, &incomeSubGrid);
    // The footer sums fQty and sTotal over the receipt lines, to two decimals.
    incomeFooter = new ui::SumFooter(incomeSubGrid, incomeSubGrid->parentWidget());
    incomeFooter->setCaption(QStringLiteral("合计："));
    incomeFooter->addSum(QStringLiteral("fQty"), QStringLiteral("0.00"));
    incomeFooter->addSum(QStringLiteral("sTotal"), QStringLiteral("0.00"));
    incomeBelow->addWidget(incomeFooter);

    auto* bottom = new QWidget(this);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    auto* storeBox = new QWidget(bottom);
    auto* storeLayout = new QVBoxLayout(storeBox);
    storeLayout->setContentsMargins(0, 0, 0, 0);
    storeLayout->addWidget(new QLabel(QStringLiteral("本生产单产品仓库存量情况："), storeBox));
    storeGrid = listGrid(&QStore,
                         {{QStringLiteral("sStorage"), QStringLiteral("仓库名称"), 100},
                          {QStringLiteral("fCode"), QStringLiteral("产品编码"), 100},
                          {QStringLiteral("fName"), QStringLiteral("产品名称"), 140},
                          {QStringLiteral("fCurQty"), QStringLiteral("数量"), 80}},
                         storeBox);
    storeLayout->addWidget(storeGrid, 1);
    bottomLayout->addWidget(storeBox, 3);

    auto* figureBox = new QWidget(bottom);
    auto* figureLayout = new QVBoxLayout(figureBox);
    lbFigures = new QLabel(figureBox);
    figureLayout->addWidget(lbFigures);
    auto* boxes = new QHBoxLayout;
    // The three read-only boxes hold quantity, unit price and amount, in that order,
    // right-aligned.
    for (QLineEdit** e : {&edQty, &edPrice, &edTotal}) {
        *e = new QLineEdit(figureBox);
        (*e)->setReadOnly(true);
        (*e)->setAlignment(Qt::AlignRight);
        boxes->addWidget(*e);
    }
    edQty->setObjectName(QStringLiteral("edQty"));
    edPrice->setObjectName(QStringLiteral("edPrice"));
    edTotal->setObjectName(QStringLiteral("edTotal"));
    figureLayout->addLayout(boxes);
    figureLayout->addStretch();
    bottomLayout->addWidget(figureBox, 2);
    // Starts with the green "before" caption and three empty boxes.
    showFigures(QStringLiteral("计算前数量/单价/金额："), QStringLiteral("green"), {}, {}, {});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->setMenuBar(core_->toolBar());
    layout->addWidget(head);
    layout->addWidget(tabs, 3);
    layout->addWidget(bottom, 2);
    resize(900, 640);
    // Whenever the receipt bills are reread, acCalc is enabled or disabled to match.
    connect(&QIncome, &RecordSet::reset, this, [this] { updateActions(); });
    updateActions();
}

void TfrmFCCosting::updateActions() {
    // 计算 needs a chosen order and at least one receipt bill.
    core_->enable(QStringLiteral("acCalc"), orderId_ > 0 && QIncome.isActive() && !QIncome.isEmpty());
}

void TfrmFCCosting::showFigures(const QString& caption, const QString& color, const QString& qty,
                                const QString& price, const QString& total) {
    // The caption's colour tells which figures are shown: green before calculation, red after.
    lbFigures->setText(caption);
    lbFigures->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(color));
    edQty->setText(qty);
    edPrice->setText(price);
    edTotal->setText(total);
}

// The three boxes as text, in the order quantity, price, amount.
QStringList TfrmFCCosting::figures() const { return {edQty->text(), edPrice->text(), edTotal->text()}; }

void TfrmFCCosting::acOpenExecute() {
    ui::guarded(this, [this] {
        // The list is reread on each opening, so it reflects the orders' current states.
        if (QOrders.isActive())
            QOrders.requery();
        else
            QOrders.open();
    });
    // If the list could not be read, no dialog is shown.
    if (!QOrders.isActive()) return;
    ui::FindDialog dialog(&QOrders,
                          {{QStringLiteral("fNO"), QStringLiteral("生产单号"), 110},
                           {QStringLiteral("fMpsDate"), QStringLiteral("计划日期"), 90},
                           {QStringLiteral("fMpsName"), QStringLiteral("计划名称"), 120},
                           {QStringLiteral("fSONO"), QStringLiteral("销售单号"), 110},
                           {QStringLiteral("fCode"), QStringLiteral("产品代码"), 90},
                           {QStringLiteral("fProductName"), QStringLiteral("产品名称"), 130}},
                          this);
    dialog.setWindowTitle(QStringLiteral("查找"));
    // loadOrder reads QOrders' current row, so only an accepted dialog that leaves a current row
    // loads an order.
    if (dialog.exec() != QDialog::Accepted || QOrders.currentIndex() < 0) return;
    loadOrder();
}

// Returns false when the list cannot be read or the id is not among the state '2' orders;
// otherwise loads that order and returns true.
bool TfrmFCCosting::showOrder(int orderId) {
    ui::guarded(this, [this] {
        if (QOrders.isActive())
            QOrders.requery();
        else
            QOrders.open();
    });
    if (!QOrders.isActive() || !QOrders.locate(QStringLiteral("fID"), {orderId})) return false;
    loadOrder();
    return true;
}

void TfrmFCCosting::loadOrder() {
    // These three keep the chosen order for updateActions and acCalcExecute.
    orderId_ = QOrders.value(QStringLiteral("fID")).toInt();
    productId_ = QOrders.value(QStringLiteral("fProductID")).toInt();
    mpsState_ = QOrders.text(QStringLiteral("fMpsState")).trimmed();
    const QStringList fields{QStringLiteral("fNO"),      QStringLiteral("fSONO"),  QStringLiteral("fFinishDate"),
                             QStringLiteral("fMpsName"), QStringLiteral("fMpsDate"), QStringLiteral("fCode"),
                             QStringLiteral("fProductName"), QStringLiteral("fQty")};
    for (int i = 0; i < fields.size(); ++i) {
        const QVariant v = QOrders.value(fields[i]);
        QString text = v.toString();
        if (v.typeId() == QMetaType::QDate) text = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        // A quantity of 120 shows as "120.00", a date as yyyy-MM-dd, and a null value as empty.
        if (fields[i] == QLatin1String("fQty")) text = QString::number(v.toDouble(), 'f', 2);
        // header[i] is the i-th edit built in the constructor, whose label matches fields[i].
        header[i]->setText(v.isNull() ? QString() : text);
    }

    ui::WaitCursor wait;
    // The previous order's figures are cleared before reading, so they never appear beside the new
    // order.
    showFigures(QStringLiteral("计算前数量/单价/金额："), QStringLiteral("green"), {}, {}, {});
    ui::guarded(this, [this] {
        for (RecordSet* bills : {&QTake, &QIncome}) {
            // Both bill lists take the order id as :fID.
            bills->setParam(QStringLiteral("fID"), orderId_);
            if (bills->isActive())
                bills->requery();
            else
                bills->open();
        }
        // Attached after the bills are read, so that the lines bind to the new current bill.
        QTakeSub.attach();
        QIncomeSub.attach();
        // The stock is that of the order's product in every storage.
        QStore.setParam(QStringLiteral("fProductID"), productId_);
        if (QStore.isActive())
            QStore.requery();
        else
            QStore.open();

        // what was received before any calculation; the price is the amount over the quantity
        QSqlQuery q = account().exec(
            QStringLiteral("select r.Qty::text, (case when r.Qty <> 0 then r.Total / r.Qty else 0 end)::numeric(19,4)::text, "
                           "r.Total::text from (") +
                QString::fromLatin1(kReceived) + QStringLiteral(") r"),
            {{QStringLiteral("id"), orderId_}, {QStringLiteral("product"), productId_}});
        // Because of limit 1, kReceived yields at most one row: the order's own product if it was
        // received, since sorting on (fResID = :product) desc puts it first, otherwise the
        // received product with the lowest fResID. E.g. 40 received worth 1000 gives "40.00",
        // "25.00", "1000.00". With nothing received there is no row and the blank figures remain.
        if (q.next())
            showFigures(QStringLiteral("计算前数量/单价/金额："), QStringLiteral("green"), decimalText(q.value(0).toString()),
                        decimalText(q.value(1).toString()), decimalText(q.value(2).toString()));
    });
    // acCalc follows whether the new order has receipt bills.
    updateActions();
}

void TfrmFCCosting::acCalcExecute() {
    // Without an order or without receipt bills nothing is calculated.
    if (orderId_ <= 0 || QIncome.isEmpty()) return;
    // the plan may have been finished since the order was picked
    ui::guarded(this, [this] {
        const QVariant state = account().scalar(QStringLiteral("select fMpsState from vProduceMPS where fID = :id"),
                                                {{QStringLiteral("id"), orderId_}});
        // If the view returns no state, the state read with the order is kept.
        if (!state.isNull()) mpsState_ = state.toString().trimmed();
    });
    QString question = QStringLiteral("确定要进行成本核算吗？");
    // Only state "3" counts as finished; for any other state the question first says the order is
    // not finished.
    if (mpsState_ != QLatin1String("3")) question.prepend(QStringLiteral("该生产单还没完成，"));
    // Cancelling leaves the shown figures unchanged.
    if (!msg::warningOkCancel(this, question)) return;
    ui::WaitCursor wait;
    ui::guarded(this, [this] {
        // N: the received quantity to a whole number; with none received the unit cost is 0
        QSqlQuery q = account().exec(
            QStringLiteral("with r as (") + QString::fromLatin1(kReceived) +
                QStringLiteral("), n as (select coalesce((select round(Qty) from r), 0) as n), "
                               "m as (select coalesce(sum(fQty*fPrePrice), 0) as total from tTakeMaterielSub "
                               "      where fID in (select fID from tTakeMateriel where fProduceID = :id)) "
                               "select n.n::numeric(10,2)::text, "
                               "       (case when n.n <> 0 then m.total / n.n else 0 end)::numeric(19,4)::text, "
                               "       m.total::text "
                               "  from n cross join m"),
            {{QStringLiteral("id"), orderId_}, {QStringLiteral("product"), productId_}});
        // Each part of the query aggregates to one row, so a row always comes back. Example:
        // received 99.6 rounds to n = 100 and the issued materials total 2500, so the unit cost is
        // 2500 / 100 = 25.0000, shown as "100.00", "25.00" and "2500.00". With nothing received n
        // is 0, the unit cost 0, and the amount is still the material total.
        if (q.next())
            showFigures(QStringLiteral("计算后数量/单价/金额："), QStringLiteral("red"), decimalText(q.value(0).toString()),
                        decimalText(q.value(1).toString()), decimalText(q.value(2).toString()));
    });
}

}  // namespace tessor::client
