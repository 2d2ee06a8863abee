/*
 * Edits which rights each user group holds per function. QGroup and QModule are opened at
 * construction, and through master links QFunction follows the current module and QRight the
 * current group. The rights grid is a plain QTableWidget: it is rebuilt from QFunction and then
 * marked from QRight. A double click, select-all or clear changes the grid text, copies it into
 * QRight's cached rows and sets changed_. changed_ locks navigation and both left grids until save
 * applies the cache in a transaction or cancelChanges drops it. Closing and rejecting both pass
 * through closeQuery, which can save, discard or stop the close.
 */
#include "client/shell/rights/tfrmgroupright.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

namespace {

// The grid keeps its state only as cell text, compared against these two marks. Any other text,
// which here is only empty, means the right does not apply, and toggleCell then does nothing.
const QString kGranted = QStringLiteral("+");
const QString kApplies = QStringLiteral("-");
// Column 0 holds the function name, so grid column 1 is fRun, the first entry of rightFields.
constexpr int kRunColumn = 1;

}  // namespace

// The order must match the grid headings after "功能", because field c is shown in grid column c + 1
// by buildGrid, applyMarks and writeRow. In tFunction a field says whether the right applies; in
// tGroupRight it says whether the group holds it.
const QStringList& TfrmGroupRight::rightFields() {
    static const QStringList fields{QStringLiteral("fRun"),     QStringLiteral("fInsert"), QStringLiteral("fEdit"),
                                    QStringLiteral("fDelete"),  QStringLiteral("fPrint"),  QStringLiteral("fConfirm"),
                                    QStringLiteral("fCancel"),  QStringLiteral("fFinish"), QStringLiteral("fStart")};
    return fields;
}

TfrmGroupRight::TfrmGroupRight(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBase(owner, actionName, moduleId), QGroup(&TdmClient::instance()->account()),
      QModule(&TdmClient::instance()->account()), QFunction(&TdmClient::instance()->account()),
      QRight(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("用户组权限设置"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    // canEdit_ is read once. toggleCell, selectAll and clearAll check it before changing anything.
    canEdit_ = rights().edit;

    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setIconSize(QSize(20, 20));
    acFirst = makeAction(QStringLiteral("首条"), QKeySequence(Qt::Key_F2), QStyle::SP_MediaSkipBackward);
    acPrior = makeAction(QStringLiteral("上条"), QKeySequence(Qt::Key_F3), QStyle::SP_MediaSeekBackward);
    acNext = makeAction(QStringLiteral("下条"), QKeySequence(Qt::Key_F4), QStyle::SP_MediaSeekForward);
    acLast = makeAction(QStringLiteral("末条"), QKeySequence(Qt::Key_F5), QStyle::SP_MediaSkipForward);
    acSelectAll = makeAction(QStringLiteral("全选"), {}, QStyle::SP_DialogApplyButton);
    acClear = makeAction(QStringLiteral("清除"), {}, QStyle::SP_DialogResetButton);
    acSave = makeAction(QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), QStyle::SP_DialogSaveButton);
    acCancel = makeAction(QStringLiteral("取消"), QKeySequence(Qt::CTRL | Qt::Key_Backspace),
                          QStyle::SP_DialogCancelButton);
    acExit = makeAction(QStringLiteral("关闭"), QKeySequence(Qt::CTRL | Qt::Key_Q), QStyle::SP_DialogCloseButton);
    for (QAction* a : {acFirst, acPrior, acNext, acLast}) ToolBar->addAction(a);
    ToolBar->addSeparator();
    for (QAction* a : {acSelectAll, acClear}) ToolBar->addAction(a);
    ToolBar->addSeparator();
    for (QAction* a : {acSave, acCancel}) ToolBar->addAction(a);
    ToolBar->addSeparator();
    ToolBar->addAction(acExit);

    // The step is a pointer to a RecordSet member, one of first, prior, next or last. Moves are
    // refused while changes are pending, so QRight's unsaved rows are not left behind by a change
    // of group.
    auto move = [this](void (RecordSet::*step)()) {
        if (!changed_) ui::guarded(this, [&] { (QGroup.*step)(); });
    };
    connect(acFirst, &QAction::triggered, this, [move] { move(&RecordSet::first); });
    connect(acPrior, &QAction::triggered, this, [move] { move(&RecordSet::prior); });
    connect(acNext, &QAction::triggered, this, [move] { move(&RecordSet::next); });
    connect(acLast, &QAction::triggered, this, [move] { move(&RecordSet::last); });
    connect(acSelectAll, &QAction::triggered, this, &TfrmGroupRight::selectAll);
    connect(acClear, &QAction::triggered, this, &TfrmGroupRight::clearAll);
    connect(acSave, &QAction::triggered, this, [this] { save(); });
    connect(acCancel, &QAction::triggered, this, [this] { cancelChanges(true); });
    connect(acExit, &QAction::triggered, this, [this] { close(); });

    QGroup.setSql(QStringLiteral("select fID, fCode, fName from tGroup order by fCode"));
    QGroup.field(QStringLiteral("fCode")).label(QStringLiteral("组号"));
    QGroup.field(QStringLiteral("fName")).label(QStringLiteral("组名"));
    QModule.setSql(QStringLiteral("select * from tModule order by fID"));
    QModule.field(QStringLiteral("fName")).label(QStringLiteral("子系统"));
    QFunction.setSql(QStringLiteral("select * from tFunction where fModuleID = :fID order by fID"));
    QFunction.setMaster(&QModule);
    // QRight is filtered only by group, so it holds the group's rights for every module, not just
    // the functions shown.
    QRight.setSql(QStringLiteral("select * from tGroupRight where fGroupID = :fID order by fID"));
    QRight.setUpdateTable(QStringLiteral("tGroupRight"));
    QRight.setCachedUpdates(true);
    QRight.field(QStringLiteral("fID")).dbMaintained();
    QRight.setMaster(&QGroup);

    groupGrid = new ui::DataGrid(&QGroup, this);
    groupGrid->setColumns({{QStringLiteral("fCode"), QStringLiteral("组号"), 70},
                           {QStringLiteral("fName"), QStringLiteral("组名"), 110}});
    moduleGrid = new ui::DataGrid(&QModule, this);
    moduleGrid->setColumns({{QStringLiteral("fName"), QStringLiteral("子系统"), 180}});
    for (ui::DataGrid* g : {groupGrid, moduleGrid}) {
        g->setReadOnly(true);
        g->setRowSelect(true);
    }
    rightsGrid = new QTableWidget(this);
    QStringList heads{QStringLiteral("功能"), QStringLiteral("运行权"), QStringLiteral("新增"),
                      QStringLiteral("编辑"), QStringLiteral("删除"),   QStringLiteral("打印"),
                      QStringLiteral("审核"), QStringLiteral("作废"),   QStringLiteral("完成"),
                      QStringLiteral("开始")};
    rightsGrid->setColumnCount(int(heads.size()));
    rightsGrid->setHorizontalHeaderLabels(heads);
    rightsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rightsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    rightsGrid->verticalHeader()->hide();
    rightsGrid->verticalHeader()->setDefaultSectionSize(rightsGrid->fontMetrics().height() + 8);
    rightsGrid->setColumnWidth(0, 150);
    for (int c = 1; c < rightsGrid->columnCount(); ++c) rightsGrid->setColumnWidth(c, 52);
    connect(rightsGrid, &QTableWidget::cellDoubleClicked, this, &TfrmGroupRight::toggleCell);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(groupGrid, 1);
    leftLayout->addWidget(moduleGrid, 1);
    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(rightsGrid);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 640});
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 0, 4, 4);
    main->setMenuBar(ToolBar);
    main->addWidget(split, 1);
    resize(900, 520);

    // A reset of QFunction means another module, so the rows are rebuilt. A reset of QRight means
    // another group, so only the marks are redone.
    connect(&QFunction, &RecordSet::reset, this, &TfrmGroupRight::buildGrid);
    connect(&QRight, &RecordSet::reset, this, &TfrmGroupRight::applyMarks);
    connect(&QGroup, &RecordSet::currentChanged, this, &TfrmGroupRight::updateActions);
    connect(&QGroup, &RecordSet::reset, this, &TfrmGroupRight::updateActions);

    // Masters are opened before their details are attached, since each detail's :fID comes from
    // its master's current row. buildGrid runs again afterwards, so the grid is filled, or left
    // empty, even if the block failed part way.
    ui::guarded(this, [this] {
        QGroup.open();
        QModule.open();
        QRight.attach();
        QFunction.attach();
    });
    buildGrid();
    updateActions();
}

QAction* TfrmGroupRight::makeAction(const QString& caption, const QKeySequence& shortcut, int icon) {
    // The icon number is cast back to a QStyle::StandardPixmap. WindowShortcut makes the keys work
    // anywhere in this window.
    auto* a = new QAction(style()->standardIcon(QStyle::StandardPixmap(icon)), caption, this);
    a->setToolTip(caption);
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
}

// Each function gets one row. Column 0 shows its name and keeps its fID under Qt::UserRole, which
// applyMarks and writeRow match on. Example: a function with fRun 1 and fPrint 0 gets "-" in
// column 1 and an empty column 5. applyMarks then lays the group's "+" over these.
void TfrmGroupRight::buildGrid() {
    rightsGrid->setRowCount(0);
    if (!QFunction.isActive()) return;
    const QStringList& fields = rightFields();
    const int name = QFunction.fieldIndex(QStringLiteral("fName"));
    const int id = QFunction.fieldIndex(QStringLiteral("fID"));
    rightsGrid->setRowCount(QFunction.recordCount());
    for (int r = 0; r < QFunction.recordCount(); ++r) {
        auto* caption = new QTableWidgetItem(QFunction.valueAt(r, name).toString().trimmed());
        caption->setData(Qt::UserRole, QFunction.valueAt(r, id));
        rightsGrid->setItem(r, 0, caption);
        for (int c = 0; c < fields.size(); ++c) {
            const bool applies = QFunction.valueAt(r, QFunction.fieldIndex(fields[c])).toInt() != 0;
            auto* cell = new QTableWidgetItem(applies ? kApplies : QString());
            cell->setTextAlignment(Qt::AlignCenter);
            rightsGrid->setItem(r, c + 1, cell);
        }
    }
    applyMarks();
}

void TfrmGroupRight::applyMarks() {
    const QStringList& fields = rightFields();
    // Every "+" first goes back to "-", so the grants of the previously shown group disappear even
    // when the new group has no rights rows.
    for (int r = 0; r < rightsGrid->rowCount(); ++r)
        for (int c = 1; c < rightsGrid->columnCount(); ++c)
            if (rightsGrid->item(r, c)->text() == kGranted) rightsGrid->item(r, c)->setText(kApplies);
    if (!QRight.isActive()) return;
    const int function = QRight.fieldIndex(QStringLiteral("fFunctionID"));
    // Each rights row is matched to the grid row with the same function id. Rows for functions of
    // other modules match no grid row and change nothing.
    for (int i = 0; i < QRight.recordCount(); ++i) {
        const QVariant f = QRight.valueAt(i, function);
        for (int r = 0; r < rightsGrid->rowCount(); ++r) {
            if (rightsGrid->item(r, 0)->data(Qt::UserRole).toInt() != f.toInt()) continue;
            for (int c = 0; c < fields.size(); ++c)
                if (QRight.valueAt(i, QRight.fieldIndex(fields[c])).toInt() != 0)
                    rightsGrid->item(r, c + 1)->setText(kGranted);
        }
    }
}

void TfrmGroupRight::toggleCell(int row, int column) {
    // Clicks on the name column, outside the grid, or without edit rights are ignored.
    if (!canEdit_ || row < 0 || row >= rightsGrid->rowCount() || column < 1 || column >= rightsGrid->columnCount())
        return;
    QTableWidgetItem* cell = rightsGrid->item(row, column);
    // Example: on a row with run "+" and edit "+", revoking run sets both to "-". Granting delete
    // on a row with run "-" sets delete and run to "+".
    if (cell->text() == kGranted) {
        cell->setText(kApplies);
        // without the run right no other right remains
        if (column == kRunColumn)
            for (int c = 1; c < rightsGrid->columnCount(); ++c)
                if (rightsGrid->item(row, c)->text() == kGranted) rightsGrid->item(row, c)->setText(kApplies);
    } else if (cell->text() == kApplies) {
        cell->setText(kGranted);
        // any right implies the run right
        if (column != kRunColumn) rightsGrid->item(row, kRunColumn)->setText(kGranted);
    } else {
        return;
    }
    // The whole row is written back to QRight, because one click can change several cells.
    writeRow(row);
    setChanged(true);
}

// Nothing is written while no group is current or QRight is closed. locate finds the group's
// existing row for the function to edit. Otherwise a new row is appended with the group and
// function ids. All nine fields are then set from the grid, 1 for "+" and 0 otherwise.
void TfrmGroupRight::writeRow(int row) {
    if (!QRight.isActive() || QGroup.currentIndex() < 0) return;
    const QVariant function = rightsGrid->item(row, 0)->data(Qt::UserRole);
    const QStringList& fields = rightFields();
    ui::guarded(this, [&] {
        if (QRight.locate(QStringLiteral("fFunctionID"), {function})) {
            QRight.edit();
        } else {
            QRight.append();
            QRight.setValue(QStringLiteral("fGroupID"), QGroup.value(QStringLiteral("fID")));
            QRight.setValue(QStringLiteral("fFunctionID"), function);
        }
        for (int c = 0; c < fields.size(); ++c)
            QRight.setValue(fields[c], rightsGrid->item(row, c + 1)->text() == kGranted ? 1 : 0);
        QRight.post();
    });
}

// Only applicable cells ("-") of the shown module's functions are granted; empty cells stay empty.
// Every row is written, even one with no applicable right, and save later drops such all-zero
// rows.
void TfrmGroupRight::selectAll() {
    if (!canEdit_ || QGroup.currentIndex() < 0) return;
    for (int r = 0; r < rightsGrid->rowCount(); ++r) {
        for (int c = 1; c < rightsGrid->columnCount(); ++c)
            if (rightsGrid->item(r, c)->text() == kApplies) rightsGrid->item(r, c)->setText(kGranted);
        writeRow(r);
    }
    setChanged(true);
}

void TfrmGroupRight::clearAll() {
    if (!canEdit_ || QGroup.currentIndex() < 0) return;
    for (int r = 0; r < rightsGrid->rowCount(); ++r)
        for (int c = 1; c < rightsGrid->columnCount(); ++c)
            if (rightsGrid->item(r, c)->text() == kGranted) rightsGrid->item(r, c)->setText(kApplies);
    // every module's rights of the group, not only the shown module's
    ui::guarded(this, [this] {
        // first() before each remove makes sure a current row exists until the set is empty.
        while (QRight.isActive() && !QRight.isEmpty()) {
            QRight.first();
            QRight.remove();
        }
    });
    setChanged(true);
}

bool TfrmGroupRight::save() {
    // Returns true at once when nothing changed, so closeQuery and the toolbar can always call
    // save.
    if (!changed_) return true;
    ui::WaitCursor wait;
    QString failure;
    try {
        // a row without any right is not kept
        for (int r = QRight.recordCount() - 1; r >= 0; --r) {
            bool any = false;
            for (const QString& f : rightFields()) any = any || QRight.valueAt(r, QRight.fieldIndex(f)).toInt() != 0;
            if (!any && QRight.moveTo(r)) QRight.remove();
        }
        // The cache is applied inside one transaction. commitUpdates runs only after commit
        // succeeded, so after a DbError the cached changes remain for another save or a cancel.
        Transaction t(*QRight.connection());
        QRight.applyUpdates();
        t.commit();
    } catch (const data::Abort&) {
        return false;
    } catch (const DbError& e) {
        failure = QStringLiteral("存盘失败！") + e.text();
    }
    if (!failure.isEmpty()) {
        // The wait cursor is restored before the error message appears.
        wait.restore();
        msg::error(this, failure);
        return false;
    }
    QRight.commitUpdates();
    setChanged(false);
    return true;
}

void TfrmGroupRight::cancelChanges(bool ask) {
    if (!changed_) return;
    if (ask && !msg::warningOkCancel(this, QStringLiteral("您确定要取消修改吗?"))) return;
    // The grid text is not bound to QRight, so after cancelUpdates applyMarks redraws it from the
    // restored rows.
    ui::guarded(this, [this] { QRight.cancelUpdates(); });
    applyMarks();
    setChanged(false);
}

void TfrmGroupRight::setChanged(bool changed) {
    changed_ = changed;
    updateActions();
}

void TfrmGroupRight::updateActions() {
    // The count is 0 when QGroup is closed. Example: with three groups and the last one current
    // (index 2), next and last are off while first and prior are on. Pending changes switch off
    // all four and both left grids, and only then enable save and cancel.
    const int current = QGroup.currentIndex();
    const int count = QGroup.isActive() ? QGroup.recordCount() : 0;
    acFirst->setEnabled(!changed_ && current > 0);
    acPrior->setEnabled(!changed_ && current > 0);
    acLast->setEnabled(!changed_ && current >= 0 && current < count - 1);
    acNext->setEnabled(!changed_ && current >= 0 && current < count - 1);
    groupGrid->setEnabled(!changed_);
    moduleGrid->setEnabled(!changed_);
    acSave->setEnabled(changed_);
    acCancel->setEnabled(changed_);
    acSelectAll->setEnabled(canEdit_);
    acClear->setEnabled(canEdit_);
}

bool TfrmGroupRight::closeQuery() {
    if (!changed_) return true;
    // Yes returns save's result, so a failed save keeps the window open. No discards without
    // asking a second time.
    switch (msg::yesNoCancel(this, QStringLiteral("是否保存当前的修改？"))) {
        case msg::Answer::Cancel: return false;
        case msg::Answer::Yes: return save();
        case msg::Answer::No: cancelChanges(false); return true;
        default: return true;
    }
}

void TfrmGroupRight::closeEvent(QCloseEvent* event) {
    // closeAllowed_ makes the question come once. It is set before the base handler runs and reset
    // if that handler still refuses, so a later close asks again.
    if (!closeAllowed_ && !closeQuery()) {
        event->ignore();
        return;
    }
    closeAllowed_ = true;
    TfrmBase::closeEvent(event);
    if (!event->isAccepted()) closeAllowed_ = false;
}

void TfrmGroupRight::reject() {
    // The same guard applies to reject, so a close event that may follow the reject does not ask
    // again.
    if (!closeAllowed_ && !closeQuery()) return;
    closeAllowed_ = true;
    TfrmBase::reject();
}

}  // namespace tessor::client
