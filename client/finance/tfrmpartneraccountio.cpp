/*
 * Builds one partner's statement for a chosen period. The partner is picked with a picker, and its
 * code, name and balances are shown from a list read once. A query fills the in-memory QResult
 * with an opening row, then the ledger movements in fID order, with a total row after each
 * calendar month. The grid stays hidden and printing does nothing until a query succeeds, and
 * picking a partner hides the grid again. Printing lays out QResult on A4 under a title taken from
 * the date edits and the partner boxes. The two subclasses only choose the kind and the caption.
 */
#include "client/finance/tfrmpartneraccountio.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/frameworks/pickers.h"
#include "client/frameworks/statistics.h"
#include "client/session/tdmclient.h"
#include "database/proccall.h"
#include "report/preview.h"
#include "report/recordsetsource.h"
#include "report/report.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;
using report::Align;
using report::Band;

namespace {

// The boxes are display-only and take no focus, so tabbing skips them.
QLineEdit* readOnlyEdit(QWidget* parent, const char* name, int width) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setMinimumWidth(width);
    return e;
}

// A null value gives empty text, so a partner with no account row shows blank boxes instead of
// 0.00. Otherwise the value has two decimals: 1234.5 becomes "1234.50".
QString money(const QVariant& v) { return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 2); }


// buildStatement writes this as the description of each month-total row. The report recognises
// total rows by the same text, so the two uses always stay in step.
const QString kMonthTotal = QStringLiteral("本月累计");

}  // namespace

TfrmPartnerAccountIO::TfrmPartnerAccountIO(QWidget* owner, const QString& actionName, int moduleId, PartnerKind kind,
                                           const QString& caption)
    : TfrmBase(owner, actionName, moduleId), QPartners(&TdmClient::instance()->account()), kind_(kind) {
    const PartnerTexts& t = partnerTexts(kind);
    const bool customer = kind == PartnerKind::Customer;
    setWindowTitle(caption);
    // The comma join with a where clause drops partners that have no account row. Such partners go
    // through the fallback query in partnerPicked.
    QPartners.setSql(QStringLiteral("Select a.fID,a.fCode,a.fName,b.fPaySum,b.fRemain from %1 a,%2 b where a.fID=b.%3")
                         .arg(t.partnerView, t.accountTable, t.partnerKey));

    QResult.setObjectName(QStringLiteral("QResult"));
    QResult.field(QStringLiteral("fDate")).type(FieldType::String).size(10).label(QStringLiteral("日期"));
    QResult.field(QStringLiteral("fType")).type(FieldType::Integer).hidden();
    QResult.field(QStringLiteral("fOrderNO")).type(FieldType::String).size(30).label(QStringLiteral("凭证号"));
    QResult.field(QStringLiteral("fDescription")).type(FieldType::String).size(30).label(QStringLiteral("描述"));
    const std::pair<QString, QString> numbers[] = {{QStringLiteral("fIncPrice"), QStringLiteral("增加")},
                                                   {QStringLiteral("fDecPrice"), QStringLiteral("减少")},
                                                   {QStringLiteral("fPaySum"), customer ? QStringLiteral("剩余应收") : t.paySum},
                                                   {QStringLiteral("fRemain"), t.remain}};
    for (const auto& [name, label] : numbers)
        QResult.field(name).type(FieldType::Float).format(QStringLiteral("0.00")).label(label);
    QResult.calculatedField(QStringLiteral("fSum"), FieldType::Float).format(QStringLiteral("0.00")).label(t.balance);
    // a month's total carries no balance
    QResult.onCalcFields = [](data::CalcRow& row) {
        const QVariant remain = row.value(QStringLiteral("fRemain"));
        row.set(QStringLiteral("fSum"), remain.isNull() ? QVariant()
                                                        : QVariant(row.value(QStringLiteral("fPaySum")).toDouble() -
                                                                   remain.toDouble()));
    };
    // The set exists empty from the start. buildStatement calls createInMemory again on every
    // query before adding rows.
    QResult.createInMemory();

    dtpFrom = new ui::DateEdit(this);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpTo = new ui::DateEdit(this);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    const QDate today = QDate::currentDate();
    // The default period is the 30 days up to today.
    dtpFrom->setDate(today.addDays(-30));
    dtpTo->setDate(today);
    edCode = readOnlyEdit(this, "edCode", 100);
    btPartner = new QToolButton(this);
    btPartner->setObjectName(QStringLiteral("btPartner"));
    btPartner->setText(QStringLiteral("…"));
    btPartner->setToolTip(QStringLiteral("选择") + t.partner);
    edName = readOnlyEdit(this, "edName", 200);
    edPaySum = readOnlyEdit(this, "edPaySum", 100);
    edRemain = readOnlyEdit(this, "edRemain", 100);
    for (QLineEdit* e : {edPaySum, edRemain}) e->setAlignment(Qt::AlignRight);

    auto label = [this](const QString& text) { return new QLabel(text, this); };
    auto* fields = new QGridLayout;
    auto* dates = new QHBoxLayout;
    dates->addWidget(dtpFrom);
    dates->addWidget(label(QStringLiteral("至")));
    dates->addWidget(dtpTo);
    dates->addStretch(1);
    fields->addWidget(label(QStringLiteral("日期：")), 0, 0);
    fields->addLayout(dates, 0, 1, 1, 3);
    auto* code = new QHBoxLayout;
    code->setSpacing(2);
    code->addWidget(edCode, 1);
    code->addWidget(btPartner);
    fields->addWidget(label(t.partner + QStringLiteral("：")), 1, 0);
    fields->addLayout(code, 1, 1);
    fields->addWidget(edName, 1, 2, 1, 2);
    fields->setColumnMinimumWidth(2, 70);
    fields->addWidget(label(t.paySum + QStringLiteral("：")), 2, 0);
    fields->addWidget(edPaySum, 2, 1);
    fields->addWidget(label(t.remain + QStringLiteral("：")), 2, 2);
    fields->addWidget(edRemain, 2, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    // The grid is passed through a lambda because it is only created further down. The lambda
    // reads the member when a button needs it.
    const StatisticsButtons buttons = statisticsButtons(this, [this] { return grid; });
    btQuery = buttons.query;
    btPrint = buttons.print;
    btExport = buttons.exportCsv;
    btExit = buttons.exit;

    auto* head = new QHBoxLayout;
    head->addLayout(fields, 1);
    head->addSpacing(12);
    head->addLayout(buttons.column);

    grid = new ui::DataGrid(&QResult, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumns({{QStringLiteral("fDate"), {}, 90},
                      {QStringLiteral("fOrderNO"), {}, 110},
                      {QStringLiteral("fDescription"), {}, 150},
                      {QStringLiteral("fIncPrice"), {}, 85},
                      {QStringLiteral("fDecPrice"), {}, 85},
                      {QStringLiteral("fPaySum"), {}, 90},
                      {QStringLiteral("fRemain"), {}, 90},
                      {QStringLiteral("fSum"), {}, 90}});
    grid->setReadOnly(true);
    grid->setRowSelect(true);

    auto* main = new QVBoxLayout(this);
    main->addLayout(head);
    main->addWidget(grid, 1);
    resize(860, 540);

    // read once: a balance moved while the window is open shows after reopening it
    ui::guarded(this, [this] { QPartners.open(); });

    // pick returns the chosen fID. partnerPicked ignores zero or a negative value.
    connect(btPartner, &QToolButton::clicked, this, [this, customer] { partnerPicked(pick(customer ? Picker::Customer : Picker::Provider, this)); });
    connect(btQuery, &QPushButton::clicked, this, [this] { btQueryClick(); });
    connect(btPrint, &QPushButton::clicked, this, &TfrmPartnerAccountIO::btPrintClick);
}

void TfrmPartnerAccountIO::showPartner(const QVariant& code, const QVariant& name, const QVariant& paySum,
                                       const QVariant& remain) {
    // Code and name are trimmed. The balances go through money, so null shows as empty text.
    edCode->setText(code.toString().trimmed());
    edName->setText(name.toString().trimmed());
    edPaySum->setText(money(paySum));
    edRemain->setText(money(remain));
}

void TfrmPartnerAccountIO::partnerPicked(int id) {
    if (id <= 0) return;  // nothing picked: the partner chosen before stays
    partnerId_ = id;
    // The list was read when the window opened, so the balances shown for a partner found here are
    // as they stood then.
    if (QPartners.isActive() && QPartners.locate(QStringLiteral("fID"), {id})) {
        showPartner(QPartners.value(QStringLiteral("fCode")), QPartners.value(QStringLiteral("fName")),
                    QPartners.value(QStringLiteral("fPaySum")), QPartners.value(QStringLiteral("fRemain")));
    } else {
        // made since the list was read: the boxes still name the partner the statement is for
        const PartnerTexts& t = partnerTexts(kind_);
        // The left join keeps a partner with no account row: its code and name show, and its
        // balances stay blank. If no partner has this fID, all four boxes are cleared, but
        // partnerId_ keeps the id.
        ui::guarded(this, [&] {
            QSqlQuery q = TdmClient::instance()->account().exec(
                QStringLiteral("select a.fCode,a.fName,b.fPaySum,b.fRemain from %1 a left join %2 b on b.%3=a.fID "
                               "where a.fID=:id")
                    .arg(t.partnerTable, t.accountTable, t.partnerKey),
                {{QStringLiteral("id"), id}});
            if (q.next())
                showPartner(q.value(0), q.value(1), q.value(2), q.value(3));
            else
                showPartner({}, {}, {}, {});
        });
    }
    // Every pick, even of the same partner, hides the grid and blocks printing until the next
    // query. The printed title therefore always names the partner the rows belong to.
    shown_ = false;
    grid->setVisible(false);
}

bool TfrmPartnerAccountIO::btQueryClick() {
    if (partnerId_ <= 0) {
        msg::error(this, kind_ == PartnerKind::Customer ? QStringLiteral("请先指定客户") : QStringLiteral("请先指定供应商"));
        return false;
    }
    // The grid is shown and printing allowed only when runStatistics reports success. The cursor
    // then starts on the opening row.
    if (!runStatistics(this, [this] { buildStatement(); })) return false;
    shown_ = true;
    grid->setVisible(true);
    QResult.first();
    return true;
}

void TfrmPartnerAccountIO::buildStatement() {
    Connection& c = TdmClient::instance()->account();
    const PartnerTexts& t = partnerTexts(kind_);
    const QDate from = dtpFrom->date();
    const QDate to = dtpTo->date();
    QResult.disableControls();
    // The guard calls enableControls on every exit, including a StatisticsFailure or a database
    // error thrown part way.
    struct Enable {
        RecordSet& rs;
        ~Enable() { rs.enableControls(); }
    } enable{QResult};
    QResult.createInMemory();
    if (!from.isValid() || !to.isValid()) throw StatisticsFailure{QStringLiteral("请输入正确的日期")};

    // whole days: a movement at any time of the last day counts
    QSqlQuery q = c.exec(QStringLiteral("select fDate,fOrderNO,fDescription,fIncSumPrice,fDecSumPrice,fPaySum,fRemain "
                                        "from %1 where %2=:PartnerID and fDate>=:BeginDate and fDate<:EndDate "
                                        "order by fID")
                             .arg(t.ledgerTable, t.partnerKey),
                         {{QStringLiteral("PartnerID"), partnerId_},
                          {QStringLiteral("BeginDate"), from},
                          {QStringLiteral("EndDate"), to.addDays(1)}});
    // When there is no movement, nothing is added, not even the opening row. The first row has
    // already been read, which is why the loop below is a do-while.
    if (!q.next()) throw StatisticsFailure{QStringLiteral("这段时间无往来记录")};

    // pGetIniPrice gives the balances as they stood at from. @Type is 0 for customers and 1 for
    // providers, taken from PartnerTexts.
    ProcCall ini(c, QStringLiteral("pGetIniPrice"));
    ini.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
        .param(QStringLiteral("@Type"), QMetaType::Int, ProcCall::In, t.iniType)
        .param(QStringLiteral("@CPID"), QMetaType::Int, ProcCall::In, partnerId_)
        .param(QStringLiteral("@Date"), QMetaType::QDate, ProcCall::In, from);  // its first moment
    ini.exec();

    static const QString names[] = {QStringLiteral("fDate"),     QStringLiteral("fOrderNO"), QStringLiteral("fDescription"),
                                    QStringLiteral("fIncPrice"), QStringLiteral("fDecPrice"), QStringLiteral("fPaySum"),
                                    QStringLiteral("fRemain")};
    // Values are given in the order of names. A null is skipped, so that field of the row stays
    // unset.
    auto add = [this](const QVariantList& values) {
        QResult.append();
        for (int i = 0; i < values.size(); ++i)
            if (!values[i].isNull()) QResult.setValue(names[i], values[i]);
        QResult.post();
    };
    auto number = [](const QVariant& v) { return v.isNull() ? QVariant() : QVariant(v.toDouble()); };
    const QVariant none;
    const ResultTable& opening = ini.result();
    // The opening row takes fPaySum and fRemain from the procedure's first result row. When the
    // procedure returns no rows, both are 0.0.
    add({none, none, QStringLiteral("期初"), none, none, opening.rowCount() ? number(opening.value(0, "fPaySum")) : QVariant(0.0),
         opening.rowCount() ? number(opening.value(0, "fRemain")) : QVariant(0.0)});

    double inc = 0, dec = 0;
    QString last;
    do {
        const QString day = q.value(0).toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
        // A month changes when the yyyy-MM prefix changes. With movements on two days of one month
        // and then one in the next, a total row with that month's increase and decrease sums comes
        // before the next month's first movement, and the sums start again from zero.
        if (!last.isEmpty() && last.left(7) != day.left(7)) {
            add({none, none, kMonthTotal, inc, dec, none, none});
            inc = dec = 0;
        }
        QVariant shownDay;
        if (day != last) {
            shownDay = day;  // a day is shown on its first row only
            last = day;
        }
        add({shownDay, q.value(1), q.value(2), number(q.value(3)), number(q.value(4)), number(q.value(5)),
             number(q.value(6))});
        inc += q.value(3).toDouble();
        dec += q.value(4).toDouble();
    } while (q.next());
    // The last month's total is always added after the loop.
    add({none, none, kMonthTotal, inc, dec, none, none});
}

void TfrmPartnerAccountIO::btPrintClick() {
    if (!shown_) return;  // the statement shown is what prints
    report::Document doc;
    {
        // The wait cursor lives only in this scope, so the normal cursor is back before the
        // preview opens.
        ui::WaitCursor wait;
        doc = renderReport();
    }
    report::preview(doc, this);
}

report::Document TfrmPartnerAccountIO::renderReport() {
    // The report reads the rows of QResult as they are now.
    report::RecordSetSource rows(QResult);
    report::Report r;
    buildReport(r, rows);
    return report::render(r);
}

// Both statements print one layout, each with its own labels.
void TfrmPartnerAccountIO::buildReport(report::Report& r, const report::DataSource& rows) {
    const PartnerTexts& t = partnerTexts(kind_);
    const report::Margins margins(12, 10, 12, 10);
    r.setPage(report::Paper::A4, report::Orientation::Portrait, margins);
    // The eight column widths below add up to exactly this 186.
    const double page = r.pageSize().width() - margins.left - margins.right;  // 186 mm
    const QString title = kind_ == PartnerKind::Customer ? QStringLiteral("客户往来明细帐") : QStringLiteral("供应商往来帐");
    r.setTitle(title);
    r.setData(rows);

    // the period and the partner as chosen, written just before printing
    const QString shortDate = QStringLiteral("yyyy-MM-dd");
    // The title band's texts sit at fixed offsets within its height of 32.
    auto& b = r.band(Band::Title, 32);
    b.text(0, 0, page, 10, title, Align::Center).size(18).bold();
    b.text(0, 12, page, 5,
           QStringLiteral("日期：%1 至 %2").arg(dtpFrom->date().toString(shortDate), dtpTo->date().toString(shortDate)),
           Align::Center)
        .size(10);
    const double half = page / 2;
    // These lines print the boxes' current text, which the last pick set.
    b.text(0, 20, page, 5, QStringLiteral("%1：%2 %3").arg(t.partner, edCode->text(), edName->text())).size(10);
    b.text(0, 26, half, 5, QStringLiteral("%1：%2").arg(t.paySum, edPaySum->text())).size(10);
    b.text(half, 26, half, 5, QStringLiteral("%1：%2").arg(t.remain, edRemain->text())).size(10);

    struct Col {
        QString field;
        QString caption;
        double width;
        Align align;
        bool number;
    };
    const Col cols[] = {{QStringLiteral("fDate"), QStringLiteral("日   期"), 20, Align::Center, false},
                        {QStringLiteral("fOrderNO"), QStringLiteral("凭证号"), 26, Align::Left, false},
                        {QStringLiteral("fDescription"), QStringLiteral("内容"), 34, Align::Left, false},
                        {QStringLiteral("fIncPrice"), QStringLiteral("增加"), 20, Align::Right, true},
                        {QStringLiteral("fDecPrice"), QStringLiteral("减少"), 20, Align::Right, true},
                        {QStringLiteral("fPaySum"), t.paySum, 22, Align::Right, true},
                        {QStringLiteral("fRemain"), t.remain, 22, Align::Right, true},
                        {QStringLiteral("fSum"), t.balance, 22, Align::Right, true}};
    auto& h = r.band(Band::ColumnHeader, 7);
    auto& d = r.band(Band::Detail, 6);
    // a month's total stands out from the movements above it
    auto isTotal = [](const report::Context& c) { return c.value(QStringLiteral("fDescription")).toString() == kMonthTotal; };
    auto isMovement = [isTotal](const report::Context& c) { return !isTotal(c); };
    double x = 0;
    for (const Col& c : cols) {
        h.text(x, 0, c.width, 7, c.caption, Align::Center).bold().boxed().vcenter().fill(QColor(235, 235, 235));
        // Each column gets two detail fields in the same place. One is visible only on movement
        // rows; the other is bold and shaded and visible only on total rows, so exactly one prints
        // in each row.
        for (bool total : {false, true}) {
            auto& f = d.field(x, 0, c.width, 6, c.field, c.align).boxed().vcenter().stretch().bold(total);
            f.visibleIf(total ? report::Condition(isTotal) : report::Condition(isMovement));
            if (total) f.fill(QColor(242, 242, 242));
            // Money columns print with two decimals. Text columns grow instead.
            if (c.number)
                f.format(QStringLiteral("0.00"));
            else
                f.grow();  // a long text wraps and the row grows
        }
        x += c.width;
    }
    // The page number is centred in the footer of each page.
    r.band(Band::PageFooter, 7).pageNumber(0, 1, page, 5, Align::Center);
}

// The subclasses pass only the kind and the window caption.
TfrmCustomerAccountIO::TfrmCustomerAccountIO(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmPartnerAccountIO(owner, actionName, moduleId, PartnerKind::Customer, QStringLiteral("客户往来明细帐")) {}

TfrmProviderAccountIO::TfrmProviderAccountIO(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmPartnerAccountIO(owner, actionName, moduleId, PartnerKind::Provider, QStringLiteral("供应商往来帐")) {}

}  // namespace tessor::client
