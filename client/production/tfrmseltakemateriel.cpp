/*
 * Lists a process's materiel issue lines and return lines in a tickable in-memory grid, then adds
 * the ticked quantities into the owning cost-convert bill's detail. showFor fills QRows from the
 * QSource query, showing product code and name taken from the owner's QProducts. The buttons tick
 * every row or none. 确定 runs takeOver, which merges the ticked rows into the owner's QDetail and
 * accepts, or ends the dialog with Failed on a database error or abort.
 */
#include "client/production/tfrmseltakemateriel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/frameworks/values.h"
#include "client/production/tfrmcostconvert.h"
#include "database/connection.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

TfrmSelTakeMateriel::TfrmSelTakeMateriel(TfrmCostConvert* owner)
    : TfrmDailogBase(owner), QSource(owner->QMaster.connection()), QRows(owner->QMaster.connection()), bill_(owner) {
    setAttribute(Qt::WA_DeleteOnClose, false);  // kept, with its ticks, for the next 引入
    setWindowTitle(QStringLiteral("选择生产领料单"));
    resize(640, 400);
    // Issues and returns are read in one union, with each return's quantity negated so that it
    // subtracts when summed. The two halves use separate parameter names, and showFor sets both to
    // the same process id.
    QSource.setSql(QStringLiteral(
        "select a.fID,a.fNO,a.fHandWorkNO, b.fResID,b.fQty,b.fPrePrice from tTakeMateriel A inner join tTakeMaterielSub B "
        "on a.fID=b.fID where A.fDOID =:ProcessIDA Union All select a.fID,a.fNO,a.fHandWorkNO, b.fResID,-b.fQty as fQty,"
        "b.fPrePrice from tReturnMateriel A inner join tReturnMaterielSub B on a.fID=b.fID where A.fDOID =:ProcessIDB"));
    QRows.field(QStringLiteral("fTick")).type(FieldType::Boolean).label(QStringLiteral("选择"));
    QRows.field(QStringLiteral("fNO")).label(QStringLiteral("生产单号"));
    QRows.field(QStringLiteral("fHandWorkNO")).label(QStringLiteral("手工单号"));
    QRows.field(QStringLiteral("fResID")).type(FieldType::Integer);
    QRows.field(QStringLiteral("fQty")).type(FieldType::Decimal).label(QStringLiteral("数量")).format(QStringLiteral("0.00"));
    QRows.field(QStringLiteral("fPrePrice")).type(FieldType::Decimal).label(QStringLiteral("单价"))
        .format(QStringLiteral("0.00"));
    // sCode and sName are not copied in: they are found by matching each row's fResID against fID
    // in the owner's QProducts.
    QRows.lookupField(QStringLiteral("sCode"), QStringLiteral("fResID"), &owner->QProducts, QStringLiteral("fID"),
                      QStringLiteral("fCode"))
        .label(QStringLiteral("产品编码"));
    QRows.lookupField(QStringLiteral("sName"), QStringLiteral("fResID"), &owner->QProducts, QStringLiteral("fID"),
                      QStringLiteral("fName"))
        .label(QStringLiteral("产品名称"));

    grid = new ui::DataGrid(&QRows, this);
    grid->setObjectName(QStringLiteral("wwDBGrid1"));
    grid->setAutoEdit(true);
    grid->setColumns({{QStringLiteral("fTick"), {}, 40},
                      {QStringLiteral("fNO"), {}, 100, true},
                      {QStringLiteral("fHandWorkNO"), {}, 90, true},
                      {QStringLiteral("sCode"), {}, 90, true},
                      {QStringLiteral("sName"), {}, 130, true},
                      {QStringLiteral("fQty"), {}, 70, true},
                      {QStringLiteral("fPrePrice"), {}, 70, true}});
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnClear = new QPushButton(QStringLiteral("清除"), this);
    btnAll = new QPushButton(QStringLiteral("全选"), this);
    btnOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAll);
    buttons->addWidget(btnClear);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSelTakeMateriel::takeOver);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClear, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(btnAll, &QPushButton::clicked, this, [this] { tickAll(true); });
}

void TfrmSelTakeMateriel::showFor(const QVariant& process) {
    const int id = process.toInt();
    // The rows are rebuilt only for a new process or on the first call, so ticks survive reopening
    // for the same one. For example, showFor(7) twice keeps the ticks, while a following
    // showFor(8) rebuilds the rows with every tick at 0.
    if (!filled_ || process_.toInt() != id) {
        QSource.close();
        QSource.setParam(QStringLiteral("ProcessIDA"), id);
        QSource.setParam(QStringLiteral("ProcessIDB"), id);
        QSource.open();
        // Controls are disabled while the rows are appended and re-enabled afterwards, so the grid
        // does not follow each append.
        QRows.disableControls();
        QRows.createInMemory();
        // Each source row becomes one QRows row that is unticked and has the same field names.
        for (int r = 0; r < QSource.recordCount(); ++r) {
            QRows.append();
            QRows.setValue(QStringLiteral("fTick"), 0);
            for (const char* f : {"fNO", "fHandWorkNO", "fResID", "fQty", "fPrePrice"})
                QRows.setValue(QString::fromLatin1(f),
                               QSource.valueAt(r, QSource.fieldIndex(QString::fromLatin1(f))));
            QRows.post();
        }
        QRows.enableControls();
        process_ = id;
        filled_ = true;
    }
    QRows.first();
}

void TfrmSelTakeMateriel::tickAll(bool ticked) {
    ui::guarded(this, [&] {
        // Any grid edit in progress is settled first, so that the loop's own edit and post start
        // from browse mode.
        QRows.checkBrowseMode();
        for (int r = 0; r < QRows.recordCount(); ++r) {
            QRows.moveTo(r);
            QRows.edit();
            QRows.setValue(QStringLiteral("fTick"), ticked ? 1 : 0);
            QRows.post();
        }
        QRows.first();
    });
}

void TfrmSelTakeMateriel::takeOver() {
    RecordSet& lines = bill_->QDetail;
    try {
        QRows.checkBrowseMode();
        // Rows are read with valueAt, so the loop does not move QRows' cursor.
        for (int r = 0; r < QRows.recordCount(); ++r) {
            if (!QRows.valueAt(r, QRows.fieldIndex(QStringLiteral("fTick"))).toBool()) continue;
            const QVariant product = QRows.valueAt(r, QRows.fieldIndex(QStringLiteral("fResID")));
            const double qty = QRows.valueAt(r, QRows.fieldIndex(QStringLiteral("fQty"))).toDouble();
            // Ticked rows merge by product into existing detail lines. For example, a detail line
            // for product 5 with 10, plus a ticked issue of 3 and a ticked return of -1 for
            // product 5, ends at 12. A product that has no line yet gets a new line carrying only
            // fResID and fQty.
            if (lines.locate(QStringLiteral("fResID"), {product})) {
                lines.edit();
                lines.setValue(QStringLiteral("fQty"), lines.value(QStringLiteral("fQty")).toDouble() + qty);
            } else {
                lines.append();
                lines.setValue(QStringLiteral("fResID"), product);
                lines.setValue(QStringLiteral("fQty"), qty);
            }
            lines.post();
        }
    } catch (const DbError&) {
        // Only the unposted line is cancelled; lines already posted in earlier iterations stay in
        // QDetail even though the dialog ends with Failed.
        if (lines.isEditing()) lines.cancel();
        done(Failed);
        return;
    } catch (const data::Abort&) {
        if (lines.isEditing()) lines.cancel();
        done(Failed);
        return;
    }
    accept();
}

}  // namespace tessor::client
