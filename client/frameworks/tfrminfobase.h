#pragma once

#include <QList>
#include <QPointer>
#include <QVariant>

#include <functional>

#include "client/frameworks/fielddecl.h"
#include "client/frameworks/recordcore.h"
#include "client/shell/tfrmbase.h"
#include "dataset/recordset.h"
#include "widgets/fieldlinks.h"
#include "widgets/recordsetmodel.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;
class QVBoxLayout;

namespace tessor::ui {
class DataGrid;
class DateEdit;
class LookupCombo;
struct LookupSpec;
}  // namespace tessor::ui

namespace tessor::client {

// The master-data window: one editable record set (QBaseInfo) over one table, the
// record toolbar, the enabling of its actions by state and rights, every save and delete
// in a transaction of its own, the error boxes, the close question, a find dialog and
// the uniqueness test of codes.
//
// A concrete window, in its constructor: gives QBaseInfo its SQL, update table and
// fields; lays out its list and edits (the add… helpers bind them); sets the
// uniqueness SQL and the find columns; overrides the hooks it needs; and calls
// FormCreate() last.
//
// Transactions: no transaction is ever open while the window waits for the user. A save
// runs the checks (QBaseInfoBeforePost) first, then begins the transaction, writes the
// row and its details, and commits; any failure rolls everything back before the error
// box shows and leaves the record in editing with what the user typed.
class TfrmInfoBase : public TfrmBase {
    Q_OBJECT

public:
    TfrmInfoBase(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
    ~TfrmInfoBase() override;

    data::RecordSet QBaseInfo;

    // Rights flags, filled once at creation by LoadRights.
    bool CanInsert = false;
    bool CanEdit = false;
    bool CanDelete = false;
    bool CanPrint = false;
    // The base SELECT a filter dialog's conditions are appended to (not read by the framework).
    QString FilterSQL;

    QToolBar* ToolBar;
    QAction* acNew;     // "新增"
    QAction* acModify;  // "编辑"
    QAction* acDelete;  // "删除"
    QAction* acSave;    // "保存"
    QAction* acCancel;  // "取消"
    QAction* acFirst;   // "首条"
    QAction* acPrior;   // "上条"
    QAction* acNext;    // "下条"
    QAction* acLast;    // "末条"
    QAction* acFind;    // "查找"
    QAction* acFilter;  // "过滤": hidden unless a window gives it a handler
    QAction* acPrint;   // "打印": no handler and no button here
    QAction* acExit;    // "关闭"

    bool isEditing() const { return QBaseInfo.isEditing(); }
    // Below the toolbar: the list on the left, the edits on the right.
    QWidget* listPanel() const { return listPanel_; }
    QWidget* editPanel() const { return editPanel_; }
    // How the width is shared between the list and the edits (1 : 1 unless told).
    void setPanelStretch(int list, int edit);

    // True when no record other than the current one holds `value`: runs the uniqueness
    // SQL (setUniqueSql) with the parameter `param` bound to it. Throws DbError.
    bool IsUnique(const QString& param, const QVariant& value);
    // The text shown after "存盘失败!" or "删除失败!".
    static QString DbErrorText(const DbError& error) { return error.text(); }

    // --- what the actions run (public so that tests and helpers can run them) -----------
    virtual void acNewExecute();     // append, then QBaseInfoAfterInsert
    virtual void acModifyExecute();  // edit
    virtual void acDeleteExecute();  // delete checks, the question, then the delete transaction
    virtual void acCancelExecute();  // the question, then cancelChanges()
    virtual void acFindExecute();    // the find dialog over QBaseInfo
    // Saves the record being edited; false when a check refused it or the write failed
    // (the box said why). True when nothing was being edited.
    bool acSaveExecute();
    // Drops the changes of the record and its details, without asking.
    void cancelChanges();
    // The close question; true when the window may close.
    bool FormCloseQuery();

    // A refusal run before every delete: throw data::DataError(text) to refuse with a
    // message, data::Abort{} to refuse silently (tree-coded catalogues add one).
    void addDeleteCheck(std::function<void()> check) { deleteChecks_.append(std::move(check)); }
    // A check run before every save after QBaseInfoBeforePost, refusing the same way.
    void addPostCheck(std::function<void()> check) { postChecks_.append(std::move(check)); }

    ui::FieldLinks* links() const { return links_; }
    // The actions, rights, moving, save guard and close question of the window.
    RecordCore* core() const { return core_; }
    // The rows 首条, 上条, 下条 and 末条 move through: QBaseInfo, unless the window's
    // record set follows another list (then that list; null: QBaseInfo again).
    void setNavigated(data::RecordSet* rows) { navigated_ = rows; }
    // The find dialog's columns, e.g. {{"fCode", "编号", 80}, {"fName", "名称", 150}}.
    void setFindColumns(const QList<ui::Column>& columns) { findColumns_ = columns; }
    const QList<ui::Column>& findColumns() const { return findColumns_; }
    // Rows holding a code: "select fID from tArea where upper(fCode) = upper(:Code)".
    // The first column is compared with the current record's key (fID).
    void setUniqueSql(const QString& sql) { uniqueSql_ = sql; }
    // Declares the validation of a code field: a code that another record holds is
    // refused when typed, with `message` in a plain box and a silent stop (IsUnique with
    // the parameter `param`).
    void validateUnique(const QString& field, const QString& message, const QString& param = QStringLiteral("Code"));
    // For QBaseInfoBeforePost: an empty field (blank text, null; 0 too when zeroIsBlank,
    // for a chosen key) is refused with `message` in a plain box and a silent stop.
    void requireField(const QString& field, const QString& message, bool zeroIsBlank = false);

Q_SIGNALS:
    // The enabling rule ran (after every state change, move and field change).
    void actionsUpdated();

protected:
    // Opens QBaseInfo (when not open) and runs the enabling rule; called last by the
    // concrete window's constructor (and by the first show when it was not).
    void FormCreate();

    // --- hooks -------------------------------------------------------------------------
    // Fills the rights flags from the rights of (module ID, action name).
    virtual void LoadRights();
    // The checks before a save, run before any transaction begins. A refusal shows the
    // window's message (msg::plain) and throws data::Abort{}; or throws data::DataError.
    virtual void QBaseInfoBeforePost() {}
    // After a new record was appended: defaults and the focus.
    virtual void QBaseInfoAfterInsert() {}
    // After a save or a delete committed.
    virtual void QBaseInfoAfterPost() {}
    // The enabling rule; an override calls the inherited one first.
    virtual void dsBaseInfoStateChange();
    // Inside the save transaction, after the row was written (details, extra statements).
    virtual void writeDetails() {}
    // After the save transaction committed.
    virtual void detailsSaved() {}
    // The record's changes were cancelled (drop held-back details).
    virtual void cancelDetails() {}
    // A save failed and was rolled back; the record is in editing again with what was typed.
    virtual void saveFailed() {}

    // --- layout ------------------------------------------------------------------------
    // The layouts of listPanel() and editPanel(); editForm() is a form layout added to
    // the edit panel when first asked for (with a stretch below).
    QVBoxLayout* listLayout() const { return listLayout_; }
    QVBoxLayout* editLayout() const { return editLayout_; }
    QFormLayout* editForm();

    // Editors bound to QBaseInfo, added as a row of `form` (editForm() when null).
    QLineEdit* addLineEdit(const QString& label, const QString& field, QFormLayout* form = nullptr);
    QPlainTextEdit* addMemo(const QString& label, const QString& field, QFormLayout* form = nullptr);
    QCheckBox* addCheck(const QString& label, const QString& text, const QString& field, QFormLayout* form = nullptr);
    QComboBox* addCombo(const QString& label, const QString& field, const QList<ui::ComboItem>& items,
                        QFormLayout* form = nullptr);
    ui::DateEdit* addDate(const QString& label, const QString& field, QFormLayout* form = nullptr);
    ui::LookupCombo* addLookup(const QString& label, const QString& field, const ui::LookupSpec& desc,
                               QFormLayout* form = nullptr);
    // A read-only list of QBaseInfo in the list panel; disabled while editing, so the
    // cursor never leaves an edited record.
    ui::DataGrid* addListGrid(const QList<ui::Column>& columns);
    // A list of QBaseInfo in the list panel that the record is typed into while it is
    // edited (the columns not read-only); a typed cell goes into the record before any
    // command runs.
    ui::DataGrid* addInPlaceListGrid(const QList<ui::Column>& columns);
    // Keeps `w` disabled while QBaseInfo is editing.
    void disableWhileEditing(QWidget* w);
    // The window's fields, each declared once: QBaseInfo's fields; the list grid of their
    // grid columns (unless listGrid is false; returned, else null); their editors in
    // declaration order, each in forms[its form] (editForm() when not given); the find
    // columns; and the required check before every save, which takes the table's rule
    // from the database (read at the first save) and the messages the window words.
    // Defined with the declarations (fielddecl.cpp).
    ui::DataGrid* declare(const QList<FieldDecl>& fields, const QList<QFormLayout*>& forms = {},
                          bool listGrid = true);

    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    void deleteRecord();

    RecordCore* core_;
    ui::FieldLinks* links_;
    QWidget* listPanel_;
    QWidget* editPanel_;
    QVBoxLayout* listLayout_;
    QVBoxLayout* editLayout_;
    QHBoxLayout* body_;
    QFormLayout* editForm_ = nullptr;
    QList<QPointer<QWidget>> lockedWhileEditing_;
    QList<ui::Column> findColumns_;
    QString uniqueSql_;
    data::RecordSet* navigated_ = nullptr;
    QList<std::function<void()>> deleteChecks_;
    QList<std::function<void()>> postChecks_;
    bool created_ = false;
    bool saving_ = false;
};

// The base of the catalogue windows: TfrmInfoBase over a static snapshot of its rows.
class TfrmBaseInfoBase : public TfrmInfoBase {
    Q_OBJECT

public:
    TfrmBaseInfoBase(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

}  // namespace tessor::client
