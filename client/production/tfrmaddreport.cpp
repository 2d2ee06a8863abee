/*
 * Lets the user enter the production of one working day. The date editor picks the day, setDay
 * reopens QReport for it, and the grid edits its rows, each posted on its own. The product, order
 * and process columns show names from QProducts, QOrdersAll and QProcessesAll. Their drop-downs
 * offer QProducts, QOrders and QProcesses, and syncLists re-queries the last two whenever the
 * current row, its product or its order changes. Toolbar actions built by RecordCore call the
 * ac*Execute methods, and updateActions re-decides which are enabled after each state, row or
 * reset change.
 */
#include "client/production/tfrmaddreport.h"

#include <QAction>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/frameworks/fielddecl.h"
#include "client/frameworks/listreport.h"
#include "client/frameworks/pickers.h"
#include "client/frameworks/values.h"
#include "client/session/session.h"
#include "client/session/tdmclient.h"
#include "report/preview.h"
#include "report/recordsetsource.h"
#include "report/report.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/msgbox.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

TfrmAddReport::TfrmAddReport(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBase(owner, actionName, moduleId),
      QReport(&TdmClient::instance()->account()),
      QProducts(Lookup::Products, &TdmClient::instance()->account()),
      QOrdersAll(&TdmClient::instance()->account()),
      QOrders(&TdmClient::instance()->account()),
      QProcessesAll(&TdmClient::instance()->account()),
      QProcesses(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("生产数据上报（日报）"));
    // The :Date parameter is set by setDay before each open, so QReport only ever holds one day's
    // rows; setUpdateTable names the table its edits are written back to.
    QReport.setSql(QStringLiteral("Select * from tReport where fDay=:Date Order by fProduceID,fProcessID,fProdID"));
    QReport.setUpdateTable(QStringLiteral("tReport"));
    QOrdersAll.setSql(QStringLiteral("Select fID,fNO,fProductID,fSubmitDate,fQty from tProduceOrder"));
    // Only submitted, uncancelled orders that have begun and not ended are offered, and only those
    // whose processes make the :ProductID product; syncLists supplies that parameter from the
    // current row.
    QOrders.setSql(QStringLiteral(
        "Select fID,fNO,fProductID,fSubmitDate,fQty from tProduceOrder Where fSubmitFlag=1 and fCancelFlag=0 and "
        "fBeginFlag=1 and fEndFlag=0 and fID In (Select fOrderID from vProcess where fProductID=:ProductID)"));
    QProcessesAll.setSql(QStringLiteral("Select fID,fName,fSecName From vProduceProcess"));
    // The :fProduceID parameter is the current row's produce order, so the process drop-down lists
    // only that order's processes, sorted by section and then id.
    QProcesses.setSql(
        QStringLiteral("Select fID,fName,fSecName From vProduceProcess Where fOrderID=:fProduceID Order by fSecID,fID"));

    const QString day = QStringLiteral("yyyy-mm-dd");
    // Each hidden integer key (fProdID, fProduceID, fProcessID) is paired with a display column
    // whose shows() reads a name or code from a lookup list by that key; the grid shows the
    // display columns and stores the keys.
    const QList<FieldDecl> fields{
        FieldDecl(QStringLiteral("fID")).type(FieldType::Integer).key(),
        FieldDecl(QStringLiteral("fDay"), QStringLiteral("工作日期")).type(FieldType::Date).format(day)
            .grid(80, {}, true),
        FieldDecl(QStringLiteral("fProdID")).type(FieldType::Integer).hidden(),
        FieldDecl(QStringLiteral("sCode"), QStringLiteral("产品编码"))
            .shows(QStringLiteral("fProdID"), &QProducts, QStringLiteral("fCode")).grid(90),
        FieldDecl(QStringLiteral("sName"), QStringLiteral("产品名称"))
            .shows(QStringLiteral("fProdID"), &QProducts, QStringLiteral("fName")).grid(130, {}, true),
        FieldDecl(QStringLiteral("fProduceID")).type(FieldType::Integer).hidden(),
        FieldDecl(QStringLiteral("sProduceNO"), QStringLiteral("生产单号"))
            .shows(QStringLiteral("fProduceID"), &QOrdersAll, QStringLiteral("fNO")).grid(100),
        FieldDecl(QStringLiteral("fProcessID")).type(FieldType::Integer).hidden(),
        FieldDecl(QStringLiteral("sProcess"), QStringLiteral("工序名称"))
            .shows(QStringLiteral("fProcessID"), &QProcessesAll, QStringLiteral("fName")).grid(100),
        FieldDecl(QStringLiteral("fQty"), QStringLiteral("生产数量")).type(FieldType::Decimal)
            .format(QStringLiteral("0.00")).grid(70),
        FieldDecl(QStringLiteral("fTime"), QStringLiteral("工时")).type(FieldType::Decimal)
            .format(QStringLiteral("0.00")).grid(60),
        FieldDecl(QStringLiteral("fDate"), QStringLiteral("上报日期")).type(FieldType::Date).format(day)
            .grid(80, {}, true),
        FieldDecl(QStringLiteral("fUser"), QStringLiteral("上报人")).grid(70, {}, true)};
    // All fields must be declared on QReport before the onChange hooks below look them up by name.
    for (const FieldDecl& f : fields) f.declareIn(QReport);
    // Changing the product or order of a row changes which orders or processes are valid for it,
    // so the drop-down lists are refreshed at once.
    QReport.field(QStringLiteral("fProdID")).onChange([this](RecordSet&) { syncLists(); });
    QReport.field(QStringLiteral("fProduceID")).onChange([this](RecordSet&) { syncLists(); });

    core_ = new RecordCore(this);
    using S = QStyle;
    const Right none = Right::None;
    auto key = [](auto k) { return QKeySequence(k); };
    // Each entry gives name, caption, shortcut, icon and, where present, the right that gates it;
    // acFirst, acSave and acExit carry an extra trailing flag.
    ToolBar = core_->buildActions({
        {QStringLiteral("acNew"), QStringLiteral("新增"), {}, key(Qt::CTRL | Qt::Key_Insert), S::SP_FileIcon, true, Right::Insert},
        {QStringLiteral("acModify"), QStringLiteral("编辑"), {}, key(Qt::CTRL | Qt::Key_E), S::SP_FileDialogDetailedView, true, Right::Edit},
        {QStringLiteral("acDelete"), QStringLiteral("删除"), {}, key(Qt::CTRL | Qt::Key_Delete), S::SP_TrashIcon, true, Right::Delete},
        {QStringLiteral("acFirst"), QStringLiteral("首条"), {}, key(Qt::Key_F2), S::SP_MediaSkipBackward, true, none, true},
        {QStringLiteral("acPrior"), QStringLiteral("上条"), {}, key(Qt::Key_F3), S::SP_MediaSeekBackward},
        {QStringLiteral("acNext"), QStringLiteral("下条"), {}, key(Qt::Key_F4), S::SP_MediaSeekForward},
        {QStringLiteral("acLast"), QStringLiteral("末条"), {}, key(Qt::Key_F5), S::SP_MediaSkipForward},
        {QStringLiteral("acSave"), QStringLiteral("保存"), {}, key(Qt::CTRL | Qt::Key_S), S::SP_DialogSaveButton, true, none, true},
        {QStringLiteral("acCancel"), QStringLiteral("取消"), {}, key(Qt::CTRL | Qt::Key_Backspace), S::SP_BrowserStop},
        {QStringLiteral("acPrint"), QStringLiteral("打印"), {}, key(Qt::CTRL | Qt::Key_P), S::SP_FileDialogContentsView, true, Right::Print},
        {QStringLiteral("acExit"), QStringLiteral("关闭"), {}, key(Qt::CTRL | Qt::Key_Q), S::SP_DialogCloseButton, true, none, true},
    });
    // The action pointers are fetched by name only after buildActions has created them;
    // updateActions enables and disables them through these pointers.
    for (auto [slot, name] : {std::pair{&acNew, "acNew"}, {&acModify, "acModify"}, {&acDelete, "acDelete"},
                              {&acFirst, "acFirst"}, {&acPrior, "acPrior"}, {&acNext, "acNext"}, {&acLast, "acLast"},
                              {&acSave, "acSave"}, {&acCancel, "acCancel"}, {&acPrint, "acPrint"}, {&acExit, "acExit"}})
        *slot = core_->action(QString::fromLatin1(name));
    // The Can* flags are bound to their rights first and filled by loadRights afterwards.
    core_->bindRight(Right::Insert, &CanInsert);
    core_->bindRight(Right::Edit, &CanEdit);
    core_->bindRight(Right::Delete, &CanDelete);
    core_->bindRight(Right::Print, &CanPrint);
    core_->loadRights();
    // The navigation actions (first, prior, next, last) move through QReport.
    core_->navigate([this] { return &QReport; });
    core_->onTriggered(QStringLiteral("acNew"), [this] { acNewExecute(); });
    core_->onTriggered(QStringLiteral("acModify"), [this] { acModifyExecute(); });
    core_->onTriggered(QStringLiteral("acDelete"), [this] { acDeleteExecute(); });
    core_->onTriggered(QStringLiteral("acSave"), [this] { acSaveExecute(); });
    core_->onTriggered(QStringLiteral("acCancel"), [this] { acCancelExecute(); });
    core_->onTriggered(QStringLiteral("acPrint"), [this] { acPrintExecute(); });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });

    auto* top = new QWidget(this);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(8, 4, 8, 4);
    dtpDate = new ui::DateEdit(top);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    row->addWidget(new QLabel(QStringLiteral("日　　期："), top));
    row->addWidget(dtpDate);
    row->addStretch(1);
    grid = new ui::DataGrid(&QReport, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumns(gridColumnsOf(fields));
    ui::LookupSpec products = QProducts.lookupSpec();
    products.columns = {{QStringLiteral("fCode"), QStringLiteral("产品编码"), 90},
                        {QStringLiteral("fName"), QStringLiteral("产品名称"), 130},
                        {QStringLiteral("fColor"), QStringLiteral("颜色"), 60}};
    // Picking in the sCode column writes the chosen product's key into fProdID; the orders and
    // processes drop-downs below do the same for fProduceID and fProcessID.
    grid->setLookup(QStringLiteral("sCode"), QStringLiteral("fProdID"), products);
    ui::LookupSpec orders;
    orders.list = &QOrders;
    orders.displayField = QStringLiteral("fNO");
    orders.columns = {{QStringLiteral("fNO"), QStringLiteral("单号"), 120},
                      {QStringLiteral("fSubmitDate"), QStringLiteral("日期"), 80}};
    grid->setLookup(QStringLiteral("sProduceNO"), QStringLiteral("fProduceID"), orders);
    ui::LookupSpec processes;
    processes.list = &QProcesses;
    processes.displayField = QStringLiteral("fName");
    processes.columns = {{QStringLiteral("fName"), QStringLiteral("工序名"), 100},
                         {QStringLiteral("fSecName"), QStringLiteral("工段名"), 100}};
    grid->setLookup(QStringLiteral("sProcess"), QStringLiteral("fProcessID"), processes);
    grid->setEditGate(&QReport);
    // Double-clicking the product code cell opens the product picker, but only while a row is
    // being edited; any other column or a browsing state is ignored.
    connect(grid, &ui::DataGrid::lookupDoubleClicked, this, [this](const QString& column) {
        if (column.compare(QLatin1String("sCode"), Qt::CaseInsensitive) != 0 || !QReport.isEditing()) return;
        const int id = pick(Picker::Product, this);
        // A picker result of zero or less means nothing was chosen, so the row is left unchanged.
        if (id > 0) ui::guarded(this, [&] { QReport.setValue(QStringLiteral("fProdID"), id); });
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(top);
    layout->addWidget(grid, 1);
    resize(800, 480);

    auto follow = [this] { updateActions(); };
    // Both a state change and a reset of QReport can change what is allowed, so each one re-runs
    // updateActions.
    for (auto signal : {&RecordSet::stateChanged, &RecordSet::reset}) connect(&QReport, signal, this, follow);
    // A new current row needs its own drop-down lists, so syncLists runs here as well as from the
    // field hooks.
    connect(&QReport, &RecordSet::currentChanged, this, [this] {
        updateActions();
        ui::guarded(this, [this] { syncLists(); });
    });
    connect(dtpDate, &ui::DateEdit::editingFinished, this, [this] {
        // The day is only reloaded for a valid date that differs from the one QReport was opened
        // with, so finishing an edit on the same day does not re-read the rows.
        if (dtpDate->date().isValid() && dtpDate->date() != QReport.param(QStringLiteral("Date")).toDate())
            setDay(dtpDate->date());
    });
    // The three display lists are opened before the first day is read so that the shown names
    // resolve; a failure in any step reports a connection failure instead of throwing out of the
    // constructor.
    ui::guarded(
        this,
        [this] {
            QProducts.open();
            QOrdersAll.open();
            QProcessesAll.open();
            setDay(QDate::currentDate());
        },
        QStringLiteral("连接数据表失败!"));
    updateActions();
}

// Reloads QReport for the given day; any unsaved edit in progress is dropped by the close.
void TfrmAddReport::setDay(const QDate& day) {
    // The editor is set first so that the date shown always matches the day being read, including
    // on the first call from the constructor.
    dtpDate->setDate(day);
    ui::guarded(this, [&] {
        // The set is closed before the parameter is changed and reopened afterwards, so the query
        // runs again with the new day.
        QReport.close();
        QReport.setParam(QStringLiteral("Date"), day);
        QReport.open();
    });
    // Runs even when the reopen failed, so the toolbar reflects whatever state QReport was left
    // in.
    updateActions();
}

// Enables the toolbar actions from QReport's state: editing allows only save and cancel among the
// state-dependent actions, browsing allows modify and the navigation actions that can still move.
// For example with 5 rows and the current one at index 4, next and last are disabled; at index 0,
// first and prior are.
void TfrmAddReport::updateActions() {
    const bool editing = QReport.isEditing();
    const bool hasRow = QReport.isActive() && QReport.currentIndex() >= 0;
    const int at = QReport.currentIndex(), rows = QReport.recordCount();
    core_->enable(acSave, editing);
    core_->enable(acCancel, editing);
    core_->enable(acModify, !editing && hasRow);
    core_->enable(acFirst, !editing && at > 0);
    core_->enable(acPrior, !editing && at > 0);
    core_->enable(acNext, !editing && hasRow && at < rows - 1);
    core_->enable(acLast, !editing && hasRow && at < rows - 1);
    // New, delete and print are enabled here in every state; acDeleteExecute and acPrintExecute
    // make their own checks.
    core_->enable(acNew, true);
    core_->enable(acDelete, true);
    core_->enable(acPrint, true);
}

// The drop-downs follow the row: orders making its product, processes of its order.
void TfrmAddReport::syncLists() {
    // With no current row both keys are taken as blank, and the lists are queried for key 0.
    const bool hasRow = QReport.isActive() && QReport.currentIndex() >= 0;
    const QVariant product = hasRow ? QReport.value(QStringLiteral("fProdID")) : QVariant();
    const QVariant order = hasRow ? QReport.value(QStringLiteral("fProduceID")) : QVariant();
    // Two blank keys count as equal and a blank never equals a set key; otherwise the keys are
    // compared as integers, so a product id of 7 read as text or number matches 7.
    auto same = [](const QVariant& a, const QVariant& b) { return blank(a) ? blank(b) : !blank(b) && a.toInt() == b.toInt(); };
    // listed_ is false only before the first call, which forces both lists to be opened once
    // whatever the keys are.
    if (!listed_ || !same(product, listedProduct_)) {
        QOrders.close();
        // A blank product is sent as 0 in place of a null parameter.
        QOrders.setParam(QStringLiteral("ProductID"), blank(product) ? 0 : product.toInt());
        QOrders.open();
        listedProduct_ = product;
    }
    if (!listed_ || !same(order, listedOrder_)) {
        QProcesses.close();
        QProcesses.setParam(QStringLiteral("fProduceID"), blank(order) ? 0 : order.toInt());
        QProcesses.open();
        listedOrder_ = order;
    }
    listed_ = true;
}

// Starts a new row. An edit already in progress is saved first, and if that save fails no row is
// appended.
void TfrmAddReport::acNewExecute() {
    ui::guarded(this, [this] {
        if (QReport.isEditing() && !acSaveExecute()) return;
        QReport.append();
        // The working day defaults to the day in the date editor, or today when the editor holds
        // no valid date; the report date and the reporting user are always today and the session's
        // user.
        QReport.setValue(QStringLiteral("fDay"), dtpDate->date().isValid() ? dtpDate->date() : QDate::currentDate());
        QReport.setValue(QStringLiteral("fDate"), QDate::currentDate());
        QReport.setValue(QStringLiteral("fUser"), session().userName);
        grid->setFocus();
        // The cursor is put on the product code column, which is the first value a new row needs.
        grid->setCurrentColumn(grid->columnOf(QStringLiteral("sCode")));
    });
    updateActions();
}

void TfrmAddReport::acModifyExecute() {
    // Edit mode is entered only when not already editing and a current row exists; otherwise only
    // the actions are refreshed.
    if (!QReport.isEditing() && QReport.currentIndex() >= 0) ui::guarded(this, [this] { QReport.edit(); });
    updateActions();
}

// Saves the row being edited and returns whether the caller may go on. Not editing counts as
// success, which lets acNewExecute continue.
bool TfrmAddReport::acSaveExecute() {
    // A cell editor still open in the grid holds a value QReport has not seen yet, so it is
    // committed first; if the commit is refused, nothing is posted.
    if (grid->isCellEditing() && !grid->commitEditor()) return false;
    if (!QReport.isEditing()) return true;
    // The three keys are checked in this order and only the first blank one is reported: product,
    // then produce order, then process.
    for (const auto& [field, message] : {std::pair{"fProdID", "产品不能为空"}, {"fProduceID", "生产单不能为空"},
                                         {"fProcessID", "生产工序不能为空"}})
        if (blank(QReport.value(QString::fromLatin1(field)))) {
            msg::error(this, QString::fromUtf8(message));
            return false;
        }
    // ok is false when post throws; the error is shown by guarded and the row stays in edit mode.
    const bool ok = ui::guarded(this, [this] { QReport.post(); });
    updateActions();
    return ok;
}

void TfrmAddReport::acCancelExecute() {
    if (!QReport.isEditing()) return;
    // Cancelling discards the row's changes only after the user confirms.
    if (!msg::warningOkCancel(this, QStringLiteral("您确定要取消修改吗?"))) return;
    ui::guarded(this, [this] { QReport.cancel(); });
    updateActions();
}

void TfrmAddReport::acDeleteExecute() {
    // Nothing happens on a closed or empty set, so the confirmation is never asked for without a
    // row.
    if (!QReport.isActive() || QReport.isEmpty()) return;
    if (!msg::warningOkCancel(this, QStringLiteral("您确定要删除当前记录吗?"))) return;
    ui::guarded(this, [this] {
        // An edit in progress is cancelled before removing, and emptiness is checked again because
        // cancelling can leave no row to remove.
        if (QReport.isEditing()) QReport.cancel();
        if (!QReport.isEmpty()) QReport.remove();
    });
    updateActions();
}

// Builds the printed daily list from QReport's rows through RecordSetSource, with the date
// editor's day as subtitle and the same columns and number formats as the grid.
report::Document TfrmAddReport::renderReport() {
    using report::Align;
    report::RecordSetSource rows(QReport);
    report::Report r;
    ListReport list;
    list.title = QStringLiteral("生产数据日报");
    list.subtitle = QStringLiteral("日期：") + QLocale().toString(dtpDate->date(), QLocale::ShortFormat);
    const QString day = QStringLiteral("yyyy-mm-dd");
    list.columns = {{QStringLiteral("fDay"), QStringLiteral("工作时间"), 24, Align::Center, day},
                    {QStringLiteral("sCode"), QStringLiteral("产品编码"), 24},
                    {QStringLiteral("sName"), QStringLiteral("产品名称"), 40},
                    {QStringLiteral("sProduceNO"), QStringLiteral("生产单号"), 26},
                    {QStringLiteral("sProcess"), QStringLiteral("工序名称"), 26},
                    {QStringLiteral("fQty"), QStringLiteral("生产数量"), 20, Align::Right, QStringLiteral("0.00")},
                    {QStringLiteral("fTime"), QStringLiteral("工时"), 16, Align::Right, QStringLiteral("0.00")},
                    {QStringLiteral("fDate"), QStringLiteral("上报日期"), 24, Align::Center, day}};
    buildListReport(r, rows, list);
    return report::render(r);
}

void TfrmAddReport::acPrintExecute() {
    // Without an open QReport there are no rows to render, so nothing is printed.
    if (!QReport.isActive()) return;
    const report::Document doc = renderReport();
    report::print(doc, this, false);
}

}  // namespace tessor::client
