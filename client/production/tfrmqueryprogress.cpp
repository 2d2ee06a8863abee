#include "client/production/tfrmqueryprogress.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/frameworks/tfrmlookupbase.h"
#include "client/sales/tfrmsellorder.h"
#include "client/session/tdmclient.h"
#include "report/preview.h"
#include "report/report.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using report::Align;

namespace {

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
    QList<report::CrossTable::Key> rowKeys;
    QList<report::CrossTable::Value> values;
};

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

report::CrossTable::Key rowKey(const char* field, const char* caption, double width, const QString& format = {},
                               Align align = Align::Left) {
    return {QString::fromLatin1(field), QString::fromUtf8(caption), format, width, align};
}

report::CrossTable::Value value(const char* field, const char* caption, double width) {
    return {QString::fromLatin1(field), QString::fromUtf8(caption), kQty, width, report::Agg::Sum};
}

}  // namespace

// ---- TfrmProgressBase ---------------------------------------------------------------------

TfrmProgressBase::TfrmProgressBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmQueryBase(owner, actionName, moduleId) {
    preview = new report::PreviewWidget(this);
    preview->closeAction()->setVisible(false);  // each window has its own close
    resize(1100, 720);
}

const report::Document& TfrmProgressBase::document() const { return preview->document(); }

bool TfrmProgressBase::run(ProcCall& call, const QDate& day) {
    ui::WaitCursor wait;
    const bool ok = ui::guarded(this, [&] { call.exec(); });
    if (!ok) return false;
    rows_ = call.result();
    shown_ = day;
    return true;
}

void TfrmProgressBase::regenerate() {
    ui::WaitCursor wait;
    report::Report r;
    buildReport(r);
    preview->setDocument(report::render(r));
}

// ---- TfrmQueryProgressAllSO -----------------------------------------------------------------

TfrmQueryProgressAllSO::TfrmQueryProgressAllSO(QWidget* owner, const QString& actionName, int moduleId, Kind kind)
    : TfrmProgressBase(owner, actionName, moduleId), kind_(kind) {
    setWindowTitle(kind == Kind::Cumulative ? QStringLiteral("未完成订单生产进度查询（累计）")
                                            : QStringLiteral("未完成订单生产进度查询（当日）"));
    QToolBar* bar = preview->toolBar();
    if (kind == Kind::OneDay) {
        bar->addSeparator();
        bar->addWidget(new QLabel(QStringLiteral("日期："), bar));
        dtpDate = new ui::DateEdit(bar);
        dtpDate->setMaximumWidth(140);
        dtpDate->setDate(QDate::currentDate());
        bar->addWidget(dtpDate);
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
    if (!day.isValid() || shown_ == day) return false;
    ProcCall call(TdmClient::instance()->account(), QStringLiteral("pGetProgressAll"));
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
    l.values = {cumulative ? value("fTotalQty", "累计", 20) : value("fQty", "当日", 20)};
    buildProgressLayout(r, rows(), l);
}

// ---- TfrmQueryProgress -----------------------------------------------------------------------

TfrmQueryProgress::TfrmQueryProgress(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmProgressBase(owner, actionName, moduleId), QSellOrder(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("生产进度查询"));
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

    QToolBar* bar = preview->toolBar();
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("日期："), bar));
    dtpDate = new ui::DateEdit(bar);
    dtpDate->setMaximumWidth(140);
    dtpDate->setDate(QDate::currentDate());
    bar->addWidget(dtpDate);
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

    auto moved = [this] {
        core_->updateNavigation();
        if (QSellOrder.isActive()) refresh();  // not while the list is read again
    };
    connect(&QSellOrder, &data::RecordSet::currentChanged, this, moved);
    connect(&QSellOrder, &data::RecordSet::reset, this, moved);
    ui::guarded(this, [this] { QSellOrder.open(); });
    core_->updateNavigation();
    refresh();
}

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

}  // namespace tessor::client
