#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>

#include "dataset/recordset.h"

class QAction;
class QToolBar;

namespace tessor {
class Connection;
class DbError;
}  // namespace tessor

namespace tessor::client {

class TfrmBase;

// The right an action needs on top of its state rule.
enum class Right { None, Insert, Edit, Delete, Print, Confirm, Cancel, Start, Finish };

// One action of a record window, declared once: the QAction and its tool button are
// built from it.
struct ActionDecl {
    QString name;            // object name, e.g. "acNew"
    QString caption;
    QString hint;            // tool tip and status tip; the caption when empty
    QKeySequence shortcut;   // works anywhere in the window
    int icon = -1;           // a QStyle::StandardPixmap; -1 for none
    bool onToolBar = true;   // false: the shortcut alone
    Right right = Right::None;
    bool dividerBefore = false;
};

// The tool bar of a list that is moved through and confirmed: 首条, 上条, 下条, 末条,
// 审核 (named `confirmName`) and 关闭.
QList<ActionDecl> browseAndConfirmActions(const QString& confirmName);

// The steps of a guarded save. Nothing waits for the user inside the transaction.
struct SaveSteps {
    // Before any transaction: refuse with data::Abort (silently, after the window's own
    // box) or data::DataError (its message in the error box).
    std::function<void()> check;
    // Inside the transaction: the writes.
    std::function<void()> write;
    // After a failure, once everything was rolled back: the record back in editing with
    // what the user typed.
    std::function<void()> restore;
    // The text of the box for a failed write; saveFailureText() when not given.
    std::function<QString(const DbError&)> failureText;
    // Another user changed the record meanwhile: offered after the box, drops what was
    // typed and shows the record as it is stored now.
    std::function<void()> reload;
};

// "存盘失败!" and the database's text; a refusal of our own (a DataError without a
// code) reads as its message alone.
QString saveFailureText(const DbError& error);

// What a record window was editing and what the user had typed into it.
struct TypedRecord {
    data::RecordSet::State state = data::RecordSet::Browse;
    QVariantList values;

    static TypedRecord capture(const data::RecordSet& rs);
    // Reads the rows again and puts the record back into editing with the typed values
    // (keys and columns the database keeps stay as read).
    void restore(data::RecordSet& rs) const;
};

// What every record window composes: the action table with its tool bar and the
// enabling of actions by state rule and right, the rights flags, moving through the
// records, the guarded transactional save and the close question.
class RecordCore : public QObject {
    Q_OBJECT

public:
    explicit RecordCore(TfrmBase* window);

    // --- actions --------------------------------------------------------------------------
    // Builds the actions (owned by the window) and the tool bar holding those on it.
    QToolBar* buildActions(const QList<ActionDecl>& decls);
    QToolBar* toolBar() const { return toolBar_; }
    QAction* action(const QString& name) const { return actions_.value(name); }
    const QList<QAction*>& actions() const { return ordered_; }
    // Runs `handler` when the action named `name` is triggered.
    void onTriggered(const QString& name, std::function<void()> handler);
    // Enabled exactly when `rule` holds and the user has the action's right.
    void enable(QAction* action, bool rule) const;
    void enable(const QString& name, bool rule) const { enable(action(name), rule); }

    // --- rights ---------------------------------------------------------------------------
    // A rights flag the window keeps (CanInsert, …); read whenever an action is enabled,
    // so a window may still change it after loading.
    void bindRight(Right right, bool* flag) { flags_[int(right)] = flag; }
    // Fills every bound flag from the rights of the window's (module ID, action name).
    void loadRights();
    bool granted(Right right) const;

    // --- moving through records -----------------------------------------------------------
    // acFirst, acPrior, acNext and acLast move through `rows()` unless `blocked()` (editing).
    void navigate(std::function<data::RecordSet*()> rows, std::function<bool()> blocked = {});
    // Their enabling: nothing while blocked; none before the first or after the last row.
    void updateNavigation() const;

    // --- saving ---------------------------------------------------------------------------
    // Checks, then begin, write, commit. On any failure: roll back, restore, then the box.
    // True when committed.
    bool save(Connection& connection, const SaveSteps& steps);

    // --- closing --------------------------------------------------------------------------
    // The close question of an edited window.
    void setCloseQuestion(std::function<bool()> editing, std::function<void()> save, std::function<void()> discard);
    // The question's text, where a window words it otherwise.
    void setCloseQuestionText(const QString& text) { closeText_ = text; }
    // "是否保存当前的修改？" while editing: Yes saves, No discards, Cancel keeps the window;
    // after Yes or No it closes only when editing ended. True when it may close.
    bool FormCloseQuery();
    // For closeEvent and reject, which run inside each other: asks once per close.
    bool allowClose();
    void closeEnded() { closeAllowed_ = false; }

private:
    TfrmBase* window_;
    QToolBar* toolBar_ = nullptr;
    QHash<QString, QAction*> actions_;
    QList<QAction*> ordered_;
    QHash<QAction*, Right> rightOf_;
    std::array<bool*, 9> flags_{};
    std::function<data::RecordSet*()> rows_;
    std::function<bool()> blocked_;
    std::function<bool()> editing_;
    std::function<void()> save_, discard_;
    bool closeAllowed_ = false;
    QString closeText_ = QStringLiteral("是否保存当前的修改？");
};

}  // namespace tessor::client
