#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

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

// An import window as data: the source bills and their lines, and what is copied.
struct ImportDecl {
    QString caption;
    QString masterSql;  // the source bills (our own SQL)
    QList<ui::Column> masterColumns;
    QString detailSql;  // their lines, with the parameter :fID
    QList<ui::Column> detailColumns;
    QString priceField = QStringLiteral("fUnitPrice");  // rSumPrice = fQty × price; empty: none
    QList<QPair<QString, QString>> header;  // source header field → target header field
    QList<QPair<QString, QString>> lines;   // source line field → target line field
};

// The base of every import window: the source bills with their lines, read-only; "引入"
// copies the selected bill's header values and all its lines into the new bill the
// target window is making, then closes. Nothing is written to the database: the user
// saves the target bill as usual. Lines already in the target stay; the imported ones
// follow them. The target makes it once and keeps it: closing only hides it.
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
    // What "引入" does: copies when the target is making a new bill, then closes. True
    // when something was copied.
    virtual bool importExecute();
    // Before each later use of the kept window: the source list read again from its
    // first bill (what was imported since is offered no more), the actions set anew.
    virtual void reopen();

protected:
    virtual void updateActions();  // on every move of the source list

private:
    QPointer<TfrmBillBase> target_;
    ImportDecl decl_;
};

}  // namespace tessor::client
