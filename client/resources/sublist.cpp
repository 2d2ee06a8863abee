/*
 * Wraps a detail record set, its data grid and five action buttons into one panel bound to a
 * master record set. Each button calls a row method that runs guarded, so a failure shows a box
 * instead of escaping. The record set's state, reset and current-row signals refresh which buttons
 * are enabled, state changes are passed on as editingChanged, and the rights given through allow()
 * gate every action. Saving runs the check callback first, outside any transaction, then posts and
 * commits.
 */
#include "client/resources/sublist.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/msgbox.h"

namespace tessor::client {

using data::RecordSet;

namespace {

Connection& account() { return TdmClient::instance()->account(); }

}  // namespace

SubList::SubList(const QString& title, const QString& sql, const QString& table, RecordSet* master, QWidget* window)
    : QWidget(window), window_(window) {
    rows_.setConnection(&account());
    rows_.setSql(sql);
    rows_.setUpdateTable(table);
    rows_.field(QStringLiteral("fID")).dbMaintained();
    rows_.setMaster(master);
    // a row left by moving is written like a save, with the same checks
    rows_.beforePost = [this](RecordSet& rs) {
        // With no check set, the row is written without any checks.
        if (check) check(rs);
    };

    auto* label = new QLabel(title, this);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    grid_ = new ui::DataGrid(&rows_, this);
    // Commit hook: it succeeds when no cell editor is open, and otherwise only if the open
    // editor's value is accepted.
    ui::registerCommit(grid_, this, [this] { return !grid_->isCellEditing() || grid_->commitEditor(); });

    auto make = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // A button that takes no focus leaves keyboard focus in the grid when it is clicked.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    add_ = make("add", "增加");
    edit_ = make("edit", "编辑");
    delete_ = make("delete", "删除");
    save_ = make("save", "保存");
    cancel_ = make("cancel", "取消");
    connect(add_, &QPushButton::clicked, this, &SubList::addRow);
    connect(edit_, &QPushButton::clicked, this, &SubList::editRow);
    connect(delete_, &QPushButton::clicked, this, &SubList::deleteRow);
    connect(save_, &QPushButton::clicked, this, &SubList::saveRow);
    connect(cancel_, &QPushButton::clicked, this, &SubList::cancelRow);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(label);
    buttons->addStretch();
    for (QPushButton* b : {add_, edit_, delete_, save_, cancel_}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(grid_, 1);

    // A change of state, of the row set or of the current row recomputes the buttons; only state
    // changes are passed on as editingChanged.
    connect(&rows_, &RecordSet::stateChanged, this, [this] { updateButtons(); });
    connect(&rows_, &RecordSet::reset, this, [this] { updateButtons(); });
    connect(&rows_, &RecordSet::currentChanged, this, [this] { updateButtons(); });
    connect(&rows_, &RecordSet::stateChanged, this, [this] { emit editingChanged(); });
    updateButtons();
}

QPushButton* SubList::button(const QString& name) const {
    for (QPushButton* b : {add_, edit_, delete_, save_, cancel_})
        if (b->objectName() == name) return b;
    // Names other than the five buttons' object names give nullptr.
    return nullptr;
}

void SubList::allow(bool insert, bool edit, bool remove) {
    insert_ = insert;
    editRight_ = edit;
    remove_ = remove;
    updateButtons();
}

// Save and cancel are enabled only while a row is edited; the other three only while none is.
void SubList::updateButtons() {
    const bool editing = rows_.isEditing();
    const bool any = rows_.isActive() && !rows_.isEmpty();
    save_->setEnabled(editing);
    cancel_->setEnabled(editing);
    // Adding needs only an open record set, even an empty one, while editing and deleting need at
    // least one row.
    add_->setEnabled(!editing && insert_ && rows_.isActive());
    edit_->setEnabled(!editing && editRight_ && any);
    delete_->setEnabled(!editing && remove_ && any);
}

void SubList::addRow() {
    // Repeats the button conditions, so a direct call does nothing when the button would be
    // disabled.
    if (rows_.isEditing() || !insert_ || !rows_.isActive()) return;
    if (ui::guarded(window_, [this] { rows_.append(); })) {
        grid_->setFocus();
        // Column 1 is the grid's second column.
        grid_->setCurrentColumn(1);
    }
}

void SubList::editRow() {
    if (rows_.isEditing() || !editRight_ || rows_.isEmpty()) return;
    if (ui::guarded(window_, [this] { rows_.edit(); })) grid_->setFocus();
}

void SubList::deleteRow() {
    if (rows_.isEditing() || !remove_ || rows_.isEmpty()) return;
    ui::guarded(
        window_,
        [this] {
            // The commit is reached only if remove returns without throwing.
            Transaction t(account());
            rows_.remove();
            t.commit();
        },
        QStringLiteral("删除失败!"));
}

bool SubList::saveRow() {
    // Returns true only after the row has been posted and committed; false when nothing is edited,
    // the editor refuses, a check refuses or the write fails.
    if (!rows_.isEditing()) return false;
    if (grid_->isCellEditing() && !grid_->commitEditor()) return false;
    // the checks show their boxes before a transaction begins
    if (check && !ui::guarded(window_, [this] { check(rows_); })) return false;
    return ui::guarded(
        window_,
        [this] {
            Transaction t(account());
            rows_.post();
            t.commit();
        },
        QStringLiteral("存盘失败!"));
}

void SubList::cancelRow() {
    if (!rows_.isEditing()) return;
    // Only an OK answer drops the changes; otherwise the row stays in edit.
    if (msg::warningOkCancel(window_, QStringLiteral("您确定要取消修改吗?"))) discard();
}

void SubList::discard() {
    ui::guarded(window_, [this] { rows_.cancel(); });
}

}  // namespace tessor::client
