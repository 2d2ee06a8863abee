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

TfrmInfoBase::TfrmInfoBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBase(owner, actionName, moduleId), QBaseInfo(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("资料维护的基类"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);

    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setIconSize(QSize(20, 20));
    acNew = makeAction(QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_Insert), QStyle::SP_FileIcon);
    acModify = makeAction(QStringLiteral("编辑"), QKeySequence(Qt::CTRL | Qt::Key_E), QStyle::SP_FileDialogDetailedView);
    acDelete = makeAction(QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_Delete), QStyle::SP_TrashIcon);
    acFirst = makeAction(QStringLiteral("首条"), QKeySequence(Qt::Key_F2), QStyle::SP_MediaSkipBackward);
    acPrior = makeAction(QStringLiteral("上条"), QKeySequence(Qt::Key_F3), QStyle::SP_MediaSeekBackward);
    acNext = makeAction(QStringLiteral("下条"), QKeySequence(Qt::Key_F4), QStyle::SP_MediaSeekForward);
    acLast = makeAction(QStringLiteral("末条"), QKeySequence(Qt::Key_F5), QStyle::SP_MediaSkipForward);
    acSave = makeAction(QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), QStyle::SP_DialogSaveButton);
    acCancel = makeAction(QStringLiteral("取消"), QKeySequence(Qt::CTRL | Qt::Key_Backspace),
                          QStyle::SP_DialogCancelButton);
    acFind = makeAction(QStringLiteral("查找"), QKeySequence(Qt::CTRL | Qt::Key_F), QStyle::SP_FileDialogContentsView);
    acFilter = makeAction(QStringLiteral("过滤"), QKeySequence(), QStyle::SP_FileDialogListView);
    acPrint = makeAction(QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), QStyle::SP_FileDialogInfoView);
    acExit = makeAction(QStringLiteral("关闭"), QKeySequence(Qt::CTRL | Qt::Key_Q), QStyle::SP_DialogCloseButton);
    acFilter->setVisible(false);
    for (QAction* a : {acNew, acModify, acDelete}) ToolBar->addAction(a);
    ToolBar->addSeparator();
    for (QAction* a : {acFirst, acPrior, acNext, acLast}) ToolBar->addAction(a);
    ToolBar->addSeparator();
    for (QAction* a : {acSave, acCancel, acFind, acFilter}) ToolBar->addAction(a);
    ToolBar->addSeparator();
    ToolBar->addAction(acExit);
    addAction(acPrint);  // shortcut only, until a window puts it on the toolbar

    connect(acNew, &QAction::triggered, this, [this] { acNewExecute(); });
    connect(acModify, &QAction::triggered, this, [this] { acModifyExecute(); });
    connect(acDelete, &QAction::triggered, this, [this] { acDeleteExecute(); });
    connect(acSave, &QAction::triggered, this, [this] { save(); });
    connect(acCancel, &QAction::triggered, this, [this] { acCancelExecute(); });
    connect(acFind, &QAction::triggered, this, [this] { acFindExecute(); });
    connect(acExit, &QAction::triggered, this, [this] { close(); });
    auto move = [this](void (RecordSet::*step)()) {
        if (!isEditing()) ui::guarded(this, [&] { (QBaseInfo.*step)(); });
    };
    connect(acFirst, &QAction::triggered, this, [move] { move(&RecordSet::first); });
    connect(acPrior, &QAction::triggered, this, [move] { move(&RecordSet::prior); });
    connect(acNext, &QAction::triggered, this, [move] { move(&RecordSet::next); });
    connect(acLast, &QAction::triggered, this, [move] { move(&RecordSet::last); });

    links_ = new ui::FieldLinks(&QBaseInfo, this);

    listPanel_ = new QWidget(this);
    listLayout_ = new QVBoxLayout(listPanel_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    editPanel_ = new QWidget(this);
    editLayout_ = new QVBoxLayout(editPanel_);
    editLayout_->setContentsMargins(0, 0, 0, 0);
    auto* body = new QHBoxLayout;
    body->addWidget(listPanel_, 1);
    body->addWidget(editPanel_, 1);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 0, 4, 4);
    main->setMenuBar(ToolBar);
    main->addLayout(body, 1);

    // the rule is re-evaluated on every state change, move and field change
    auto rule = [this] { dsBaseInfoStateChange(); };
    connect(&QBaseInfo, &RecordSet::stateChanged, this, rule);
    connect(&QBaseInfo, &RecordSet::currentChanged, this, rule);
    connect(&QBaseInfo, &RecordSet::reset, this, rule);
    connect(&QBaseInfo, &RecordSet::fieldChanged, this, rule);
    connect(&QBaseInfo, &RecordSet::stateChanged, this, [this] {
        for (const QPointer<QWidget>& w : lockedWhileEditing_)
            if (w) w->setEnabled(!isEditing());
    });
    // a post that does not come through save() (none should) still runs the checks
    QBaseInfo.beforePost = [this](RecordSet&) {
        if (!saving_) QBaseInfoBeforePost();
    };
    resize(640, 420);
}

TfrmInfoBase::~TfrmInfoBase() {
    QBaseInfo.beforePost = nullptr;
}

QAction* TfrmInfoBase::makeAction(const QString& caption, const QKeySequence& shortcut, int icon) {
    auto* a = new QAction(style()->standardIcon(QStyle::StandardPixmap(icon)), caption, this);
    a->setToolTip(caption);
    a->setStatusTip(caption);
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
}

void TfrmInfoBase::FormCreate() {
    if (created_) return;
    created_ = true;
    LoadRights();
    if (!QBaseInfo.isActive()) ui::guarded(this, [this] { QBaseInfo.open(); });
    dsBaseInfoStateChange();
    for (const QPointer<QWidget>& w : lockedWhileEditing_)
        if (w) w->setEnabled(!isEditing());
}

void TfrmInfoBase::showEvent(QShowEvent* event) {
    if (!created_) FormCreate();
    TfrmBase::showEvent(event);
}

void TfrmInfoBase::LoadRights() {
    const Rights r = rights();
    CanInsert = r.insert;
    CanEdit = r.edit;
    CanDelete = r.remove;
    CanPrint = r.print;
}

void TfrmInfoBase::dsBaseInfoStateChange() {
    const bool editing = isEditing();
    const bool active = QBaseInfo.isActive();
    const int current = QBaseInfo.currentIndex();
    const int count = QBaseInfo.recordCount();
    acSave->setEnabled(editing);
    acCancel->setEnabled(editing);
    acNew->setEnabled(CanInsert && !editing && active);
    acModify->setEnabled(CanEdit && !editing && current >= 0);
    acDelete->setEnabled(CanDelete);
    acPrint->setEnabled(CanPrint);
    acFind->setEnabled(!editing);
    acFilter->setEnabled(!editing);
    acFirst->setEnabled(!editing && current > 0);
    acLast->setEnabled(!editing && current >= 0 && current < count - 1);
    acPrior->setEnabled(acFirst->isEnabled());
    acNext->setEnabled(acLast->isEnabled());
    Q_EMIT actionsUpdated();
}

// ----------------------------------------------------------------------------------------
// actions

void TfrmInfoBase::acNewExecute() {
    if (isEditing()) return;
    if (!ui::guarded(this, [this] { QBaseInfo.append(); })) return;
    ui::guarded(this, [this] { QBaseInfoAfterInsert(); });
}

void TfrmInfoBase::acModifyExecute() {
    if (isEditing() || QBaseInfo.isEmpty()) return;
    ui::guarded(this, [this] { QBaseInfo.edit(); });
}

void TfrmInfoBase::acCancelExecute() {
    if (!isEditing()) return;
    if (msg::warningOkCancel(this, QStringLiteral("您确定要取消修改吗?"))) cancelChanges();
}

void TfrmInfoBase::cancelChanges() {
    ui::guarded(this, [this] {
        QBaseInfo.cancel();
        cancelDetails();
    });
    links_->refresh();
}

void TfrmInfoBase::acDeleteExecute() {
    if (!QBaseInfo.isActive() || QBaseInfo.isEmpty()) return;
    if (QBaseInfo.state() == RecordSet::Insert) {
        // the new record is not in the database yet: deleting it drops it
        if (msg::warningOkCancel(this, QStringLiteral("您确定要删除当前记录吗?"))) cancelChanges();
        return;
    }
    for (const auto& check : deleteChecks_)
        if (!ui::guarded(this, check)) return;
    if (!msg::warningOkCancel(this, QStringLiteral("您确定要删除当前记录吗?"))) return;
    // the record goes, and its pending edits with it
    if (isEditing()) cancelChanges();
    deleteRecord();
}

void TfrmInfoBase::deleteRecord() {
    ui::WaitCursor wait;
    QString failure;
    bool removed = false;
    try {
        Transaction t(QBaseInfo.connection() ? *QBaseInfo.connection() : TdmClient::instance()->account());
        QBaseInfo.remove();
        removed = true;
        t.commit();
    } catch (const data::Abort&) {
        return;
    } catch (const data::DataError& e) {
        failure = e.sqlState().isEmpty() ? e.message() : QStringLiteral("删除失败!") + DbErrorText(e);
    } catch (const DbError& e) {
        failure = QStringLiteral("删除失败!") + DbErrorText(e);
    }
    if (failure.isEmpty()) {
        ui::guarded(this, [this] { QBaseInfoAfterPost(); });
        return;
    }
    // the rows as the database has them again
    if (removed) ui::guarded(this, [this] { QBaseInfo.requery(true); });
    wait.restore();
    msg::error(this, failure);
}

bool TfrmInfoBase::save() {
    if (!QBaseInfo.isEditing()) return true;
    if (saving_) return false;
    if (!links_->commit()) return false;
    if (!ui::guarded(this, [this] { QBaseInfoBeforePost(); })) return false;
    for (const auto& check : postChecks_)
        if (!ui::guarded(this, check)) return false;
    if (!QBaseInfo.isEditing()) return true;

    const RecordSet::State state = QBaseInfo.state();
    QVariantList typed;
    for (int f = 0; f < QBaseInfo.fieldCount(); ++f) typed << QBaseInfo.value(f);

    ui::WaitCursor wait;
    QString failure;
    bool refused = false;
    bool posted = false;
    saving_ = true;
    try {
        // the transaction lives only around the writes: nothing waits for the user inside it
        Transaction t(*QBaseInfo.connection());
        QBaseInfo.post();
        posted = true;
        writeDetails();
        t.commit();
    } catch (const data::Abort&) {
        refused = true;
    } catch (const data::DataError& e) {
        refused = true;
        failure = e.sqlState().isEmpty() ? e.message() : QStringLiteral("存盘失败!") + DbErrorText(e);
    } catch (const DbError& e) {
        refused = true;
        failure = QStringLiteral("存盘失败!") + DbErrorText(e);
    }
    saving_ = false;
    if (!refused) {
        ui::guarded(this, [this] {
            detailsSaved();
            QBaseInfoAfterPost();
        });
        return true;
    }
    // the row was written but the rest failed and everything was rolled back: back to
    // editing with what the user typed, so the save can be corrected and tried again
    if (posted) restoreEditing(state, typed);
    saveFailed();
    wait.restore();
    if (!failure.isEmpty()) msg::error(this, failure);
    return false;
}

void TfrmInfoBase::restoreEditing(RecordSet::State state, const QVariantList& values) {
    ui::guarded(this, [&] {
        QBaseInfo.requery(state == RecordSet::Edit);
        if (state == RecordSet::Insert)
            QBaseInfo.append();
        else
            QBaseInfo.edit();
        for (int f = 0; f < QBaseInfo.fieldCount() && f < values.size(); ++f) {
            const data::FieldDef& d = QBaseInfo.fieldDef(f);
            if (d.kind != data::FieldKind::Data || d.readOnly || d.dbMaintained) continue;
            if (values[f] != QBaseInfo.value(f)) QBaseInfo.setValue(f, values[f]);
        }
    });
    links_->refresh();
}

void TfrmInfoBase::acFindExecute() {
    if (isEditing() || !QBaseInfo.isActive()) return;
    QList<ui::Column> columns = findColumns_;
    if (columns.isEmpty())
        columns = {{QStringLiteral("fCode"), QStringLiteral("编号"), 80}, {QStringLiteral("fName"), QStringLiteral("名称"), 150}};
    ui::FindDialog dialog(&QBaseInfo, columns, this);
    dialog.exec();
}

bool TfrmInfoBase::IsUnique(const QString& param, const QVariant& value) {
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
    bool blank = v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty();
    if (!blank && zeroIsBlank) {
        bool number = false;
        const double d = v.toDouble(&number);
        blank = number && d == 0;
    }
    if (!blank) return;
    msg::plain(this, message);
    throw data::Abort{};
}

bool TfrmInfoBase::FormCloseQuery() {
    if (!isEditing()) return true;
    switch (msg::yesNoCancel(this, QStringLiteral("是否保存当前的修改？"))) {
        case msg::Answer::Cancel: return false;
        case msg::Answer::Yes: save(); return !isEditing();
        case msg::Answer::No: cancelChanges(); return !isEditing();
        default: return true;
    }
}

void TfrmInfoBase::closeEvent(QCloseEvent* event) {
    if (!closeAllowed_ && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    // QDialog's close runs reject(): the question is not asked twice
    closeAllowed_ = true;
    TfrmBase::closeEvent(event);
    if (!event->isAccepted()) closeAllowed_ = false;
}

void TfrmInfoBase::reject() {
    if (!closeAllowed_ && !FormCloseQuery()) return;
    closeAllowed_ = true;
    TfrmBase::reject();
}

// ----------------------------------------------------------------------------------------
// layout helpers

QFormLayout* TfrmInfoBase::editForm() {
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
    auto* grid = new ui::DataGrid(&QBaseInfo, listPanel_);
    grid->setColumns(columns);
    grid->setReadOnly(true);
    grid->setRowSelect(true);
    listLayout_->addWidget(grid);
    disableWhileEditing(grid);
    return grid;
}

void TfrmInfoBase::disableWhileEditing(QWidget* w) {
    lockedWhileEditing_.append(w);
    w->setEnabled(!isEditing());
}

// ----------------------------------------------------------------------------------------

TfrmBaseInfoBase::TfrmBaseInfoBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmInfoBase(owner, actionName, moduleId) {}

}  // namespace tessor::client
