/*
 * Provides three production-progress query windows and one issued-material query. TfrmProgressBase
 * owns a report preview. Its run() executes a stored procedure and keeps the rows and the date
 * only on success; regenerate() then asks the subclass's buildReport for a fresh layout and
 * renders it into the preview. TfrmQueryProgressAllSO reports every unfinished sell order, either
 * cumulative or for one chosen day. TfrmQueryProgress lists confirmed open sell orders and reports
 * the current one, refreshing when the row or the date changes. TfrmProgressTakeMateriel picks a
 * sell order, lists its production plans, and shows material issued less returned to each plan's
 * processes over a date range, summed or line by line.
 */
#include "client/production/tfrmqueryprogress.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/frameworks/listreport.h"
#include "client/frameworks/tfrmlookupbase.h"
#include "client/sales/tfrmsellorder.h"
#include "client/session/tdmclient.h"
#include "report/format.h"
#include "report/preview.h"
#include "report/recordsetsource.h"
#include "report/report.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/finddialog.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using report::Align;

namespace {

// kDay is the Qt date pattern for toString. kQty is the number format for quantities in the cross
// tables.
const QString kDay = QStringLiteral("yyyy-MM-dd");
const QString kQty = QStringLiteral("#,##0.##");

// The cross table of progress rows on A3 landscape: `title` with the date and the lines
// of `heads` above it on every sheet (a wide table goes on over several sheets), one row
// per produce order of a product, one column per process, `values` summed in each cell
// and over the processes.
struct ProgressLayout {
    QString title;
    QDate day;
    QStringList heads;  // "销售订单：SO1" …, side by side under the title
    // Columns repeated on each row to identify it, such as order, product and produce number.
    QList<report::CrossTable::Key> rowKeys;
    // Quantities summed in each process column and across processes.
    QList<report::CrossTable::Value> values;
};

// A3 landscape with 10-unit margins, so the usable width is the page width less 20. The extra
// heads start at x = 60 and take 110 units each, so three of them end at 390. Each distinct
// fProcessName becomes a column.
void buildProgressLayout(report::Report& r, const ResultTable& rows, const ProgressLayout& l) {
    r.setPage(report::Paper::A3, report::Orientation::Landscape, report::Margins(10));
    r.setTitle(l.title);
    const double width = r.pageSize().width() - 20;
    auto& head = r.band(report::Band::PageHeader, 20);
    head.text(0, 0, width, 9, l.title, Align::Center).size(16).bold();
    head.text(0, 11, 50, 6, QStringLiteral("日期：") + l.day.toString(kDay));
    double x = 60;
    for (const QString& h : l.heads) {
        head.text(x, 11, 110, 6, h);
        x += 110;
    }
    r.band(report::Band::PageFooter, 8).pageNumber(0, 2, width, 5);
    auto& ct = r.crossTable(rows);
    for (const auto& k : l.rowKeys) ct.rowKey(k.field, k.caption, k.width, k.format, k.align);
    ct.columnKey(QStringLiteral("fProcessName"));
    for (const auto& v : l.values) ct.value(v.field, v.caption, v.width, v.agg, v.format);
    ct.setTotals(true, true);
    ct.setRowHeight(7);
    ct.setFont({QString(), 10});
}

// The captions are UTF-8 literals, hence fromUtf8, while field names are plain Latin-1. Columns
// are left-aligned unless told otherwise.
report::CrossTable::Key rowKey(const char* field, const char* caption, double width, const QString& format = {},
                               Align align = Align::Left) {
    return {QString::fromLatin1(field), QString::fromUtf8(caption), format, width, align};
}

// Every value column is a sum formatted with kQty.
report::CrossTable::Value value(const char* field, const char* caption, double width) {
    return {QString::fromLatin1(field), QString::fromUtf8(caption), kQty, width, report::Agg::Sum};
}

}  // namespace

// ---- TfrmProgressBase ---------------------------------------------------------------------

TfrmProgressBase::TfrmProgressBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmQueryBase(owner, actionName, moduleId) {
    // Built here so subclasses can put it in their own layouts and add to its toolbar.
    preview = new report::PreviewWidget(this);
    preview->closeAction()->setVisible(false);  // each window has its own close
    resize(1100, 720);
}

const report::Document& TfrmProgressBase::document() const { return preview->document(); }

// On failure, rows_ and shown_ keep their old values and the caller skips regenerate. Because
// shown_ is not updated, a later refresh for the same day tries again.
bool TfrmProgressBase::run(ProcCall& call, const QDate& day) {
    ui::WaitCursor wait;
    const bool ok = ui::guarded(this, [&] { call.exec(); });
    if (!ok) return false;
    rows_ = call.result();
    shown_ = day;
    return true;
}

// Appends a labelled date editor, set to today, to the preview toolbar. Callers connect its
// editingFinished themselves.
ui::DateEdit* TfrmProgressBase::addDate() {
    QToolBar* bar = preview->toolBar();
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("日期："), bar));
    auto* date = new ui::DateEdit(bar);
    date->setMaximumWidth(140);
    date->setDate(QDate::currentDate());
    bar->addWidget(date);
    return date;
}

// Each call builds a new Report from the stored rows. The layout is never patched in place.
void TfrmProgressBase::regenerate() {
    ui::WaitCursor wait;
    report::Report r;
    buildReport(r);
    preview->setDocument(report::render(r));
}

// ---- TfrmQueryProgressAllSO -----------------------------------------------------------------

TfrmQueryProgressAllSO::TfrmQueryProgressAllSO(QWidget* owner, const QString& actionName, int moduleId, Kind kind)
    : TfrmProgressBase(owner, actionName, moduleId), kind_(kind) {
    // Only the one-day kind gets a date editor. The cumulative window stays on the date it opened
    // with.
    setWindowTitle(kind == Kind::Cumulative ? QStringLiteral("未完成订单生产进度查询（累计）")
                                            : QStringLiteral("未完成订单生产进度查询（当日）"));
    QToolBar* bar = preview->toolBar();
    if (kind == Kind::OneDay) {
        dtpDate = addDate();
        connect(dtpDate, &ui::DateEdit::editingFinished, this, [this] { refresh(dtpDate->date()); });
    }
    bar->addSeparator();
    btnExit = new QPushButton(QStringLiteral("退出[&E]"), bar);
    bar->addWidget(btnExit);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(preview);
    refresh(QDate::currentDate());
}

bool TfrmQueryProgressAllSO::refresh(const QDate& day) {
    // Skips invalid dates and the date already shown, so finishing an edit without changing the
    // date does not run the procedure again.
    if (!day.isValid() || shown_ == day) return false;
    ProcCall call(TdmClient::instance()->account(), QStringLiteral("pGetProgressAll"));
    // The procedure gets the chosen day at midnight as a datetime.
    call.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
        .param(QStringLiteral("@Date"), QMetaType::QDateTime, ProcCall::In, QDateTime(day, QTime(0, 0)));
    if (!run(call, day)) return false;
    regenerate();
    return true;
}

void TfrmQueryProgressAllSO::buildReport(report::Report& r) {
    const bool cumulative = kind_ == Kind::Cumulative;
    ProgressLayout l;
    l.title = cumulative ? QStringLiteral("未完成销售订单生产进度报表（累计）")
                         : QStringLiteral("未完成销售订单生产进度报表（当日）");
    l.day = shownDate();
    l.rowKeys = {rowKey("fSONO", "销售单号", 26), rowKey("fCustomerName", "客户名称", 34),
                 rowKey("fShipDate", "交货日期", 22, QStringLiteral("yyyy-mm-dd")), rowKey("fCode", "产品代码", 24),
                 rowKey("fProductName", "产品名称", 36), rowKey("fProduceQty", "下单数", 18, kQty, Align::Right),
                 rowKey("fProduceNO", "生产单号", 26)};
    // The cumulative report shows fTotalQty under 累计; the one-day report shows fQty under 当日.
    l.values = {cumulative ? value("fTotalQty", "累计", 20) : value("fQty", "当日", 20)};
    buildProgressLayout(r, rows(), l);
}

// ---- TfrmQueryProgress -----------------------------------------------------------------------

TfrmQueryProgress::TfrmQueryProgress(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmProgressBase(owner, actionName, moduleId), QSellOrder(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("生产进度查询"));
    // RecordCore builds the toolbar actions. The loop below fetches them back by name into the
    // member pointers.
    core_ = new RecordCore(this);
    const Right none = Right::None;
    ToolBar = core_->buildActions({
        {QStringLiteral("acFirst"), QStringLiteral("首条"), {}, QKeySequence(Qt::Key_F2), QStyle::SP_MediaSkipBackward},
        {QStringLiteral("acPrior"), QStringLiteral("上条"), {}, QKeySequence(Qt::Key_F3), QStyle::SP_MediaSeekBackward},
        {QStringLiteral("acNext"), QStringLiteral("下条"), {}, QKeySequence(Qt::Key_F4), QStyle::SP_MediaSeekForward},
        {QStringLiteral("acLast"), QStringLiteral("末条"), {}, QKeySequence(Qt::Key_F5), QStyle::SP_MediaSkipForward},
        {QStringLiteral("acFind"), QStringLiteral("查找"), {}, QKeySequence(Qt::CTRL | Qt::Key_F), QStyle::SP_FileDialogContentsView, true, none, true},
        {QStringLiteral("acExit"), QStringLiteral("关闭"), {}, QKeySequence(Qt::CTRL | Qt::Key_Q), QStyle::SP_DialogCloseButton, true, none, true},
    });
    for (auto [slot, name] : {std::pair{&acFirst, "acFirst"}, {&acPrior, "acPrior"}, {&acNext, "acNext"},
                              {&acLast, "acLast"}, {&acFind, "acFind"}, {&acExit, "acExit"}})
        *slot = core_->action(QString::fromLatin1(name));
    core_->loadRights();
    // The first/prior/next/last actions move QSellOrder.
    core_->navigate([this] { return &QSellOrder; });
    core_->onTriggered(QStringLiteral("acFind"), [this] { acFindExecute(); });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });

    // Confirmed orders neither voided nor finished. Wrapped, so that the search's
    // conditions name the order's own columns.
    QuerySQL = QStringLiteral(
        "select * from (select s.fID, s.fNO, s.fContractNO, s.fContractID, s.fCustomerID, s.fDate, s.fShipDate, "
        "s.fSubmitDate, s.fMaker, s.fSubmitUser, c.fCode sCustomerCode, c.fName sCustomerName "
        "from tSellOrder s left join tCustomer c on c.fID = s.fCustomerID "
        "where s.fSubmitFlag = 1 and s.fCancelFlag = 0 and s.fFinishFlag = 0) q where true");
    // reopen() places the search conditions between QuerySQL and this ordering. The constructor
    // opens the list unfiltered.
    QSellOrder.setSql(QuerySQL + QStringLiteral(" order by fNO"));
    QSellOrder.field(QStringLiteral("fDate")).format(QStringLiteral("yyyy-mm-dd"));
    QSellOrder.field(QStringLiteral("fShipDate")).format(QStringLiteral("yyyy-mm-dd"));
    grid = new ui::DataGrid(&QSellOrder, this);
    grid->setColumns({{QStringLiteral("fNO"), QStringLiteral("订单编号"), 110},
                      {QStringLiteral("fContractNO"), QStringLiteral("合同号"), 110},
                      {QStringLiteral("sCustomerCode"), QStringLiteral("客户代码"), 80},
                      {QStringLiteral("sCustomerName"), QStringLiteral("客户名称"), 180},
                      {QStringLiteral("fDate"), QStringLiteral("制单日期"), 90},
                      {QStringLiteral("fShipDate"), QStringLiteral("交货日期"), 90}});
    grid->setReadOnly(true);
    grid->setRowSelect(true);

    // The date editor starts at today. Editing it reruns the report for the current order.
    dtpDate = addDate();
    connect(dtpDate, &ui::DateEdit::editingFinished, this, [this] { refresh(); });

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grid);
    split->addWidget(preview);
    split->setStretchFactor(1, 1);
    split->setSizes({170, 530});
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 0, 4, 4);
    main->setMenuBar(ToolBar);
    main->addWidget(split, 1);

    // Runs on both row moves and resets. The isActive check stops refresh while reopen has the
    // list closed.
    auto moved = [this] {
        core_->updateNavigation();
        if (QSellOrder.isActive()) refresh();  // not while the list is read again
    };
    connect(&QSellOrder, &data::RecordSet::currentChanged, this, moved);
    connect(&QSellOrder, &data::RecordSet::reset, this, moved);
    // If opening fails, the list stays closed and the refresh below reports with a null order.
    ui::guarded(this, [this] { QSellOrder.open(); });
    core_->updateNavigation();
    refresh();
}

// The order is the current row's fID, or a null int when the list is closed or empty. The optional
// shownOrder_ is empty until the first success, so the first call always runs. Moving to another
// row on the same day changes the order and reruns.
bool TfrmQueryProgress::refresh() {
    const QDate day = dtpDate->date();
    const QVariant order = QSellOrder.isActive() && !QSellOrder.isEmpty() ? QSellOrder.value(QStringLiteral("fID"))
                                                                          : QVariant(QMetaType::fromType<int>());
    if (!day.isValid() || (shown_ == day && shownOrder_ && *shownOrder_ == order)) return false;
    ProcCall call(TdmClient::instance()->account(), QStringLiteral("pGetSellOrderProgress"));
    call.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
        .param(QStringLiteral("@SOID"), QMetaType::Int, ProcCall::In, order)
        .param(QStringLiteral("@Date"), QMetaType::QDateTime, ProcCall::In, QDateTime(day, QTime(0, 0)));
    if (!run(call, day)) return false;
    // Stored only after the procedure succeeded, together with shown_ inside run().
    shownOrder_ = order;
    regenerate();
    return true;
}

void TfrmQueryProgress::buildReport(report::Report& r) {
    ProgressLayout l;
    l.title = QStringLiteral("销售订单生产进度报表");
    l.day = shownDate();
    // the order the rows are of (the list's current one when they were read)
    QVariant no, customer, ship;
    // Looks the order up by the shown fID instead of using the current row. If it is not found,
    // the values stay null and the heads print with empty text.
    if (shownOrder_ && !shownOrder_->isNull() && QSellOrder.isActive()) {
        no = QSellOrder.lookup(QStringLiteral("fID"), {*shownOrder_}, QStringLiteral("fNO"));
        customer = QSellOrder.lookup(QStringLiteral("fID"), {*shownOrder_}, QStringLiteral("sCustomerName"));
        ship = QSellOrder.lookup(QStringLiteral("fID"), {*shownOrder_}, QStringLiteral("fShipDate"));
    }
    l.heads = {QStringLiteral("销售订单：") + no.toString(), QStringLiteral("客户：") + customer.toString(),
               QStringLiteral("交货日期：") + ship.toDate().toString(kDay)};
    l.rowKeys = {rowKey("fCode", "产品代码", 24), rowKey("fProductName", "产品名称", 40),
                 rowKey("fProduceQty", "下单数", 18, kQty, Align::Right), rowKey("fProduceNO", "生产单号", 26)};
    l.values = {value("fQty", "当日", 16), value("fTotalQty", "累计", 18)};
    buildProgressLayout(r, rows(), l);
}

// The search dialog is built once, on first use, and kept. If building it fails, nothing is
// searched.
bool TfrmQueryProgress::acFindExecute() {
    if (!searchDialog_) {
        const bool ok = ui::guarded(
            this, [this] { searchDialog_ = new TfrmLookupBase(this, TfrmSellOrder::searchDecl()); },
            QStringLiteral("连接数据表失败!"));
        if (!ok) return false;
    }
    if (searchDialog_->exec() != QDialog::Accepted) return false;
    reopen(searchDialog_->Conditions);
    return true;
}

// Close, change the SQL, then open, all under one guard. The refresh afterwards picks up the new
// current row, or a null order if the list is empty.
void TfrmQueryProgress::reopen(const QString& conditions) {
    ui::WaitCursor wait;
    ui::guarded(this, [&] {
        QSellOrder.close();
        QSellOrder.setSql(QuerySQL + conditions + QStringLiteral(" order by fNO"));
        QSellOrder.open();
    });
    core_->updateNavigation();
    refresh();
}

// ---- TfrmProgressTakeMateriel ------------------------------------------------------------------

namespace {

// The confirmed issues (and, taken off, the confirmed returns) to the processes of one
// plan in the chosen days; bills still being written have issued nothing yet.
QString issueRows(const QString& master, const QString& sub, const QString& sign, const QString& n) {
    // %3 is empty for issues and "-" for returns, which turns each return quantity negative. %4
    // suffixes the parameter names so each branch of the union has its own set. The processes are
    // those whose section belongs to plan :fMPSID.
    return QStringLiteral(
               "select a.fID, a.fNO, a.fHandWorkNO, a.fDOID, a.fOutDep, a.fOutDepot, a.fInDep, a.fInDepot, a.fDate, "
               "b.fResID, %3b.fQty as fQty, b.fPrePrice from %1 a inner join %2 b on a.fID = b.fID "
               "where a.fSubmitFlag = 1 and a.fDOID in (select fID from tProcess where fSecID in "
               "(select fID from tSection where fMPSID = :fMPSID%4)) and a.fDate >= :BeginDate%4 and a.fDate <= :EndDate%4")
        .arg(master, sub, sign, n);
}

// For example, issuing 10 and returning 3 of one product nets to 7 in the summary sums.
QString issues() {
    return issueRows(QStringLiteral("tTakeMateriel"), QStringLiteral("tTakeMaterielSub"), QString(), QStringLiteral("A")) +
           QStringLiteral(" union all ") +
           issueRows(QStringLiteral("tReturnMateriel"), QStringLiteral("tReturnMaterielSub"), QStringLiteral("-"),
                     QStringLiteral("B"));
}

}  // namespace

TfrmProgressTakeMateriel::TfrmProgressTakeMateriel(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmQueryBase(owner, actionName, moduleId),
      QSellOrder(&TdmClient::instance()->account()),
      QProduce(&TdmClient::instance()->account()),
      QLines(&TdmClient::instance()->account()),
      QSummary(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("生产进度领料查询"));
    core_ = new RecordCore(this);
    const Right none = Right::None;
    ToolBar = core_->buildActions({
        {QStringLiteral("accOpen"), QStringLiteral("打开"), {}, {}, QStyle::SP_DialogOpenButton},
        {QStringLiteral("acFirst"), QStringLiteral("首张"), {}, QKeySequence(Qt::Key_F2), QStyle::SP_MediaSkipBackward, true, none, true},
        {QStringLiteral("acPrior"), QStringLiteral("上张"), {}, QKeySequence(Qt::Key_F3), QStyle::SP_MediaSeekBackward},
        {QStringLiteral("acNext"), QStringLiteral("下张"), {}, QKeySequence(Qt::Key_F4), QStyle::SP_MediaSeekForward},
        {QStringLiteral("acLast"), QStringLiteral("末张"), {}, QKeySequence(Qt::Key_F5), QStyle::SP_MediaSkipForward},
        {QStringLiteral("acPrint"), QStringLiteral("打印"), {}, QKeySequence(Qt::CTRL | Qt::Key_P), QStyle::SP_FileDialogInfoView, true, Right::Print, true},
        {QStringLiteral("acExit"), QStringLiteral("关闭"), {}, QKeySequence(Qt::CTRL | Qt::Key_Q), QStyle::SP_DialogCloseButton, true, none, true},
    });
    for (auto [slot, name] : {std::pair{&accOpen, "accOpen"}, {&acFirst, "acFirst"}, {&acPrior, "acPrior"},
                              {&acNext, "acNext"}, {&acLast, "acLast"}, {&acPrint, "acPrint"}, {&acExit, "acExit"}})
        *slot = core_->action(QString::fromLatin1(name));
    // Printing is bound to the Print right. updateActions additionally requires a plan.
    core_->bindRight(Right::Print, &CanPrint);
    core_->loadRights();
    // Navigation moves QProduce, the plans of the chosen order, not the sell orders.
    core_->navigate([this] { return &QProduce; });
    core_->onTriggered(QStringLiteral("accOpen"), [this] { accOpenExecute(); });
    // The report is rendered first. If rendering throws inside guarded, nothing is printed.
    core_->onTriggered(QStringLiteral("acPrint"), [this] {
        report::Document doc;
        if (!ui::guarded(this, [&] { doc = renderReport(); })) return;
        report::print(doc, this);
    });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });

    // Every confirmed sell order, with customer code, customer name and contract number. Voided
    // and finished orders are not filtered out here.
    QSellOrder.setSql(QStringLiteral(
        "select a.fID,a.fNO,b.fCode,b.fName,c.fNo fConNO,a.fDate,a.fShipDate from tSellOrder a left join tCustomer b "
        "on a.fCustomerID=b.fID left join tContract c on a.fContractNo=c.fNO where a.fSubmitFlag='1' order by a.fNO"));
    QSellOrder.field(QStringLiteral("fDate")).format(QStringLiteral("yyyy-mm-dd"));
    QSellOrder.field(QStringLiteral("fShipDate")).format(QStringLiteral("yyyy-mm-dd"));
    // The plans of the chosen order. :fID is set in chooseOrder.
    QProduce.setSql(QStringLiteral("select v.*, p.fCode as sCode, p.fName as sName from vProduceMPS v "
                                   "left join vProduct p on p.fID = v.fProductID where v.fSOID = :fID order by v.fNO"));
    QProduce.field(QStringLiteral("fMpsDate")).format(QStringLiteral("yyyy-mm-dd"));
    // Adds names for process, product, departments and stores to each issue or return line.
    QLines.setSql(QStringLiteral(
        "select i.*, pr.fName as sProcessName, p.fCode as sCode, p.fName as sName, "
        "od.fCode || '_' || od.fName as sOutDep, os.fName as sOutDepot, "
        "nd.fCode || '_' || nd.fName as sInDep, ns.fName as sInDepot from (") + issues() + QStringLiteral(
        ") i left join tProcess pr on pr.fID = i.fDOID left join tProduct p on p.fID = i.fResID "
        "left join tDepartment od on od.fID = i.fOutDep left join tStorage os on os.fID = i.fOutDepot "
        "left join tDepartment nd on nd.fID = i.fInDep left join tStorage ns on ns.fID = i.fInDepot "
        "order by i.fDate, i.fNO"));
    QLines.field(QStringLiteral("fDate")).format(QStringLiteral("yyyy-mm-dd"));
    QLines.field(QStringLiteral("fQty")).format(QStringLiteral("0.00"));
    QLines.field(QStringLiteral("fPrePrice")).format(QStringLiteral("0.00"));
    // valued at the product's reference price, not at the lines' cost price
    QSummary.setSql(QStringLiteral("select i.fResID, p.fCode as sCode, p.fName as sName, sum(i.fQty) as sumQty, "
                                   "sum(i.fQty * p.fPrePrice) as sumTotal from (") + issues() + QStringLiteral(
        ") i inner join tProduct p on p.fID = i.fResID group by i.fResID, p.fCode, p.fName order by p.fCode"));
    QSummary.field(QStringLiteral("sumQty")).format(QStringLiteral("0.00"));
    QSummary.field(QStringLiteral("sumTotal")).format(QStringLiteral("0.00"));

    // the chosen order's header
    auto* head = new QGridLayout;
    // Six read-only fields in two rows of three label–edit pairs. For example, i = 4 goes to row 1
    // with its label in column 2 and its edit in column 3. The order matches the fields in
    // chooseOrder and the indexes in renderReport.
    const QStringList captions = {QStringLiteral("销售单号："), QStringLiteral("合同号："), QStringLiteral("公司编码："),
                                  QStringLiteral("公司名称："), QStringLiteral("制单日期："), QStringLiteral("交货日期：")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        edOrder << e;
        head->addWidget(new QLabel(captions[i], this), i / 3, (i % 3) * 2);
        head->addWidget(e, i / 3, (i % 3) * 2 + 1);
    }
    dtpBegin = new ui::DateEdit(this);
    dtpEnd = new ui::DateEdit(this);
    const QDate today = QDate::currentDate();
    // The range defaults to the last 30 days up to today.
    dtpBegin->setDate(today.addDays(-30));
    dtpEnd->setDate(today);
    rbSum = new QRadioButton(QStringLiteral("汇总数据"), this);
    rbDetail = new QRadioButton(QStringLiteral("明细数据"), this);
    rbSum->setChecked(true);
    auto* options = new QHBoxLayout;
    options->addWidget(new QLabel(QStringLiteral("开始日期："), this));
    options->addWidget(dtpBegin);
    options->addWidget(new QLabel(QStringLiteral("结束日期："), this));
    options->addWidget(dtpEnd);
    options->addSpacing(20);
    options->addWidget(rbSum);
    options->addWidget(rbDetail);
    options->addStretch(1);

    // Every grid here is read-only with whole-row selection.
    auto grid = [this](data::RecordSet* rs, const QList<ui::Column>& columns) {
        auto* g = new ui::DataGrid(rs, this);
        g->setColumns(columns);
        g->setReadOnly(true);
        g->setRowSelect(true);
        return g;
    };
    produceGrid = grid(&QProduce, {{QStringLiteral("fNO"), QStringLiteral("生产单号"), 100},
                                   {QStringLiteral("fMpsDate"), QStringLiteral("计划制定日期"), 90},
                                   {QStringLiteral("fMpsName"), QStringLiteral("计划名称"), 140},
                                   {QStringLiteral("fSONO"), QStringLiteral("销售单号"), 100},
                                   {QStringLiteral("sCode"), QStringLiteral("产品代码"), 90},
                                   {QStringLiteral("sName"), QStringLiteral("产品名称"), 180}});
    summaryGrid = grid(&QSummary, {{QStringLiteral("sCode"), QStringLiteral("产品编码"), 100},
                                   {QStringLiteral("sName"), QStringLiteral("产品名称"), 200},
                                   {QStringLiteral("sumQty"), QStringLiteral("总计数量"), 90},
                                   {QStringLiteral("sumTotal"), QStringLiteral("总计金额"), 100}});
    lineGrid = grid(&QLines, {{QStringLiteral("sProcessName"), QStringLiteral("工序名称"), 90},
                              {QStringLiteral("fNO"), QStringLiteral("单号"), 100},
                              {QStringLiteral("fHandWorkNO"), QStringLiteral("手工单号"), 80},
                              {QStringLiteral("sCode"), QStringLiteral("产品编码"), 90},
                              {QStringLiteral("sName"), QStringLiteral("产品名称"), 150},
                              {QStringLiteral("sOutDep"), QStringLiteral("出货部门"), 100},
                              {QStringLiteral("sOutDepot"), QStringLiteral("出货仓库"), 90},
                              {QStringLiteral("sInDep"), QStringLiteral("进货部门"), 100},
                              {QStringLiteral("sInDepot"), QStringLiteral("进货仓库"), 90},
                              {QStringLiteral("fQty"), QStringLiteral("数量"), 70},
                              {QStringLiteral("fPrePrice"), QStringLiteral("成本价"), 70},
                              {QStringLiteral("fDate"), QStringLiteral("制单日期"), 90}});
    // The summary grid shows first because rbSum starts checked. The toggle switches between the
    // two grids.
    lineGrid->hide();
    connect(rbSum, &QRadioButton::toggled, this, [this](bool sum) {
        summaryGrid->setVisible(sum);
        lineGrid->setVisible(!sum);
    });

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(produceGrid);
    auto* issuesBox = new QWidget(split);
    auto* issuesLayout = new QVBoxLayout(issuesBox);
    issuesLayout->setContentsMargins(0, 0, 0, 0);
    issuesLayout->addWidget(summaryGrid);
    issuesLayout->addWidget(lineGrid);
    split->addWidget(issuesBox);
    split->setSizes({160, 300});
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 0, 4, 4);
    main->setMenuBar(ToolBar);
    main->addLayout(head);
    main->addLayout(options);
    main->addWidget(split, 1);
    resize(980, 640);

    // A plan move reloads the issues. A reset only updates the actions, since chooseOrder reloads
    // after reopening.
    connect(&QProduce, &data::RecordSet::currentChanged, this, [this] {
        updateActions();
        reloadIssues();
    });
    connect(&QProduce, &data::RecordSet::reset, this, [this] { updateActions(); });
    // Changing either date reloads the issues for the current plan.
    for (ui::DateEdit* e : {dtpBegin, dtpEnd}) connect(e, &ui::DateEdit::editingFinished, this, [this] { reloadIssues(); });
    updateActions();
}

void TfrmProgressTakeMateriel::updateActions() {
    core_->updateNavigation();
    // Printing needs a current plan, because the printed head reads its fields.
    core_->enable(acPrint, QProduce.isActive() && !QProduce.isEmpty());
}

bool TfrmProgressTakeMateriel::accOpenExecute() {
    if (!ui::guarded(this, [this] {
            // The order list is read again on each open, so newly confirmed orders appear.
            if (QSellOrder.isActive()) QSellOrder.requery(true);
            else QSellOrder.open();
        }))
        return false;
    ui::FindDialog find(&QSellOrder,
                        {{QStringLiteral("fNO"), QStringLiteral("销售单号"), 100},
                         {QStringLiteral("fCode"), QStringLiteral("客户编码"), 80},
                         {QStringLiteral("fName"), QStringLiteral("客户名称"), 160},
                         {QStringLiteral("fConNO"), QStringLiteral("合同号"), 100},
                         {QStringLiteral("fDate"), QStringLiteral("制单日期"), 90},
                         {QStringLiteral("fShipDate"), QStringLiteral("交货日期"), 90}},
                        this);
    // The find dialog leaves QSellOrder on the chosen row. A cancel or an empty list changes
    // nothing.
    if (find.exec() != QDialog::Accepted || QSellOrder.isEmpty()) return false;
    chooseOrder();
    return true;
}

void TfrmProgressTakeMateriel::chooseOrder() {
    // order_ becomes valid here for the first time, which lets reloadIssues open its sets.
    order_ = QSellOrder.value(QStringLiteral("fID"));
    const QStringList fields = {QStringLiteral("fNO"), QStringLiteral("fConNO"), QStringLiteral("fCode"),
                                QStringLiteral("fName"), QStringLiteral("fDate"), QStringLiteral("fShipDate")};
    for (int i = 0; i < fields.size(); ++i) {
        const QVariant v = QSellOrder.value(fields[i]);
        // Indexes 4 and 5 are the two dates and are shown with kDay. The other fields show as
        // plain text.
        edOrder[i]->setText(i >= 4 ? v.toDate().toString(kDay) : v.toString());
    }
    ui::WaitCursor wait;
    ui::guarded(this, [this] {
        QProduce.close();
        QProduce.setParam(QStringLiteral("fID"), order_);
        QProduce.open();
    });
    updateActions();
    reloadIssues();
}

void TfrmProgressTakeMateriel::reloadIssues() {
    ui::WaitCursor wait;
    // With no plan, the plan id is a null int. A SQL equality with null matches no row, so the
    // lists come back empty.
    const QVariant mps = QProduce.isActive() && !QProduce.isEmpty() ? QProduce.value(QStringLiteral("fMpsID"))
                                                                     : QVariant(QMetaType::fromType<int>());
    ui::guarded(this, [&] {
        for (data::RecordSet* rs : {&QLines, &QSummary}) {
            rs->close();
            // The same three values are set under both suffixes because each branch of the union
            // names its own parameters.
            for (const QString& n : {QStringLiteral("A"), QStringLiteral("B")}) {
                rs->setParam(QStringLiteral("fMPSID") + n, mps);
                rs->setParam(QStringLiteral("BeginDate") + n, dtpBegin->date());
                rs->setParam(QStringLiteral("EndDate") + n, dtpEnd->date());
            }
            if (order_.isValid()) rs->open();  // nothing is listed before an order is chosen
        }
    });
}

report::Document TfrmProgressTakeMateriel::renderReport() {
    const bool sum = rbSum->isChecked();
    auto v = [this](const QString& f) { return QProduce.isActive() && !QProduce.isEmpty() ? QProduce.value(f) : QVariant(); };
    auto day = [](const QVariant& d) { return d.toDate().toString(kDay); };
    ListReport list;
    // The head comes from the order fields on screen, the current plan (blank when there is none)
    // and the date range. v() guards against a closed or empty plan list.
    list.head = {{QStringLiteral("销售单号：") + edOrder[0]->text(), QStringLiteral("合同号：") + edOrder[1]->text(),
                  QStringLiteral("制单日期：") + edOrder[4]->text()},
                 {QStringLiteral("公司编码：") + edOrder[2]->text(), QStringLiteral("公司名称：") + edOrder[3]->text(),
                  QStringLiteral("交货日期：") + edOrder[5]->text()},
                 {QStringLiteral("生产单号：") + v(QStringLiteral("fNO")).toString(),
                  QStringLiteral("产品名称：") + v(QStringLiteral("sCode")).toString() + u' ' + v(QStringLiteral("sName")).toString(),
                  QStringLiteral("开始日期：") + dtpBegin->date().toString(kDay)},
                 {QStringLiteral("产品数量：") + report::formatValue(v(QStringLiteral("fQty")), QStringLiteral("0.##")),
                  QStringLiteral("计划日期：") + day(v(QStringLiteral("fMpsDate"))),
                  QStringLiteral("完工日期：") + day(v(QStringLiteral("fFinishDate"))),
                  QStringLiteral("结束日期：") + dtpEnd->date().toString(kDay)}};
    if (sum) {
        list.title = QStringLiteral("生产进度领料查询");
        list.columns = {{QStringLiteral("sCode"), QStringLiteral("产品编码"), 40},
                        {QStringLiteral("sName"), QStringLiteral("产  品  名  称"), 86},
                        {QStringLiteral("sumQty"), QStringLiteral("数量"), 30, Align::Right, QStringLiteral("0.00")},
                        {QStringLiteral("sumTotal"), QStringLiteral("金额总计"), 34, Align::Right, QStringLiteral("0.00")}};
        // Only the summary report names a sum field.
        list.sumField = QStringLiteral("sumTotal");
    } else {
        list.title = QStringLiteral("生产进度日报查询");
        list.columns = {{QStringLiteral("sProcessName"), QStringLiteral("工序名称"), 22},
                        {QStringLiteral("fNO"), QStringLiteral("单号"), 26},
                        {QStringLiteral("sName"), QStringLiteral("产品名称"), 40},
                        {QStringLiteral("sOutDep"), QStringLiteral("出货部门"), 26},
                        {QStringLiteral("sOutDepot"), QStringLiteral("出货仓库"), 24},
                        {QStringLiteral("sInDep"), QStringLiteral("进货部门"), 26},
                        {QStringLiteral("sInDepot"), QStringLiteral("进货仓库"), 24},
                        {QStringLiteral("fQty"), QStringLiteral("数量"), 20, Align::Right, QStringLiteral("0.00")},
                        {QStringLiteral("fDate"), QStringLiteral("制单日期"), 22, Align::Left, QStringLiteral("yyyy-mm-dd")}};
    }
    // Prints whichever set matches the radio choice, in the order it is currently read.
    data::RecordSet& rows = sum ? QSummary : QLines;
    report::RecordSetSource source(rows);
    report::Report r;
    buildListReport(r, source, list);
    return report::render(r);
}

}  // namespace tessor::client
