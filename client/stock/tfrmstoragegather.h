#pragma once

#include <QList>

#include "client/frameworks/fielddecl.h"
#include "client/frameworks/recordcore.h"
#include "client/lookups/lookups.h"
#include "client/shell/tfrmbase.h"
#include "dataset/recordset.h"

class QAction;
class QToolBar;

namespace tessor::ui {
class DataGrid;
class LookupCombo;
}  // namespace tessor::ui

namespace tessor::client {

// The rows of one storage in a grid, edited as one batch: the storage list
// "请选择盘点仓库：" reads them; "编辑" toggles edit mode, in which rows are added,
// deleted, saved (staying in edit mode) and cancelled and the storage list is locked;
// closing in edit mode asks "编辑状态中，是否存盘退出！". The count entry and the
// book-against-count windows are this window over their tables.
class TfrmStorageRows : public TfrmBase {
    Q_OBJECT
public:
    data::RecordSet QRows;  // the chosen storage's rows (a cached batch)
    LookupList QStorages;
    LookupList QProducts;
    bool CanEdit = false, CanPrint = false;

    QToolBar* ToolBar = nullptr;
    QAction *acModify, *acNew, *acDelete, *acFirst, *acPrior, *acNext, *acLast, *acSave, *acCancel, *acFind,
        *acPrint, *acExit;
    ui::LookupCombo* cbStorage = nullptr;
    ui::DataGrid* grid = nullptr;

    bool editMode() const { return editMode_; }
    QVariant storage() const;
    // What the storage list does when it closes on a storage: reads that storage's rows.
    void setStorage(const QVariant& storage);
    RecordCore* core() const { return core_; }

    // --- the actions -------------------------------------------------------------------
    // Enters edit mode, or leaves it (asking what to do with rows not saved yet).
    bool acModifyExecute();
    bool acNewExecute();
    bool acDeleteExecute();
    bool acSaveExecute();  // stays in edit mode
    bool acCancelExecute();

protected:
    // `table` is read for the chosen storage (:FID), written by its key fID. `fields`
    // are the grid's columns after the product's (a name beginning with "r" is a
    // calculated field); `more` are actions shown after 删除.
    TfrmStorageRows(QWidget* owner, const QString& actionName, int moduleId, const QString& caption,
                    const QString& table, const QList<FieldDecl>& fields, const QList<ActionDecl>& more = {});

    // Reads the rights, the lists and the (empty) rows; the last call of a constructor.
    void start();
    // The defaults of a new row, after its storage.
    virtual void newRow(data::RecordSet&) {}
    // The enabling rule; an override calls this one first.
    virtual void updateActions();
    // Writes the rows not saved yet inside the open transaction.
    void writeRows() { QRows.applyUpdates(); }
    bool hasChanges() const;
    Connection& connection() const;

    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool closeQuery();
    bool allowClose();
    void pickProduct();

    RecordCore* core_ = nullptr;
    bool editMode_ = false;
    bool closeAllowed_ = false;
};

// 盘点数据录入: the counted quantities, row by row, per storage (tStorageFact).
class TfrmStorageGather : public TfrmStorageRows {
    Q_OBJECT
public:
    TfrmStorageGather(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

protected:
    void newRow(data::RecordSet& rs) override;
};

// 盘点帐实对照: the freeze rows of a storage with the counted quantities beside the book
// quantities (tStorageAccount); 提取盘点实存数 fetches the counts, 清空实存数 clears them.
class TfrmStorageAccFact : public TfrmStorageRows {
    Q_OBJECT
public:
    TfrmStorageAccFact(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    QAction* acImport;  // 提取盘点实存数
    QAction* acClear;   // 清空实存数

    // The rows not saved yet are written and the counts fetched in one transaction.
    bool acImportExecute();
    bool acClearExecute();

protected:
    void newRow(data::RecordSet& rs) override;
    void updateActions() override;
};

}  // namespace tessor::client
