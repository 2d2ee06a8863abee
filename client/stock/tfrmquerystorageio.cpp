/*
 * Builds a ledger of one product's stock movements in one storage over a range of whole days,
 * shown in a read-only grid and printable as an A4 report. The user picks a product through
 * pickProduct and productPicked, which fill the read-only edits. A storage comes from cbStorage
 * through chooseStorage. btQueryClick checks both choices, then runs buildLedger, which refills
 * the in-memory QResult with an opening balance row, every movement and a total row for each
 * month. btPrintClick renders QResult through buildReport. Changing the product or the storage
 * hides the grid and clears shown_, so printing never shows a ledger that differs from the current
 * choices.
 */
#include "client/stock/tfrmquerystorageio.h"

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
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;
using report::Align;
using report::Band;

namespace {

// Each product text box uses this helper. NoFocus keeps Tab from stopping on a box the user can't
// edit, and the box is parented to the window so Qt deletes it.
QLineEdit* readOnlyEdit(QWidget* parent, const char* name, int width) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setMinimumWidth(width);
    return e;
}


}  // namespace

TfrmQueryStorageIO::TfrmQueryStorageIO(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBase(owner, actionName, moduleId),
      QStorage(Lookup::Storages, &TdmClient::instance()->account()),
      QProduct(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("产品库存台帐"));
    // QProduct reads a single row by :fID. productPicked sets that parameter again on every pick.
    QProduct.setSql(QStringLiteral("select fID,fCode,fName,fSpec,fColor,fUnitsName from tProduct where fID=:fID"));

    QResult.setObjectName(QStringLiteral("QResult"));
    QResult.field(QStringLiteral("fDate")).type(FieldType::String).size(10).label(QStringLiteral("日期"));
    QResult.field(QStringLiteral("fNO")).type(FieldType::String).size(20).label(QStringLiteral("凭证号"));
    QResult.field(QStringLiteral("fDescription")).type(FieldType::String).label(QStringLiteral("内容"));
    // These five columns share the Float type and the 0.00 format, so one loop declares them all.
    const std::pair<const char*, const char*> numbers[] = {{"fInQty", "增加数量"},   {"fOutQty", "减少数量"},
                                                           {"fBalQty", "结存数量"},  {"fPrePrice", "平均成本"},
                                                           {"fIOPrice", "进出单价"}};
    for (const auto& [name, label] : numbers)
        QResult.field(QString::fromLatin1(name))
            .type(FieldType::Float)
            .format(QStringLiteral("0.00"))
            .label(QString::fromUtf8(label));
    // rBalSum has no source column. onCalcFields fills it for each row.
    QResult.calculatedField(QStringLiteral("rBalSum"), FieldType::Float)
        .format(QStringLiteral("0.00"))
        .label(QStringLiteral("结存金额"));
    // The balance amount is the balance quantity times the average cost. For example, 10 × 2.5
    // gives 25.00. If either input is null the amount is null, so month-total rows, which leave
    // both inputs unset, show no amount.
    QResult.onCalcFields = [](data::CalcRow& row) {
        const QVariant qty = row.value(QStringLiteral("fBalQty"));
        const QVariant price = row.value(QStringLiteral("fPrePrice"));
        row.set(QStringLiteral("rBalSum"), qty.isNull() || price.isNull() ? QVariant() : QVariant(qty.toDouble() * price.toDouble()));
    };
    // The fields above must be declared before this call. buildLedger calls it again to empty the
    // table before each query.
    QResult.createInMemory();

    // the choices
    dtpFrom = new ui::DateEdit(this);
    dtpFrom->setObjectName(QStringLiteral("dtpFrom"));
    dtpTo = new ui::DateEdit(this);
    dtpTo->setObjectName(QStringLiteral("dtpTo"));
    const QDate today = QDate::currentDate();
    // The default range starts 30 days before today and ends today.
    dtpFrom->setDate(today.addDays(-30));
    dtpTo->setDate(today);
    cbStorage = new ui::LookupCombo(QStorage.lookupSpec(), this);
    cbStorage->setObjectName(QStringLiteral("cbStorage"));
    cbStorage->setMinimumWidth(160);
    // The product boxes are read-only, so the product can only change through btProduct and
    // productPicked.
    edCode = readOnlyEdit(this, "edCode", 120);
    btProduct = new QToolButton(this);
    btProduct->setObjectName(QStringLiteral("btProduct"));
    btProduct->setText(QStringLiteral("…"));
    btProduct->setToolTip(QStringLiteral("选择产品"));
    edName = readOnlyEdit(this, "edName", 160);
    edSpec = readOnlyEdit(this, "edSpec", 100);
    edColor = readOnlyEdit(this, "edColor", 80);
    edUnit = readOnlyEdit(this, "edUnit", 60);

    auto* fields = new QGridLayout;
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    auto* dates = new QHBoxLayout;
    dates->addWidget(dtpFrom);
    dates->addWidget(label("至"));
    dates->addWidget(dtpTo);
    dates->addStretch(1);
    fields->addWidget(label("日期："), 0, 0);
    fields->addLayout(dates, 0, 1, 1, 3);
    fields->addWidget(label("仓　库："), 1, 0);
    fields->addWidget(cbStorage, 1, 1);
    auto* code = new QHBoxLayout;
    code->setSpacing(2);
    code->addWidget(edCode, 1);
    code->addWidget(btProduct);
    fields->addWidget(label("产品代码："), 1, 2);
    fields->addLayout(code, 1, 3);
    fields->addWidget(label("名　称："), 2, 0);
    fields->addWidget(edName, 2, 1);
    fields->addWidget(label("规　格："), 2, 2);
    fields->addWidget(edSpec, 2, 3);
    fields->addWidget(label("颜　色："), 3, 0);
    fields->addWidget(edColor, 3, 1);
    fields->addWidget(label("单　位："), 3, 2);
    fields->addWidget(edUnit, 3, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    // The grid doesn't exist yet at this point. The lambda reads the grid member only when a
    // button needs it, after the constructor has set it below.
    const StatisticsButtons buttons = statisticsButtons(this, [this] { return grid; });
    btQuery = buttons.query;
    btPrint = buttons.print;
    btExport = buttons.exportCsv;
    btExit = buttons.exit;

    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addSpacing(12);
    top->addLayout(buttons.column);

    // The grid shows QResult and stays hidden until a query succeeds.
    grid = new ui::DataGrid(&QResult, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumns({{QStringLiteral("fDate"), QStringLiteral("日期"), 90},
                      {QStringLiteral("fNO"), QStringLiteral("凭证号"), 110},
                      {QStringLiteral("fDescription"), QStringLiteral("内容"), 130},
                      {QStringLiteral("fInQty"), QStringLiteral("增加数量"), 80},
                      {QStringLiteral("fOutQty"), QStringLiteral("减少数量"), 80},
                      {QStringLiteral("fBalQty"), QStringLiteral("结存数量"), 80},
                      {QStringLiteral("fPrePrice"), QStringLiteral("平均成本"), 80},
                      {QStringLiteral("fIOPrice"), QStringLiteral("进出单价"), 80},
                      {QStringLiteral("rBalSum"), QStringLiteral("结存金额"), 100}});
    grid->setReadOnly(true);
    grid->setRowSelect(true);
    grid->setVisible(false);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(grid, 1);
    resize(900, 560);

    // The storage list is loaded once here. refreshOnActivate is handed QStorage so the list can
    // be read again later.
    ui::guarded(this, [this] { QStorage.refresh(); });
    LookupList::refreshOnActivate(this, {&QStorage});

    connect(btProduct, &QToolButton::clicked, this, &TfrmQueryStorageIO::pickProduct);
    connect(cbStorage, &ui::LookupCombo::keyChosen, this, &TfrmQueryStorageIO::chooseStorage);
    // btQueryClick returns a bool, which clicked can't take directly, so a lambda wraps the call.
    connect(btQuery, &QPushButton::clicked, this, [this] { btQueryClick(); });
    connect(btPrint, &QPushButton::clicked, this, &TfrmQueryStorageIO::btPrintClick);
}

// pick returns the chosen product's ID. productPicked treats zero or a negative ID as nothing
// chosen.
void TfrmQueryStorageIO::pickProduct() { productPicked(pick(Picker::Product, this)); }

void TfrmQueryStorageIO::productPicked(int id) {
    if (id <= 0) return;  // nothing picked: the product chosen before stays
    bool found = false;
    // If the query throws inside guarded, found stays false and the previous product is kept.
    ui::guarded(this, [&] {
        QProduct.setParam(QStringLiteral("fID"), id);
        // QProduct is opened the first time and requeried on later picks.
        if (QProduct.isActive())
            QProduct.requery();
        else
            QProduct.open();
        found = !QProduct.isEmpty();
    });
    // An ID with no product row changes nothing: productId_, the edits and the shown result all
    // stay.
    if (!found) return;
    productId_ = id;
    edCode->setText(QProduct.text(QStringLiteral("fCode")).trimmed());
    edName->setText(QProduct.text(QStringLiteral("fName")).trimmed());
    edSpec->setText(QProduct.text(QStringLiteral("fSpec")).trimmed());
    edColor->setText(QProduct.text(QStringLiteral("fColor")).trimmed());
    edUnit->setText(QProduct.text(QStringLiteral("fUnitsName")).trimmed());
    // A ledger built for the previous product no longer matches, so it is hidden.
    hideResult();
}

// The combo is updated only when the call comes from elsewhere with a different key. The ledger is
// hidden only when the storage really changes; choosing the same storage again keeps it. storage_
// starts as a null QVariant.
void TfrmQueryStorageIO::chooseStorage(const QVariant& storageId) {
    if (cbStorage->key() != storageId) cbStorage->setKey(storageId);
    if (data::keyText(storageId) != data::keyText(storage_)) hideResult();
    storage_ = storageId;
}

void TfrmQueryStorageIO::hideResult() {
    shown_ = false;
    grid->setVisible(false);
}

// The storage is taken from the combo itself, not from storage_. The storage is checked before the
// product.
bool TfrmQueryStorageIO::btQueryClick() {
    if (cbStorage->key().isNull()) {
        msg::error(this, QStringLiteral("请先指定仓库"));
        return false;
    }
    if (productId_ <= 0) {
        msg::error(this, QStringLiteral("请选择一个产品"));
        return false;
    }
    // The lambda hides the old result before building. If building fails, the grid stays hidden
    // and shown_ stays false.
    if (!runStatistics(this, [this] {
            hideResult();
            buildLedger();
        }))
        return false;
    shown_ = true;
    grid->setVisible(true);
    // The first row is the opening-balance row.
    QResult.first();
    return true;
}

void TfrmQueryStorageIO::buildLedger() {
    Connection& c = TdmClient::instance()->account();
    const QVariant storage = cbStorage->key();
    const QDate from = dtpFrom->date();
    const QDate to = dtpTo->date();
    // Grid updates are suspended while rows are appended. The Enable guard turns them back on at
    // every exit, including the throws below.
    QResult.disableControls();
    struct Enable {
        RecordSet& rs;
        ~Enable() { rs.enableControls(); }
    } enable{QResult};
    // Recreating the table drops the previous ledger's rows.
    QResult.createInMemory();
    if (!from.isValid() || !to.isValid()) throw StatisticsFailure{QStringLiteral("请输入正确的日期")};

    // the days from..to, whole: a movement at any time of the last day counts
    QSqlQuery q = c.exec(QStringLiteral("select fDate,fNO,fName,fInQty,fOutQty,fBalQty,fPrePrice,fIOPrice "
                                        "from tStorageIO "
                                        "where fStorageID=:StorageID and fProductID=:ProductID "
                                        "  and fDate>=:BeginDate and fDate<:EndDate "
                                        "order by fID"),
                         {{QStringLiteral("StorageID"), storage},
                          {QStringLiteral("ProductID"), productId_},
                          {QStringLiteral("BeginDate"), from},
                          {QStringLiteral("EndDate"), to.addDays(1)}});
    // With no movements the ledger stops here. Otherwise q is left on the first row, which the
    // do-while below reads before calling next again.
    if (!q.next()) throw StatisticsFailure{QStringLiteral("这段时间无进出记录")};

    // The procedure gives the stock as of midnight at the start of the from day. Its first result
    // row supplies the opening balance quantity and cost.
    ProcCall ini(c, QStringLiteral("pGetIniStorage"));
    ini.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
        .param(QStringLiteral("@StorageID"), QMetaType::Int, ProcCall::In, storage)
        .param(QStringLiteral("@ProductID"), QMetaType::Int, ProcCall::In, productId_)
        .param(QStringLiteral("@Date"), QMetaType::QDateTime, ProcCall::In, QDateTime(from, QTime(0, 0)));
    ini.exec();

    // Values go to the columns by position, so each list holds up to eight entries in the order of
    // names. A null value leaves its cell unset, and so null.
    auto add = [this](const QVariantList& values) {
        static const QString names[] = {QStringLiteral("fDate"),   QStringLiteral("fNO"),      QStringLiteral("fDescription"),
                                        QStringLiteral("fInQty"),  QStringLiteral("fOutQty"),  QStringLiteral("fBalQty"),
                                        QStringLiteral("fPrePrice"), QStringLiteral("fIOPrice")};
        QResult.append();
        for (int i = 0; i < values.size(); ++i)
            if (!values[i].isNull()) QResult.setValue(names[i], values[i]);
        QResult.post();
    };
    const QVariant none;
    const ResultTable& opening = ini.result();
    // The opening row takes the procedure's fBalQty and fPrePrice. When the procedure returns no
    // row it shows 0 for both, and 0 as the movement price.
    add({none, none, QStringLiteral("期初"), none, none,
         opening.rowCount() ? opening.value(0, "fBalQty") : QVariant(0),
         opening.rowCount() ? opening.value(0, "fPrePrice") : QVariant(0), 0});

    // in and out add up the current month's increases and decreases. last holds the previous row's
    // day and starts empty.
    double in = 0, out = 0;
    QString last;
    // A month-total row carries the month's in and out sums. It leaves the balance and cost null,
    // so rBalSum stays empty on that row.
    auto monthTotal = [&] { add({none, none, QStringLiteral("本月累计"), in, out, none, none, 0}); };
    do {
        const QString day = q.value(0).toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
        // left(7) is the yyyy-MM part of the day. For example, a row on the 30th of one month
        // followed by a row on the 2nd of the next inserts the first month's total before the new
        // row and resets the sums.
        if (!last.isEmpty() && last.left(7) != day.left(7)) {
            monthTotal();
            in = out = 0;
        }
        QVariant shownDay;
        if (day != last) {
            shownDay = day;  // a day is shown on its first row only
            last = day;
        }
        add({shownDay, q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6), q.value(7)});
        in += q.value(3).toDouble();
        out += q.value(4).toDouble();
    } while (q.next());
    // The loop runs at least once, so the last month always gets a total row.
    monthTotal();
}

// Nothing prints until a query has succeeded, and nothing prints after the result has been hidden.
void TfrmQueryStorageIO::btPrintClick() {
    if (!shown_) return;  // the ledger shown is what prints
    report::Document doc;
    {
        // The wait cursor lasts only while the report renders. It is restored before the preview
        // opens.
        ui::WaitCursor wait;
        doc = renderReport();
    }
    report::preview(doc, this);
}

// The report reads QResult row by row through a RecordSetSource, including the calculated rBalSum.
report::Document TfrmQueryStorageIO::renderReport() {
    report::RecordSetSource rows(QResult);
    report::Report r;
    buildReport(r, rows);
    return report::render(r);
}

void TfrmQueryStorageIO::buildReport(report::Report& r, const report::DataSource& rows) {
    const report::Margins margins(12, 10, 12, 10);
    r.setPage(report::Paper::A4, report::Orientation::Portrait, margins);
    // A4 is 210 mm wide. Taking off 12 mm on each side leaves 186 mm, which the columns below fill
    // exactly.
    const double page = r.pageSize().width() - margins.left - margins.right;  // 186 mm
    r.setTitle(QStringLiteral("产品库存台帐"));
    r.setData(rows);

    // the period, storage and product as chosen, written just before printing
    const QString shortDate = QStringLiteral("yyyy-MM-dd");  // as the ledger's days
    // The storage reads as its code, found in QStorage by the combo's key, followed by the name
    // shown in the combo.
    const QString storage = QStringLiteral("%1 %2").arg(QStorage.keyLookup(QStringLiteral("fID"), cbStorage->key(),
                                                                          QStringLiteral("fCode")).toString().trimmed(),
                                                         cbStorage->currentText().trimmed());
    // The title band is 38 mm high. The title sits at 0, the period at 12, and the three pairs of
    // choices at 20, 26 and 32.
    auto& t = r.band(Band::Title, 38);
    t.text(0, 0, page, 10, QStringLiteral("产品库存台帐"), Align::Center).size(18).bold();
    t.text(0, 12, page, 5,
           QStringLiteral("日期：%1 至 %2").arg(dtpFrom->date().toString(shortDate), dtpTo->date().toString(shortDate)),
           Align::Center)
        .size(10);
    // The choices print in two columns of 93 mm each.
    const double half = page / 2;
    t.text(0, 20, half, 5, QStringLiteral("仓 库：%1").arg(storage)).size(10);
    t.text(half, 20, half, 5, QStringLiteral("产品代码：%1").arg(edCode->text())).size(10);
    t.text(0, 26, half, 5, QStringLiteral("名称：%1").arg(edName->text())).size(10);
    t.text(half, 26, half, 5, QStringLiteral("规格：%1").arg(edSpec->text())).size(10);
    t.text(0, 32, half, 5, QStringLiteral("颜色：%1").arg(edColor->text())).size(10);
    t.text(half, 32, half, 5, QStringLiteral("单位：%1").arg(edUnit->text())).size(10);

    struct Col {
        const char* field;
        const char* caption;
        double width;
        Align align;
        bool number;
    };
    // The widths add up to 186 mm (22+28+36+24+24+24+28), the printable width. The average cost
    // and movement price columns are not printed.
    const Col cols[] = {{"fDate", "日   期", 22, Align::Center, false},   {"fNO", "凭证号", 28, Align::Left, false},
                        {"fDescription", "内容", 36, Align::Left, false}, {"fInQty", "增加数量", 24, Align::Right, true},
                        {"fOutQty", "减少数量", 24, Align::Right, true},  {"fBalQty", "结存数量", 24, Align::Right, true},
                        {"rBalSum", "结存金额", 28, Align::Right, true}};
    auto& h = r.band(Band::ColumnHeader, 7);
    auto& d = r.band(Band::Detail, 6);
    // a month's total stands out from the movements above it
    const QString monthTotal = QStringLiteral("本月累计");
    // Total rows are recognised only by this text, which must match the description buildLedger
    // writes on its month-total rows.
    auto isTotal = [monthTotal](const report::Context& c) {
        return c.value(QStringLiteral("fDescription")).toString() == monthTotal;
    };
    auto isMovement = [isTotal](const report::Context& c) { return !isTotal(c); };
    double x = 0;
    for (const Col& c : cols) {
        h.text(x, 0, c.width, 7, QString::fromUtf8(c.caption), Align::Center).bold().boxed().vcenter().fill(QColor(235, 235, 235));
        // Each column gets two fields in the same place. Exactly one is visible per row: the plain
        // one for the opening row and movements, the bold shaded one for month totals.
        for (bool total : {false, true}) {
            auto& f = d.field(x, 0, c.width, 6, QString::fromLatin1(c.field), c.align).boxed().vcenter().stretch().bold(total);
            f.visibleIf(total ? report::Condition(isTotal) : report::Condition(isMovement));
            if (total) f.fill(QColor(242, 242, 242));
            if (c.number)
                f.format(QStringLiteral("0.00"));
            else
                f.grow();  // a long text wraps and the row grows
        }
        // x moves each column to the right of the previous one.
        x += c.width;
    }
    // The page number is centred in a 7 mm footer.
    r.band(Band::PageFooter, 7).pageNumber(0, 1, page, 5, Align::Center);
}

}  // namespace tessor::client
