/*
 * Implements the master-data window over QBaseInfo. The constructor builds the toolbar actions
 * through RecordCore, binds the rights flags, connects each action to its Execute method, and
 * places a list panel beside an edit panel. Every state change, move, reset or field change of
 * QBaseInfo reruns dsBaseInfoStateChange, which enables the actions and emits actionsUpdated. A
 * save goes through RecordCore::save with its check, write, restore and reload steps, and a delete
 * runs in deleteRecord's own transaction; each ends in QBaseInfoAfterPost only when it commits.
 * The add… helpers create editors in the edit panel and link them to fields through FieldLinks.
 */
#include "client/frameworks/tfrminfobase.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/finddialog.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

// QBaseInfo is built on the session's account connection, so its statements and the default delete
// transaction use the same database.
TfrmInfoBase::TfrmInfoBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBase(owner, actionName, moduleId), QBaseInfo(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("资料维护的基类"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);

    // RecordCore is a Qt child of the window and is deleted with it; it owns the actions and their
    // enabling, rights, moving and close question.
    core_ = new RecordCore(this);
    const Right none = Right::None;
    // Each entry gives name, caption, shortcut, standard icon and the right that gates it;
    // buildActions returns the tool bar that becomes the layout's menu bar below.
    ToolBar = core_->buildActions({
        {QStringLiteral("acNew"), QStringLiteral("新增"), {}, QKeySequence(Qt::CTRL | Qt::Key_Insert), QStyle::SP_FileIcon, true, Right::Insert},
        {QStringLiteral("acModify"), QStringLiteral("编辑"), {}, QKeySequence(Qt::CTRL | Qt::Key_E), QStyle::SP_FileDialogDetailedView, true, Right::Edit},
        {QStringLiteral("acDelete"), QStringLiteral("删除"), {}, QKeySequence(Qt::CTRL | Qt::Key_Delete), QStyle::SP_TrashIcon, true, Right::Delete},
        {QStringLiteral("acFirst"), QStringLiteral("首条"), {}, QKeySequence(Qt::Key_F2), QStyle::SP_MediaSkipBackward, true, none, true},
        {QStringLiteral("acPrior"), QStringLiteral("上条"), {}, QKeySequence(Qt::Key_F3), QStyle::SP_MediaSeekBackward},
        {QStringLiteral("acNext"), QStringLiteral("下条"), {}, QKeySequence(Qt::Key_F4), QStyle::SP_MediaSeekForward},
        {QStringLiteral("acLast"), QStringLiteral("末条"), {}, QKeySequence(Qt::Key_F5), QStyle::SP_MediaSkipForward},
        {QStringLiteral("acSave"), QStringLiteral("保存"), {}, QKeySequence(Qt::CTRL | Qt::Key_S), QStyle::SP_DialogSaveButton, true, none, true},
        {QStringLiteral("acCancel"), QStringLiteral("取消"), {}, QKeySequence(Qt::CTRL | Qt::Key_Backspace), QStyle::SP_DialogCancelButton},
        {QStringLiteral("acFind"), QStringLiteral("查找"), {}, QKeySequence(Qt::CTRL | Qt::Key_F), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("acFilter"), QStringLiteral("过滤"), {}, {}, QStyle::SP_FileDialogListView},
        {QStringLiteral("acExit"), QStringLiteral("关闭"), {}, QKeySequence(Qt::CTRL | Qt::Key_Q), QStyle::SP_DialogCloseButton, true, none, true},
        // the shortcut alone, until a window puts it on the tool bar
        {QStringLiteral("acPrint"), QStringLiteral("打印"), {}, QKeySequence(Qt::CTRL | Qt::Key_P), QStyle::SP_FileDialogInfoView, false, Right::Print},
    });
    // Points each public action member at the QAction that core_ built under the same name, so
    // every name here must match one passed to buildActions above.
    for (auto [slot, name] : {std::pair{&acNew, "acNew"}, {&acModify, "acModify"}, {&acDelete, "acDelete"},
                              {&acSave, "acSave"}, {&acCancel, "acCancel"}, {&acFirst, "acFirst"},
                              {&acPrior, "acPrior"}, {&acNext, "acNext"}, {&acLast, "acLast"}, {&acFind, "acFind"},
                              {&acFilter, "acFilter"}, {&acPrint, "acPrint"}, {&acExit, "acExit"}})
        *slot = core_->action(QString::fromLatin1(name));
    acFilter->setVisible(false);
    // Links each right to its public flag; LoadRights (core_->loadRights) fills the flags.
    core_->bindRight(Right::Insert, &CanInsert);
    core_->bindRight(Right::Edit, &CanEdit);
    core_->bindRight(Right::Delete, &CanDelete);
    core_->bindRight(Right::Print, &CanPrint);

    // Only these actions get handlers here; 首条 to 末条 are driven by navigate below, and acPrint and
    // acFilter have none.
    core_->onTriggered(QStringLiteral("acNew"), [this] { acNewExecute(); });
    core_->onTriggered(QStringLiteral("acModify"), [this] { acModifyExecute(); });
    core_->onTriggered(QStringLiteral("acDelete"), [this] { acDeleteExecute(); });
    core_->onTriggered(QStringLiteral("acSave"), [this] { acSaveExecute(); });
    core_->onTriggered(QStringLiteral("acCancel"), [this] { acCancelExecute(); });
    core_->onTriggered(QStringLiteral("acFind"), [this] { acFindExecute(); });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });
    // The first callback is evaluated on every move, so a later setNavigated takes effect without
    // rewiring; a null navigated_ falls back to QBaseInfo.
    core_->navigate([this] { return navigated_ ? navigated_ : &QBaseInfo; }, [this] { return isEditing(); });
    // The close question gets three callbacks: whether there are unsaved edits, how to save them,
    // and how to drop them.
    core_->setCloseQuestion([this] { return isEditing(); }, [this] { acSaveExecute(); }, [this] { cancelChanges(); });

    // FieldLinks sits between the editors and QBaseInfo: commit() writes editor contents into the
    // record before a save, and refresh() rereads the record after a cancel or restore.
    links_ = new ui::FieldLinks(&QBaseInfo, this);

    listPanel_ = new QWidget(this);
    listLayout_ = new QVBoxLayout(listPanel_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    editPanel_ = new QWidget(this);
    editLayout_ = new QVBoxLayout(editPanel_);
    editLayout_->setContentsMargins(0, 0, 0, 0);
    // body_ gets its parent when it is added to main below; both panels start with stretch 1, an
    // even split until setPanelStretch changes it.
    body_ = new QHBoxLayout;
    body_->addWidget(listPanel_, 1);
    body_->addWidget(editPanel_, 1);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 0, 4, 4);
    // Set as the layout's menu bar, the tool bar spans the top above both panels rather than
    // sharing the row with them.
    main->setMenuBar(ToolBar);
    main->addLayout(body_, 1);

    // the rule is re-evaluated on every state change, move and field change
    auto rule = [this] { dsBaseInfoStateChange(); };
    // The same rule is connected to four signals, so the action states follow the record set
    // whatever changed it.
    connect(&QBaseInfo, &RecordSet::stateChanged, this, rule);
    connect(&QBaseInfo, &RecordSet::currentChanged, this, rule);
    connect(&QBaseInfo, &RecordSet::reset, this, rule);
    connect(&QBaseInfo, &RecordSet::fieldChanged, this, rule);
    // A second stateChanged handler, kept apart from the rule, enables the registered widgets only
    // when not editing; QPointer skips widgets already destroyed.
    connect(&QBaseInfo, &RecordSet::stateChanged, this, [this] {
        for (const QPointer<QWidget>& w : lockedWhileEditing_)
            if (w) w->setEnabled(!isEditing());
    });
    // a post that does not come through acSaveExecute() (none should) still runs the checks
    QBaseInfo.beforePost = [this](RecordSet&) {
        // saving_ is set by steps.write just before post(), so a save through acSaveExecute, whose
        // check step already ran QBaseInfoBeforePost, does not run it a second time.
        if (!saving_) QBaseInfoBeforePost();
    };
    resize(640, 420);
}

// The beforePost lambda captures this; clearing it stops the record set from calling into a window
// that is being destroyed.
TfrmInfoBase::~TfrmInfoBase() {
    QBaseInfo.beforePost = nullptr;
}

// created_ makes this run once, whether from the concrete constructor or from the first show.
void TfrmInfoBase::FormCreate() {
    if (created_) return;
    created_ = true;
    LoadRights();
    // A failed open leaves QBaseInfo inactive, and the rule run below then keeps acNew disabled.
    if (!QBaseInfo.isActive()) ui::guarded(this, [this] { QBaseInfo.open(); });
    dsBaseInfoStateChange();
    // Widgets registered by disableWhileEditing before the record set was open get their initial
    // state here.
    for (const QPointer<QWidget>& w : lockedWhileEditing_)
        if (w) w->setEnabled(!isEditing());
}

void TfrmInfoBase::showEvent(QShowEvent* event) {
    // Covers a concrete window that did not call FormCreate itself: the set is opened before the
    // window first appears.
    if (!created_) FormCreate();
    TfrmBase::showEvent(event);
}

void TfrmInfoBase::LoadRights() { core_->loadRights(); }

// Worked case, browsing with a current row: Save and Cancel off; New, Modify, Find and Filter on.
// While editing: Save, Cancel, Delete and Print on; New, Modify, Find and Filter off. Modify needs
// currentIndex() >= 0, so an empty set leaves it off.
void TfrmInfoBase::dsBaseInfoStateChange() {
    const bool editing = isEditing();
    core_->enable(acSave, editing);
    core_->enable(acCancel, editing);
    core_->enable(acNew, !editing && QBaseInfo.isActive());
    core_->enable(acModify, !editing && QBaseInfo.currentIndex() >= 0);
    core_->enable(acDelete, true);  // while editing too
    core_->enable(acPrint, true);
    core_->enable(acFind, !editing);
    core_->enable(acFilter, !editing);
    // Moving is refreshed through the callbacks given to navigate, so it uses the navigated set
    // and the editing test.
    core_->updateNavigation();
    Q_EMIT actionsUpdated();
}

// ----------------------------------------------------------------------------------------
// actions

void TfrmInfoBase::acNewExecute() {
    // A second New while a record is being edited is ignored rather than stacking another append.
    if (isEditing()) return;
    // QBaseInfoAfterInsert runs only when the append succeeded, so defaults are never written into
    // a record that was not appended.
    if (!ui::guarded(this, [this] { QBaseInfo.append(); })) return;
    ui::guarded(this, [this] { QBaseInfoAfterInsert(); });
}

void TfrmInfoBase::acModifyExecute() {
    // With no rows there is no record to put into editing.
    if (isEditing() || QBaseInfo.isEmpty()) return;
    ui::guarded(this, [this] { QBaseInfo.edit(); });
}

void TfrmInfoBase::acCancelExecute() {
    if (!isEditing()) return;
    // acCancel asks first; cancelChanges itself never asks, which is what the close question and
    // reload rely on.
    if (msg::warningOkCancel(this, QStringLiteral("您确定要取消修改吗?"))) cancelChanges();
}

void TfrmInfoBase::cancelChanges() {
    // The record and then its details are cancelled inside one guarded call, so a failure in
    // either shows a box instead of escaping the slot.
    ui::guarded(this, [this] {
        QBaseInfo.cancel();
        cancelDetails();
    });
    // The editors are refreshed outside the guarded call, so they show the record's values even
    // when the cancel failed.
    links_->refresh();
}

void TfrmInfoBase::acDeleteExecute() {
    if (!QBaseInfo.isActive() || QBaseInfo.isEmpty()) return;
    // A record in Insert state has no database row, so deleting it needs no checks and no
    // transaction.
    if (QBaseInfo.state() == RecordSet::Insert) {
        // the new record is not in the database yet: deleting it drops it
        if (msg::warningOkCancel(this, QStringLiteral("您确定要删除当前记录吗?"))) cancelChanges();
        return;
    }
    // Delete checks run in order before the question; the first one that throws stops the delete
    // without asking.
    for (const auto& check : deleteChecks_)
        if (!ui::guarded(this, check)) return;
    if (!msg::warningOkCancel(this, QStringLiteral("您确定要删除当前记录吗?"))) return;
    // the record goes, and its pending edits with it
    if (isEditing()) cancelChanges();
    deleteRecord();
}

void TfrmInfoBase::deleteRecord() {
    // The wait cursor lasts for the transaction; it is restored before the error box and otherwise
    // ends with this scope.
    ui::WaitCursor wait;
    QString failure;
    bool removed = false;
    try {
        // The transaction uses the record set's own connection when it has one, else the account
        // connection.
        Transaction t(QBaseInfo.connection() ? *QBaseInfo.connection() : TdmClient::instance()->account());
        QBaseInfo.remove();
        // removed is set before commit, so a commit that throws still requeries the rows the local
        // remove already dropped.
        removed = true;
        t.commit();
    } catch (const data::Abort&) {
        // data::Abort is a silent refusal: no box, no requery and no QBaseInfoAfterPost.
        return;
    } catch (const data::DataError& e) {
        // A DataError without an SQL state carries a message meant for the user and is shown
        // alone; with one, it gets the 删除失败! prefix and DbErrorText.
        failure = e.sqlState().isEmpty() ? e.message() : QStringLiteral("删除失败!") + DbErrorText(e);
    } catch (const DbError& e) {
        failure = QStringLiteral("删除失败!") + DbErrorText(e);
    }
    // An empty failure text means the commit went through.
    if (failure.isEmpty()) {
        ui::guarded(this, [this] { QBaseInfoAfterPost(); });
        return;
    }
    // the rows as the database has them again
    if (removed) ui::guarded(this, [this] { QBaseInfo.requery(true); });
    wait.restore();
    msg::error(this, failure);
}

// Returns true with nothing to save, false when a save is already running or the editors could not
// be committed into the record.
bool TfrmInfoBase::acSaveExecute() {
    if (!QBaseInfo.isEditing()) return true;
    if (saving_) return false;
    if (!links_->commit()) return false;
    TypedRecord typed;
    bool posted = false;
    SaveSteps steps;
    // The check step runs QBaseInfoBeforePost, then each post check in the order added; the first
    // throw refuses the save.
    steps.check = [this] {
        QBaseInfoBeforePost();
        for (const auto& check : postChecks_) check();
    };
    steps.write = [&] {
        // The write is skipped when the record is no longer in editing by the time it runs.
        if (!QBaseInfo.isEditing()) return;
        saving_ = true;
        // The typed values are captured before post(), so a failed transaction can put them back
        // into the record.
        typed = TypedRecord::capture(QBaseInfo);
        QBaseInfo.post();
        // posted tells restore that the row was written inside the transaction, which is the case
        // that needs the typed values restored.
        posted = true;
        writeDetails();
    };
    steps.restore = [&] {
        saving_ = false;
        // the row was written but the rest failed and was rolled back
        if (posted) {
            // The restore is guarded so that a failure while restoring still lets saveFailed run.
            ui::guarded(this, [&] { typed.restore(QBaseInfo); });
            links_->refresh();
        }
        saveFailed();
    };
    // The reload step drops the edit without asking, rereads the current row from the database and
    // shows it in the editors.
    steps.reload = [this] {
        cancelChanges();
        QBaseInfo.refreshRow();
        links_->refresh();
    };
    const bool ok = core_->save(*QBaseInfo.connection(), steps);
    // Cleared whatever the outcome, so the next save is not refused as reentrant.
    saving_ = false;
    // The after hooks run only when core_ reports success and a row was actually posted; a write
    // skipped because editing had ended runs neither.
    if (ok && posted)
        ui::guarded(this, [this] {
            detailsSaved();
            QBaseInfoAfterPost();
        });
    return ok;
}

void TfrmInfoBase::acFindExecute() {
    if (isEditing() || !QBaseInfo.isActive()) return;
    QList<ui::Column> columns = findColumns_;
    // Without setFindColumns the dialog searches the code and name columns.
    if (columns.isEmpty())
        columns = {{QStringLiteral("fCode"), QStringLiteral("编号"), 80}, {QStringLiteral("fName"), QStringLiteral("名称"), 150}};
    ui::FindDialog dialog(&QBaseInfo, columns, this);
    dialog.exec();
}

// Worked case: the current fID is 7. Rows [7] mean its own code, so the result is true; rows [7,
// 12] return false at 12. A new record with a null fID returns false on any row. Without an fID
// field self is null, so any row counts as a collision.
bool TfrmInfoBase::IsUnique(const QString& param, const QVariant& value) {
    // With no uniqueness SQL set, every value counts as unique.
    if (uniqueSql_.isEmpty()) return true;
    QSqlQuery q = QBaseInfo.connection()->exec(uniqueSql_, {{param, value}});
    const QVariant self = QBaseInfo.hasField(QStringLiteral("fID")) ? QBaseInfo.value(QStringLiteral("fID")) : QVariant();
    while (q.next()) {
        // a record never collides with itself (its own code typed again)
        if (self.isNull() || q.value(0).toString() != self.toString()) return false;
    }
    return true;
}

void TfrmInfoBase::validateUnique(const QString& field, const QString& message, const QString& param) {
    // The validator runs when a value is typed into the field; an empty code is left to
    // required-field checks, and Abort after the message stops the entry silently.
    QBaseInfo.field(field).validate([this, message, param](RecordSet&, const QVariant& value) {
        const QString code = value.toString().trimmed();
        if (code.isEmpty()) return;
        if (!IsUnique(param, code)) {
            msg::plain(this, message);
            throw data::Abort{};
        }
    });
}

void TfrmInfoBase::requireField(const QString& field, const QString& message, bool zeroIsBlank) {
    const QVariant v = QBaseInfo.value(field);
    // Null, invalid, and whitespace-only text all count as blank.
    bool blank = v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty();
    // With zeroIsBlank, "0" converts to the number 0 and counts as blank; "abc" does not convert
    // and counts as filled.
    if (!blank && zeroIsBlank) {
        bool number = false;
        const double d = v.toDouble(&number);
        blank = number && d == 0;
    }
    if (!blank) return;
    msg::plain(this, message);
    throw data::Abort{};
}

bool TfrmInfoBase::FormCloseQuery() { return core_->FormCloseQuery(); }

// When core_ refuses, the close is ignored and the window stays with its edits.
void TfrmInfoBase::closeEvent(QCloseEvent* event) {
    if (!core_->allowClose()) {
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);  // runs reject(): the question is not asked twice
    core_->closeEnded();
}

// reject() is also reached by Escape, so it asks the same close question before the dialog closes.
void TfrmInfoBase::reject() {
    if (!core_->allowClose()) return;
    TfrmBase::reject();
    core_->closeEnded();
}

// ----------------------------------------------------------------------------------------
// layout helpers

QFormLayout* TfrmInfoBase::editForm() {
    // The form is created on first request; the stretch added after it keeps the rows at the top
    // of the edit panel.
    if (!editForm_) {
        editForm_ = new QFormLayout;
        editForm_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editLayout_->addLayout(editForm_);
        editLayout_->addStretch(1);
    }
    return editForm_;
}

QLineEdit* TfrmInfoBase::addLineEdit(const QString& label, const QString& field, QFormLayout* form) {
    auto* edit = new QLineEdit(editPanel_);
    (form ? form : editForm())->addRow(label, edit);
    links_->link(edit, field);
    return edit;
}

QPlainTextEdit* TfrmInfoBase::addMemo(const QString& label, const QString& field, QFormLayout* form) {
    auto* memo = new QPlainTextEdit(editPanel_);
    memo->setTabChangesFocus(true);
    // Four text lines high plus 12 pixels for the frame; Tab moves focus instead of inserting a
    // tab.
    memo->setMaximumHeight(memo->fontMetrics().height() * 4 + 12);
    (form ? form : editForm())->addRow(label, memo);
    links_->link(memo, field);
    return memo;
}

QCheckBox* TfrmInfoBase::addCheck(const QString& label, const QString& text, const QString& field, QFormLayout* form) {
    auto* box = new QCheckBox(text, editPanel_);
    (form ? form : editForm())->addRow(label, box);
    links_->link(box, field);
    return box;
}

QComboBox* TfrmInfoBase::addCombo(const QString& label, const QString& field, const QList<ui::ComboItem>& items,
                                  QFormLayout* form) {
    auto* combo = new QComboBox(editPanel_);
    (form ? form : editForm())->addRow(label, combo);
    links_->link(combo, field, items);
    return combo;
}

ui::DateEdit* TfrmInfoBase::addDate(const QString& label, const QString& field, QFormLayout* form) {
    auto* edit = new ui::DateEdit(editPanel_);
    (form ? form : editForm())->addRow(label, edit);
    links_->link(edit, field);
    return edit;
}

ui::LookupCombo* TfrmInfoBase::addLookup(const QString& label, const QString& field, const ui::LookupSpec& desc,
                                         QFormLayout* form) {
    auto* combo = new ui::LookupCombo(desc, editPanel_);
    (form ? form : editForm())->addRow(label, combo);
    links_->link(combo, field);
    return combo;
}

ui::DataGrid* TfrmInfoBase::addListGrid(const QList<ui::Column>& columns) {
    // Registered with disableWhileEditing, so its selection cannot move the cursor away from an
    // edited record.
    auto* grid = new ui::DataGrid(&QBaseInfo, listPanel_);
    grid->setColumns(columns);
    grid->setReadOnly(true);
    grid->setRowSelect(true);
    listLayout_->addWidget(grid);
    disableWhileEditing(grid);
    return grid;
}

ui::DataGrid* TfrmInfoBase::addInPlaceListGrid(const QList<ui::Column>& columns) {
    auto* grid = new ui::DataGrid(&QBaseInfo, listPanel_);
    grid->setColumns(columns);
    listLayout_->addWidget(grid);
    // The grid's commit hook returns true when no cell is being edited, else whether the open cell
    // editor committed into the record.
    ui::registerCommit(grid, this, [grid] { return !grid->isCellEditing() || grid->commitEditor(); });
    return grid;
}

void TfrmInfoBase::setPanelStretch(int list, int edit) {
    body_->setStretchFactor(listPanel_, list);
    body_->setStretchFactor(editPanel_, edit);
}

void TfrmInfoBase::disableWhileEditing(QWidget* w) {
    lockedWhileEditing_.append(w);
    // The widget starts in the state the current editing status calls for; later changes come from
    // the stateChanged handler.
    w->setEnabled(!isEditing());
}

// ----------------------------------------------------------------------------------------

TfrmBaseInfoBase::TfrmBaseInfoBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmInfoBase(owner, actionName, moduleId) {}

}  // namespace tessor::client
