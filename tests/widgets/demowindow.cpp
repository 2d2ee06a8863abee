/*
 * Builds a small master-detail bill editor: a header record set bound to labels and editors
 * through field links, a line record set shown in an editable grid with a product lookup and a sum
 * footer, and a product list that both lookup columns read from. The lines are tied to the header
 * and keep their edits cached. newBill and modify detach the lines before editing. save posts the
 * header and applies the cached lines inside one transaction, then reattaches them. cancelEdit
 * drops both sets of changes. The header is opened last, after every widget and link is wired.
 */
#include "tests/widgets/demowindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/enterfocus.h"
#include "widgets/fieldlinks.h"
#include "widgets/sumfooter.h"
#include "widgets/waitcursor.h"

namespace tessor::test {

using data::FieldType;
using data::RecordSet;

DemoBillWindow::DemoBillWindow(Connection& connection, QWidget* parent)
    : QWidget(parent), master(&connection), lines(&connection), products(&connection), connection_(connection) {
    setWindowTitle(QStringLiteral("演示单据"));

    // The product list is opened at once; the sCode and sName lookup fields and the grid's product
    // drop-down below all read from it.
    products.setSql(QStringLiteral("select fID, fCode, fName, fSpec from tWProduct order by fCode"));
    products.open();

    master.setSql(QStringLiteral("select * from tWBill order by fID"));
    master.setUpdateTable(QStringLiteral("tWBill"));
    master.field(QStringLiteral("fID"));
    master.field(QStringLiteral("fNO")).label(QStringLiteral("单号"));
    master.field(QStringLiteral("fDate")).label(QStringLiteral("制单日期")).format(QStringLiteral("yyyy-mm-dd"));
    master.field(QStringLiteral("fMaker")).label(QStringLiteral("制单人"));
    master.field(QStringLiteral("fRemarks")).label(QStringLiteral("备注"));
    master.field(QStringLiteral("fSubmitFlag")).type(FieldType::Boolean).label(QStringLiteral("已审核"));

    lines.setSql(QStringLiteral("select * from tWBillSub where fID = :fID order by fLineID"));
    lines.setUpdateTable(QStringLiteral("tWBillSub"), {QStringLiteral("fLineID")});
    // Line edits are held in a cache until save applies them, so the header and all its lines
    // reach the database in the same transaction.
    lines.setCachedUpdates(true);
    lines.field(QStringLiteral("fLineID")).dbMaintained();
    lines.field(QStringLiteral("fID"));
    lines.field(QStringLiteral("fResID")).label(QStringLiteral("产品")).required();
    lines.field(QStringLiteral("fQty")).label(QStringLiteral("数量")).validate([](RecordSet&, const QVariant& v) {
        if (!v.isNull() && v.toDouble() < 0) throw data::DataError(QStringLiteral("数量不能为负数"));
    });
    lines.field(QStringLiteral("fUnitPrice")).label(QStringLiteral("单价")).format(QStringLiteral("0.00"));
    lines.field(QStringLiteral("fGift")).type(FieldType::Boolean).label(QStringLiteral("赠品"));
    // Both lookup fields match fResID against products.fID: sCode shows that product's fCode and
    // sName its fName.
    lines.lookupField(QStringLiteral("sCode"), QStringLiteral("fResID"), &products, QStringLiteral("fID"),
                      QStringLiteral("fCode")).label(QStringLiteral("产品代码"));
    lines.lookupField(QStringLiteral("sName"), QStringLiteral("fResID"), &products, QStringLiteral("fID"),
                      QStringLiteral("fName")).label(QStringLiteral("名称"));
    lines.calculatedField(QStringLiteral("rSumPrice"), FieldType::Float)
        .label(QStringLiteral("金额")).format(QStringLiteral("0.00"));
    // Row amount is quantity times unit price, e.g. 3 × 12.50 gives 37.50; a null operand converts
    // to 0, so the amount becomes 0.
    lines.onCalcFields = [](data::CalcRow& row) {
        row.set(QStringLiteral("rSumPrice"),
                row.value(QStringLiteral("fQty")).toDouble() * row.value(QStringLiteral("fUnitPrice")).toDouble());
    };
    // Only inserted lines take the header's current fID, which ties a new line to the bill being
    // edited; lines already stored keep theirs.
    lines.beforePost = [this](RecordSet& rs) {
        if (rs.state() == RecordSet::Insert) rs.setValue(QStringLiteral("fID"), master.value(QStringLiteral("fID")));
    };
    // The lines' query selects by :fID, the header's key field.
    lines.setMaster(&master);

    // header
    noLabel = new QLabel(this);
    makerLabel = new QLabel(this);
    dateEdit = new ui::DateEdit(this);
    remarksEdit = new QLineEdit(this);
    submitBox = new QCheckBox(QStringLiteral("已审核"), this);
    links = new ui::FieldLinks(&master, this);
    links->link(noLabel, QStringLiteral("fNO"));
    links->link(makerLabel, QStringLiteral("fMaker"));
    links->link(dateEdit, QStringLiteral("fDate"));
    links->link(remarksEdit, QStringLiteral("fRemarks"));
    links->link(submitBox, QStringLiteral("fSubmitFlag"));

    // lines
    grid = new ui::DataGrid(&lines, this);
    grid->setColumns({{QStringLiteral("sCode"), QStringLiteral("产品代码"), 90},
                      {QStringLiteral("sName"), {}, 120},
                      {QStringLiteral("fQty"), {}, 80},
                      {QStringLiteral("fUnitPrice"), {}, 80},
                      {QStringLiteral("fGift"), {}, 50},
                      {QStringLiteral("rSumPrice"), {}, 100}});
    ui::LookupSpec productList;
    productList.list = &products;
    productList.displayField = QStringLiteral("fCode");
    productList.columns = {{QStringLiteral("fCode"), QStringLiteral("代码"), 80},
                           {QStringLiteral("fName"), QStringLiteral("名称"), 100},
                           {QStringLiteral("fSpec"), QStringLiteral("规格"), 80}};
    // Choosing a product in the sCode column writes its fID into fResID, with code, name and spec
    // shown in the list.
    grid->setLookup(QStringLiteral("sCode"), QStringLiteral("fResID"), productList);
    grid->setAutoEdit(true);
    grid->setEditGate(&master);
    grid->setAllowInsert(true);
    // Totals for quantity and amount; the amount total uses the same 0.00 format as its column.
    footer = new ui::SumFooter(grid, this);
    footer->setCaption(QStringLiteral("合计："), true);
    footer->addSum(QStringLiteral("fQty"));
    footer->addSum(QStringLiteral("rSumPrice"), QStringLiteral("0.00"));

    auto* toolbar = new QToolBar(this);
    QAction* save = toolbar->addAction(QStringLiteral("保存"));
    // this->save is needed because the local QAction* named save hides the member function; the
    // action does nothing unless the header is being edited.
    connect(save, &QAction::triggered, this, [this] {
        if (master.isEditing()) this->save();
    });
    // Kept so callers can click the real toolbar button rather than trigger the action.
    saveButton = qobject_cast<QToolButton*>(toolbar->widgetForAction(save));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("单号："), noLabel);
    form->addRow(QStringLiteral("制单日期："), dateEdit);
    form->addRow(QStringLiteral("备注："), remarksEdit);
    form->addRow(QString(), submitBox);
    form->addRow(QStringLiteral("制 单 人："), makerLabel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addLayout(form);
    layout->addWidget(grid);
    layout->setSpacing(0);
    layout->addWidget(footer);
    resize(640, 480);
    installEnterMovesFocus(this);

    // Opened only after the links and grid are connected, so the first row is shown through them.
    master.open();
}

void DemoBillWindow::newBill() {
    ui::guarded(this, [this] {
        master.append();
        // The new key is one above the largest stored: with bills 1 and 2 it is 3; an empty table
        // gives coalesce(null, 0) + 1 = 1.
        master.setValue(QStringLiteral("fID"), connection_.scalar(QStringLiteral("select coalesce(max(fID), 0) + 1 from tWBill")));
        master.setValue(QStringLiteral("fMaker"), QStringLiteral("测试员"));
        master.setValue(QStringLiteral("fDate"), QDate::currentDate());
        lines.detach();
    });
}

void DemoBillWindow::modify() {
    ui::guarded(this, [this] {
        master.edit();
        lines.detach();
    });
}

// Lines leave any open row edit first. The header post and the cached line updates then share one
// transaction. The cache is committed only after the database commit returns, so a failure at any
// earlier step leaves it uncommitted.
bool DemoBillWindow::save() {
    ui::WaitCursor wait;
    const bool ok = ui::guarded(
        this,
        [this] {
            lines.checkBrowseMode();
            Transaction t(connection_);
            master.post();
            lines.applyUpdates();
            t.commit();
            lines.commitUpdates();
            lines.attach();
        },
        QStringLiteral("存盘失败!"));
    // A failure after master.post() has already left the header out of edit mode; putting it back
    // into edit lets the clerk correct and save again.
    if (!ok && !master.isEditing()) ui::guarded(this, [this] { master.edit(); });
    return ok;
}

void DemoBillWindow::cancelEdit() {
    // Cached line changes are cancelled before the header, then the lines are attached again.
    lines.cancelUpdates();
    master.cancel();
    lines.attach();
}

}  // namespace tessor::test
