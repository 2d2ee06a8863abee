#pragma once

#include <QStringList>

#include "client/shell/tfrmbase.h"
#include "dataset/recordset.h"

class QAction;
class QTableWidget;
class QToolBar;

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

// The rights of the user groups ("用户组权限设置"): the groups and the modules on the
// left, the functions of the chosen module on the right with one column per kind of
// right: "-" where the right applies to the function, "+" where the group holds it, empty
// where it does not apply. A double click grants or revokes (any right implies the run
// right; revoking the run right revokes all). Changes are held back until "保存", which
// writes them in one transaction.
class TfrmGroupRight : public TfrmBase {
    Q_OBJECT
public:
    TfrmGroupRight(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QGroup;     // "select * from tGroup"
    data::RecordSet QModule;    // "select * from tModule"
    data::RecordSet QFunction;  // the functions of the chosen module
    data::RecordSet QRight;     // the chosen group's rights, all modules, held back

    QToolBar* ToolBar;
    QAction* acFirst;      // "首条"
    QAction* acPrior;      // "上条"
    QAction* acNext;       // "下条"
    QAction* acLast;       // "末条"
    QAction* acSelectAll;  // "全选"
    QAction* acClear;      // "清除"
    QAction* acSave;       // "保存"
    QAction* acCancel;     // "取消"
    QAction* acExit;       // "关闭"
    ui::DataGrid* groupGrid;
    ui::DataGrid* moduleGrid;
    QTableWidget* rightsGrid;

    bool canEdit() const { return canEdit_; }
    bool isChanged() const { return changed_; }
    // The right columns of the grid after "功能", as fields of tFunction and tGroupRight.
    static const QStringList& rightFields();

    // What a double click on a cell does (row, column of the rights grid).
    void toggleCell(int row, int column);
    void selectAll();
    void clearAll();
    bool save();
    void cancelChanges(bool ask = true);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QAction* makeAction(const QString& caption, const QKeySequence& shortcut, int icon);
    void buildGrid();
    void applyMarks();
    void writeRow(int row);  // the grid row's marks into the group's rights row
    void setChanged(bool changed);
    void updateActions();
    bool closeQuery();

    bool canEdit_ = false;
    bool changed_ = false;
    bool closeAllowed_ = false;
};

}  // namespace tessor::client
