#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

#include "client/lookups/lookups.h"
#include "client/shell/tfrmbase.h"
#include "dataset/recordset.h"
#include "widgets/recordsetmodel.h"

class QAction;
class QToolBar;

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

class TfrmBillBase;

// What one use of "引入" makes of the source.
enum class ImportInto {
    Lines,        // the selected source bill's lines become lines of the new bill being made
    BillPerLine,  // each line of the selected source bill becomes a bill of its own
    TickedRows,   // each ticked row of the source list becomes a line of the new bill
};

// What happens to one source row before it is copied.
enum class ImportStep { Take, Skip, Stop };

// One source row being copied: a line of the selected source bill, or a ticked row.
class ImportSource {
public:
    ImportSource(const data::RecordSet& rows, int row, const data::RecordSet& bill)
        : rows_(rows), row_(row), bill_(bill) {}
    QVariant value(const QString& field) const;   // of the row (null for a field it lacks)
    QVariant header(const QString& field) const;  // of the selected source bill
    int row() const { return row_; }

private:
    const data::RecordSet& rows_;
    int row_;
    const data::RecordSet& bill_;
};

// The rows of a TickedRows source are held in memory: ticked and edited there, never written.
struct ImportTick {
    QString field = QStringLiteral("bFlag");  // the tick, first column of the list
    QString caption = QStringLiteral("选择");
    QList<QPair<QString, data::FieldType>> extra;  // fields of the memory table the source lacks
    QStringList editable;                           // fields the user may change before importing
    // As a row is ticked (true) or cleared; the row is being edited.
    std::function<void(data::RecordSet& row, bool ticked)> onTick;
};

// An import window as data: the source bills and their lines, and what is copied.
struct ImportDecl {
    QString caption;
    QString masterSql;  // the source bills (our own SQL)
    QList<ui::Column> masterColumns;
    QString detailSql;  // their lines, with the parameter :fID; empty: no lines (TickedRows)
    QList<ui::Column> detailColumns;
    QString priceField = QStringLiteral("fUnitPrice");  // rSumPrice = fQty × price; empty: none
    QList<QPair<QString, QString>> header;  // source header field → target header field
    // source row field → target field: a line field, or with BillPerLine a header field
    QList<QPair<QString, QString>> lines;
    ImportInto into = ImportInto::Lines;
    ImportTick tick;  // TickedRows
    // The target's line column that names the source line a line executes (registered
    // with fn_bill_register_line_source). The source lines then show what is left of
    // them (rLeftQty: the limit less what confirmed bills took), a copied line takes
    // what is left as its quantity, and a line with nothing left is not copied.
    QString takes;
    // Before anything is copied, with the number of rows to copy; false copies nothing.
    std::function<bool(QWidget* window, int rows)> beforeImport;
    // Each row before it is copied (with BillPerLine, before its bill is made).
    std::function<ImportStep(QWidget* window, const ImportSource&)> eachRow;
    // Each copied row after the field maps, on the target record (computed values).
    std::function<void(const ImportSource&, data::RecordSet& target)> fill;
};

// The base of every import window: the source bills with their lines, read-only; "引入"
// copies the selected bill's header values and all its lines into the new bill the
// target window is making, then closes. Nothing is written to the database: the user
// saves the target bill as usual. Lines already in the target stay; the imported ones
// follow them. The target makes it once and keeps it: closing only hides it.
//
// BillPerLine instead makes one bill per source line through the target's own new and
// save actions (each saved before the next is made; a save that fails, a refused value or
// a Stop ends the import and leaves the last bill editing, and the window open).
// TickedRows lists source rows in memory with a tick and editable fields, and copies the
// ticked rows as lines.
class TfrmImportBase : public TfrmBase {
    Q_OBJECT
public:
    // Opens the lists; throws DbError when one cannot be read.
    TfrmImportBase(TfrmBillBase* target, const ImportDecl& decl);
    ~TfrmImportBase() override;

    data::RecordSet QMaster, QDetail;
    LookupList QProducts;  // the product texts of the source lines
    QToolBar* ToolBar1;
    QAction *acFirst, *acPrior, *acNext, *acLast, *acImport, *acExit;
    ui::DataGrid* wwDGMaster;
    ui::DataGrid* wwDGDetail;

    TfrmBillBase* target() const { return target_; }
    const ImportDecl& decl() const { return decl_; }
    // What "引入" does: copies when the target is making a new bill (BillPerLine: when it
    // is not editing), then closes. True when something was copied.
    virtual bool importExecute();
    // Before each later use of the kept window: the source list read again from its
    // first bill (what was imported since is offered no more), the actions set anew.
    virtual void reopen();

    // TickedRows: ticks every row, or clears every tick.
    void tickAll(bool ticked);

protected:
    virtual void updateActions();  // on every move of the source list

private:
    void declareTakes();
    void fillMemory();
    bool copyLines();
    bool copyBills(bool* complete);  // true when a bill was made

    QPointer<TfrmBillBase> target_;
    ImportDecl decl_;
    data::RecordSet reader_;  // TickedRows: the source query behind the memory table
    QString takeKey_, takeLimit_, takeDone_, takeQty_;  // the line source of `takes`
    bool filling_ = false;
};

}  // namespace tessor::client
