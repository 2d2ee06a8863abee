/*
 * Shared machinery for record windows. buildActions creates the QActions and the tool bar, and
 * records each action's required right. enable() combines a state rule with the bound right flags,
 * which loadRights fills from the window. navigate installs the move handlers, and
 * updateNavigation enables them from the cursor position. save runs check, then a transaction
 * around write, then restore and the error box on failure. The close question is asked once per
 * close through allowClose until closeEnded resets it.
 */
#include "client/frameworks/recordcore.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>

#include "client/shell/tfrmbase.h"
#include "dataset/errors.h"
#include "widgets/dataguard.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

QString saveFailureText(const DbError& error) {
    // A DataError without an SQL state is a refusal raised by the client itself, so its message is
    // shown unprefixed.
    if (dynamic_cast<const data::DataError*>(&error) && error.sqlState().isEmpty()) return error.message();
    return QStringLiteral("存盘失败!") + error.text();
}

TypedRecord TypedRecord::capture(const RecordSet& rs) {
    TypedRecord t;
    t.state = rs.state();
    for (int f = 0; f < rs.fieldCount(); ++f) t.values << rs.value(f);
    return t;
}

void TypedRecord::restore(RecordSet& rs) const {
    rs.requery(state == RecordSet::Edit);
    if (state == RecordSet::Insert)
        rs.append();
    else
        rs.edit();
    for (int f = 0; f < rs.fieldCount() && f < values.size(); ++f) {
        const data::FieldDef& d = rs.fieldDef(f);
        // Calculated, read-only and database-maintained fields keep the values just read; only
        // data fields are written back.
        if (d.kind != data::FieldKind::Data || d.readOnly || d.dbMaintained) continue;
        // Only values that differ are set, which leaves unchanged fields untouched.
        if (values[f] != rs.value(f)) rs.setValue(f, values[f]);
    }
}

RecordCore::RecordCore(TfrmBase* window) : QObject(window), window_(window) {}

// ----------------------------------------------------------------------------------------
// actions and rights

QToolBar* RecordCore::buildActions(const QList<ActionDecl>& decls) {
    toolBar_ = new QToolBar(window_);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setIconSize(QSize(20, 20));
    for (const ActionDecl& d : decls) {
        // Icon -1 gives a text-only action.
        auto* a = d.icon >= 0 ? new QAction(window_->style()->standardIcon(QStyle::StandardPixmap(d.icon)), d.caption, window_)
                              : new QAction(d.caption, window_);
        a->setObjectName(d.name);
        const QString hint = d.hint.isEmpty() ? d.caption : d.hint;
        a->setToolTip(hint);
        a->setStatusTip(hint);
        if (!d.shortcut.isEmpty()) a->setShortcut(d.shortcut);
        // WindowShortcut lets the key work from any child of the window.
        a->setShortcutContext(Qt::WindowShortcut);
        if (d.onToolBar) {
            if (d.dividerBefore) toolBar_->addSeparator();
            toolBar_->addAction(a);
        } else {
            window_->addAction(a);  // the shortcut works without a button
        }
        actions_.insert(d.name, a);
        ordered_.append(a);
        // Actions absent from rightOf_ default to Right::None in enable(), which is always
        // granted.
        rightOf_.insert(a, d.right);
    }
    return toolBar_;
}

void RecordCore::onTriggered(const QString& name, std::function<void()> handler) {
    if (QAction* a = action(name)) connect(a, &QAction::triggered, this, [h = std::move(handler)] { h(); });
}

void RecordCore::enable(QAction* action, bool rule) const {
    if (action) action->setEnabled(rule && granted(rightOf_.value(action, Right::None)));
}

void RecordCore::loadRights() {
    const Rights r = window_->rights();
    // Index 0 stands for Right::None and is skipped. The order of the other entries must follow
    // the Right enum.
    const bool values[] = {true, r.insert, r.edit, r.remove, r.print, r.confirm, r.cancel, r.start, r.finish};
    for (int i = 1; i < int(flags_.size()); ++i)
        if (flags_[i]) *flags_[i] = values[i];
}

bool RecordCore::granted(Right right) const {
    if (right == Right::None) return true;
    // A right whose flag was never bound counts as denied.
    const bool* flag = flags_[int(right)];
    return flag && *flag;
}

// ----------------------------------------------------------------------------------------
// moving

void RecordCore::navigate(std::function<RecordSet*()> rows, std::function<bool()> blocked) {
    rows_ = std::move(rows);
    blocked_ = std::move(blocked);
    auto move = [this](void (RecordSet::*step)()) {
        RecordSet* rs = rows_ ? rows_() : nullptr;
        if (!rs || (blocked_ && blocked_())) return;
        // Move errors go through guarded rather than escaping the action's slot.
        ui::guarded(window_, [&] { (rs->*step)(); });
    };
    onTriggered(QStringLiteral("acFirst"), [move] { move(&RecordSet::first); });
    onTriggered(QStringLiteral("acPrior"), [move] { move(&RecordSet::prior); });
    onTriggered(QStringLiteral("acNext"), [move] { move(&RecordSet::next); });
    onTriggered(QStringLiteral("acLast"), [move] { move(&RecordSet::last); });
}

void RecordCore::updateNavigation() const {
    const RecordSet* rs = rows_ ? rows_() : nullptr;
    const bool free = rs && !(blocked_ && blocked_());
    // row is -1 while blocked or without a set, which disables all four moves.
    const int row = free ? rs->currentIndex() : -1;
    const int rows = free && rs->isActive() ? rs->recordCount() : 0;
    enable(QStringLiteral("acFirst"), free && row > 0);
    enable(QStringLiteral("acPrior"), free && row > 0);
    // a paged set has rows past the ones read
    const bool more = free && rs->canFetchMore();
    // For example, row 4 of 5 rows with nothing more to fetch disables Next and Last; row 0
    // disables First and Prior.
    enable(QStringLiteral("acLast"), free && row >= 0 && (row < rows - 1 || more));
    enable(QStringLiteral("acNext"), free && row >= 0 && (row < rows - 1 || more));
}

// ----------------------------------------------------------------------------------------
// saving

bool RecordCore::save(Connection& connection, const SaveSteps& steps) {
    // A refused check returns before any transaction or wait cursor and skips restore.
    if (steps.check && !ui::guarded(window_, steps.check)) return false;
    ui::WaitCursor wait;
    QString failure;
    bool changedMeanwhile = false;
    try {
        // the transaction lives only around the writes
        Transaction t(connection);
        if (steps.write) steps.write();
        t.commit();
        return true;
    } catch (const data::Abort&) {
    } catch (const DbError& e) {
        failure = steps.failureText ? steps.failureText(e) : saveFailureText(e);
        const auto* conflict = dynamic_cast<const data::WriteConflict*>(&e);
        // A conflict on a record that was deleted offers no reload, since there is nothing left to
        // read.
        changedMeanwhile = conflict && !conflict->deleted();
    }
    // rolled back by now: editing goes on from what was typed, then the box
    if (steps.restore) steps.restore();
    // The wait cursor ends before any box waits for the user.
    wait.restore();
    if (!failure.isEmpty()) msg::error(window_, failure);
    if (changedMeanwhile && steps.reload &&
        msg::yesNo(window_, QStringLiteral("是否放弃您的修改，重新读取该记录？")))
        ui::guarded(window_, steps.reload);
    return false;
}

// ----------------------------------------------------------------------------------------
// closing

void RecordCore::setCloseQuestion(std::function<bool()> editing, std::function<void()> save,
                                  std::function<void()> discard) {
    editing_ = std::move(editing);
    save_ = std::move(save);
    discard_ = std::move(discard);
}

bool RecordCore::FormCloseQuery() {
    // Without an editing callback, or when not editing, the window closes without asking.
    if (!editing_ || !editing_()) return true;
    switch (msg::yesNoCancel(window_, closeText_)) {
        case msg::Answer::Cancel: return false;
        case msg::Answer::Yes:
            if (save_) save_();
            // Yes closes only if the save actually ended editing; a failed save keeps the window
            // open.
            return !editing_();
        case msg::Answer::No:
            if (discard_) discard_();
            return !editing_();
        default: return true;
    }
}

bool RecordCore::allowClose() {
    // Stays true until closeEnded(), so nested closeEvent and reject ask only once.
    if (closeAllowed_) return true;
    if (!FormCloseQuery()) return false;
    closeAllowed_ = true;
    return true;
}

QList<ActionDecl> browseAndConfirmActions(const QString& confirmName) {
    auto item = [](const QString& name, const char* text, QKeySequence key = {}, bool divider = false) {
        // Each entry has an empty hint, no icon, a place on the tool bar and no right.
        return ActionDecl{name, QString::fromUtf8(text), {}, key, -1, true, Right::None, divider};
    };
    return {item(QStringLiteral("acFirst"), "首条", QKeySequence(Qt::Key_F2)),
            item(QStringLiteral("acPrior"), "上条", QKeySequence(Qt::Key_F3)),
            item(QStringLiteral("acNext"), "下条", QKeySequence(Qt::Key_F4)),
            item(QStringLiteral("acLast"), "末条", QKeySequence(Qt::Key_F5)),
            item(confirmName, "审核", {}, true),
            item(QStringLiteral("acExit"), "关闭", QKeySequence(Qt::CTRL | Qt::Key_Q), true)};
}

}  // namespace tessor::client
