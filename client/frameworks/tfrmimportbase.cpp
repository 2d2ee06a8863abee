/*
 * Implements the import window that copies source data into a target bill window. The constructor
 * wires the record sets from the ImportDecl. In TickedRows mode, reader_ runs the master SQL and
 * fillMemory copies its rows into an in-memory QMaster with a tick column; in the other modes
 * QMaster runs the SQL itself and QDetail follows it. importExecute picks one of two paths:
 * copyLines appends the chosen rows to the target's QDetail, while copyBills drives the target's
 * own new and save actions once per source line. declareTakes adds a remaining-quantity field that
 * copyLines uses to skip lines and set quantities.
 */
#include "client/frameworks/tfrmimportbase.h"

#include <QAction>
#include <QSqlQuery>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/frameworks/tfrmbillbase.h"
#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

TfrmImportBase::TfrmImportBase(TfrmBillBase* target, const ImportDecl& decl)
    : TfrmBase(target),
      QMaster(&TdmClient::instance()->account()),
      QDetail(&TdmClient::instance()->account()),
      QProducts(Lookup::Products, &TdmClient::instance()->account()),
      target_(target),
      decl_(decl) {
    // An empty caption falls back to the default title.
    setWindowTitle(decl.caption.isEmpty() ? QStringLiteral("单据引入窗体的基类") : decl.caption);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose, false);  // kept by its target between uses

    reader_.setConnection(&TdmClient::instance()->account());
    if (decl.into == ImportInto::TickedRows)
        reader_.setSql(decl.masterSql);  // copied into QMaster, held in memory
    else
        QMaster.setSql(decl.masterSql);
    QDetail.setSql(decl.detailSql);
    // QDetail is tied to QMaster only when there is detail SQL to run.
    if (!decl.detailSql.isEmpty()) QDetail.setMaster(&QMaster);
    // Each pair names a display field on QDetail and the QProducts field it shows. The product row
    // is found by matching the line's fResID to the product's fID; for example, sName shows the
    // fName of that product.
    const QString products[][2] = {{QStringLiteral("sCode"), QStringLiteral("fCode")},
                                   {QStringLiteral("sName"), QStringLiteral("fName")},
                                   {QStringLiteral("sColor"), QStringLiteral("fColor")},
                                   {QStringLiteral("sSpec"), QStringLiteral("fSpec")},
                                   {QStringLiteral("sUnitsName"), QStringLiteral("fUnitsName")}};
    for (const auto& p : products)
        QDetail.lookupField(p[0], QStringLiteral("fResID"), &QProducts, QStringLiteral("fID"), p[1]);
    // rSumPrice exists only when priceField is set. For example, fQty 3 at a price of 2.5 shows
    // 7.50 under the format 0.00.
    if (!decl.priceField.isEmpty()) {
        QDetail.calculatedField(QStringLiteral("rSumPrice"), FieldType::Float).format(QStringLiteral("0.00"));
        const QString price = decl.priceField;
        QDetail.onCalcFields.add([price](data::CalcRow& row) {
            row.set(QStringLiteral("rSumPrice"),
                    row.value(QStringLiteral("fQty")).toDouble() * row.value(price).toDouble());
        });
    }
    // declareTakes runs before any set is opened, so rLeftQty is declared with the other
    // calculated field. Its DbError leaves the constructor.
    declareTakes();

    QStyle* st = style();
    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(20, 20));
    auto add = [&](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* a = ToolBar1->addAction(st->standardIcon(icon), text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    acFirst = add("acFirst", QStringLiteral("首条"), QStyle::SP_MediaSkipBackward);
    acPrior = add("acPrior", QStringLiteral("上条"), QStyle::SP_MediaSeekBackward);
    acNext = add("acNext", QStringLiteral("下条"), QStyle::SP_MediaSeekForward);
    acLast = add("acLast", QStringLiteral("未条"), QStyle::SP_MediaSkipForward);
    ToolBar1->addSeparator();
    acImport = add("acImport", QStringLiteral("引入"), QStyle::SP_ArrowDown);
    ToolBar1->addSeparator();
    acExit = add("acExit", QStringLiteral("关闭"), QStyle::SP_DialogCloseButton);
    connect(acFirst, &QAction::triggered, this, [this] { QMaster.first(); });
    connect(acPrior, &QAction::triggered, this, [this] { QMaster.prior(); });
    connect(acNext, &QAction::triggered, this, [this] { QMaster.next(); });
    connect(acLast, &QAction::triggered, this, [this] { QMaster.last(); });
    connect(acImport, &QAction::triggered, this, [this] { importExecute(); });
    connect(acExit, &QAction::triggered, this, &QWidget::close);

    const bool memory = decl.into == ImportInto::TickedRows;
    wwDGMaster = new ui::DataGrid(&QMaster, this);
    wwDGMaster->setObjectName(QStringLiteral("wwDGMaster"));
    // In memory mode, cells are edited in place. Otherwise the master list is read-only, and the
    // selected row is the source bill.
    if (memory) {
        // ticks and the editable fields are typed straight into the rows
        wwDGMaster->setAutoEdit(true);
    } else {
        wwDGMaster->setReadOnly(true);
        wwDGMaster->setRowSelect(true);
    }
    wwDGMaster->setWordWrap(true);
    wwDGDetail = new ui::DataGrid(&QDetail, this);
    wwDGDetail->setObjectName(QStringLiteral("wwDGDetail"));
    wwDGDetail->setReadOnly(true);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(wwDGMaster);
    split->addWidget(wwDGDetail);
    // Without detail SQL there are no lines to show, so the detail grid is hidden.
    wwDGDetail->setVisible(!decl.detailSql.isEmpty());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolBar1);
    layout->addWidget(split, 1);
    resize(640, 440);

    connect(&QMaster, &RecordSet::currentChanged, this, &TfrmImportBase::updateActions);
    connect(&QMaster, &RecordSet::reset, this, &TfrmImportBase::updateActions);
    // Detail resets matter because BillPerLine enables 引入 only when QDetail has lines.
    connect(&QDetail, &RecordSet::reset, this, &TfrmImportBase::updateActions);
    // The product list is opened before QDetail, so the product lookups have rows to read from.
    QProducts.open();
    QList<ui::Column> masterColumns = decl.masterColumns;
    if (memory) {
        fillMemory();
        // Every column not named in tick.editable (case-insensitive) becomes read-only, and a
        // column already read-only stays that way. The tick column, 40 wide, is then put first.
        for (ui::Column& c : masterColumns)
            c.readOnly = c.readOnly || !decl.tick.editable.contains(c.field, Qt::CaseInsensitive);
        masterColumns.prepend(ui::Column(decl.tick.field, decl.tick.caption, 40));
    } else {
        QMaster.open();
    }
    if (!decl.detailSql.isEmpty()) QDetail.open();
    wwDGMaster->setColumns(masterColumns);
    wwDGDetail->setColumns(decl.detailColumns);
    updateActions();
}

// ----------------------------------------------------------------------------------------
// sources

QVariant ImportSource::value(const QString& field) const {
    const int f = rows_.fieldIndex(field);
    // A missing field or a row index outside the set gives a null value rather than reading out of
    // range.
    return f < 0 || row_ < 0 || row_ >= rows_.recordCount() ? QVariant() : rows_.valueAt(row_, f);
}

QVariant ImportSource::header(const QString& field) const {
    // A null value comes back when the bill lacks the field or has no rows.
    return bill_.hasField(field) && !bill_.isEmpty() ? bill_.value(field) : QVariant();
}

void TfrmImportBase::declareTakes() {
    // When nothing is declared, the take fields stay empty. copyLines then neither skips lines nor
    // sets a quantity.
    if (decl_.takes.isEmpty() || !target_) return;
    // the registry says which source line column counts what was taken, and up to what
    QSqlQuery q = TdmClient::instance()->account().exec(
        QStringLiteral("select fSourceKey, fDoneColumn, fLimitColumn, fQtyColumn from tBillLineSource "
                       "where fLines = (:lines)::regclass::text and fColumn = lower(:col)"),
        {{QStringLiteral("lines"), target_->decl().lineTable}, {QStringLiteral("col"), decl_.takes}});
    // A missing registry row throws a DbError, which ends the constructor.
    if (!q.next())
        throw DbError(QStringLiteral("%1.%2 没有登记为执行源单据的明细").arg(target_->decl().lineTable, decl_.takes));
    takeKey_ = q.value(0).toString();
    takeDone_ = q.value(1).toString();
    takeLimit_ = q.value(2).toString();
    takeQty_ = q.value(3).toString();
    QDetail.calculatedField(QStringLiteral("rLeftQty"), FieldType::Decimal).label(QStringLiteral("未执行数量"));
    const QString done = takeDone_, limit = takeLimit_;
    QDetail.onCalcFields.add([done, limit](data::CalcRow& row) {
        // no limit: nothing to show, everything may be taken
        if (limit.isEmpty()) return;
        // For example, a limit of 10 with 4 done shows 6.
        row.set(QStringLiteral("rLeftQty"), row.value(limit).toDouble() - row.value(done).toDouble());
    });
}

void TfrmImportBase::fillMemory() {
    // the rows are read again and copied; ticks and edits of an earlier use go
    filling_ = true;
    try {
        reader_.close();
        reader_.open();
        // Fields are defined only while QMaster has none. Later refills reuse them, so the
        // onChange handler is attached once. Only Data-kind reader fields are carried over.
        if (!QMaster.isActive() || QMaster.fieldCount() == 0) {
            QMaster.field(decl_.tick.field).type(FieldType::Boolean).label(decl_.tick.caption);
            for (int f = 0; f < reader_.fieldCount(); ++f) {
                const data::FieldDef& d = reader_.fieldDef(f);
                if (d.kind != data::FieldKind::Data) continue;
                QMaster.field(d.name).type(d.type).label(d.label);
            }
            for (const auto& [name, type] : decl_.tick.extra) QMaster.field(name).type(type);
            const QString tick = decl_.tick.field;
            QMaster.field(tick).onChange([this, tick](RecordSet& rs) {
                if (!filling_ && decl_.tick.onTick) decl_.tick.onTick(rs, rs.value(tick).toBool());
            });
        }
        QMaster.disableControls();
        QMaster.createInMemory();
        // Built once from the field names, so each row copy maps reader fields to memory fields by
        // index.
        QList<QPair<int, int>> copy;  // reader field → memory field
        for (int f = 0; f < reader_.fieldCount(); ++f)
            if (reader_.fieldDef(f).kind == data::FieldKind::Data)
                copy.append({f, QMaster.fieldIndex(reader_.fieldDef(f).name)});
        for (int r = 0; r < reader_.recordCount(); ++r) {
            QMaster.append();
            // Every row starts unticked.
            QMaster.setValue(decl_.tick.field, 0);
            for (const auto& [from, to] : copy) QMaster.setValue(to, reader_.valueAt(r, from));
            QMaster.post();
        }
        QMaster.first();
        QMaster.enableControls();
    } catch (...) {
        // On failure, controls are re-enabled and filling_ is cleared before the rethrow, so later
        // ticks still call onTick.
        if (QMaster.controlsDisabled()) QMaster.enableControls();
        filling_ = false;
        throw;
    }
    filling_ = false;
}

void TfrmImportBase::tickAll(bool ticked) {
    // Only a TickedRows list with rows can be ticked.
    if (decl_.into != ImportInto::TickedRows || QMaster.isEmpty()) return;
    ui::guarded(this, [&] {
        // Any edit in progress is settled before the cursor starts moving.
        QMaster.checkBrowseMode();
        const int at = QMaster.currentIndex();
        for (int r = 0; r < QMaster.recordCount(); ++r) {
            QMaster.moveTo(r);
            // Rows already in the wanted state are left alone, so onTick runs only for rows that
            // actually change.
            if (QMaster.value(decl_.tick.field).toBool() == ticked) continue;
            QMaster.edit();
            QMaster.setValue(decl_.tick.field, ticked ? 1 : 0);
            QMaster.post();
        }
        // The cursor goes back to the row it was on before ticking.
        QMaster.moveTo(at);
    });
}

TfrmImportBase::~TfrmImportBase() = default;

void TfrmImportBase::updateActions() {
    const int row = QMaster.currentIndex(), rows = QMaster.recordCount();
    // With 5 rows and the cursor on row 0, first and prior are off while next and last are on. On
    // row 4 the opposite holds. An empty list gives row -1, which turns all four off.
    acFirst->setEnabled(row > 0);
    acPrior->setEnabled(acFirst->isEnabled());
    acLast->setEnabled(row >= 0 && row < rows - 1);
    acNext->setEnabled(acLast->isEnabled());
    // BillPerLine needs a target that is idle and able to start a new bill, plus lines to turn
    // into bills. The other modes need a new bill and at least one source row.
    if (decl_.into == ImportInto::BillPerLine)
        acImport->setEnabled(target_ && !target_->isEditing() && target_->acNew->isEnabled() && QDetail.isActive() &&
                             !QDetail.isEmpty());
    else
        acImport->setEnabled(target_ && target_->isNewBill() && rows > 0);
}

void TfrmImportBase::reopen() {
    // Product texts are read again, so products added since the last use resolve.
    QProducts.refresh();
    if (decl_.into == ImportInto::TickedRows)
        fillMemory();
    else
        QMaster.requery();
    QMaster.first();
    updateActions();
}

bool TfrmImportBase::copyLines() {
    const bool ticked = decl_.into == ImportInto::TickedRows;
    // Lines are copied only into a bill that is being newly made.
    if (!target_->isNewBill() || QMaster.isEmpty()) return false;
    // what was typed into the list counts
    if (ticked && (!wwDGMaster->commitEditor() || !ui::guarded(this, [this] { QMaster.checkBrowseMode(); })))
        return false;
    // TickedRows copies from the memory list; Lines copies the selected source bill's lines.
    RecordSet& rows = ticked ? QMaster : QDetail;
    QList<int> take;
    for (int r = 0; r < rows.recordCount(); ++r) {
        if (ticked && !rows.valueAt(r, rows.fieldIndex(decl_.tick.field)).toBool()) continue;
        // For example, a limit of 10 with 10 done leaves 0, so that line is skipped.
        if (!takeLimit_.isEmpty() && rows.valueAt(r, rows.fieldIndex(QStringLiteral("rLeftQty"))).toDouble() <= 0)
            continue;  // nothing of it is left to take
        take << r;
    }
    // beforeImport receives the count left after both filters and can refuse the whole copy.
    if (decl_.beforeImport && !decl_.beforeImport(this, int(take.size()))) return false;
    ui::WaitCursor wait;
    RecordSet& lines = target_->QDetail;
    // Importing and the disabled controls cover the whole copy and are restored once guarded
    // returns.
    target_->Importing = true;
    lines.disableControls();
    bool copied = false;
    ui::guarded(this, [&] {
        // Header maps apply only when there is a selected source bill; TickedRows has none.
        if (!ticked)
            for (const auto& [from, to] : decl_.header) target_->QMaster.setValue(to, QMaster.value(from));
        for (int r : take) {
            const ImportSource src(rows, r, QMaster);
            const ImportStep step = decl_.eachRow ? decl_.eachRow(this, src) : ImportStep::Take;
            if (step == ImportStep::Stop) break;
            if (step == ImportStep::Skip) continue;
            lines.append();
            for (const auto& [from, to] : decl_.lines) lines.setValue(to, src.value(from));
            if (!takeKey_.isEmpty()) {
                // The target line records which source line it executes. It takes what is left of
                // that line as its quantity; for example, a line with 6 left gets 6.
                lines.setValue(decl_.takes, src.value(takeKey_));
                if (!takeLimit_.isEmpty()) lines.setValue(takeQty_, src.value(QStringLiteral("rLeftQty")));
            }
            if (decl_.fill) decl_.fill(src, lines);
            // copied becomes true only once at least one line has been appended.
            copied = true;
        }
        // The last appended line is settled before controls come back.
        lines.checkBrowseMode();
    });
    lines.enableControls();
    target_->Importing = false;
    return copied;
}

bool TfrmImportBase::copyBills(bool* complete) {
    *complete = false;
    // A target that is already editing, or a source bill with no lines, ends the import before
    // anything is made.
    if (target_->isEditing() || QDetail.isEmpty()) return false;
    if (decl_.beforeImport && !decl_.beforeImport(this, QDetail.recordCount())) return false;
    target_->Importing = true;
    bool pending = false, made = false, stopped = false;
    // the target's own actions: its rights, numbering, checks and messages apply
    auto saved = [&] {
        // Success is judged only by the target leaving edit mode after its own save action.
        target_->acSave->trigger();
        return !target_->isEditing();
    };
    for (int r = 0; r < QDetail.recordCount() && !stopped; ++r) {
        const ImportSource src(QDetail, r, QMaster);
        // asked with the normal cursor; the bill before it is still being made
        const ImportStep step = decl_.eachRow ? decl_.eachRow(this, src) : ImportStep::Take;
        if (step == ImportStep::Stop) {
            stopped = true;
            break;
        }
        if (step == ImportStep::Skip) continue;
        ui::WaitCursor wait;
        // The previous bill is saved just before the next one is made. A failed save stops the
        // loop and leaves that bill editing.
        if (pending && !saved()) {
            stopped = true;
            break;
        }
        pending = false;
        target_->acNew->trigger();
        // If the new action did not start a bill (for example, it was refused), the loop stops.
        if (!target_->isNewBill()) {
            stopped = true;
            break;
        }
        pending = made = true;
        RecordSet& head = target_->QMaster;
        const TfrmBillBase::RefreshHold held(target_);  // the bill is shown once it is filled
        stopped = !ui::guarded(this, [&] {
            for (const auto& [from, to] : decl_.header) head.setValue(to, QMaster.value(from));
            // Line fields map onto the new bill's header, because each source line becomes a bill
            // of its own.
            for (const auto& [from, to] : decl_.lines) head.setValue(to, src.value(from));
            if (decl_.fill) decl_.fill(src, head);
        });
    }
    // The last bill is saved here only if the loop was not stopped.
    if (!stopped && pending) {
        ui::WaitCursor wait;
        stopped = !saved();
    }
    target_->Importing = false;
    *complete = !stopped;
    return made;
}

bool TfrmImportBase::importExecute() {
    // target_ is a QPointer, so it reads as null once the target window has been destroyed; the
    // window then just closes.
    if (!target_) {
        close();
        return false;
    }
    if (decl_.into == ImportInto::BillPerLine) {
        if (target_->isEditing() || QDetail.isEmpty()) {
            close();
            return false;
        }
        bool complete = false;
        const bool made = copyBills(&complete);
        // an import cut short stays open beside the bill being made
        if (complete) close();
        // Action states are worked out again after a partial import, since the target is now
        // editing.
        updateActions();
        return made;
    }
    const bool copied = copyLines();
    // Lines and TickedRows close the window whether or not anything was copied.
    close();
    return copied;
}

}  // namespace tessor::client
