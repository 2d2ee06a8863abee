/*
 * A LevelPanel shows the rows under the parent record set's current row, reading them again
 * whenever that row changes. Changes are held in the rows' cache until save writes them in one
 * transaction. The commands switch the panel into an editing mode, which also blocks reloading.
 * Each row's beforePost runs check, which enforces required fields and date order. Picking a
 * definition copies its name, role and any declared columns into the row.
 */
#include "client/planning/levelpanel.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/fieldlinks.h"
#include "widgets/msgbox.h"
#include "widgets/valuegrid.h"

namespace tessor::client {

using data::RecordSet;

namespace {

// Every record set here and the save's transaction use this one session connection.
Connection& account() { return TdmClient::instance()->account(); }

// An empty date counts as day zero when dates are compared.
QDate day(const QVariant& v) {
    const QDate d = v.toDate();
    // With this substitute, an empty end date lies before any set begin date, so check rejects
    // that row.
    return d.isValid() ? d : QDate(1899, 12, 30);
}

}  // namespace

LevelPanel::LevelPanel(const Decl& decl, RecordSet* parent, QWidget* window)
    : QWidget(window), decl_(decl), parent_(parent), window_(window) {
    rows_.setConnection(&account());
    rows_.setSql(decl.sql);
    // -1 is also what reload binds when there is no parent row, so nothing is read until reload
    // gives a real key.
    rows_.setParam(QStringLiteral("fID"), -1);
    rows_.setUpdateTable(decl.table);
    // Posted changes stay in the record set until save applies them, and discard can drop them
    // all.
    rows_.setCachedUpdates(true);
    rows_.field(QStringLiteral("fID")).dbMaintained().hidden();
    // The Abort that check throws stops the post, so the row stays in edit.
    rows_.beforePost = [this](RecordSet& rs) { check(rs); };

    defs_.setConnection(&account());
    QString defSql = QStringLiteral("select * from ") + decl.definitionTable;
    // For example, this builds "select * from tDefProcess where fSecID=:def order by fName".
    if (!decl.definitionFilter.isEmpty()) defSql += QStringLiteral(" where ") + decl.definitionFilter + QStringLiteral("=:def");
    defs_.setSql(defSql + QStringLiteral(" order by fName"));
    defs_.setParam(QStringLiteral("def"), -1);
    departments_.setConnection(&account());
    // A filtered definition list waits for reload, which binds the parent's fDefID; an unfiltered
    // one is read whole now.
    ui::guarded(window, [this] {
        departments_.open();
        if (decl_.definitionFilter.isEmpty()) defs_.open();
    });
    LookupList::refreshOnActivate(window, {&departments_});

    // the rows follow the parent; those being edited stay
    connect(parent_, &RecordSet::currentChanged, this, [this] { reload(false); });
    // A reset of the parent forces a reread even when the key is the same.
    connect(parent_, &RecordSet::reset, this, [this] { reload(true); });
    // while the level is edited every row it moves to is open for typing
    connect(&rows_, &RecordSet::currentChanged, this, [this] {
        // Moving to another row posts the previous one, so the new row is put straight into edit.
        if (editing_ && rows_.state() == RecordSet::Browse && !rows_.isEmpty())
            ui::guarded(window_, [this] { rows_.edit(); });
    });

    auto* title = new QLabel(decl.title, this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);

    auto* head = new QWidget(this);
    auto* values = new ui::ValueGrid(head, 3);
    headingLinks_ = new ui::FieldLinks(parent_, window);
    // The heading follows the parent's current row, not this level's rows.
    for (const auto& [caption, field] : decl.heading) headingLinks_->link(values->addValue(caption, true), field);

    auto* bar = new QToolBar(this);
    bar->setIconSize(QSize(16, 16));
    // The object names are what action() searches for. The hints are in the same order as the
    // commands.
    const std::pair<const char*, QStyle::StandardPixmap> commands[] = {
        {"add", QStyle::SP_FileIcon},           {"edit", QStyle::SP_FileDialogDetailedView},
        {"delete", QStyle::SP_TrashIcon},       {"save", QStyle::SP_DialogSaveButton},
        {"cancel", QStyle::SP_DialogCancelButton}};
    const char* hints[] = {"增加", "编辑", "删除", "保存", "取消"};
    int i = 0;
    for (const auto& [name, icon] : commands) {
        auto* a = bar->addAction(style()->standardIcon(icon), QString());
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromUtf8(hints[i++]));
        actions_ << a;
    }
    connect(action(QStringLiteral("add")), &QAction::triggered, this, &LevelPanel::add);
    connect(action(QStringLiteral("edit")), &QAction::triggered, this, &LevelPanel::edit);
    connect(action(QStringLiteral("delete")), &QAction::triggered, this, &LevelPanel::remove);
    connect(action(QStringLiteral("save")), &QAction::triggered, this, &LevelPanel::save);
    connect(action(QStringLiteral("cancel")), &QAction::triggered, this, &LevelPanel::cancel);
    bar->addSeparator();
    // An arrow is created only when its hint is set, so action("up") or action("down") can return
    // null.
    for (const auto& [name, text, hint, step] : {std::tuple{"up", "↑", decl.upHint, -1}, {"down", "↓", decl.downHint, 1}}) {
        if (hint.isEmpty()) continue;
        auto* a = bar->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [this, s = step] { emit arrow(s); });
        actions_ << a;
    }

    editorBox_ = new QWidget(this);
    editors_ = new QGridLayout(editorBox_);
    editors_->setContentsMargins(0, 0, 0, 0);
    // Each grid row holds two editors: label, editor and a free cell in columns 0–2 and 3–5. Only
    // the editor columns, 1 and 4, stretch.
    editors_->setColumnStretch(1, 1);
    editors_->setColumnStretch(4, 1);
    links_ = new ui::FieldLinks(&rows_, window);

    grid_ = new ui::DataGrid(&rows_, this);
    grid_->setAutoEdit(false);
    grid_->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(title);
    layout->addWidget(head);
    layout->addWidget(bar);
    layout->addWidget(editorBox_);
    layout->addWidget(grid_, 1);
    // editing_ is already false here, so this only sets the commands' initial state and emits
    // nothing.
    setEditing(false);
}

// Returns null when no action has that name.
QAction* LevelPanel::action(const QString& name) const {
    for (QAction* a : actions_)
        if (a->objectName() == name) return a;
    return nullptr;
}

ui::LookupSpec LevelPanel::definitionSpec() {
    ui::LookupSpec s;
    s.list = &defs_;
    s.displayField = QStringLiteral("fName");
    s.columns = {{QStringLiteral("fName"), QStringLiteral("名称"), 140}};
    s.allowClear = true;
    return s;
}

void LevelPanel::declare(const QList<FieldDecl>& fields) {
    for (const FieldDecl& f : fields) f.declareIn(rows_);
    // The handler is attached after the fields are declared, so fDefID must be among them.
    rows_.field(QStringLiteral("fDefID")).onChange([this](RecordSet& rs) { takeDefinition(rs); });
    for (const FieldDecl& f : fields) {
        QWidget* editor = f.makeEditor(editorBox_, *links_, window_);
        if (!editor) continue;
        // Only fields that have an editor take a slot. Example: the third editor, with placed_ 2,
        // goes to row 1 in column 0, and its beside cell is column 2; the fourth goes to row 1 in
        // column 3, with its beside cell at column 5.
        const int row = placed_ / 2, column = (placed_ % 2) * 3;
        ++placed_;
        editors_->addWidget(new QLabel(f.editLabel(), editorBox_), row, column);
        editors_->addWidget(editor, row, column + 1);
        editorRow_.insert(f.name(), row);
        editorColumn_.insert(f.name(), column + 2);
    }
    grid_->setColumns(gridColumnsOf(fields));
}

void LevelPanel::addBeside(const QString& field, QWidget* widget) {
    editors_->addWidget(widget, editorRow_.value(field), editorColumn_.value(field));
}

void LevelPanel::gridLookup(const QString& column, const QString& keyField, const ui::LookupSpec& list) {
    grid_->setLookup(column, keyField, list);
}

void LevelPanel::addBelow(QWidget* widget) {
    // This is the first row with no editors. Example: placed_ 5 fills rows 0 to 2, so the widget
    // goes to row 3; placed_ is then set to 8, so later editors start on row 4.
    const int row = (placed_ + 1) / 2;
    editors_->addWidget(widget, row, 0, 1, 2, Qt::AlignLeft);
    placed_ = (row + 1) * 2;
}

void LevelPanel::reload(bool force) {
    // A reload would drop the held changes, so none happens while the level is edited.
    if (editing_) return;
    const QVariant key = parent_->isActive() && !parent_->isEmpty() ? parent_->value(QStringLiteral("fID")) : QVariant();
    // loaded_ makes the first call read even though the key starts out null, like loadedKey_.
    if (!force && loaded_ && key == loadedKey_) return;
    ui::guarded(window_, [&] {
        loaded_ = true;
        loadedKey_ = key;
        rows_.setParam(QStringLiteral("fID"), key.isNull() ? QVariant(-1) : key);
        if (!decl_.definitionFilter.isEmpty()) {
            // The filtered definitions are reread for the parent's fDefID before the rows, so
            // takeDefinition sees the list that belongs to the new parent.
            const QVariant def = key.isNull() ? QVariant() : parent_->value(QStringLiteral("fDefID"));
            defs_.setParam(QStringLiteral("def"), def.isNull() ? QVariant(-1) : def);
            defs_.isActive() ? defs_.requery() : defs_.open();
        }
        rows_.isActive() ? rows_.requery() : rows_.open();
    });
}

void LevelPanel::allow(bool change, bool arrows) {
    changeAllowed_ = change;
    // changeAllowed_ also guards add, edit and remove themselves, not just their buttons.
    for (const char* name : {"add", "edit", "delete"}) action(QString::fromLatin1(name))->setEnabled(change);
    for (const char* name : {"up", "down"})
        if (QAction* a = action(QString::fromLatin1(name))) a->setEnabled(arrows);
}

void LevelPanel::setEditing(bool on) {
    const bool changed = editing_ != on;
    editing_ = on;
    action(QStringLiteral("save"))->setEnabled(on);
    action(QStringLiteral("cancel"))->setEnabled(on);
    links_->setReadOnly(!on);
    grid_->setReadOnly(!on);
    grid_->setAutoEdit(on);
    if (changed) emit editingChanged();
}

// ----------------------------------------------------------------------------------------
// commands

void LevelPanel::add() {
    // Editors are committed and the current row is posted, which runs check, before the count is
    // taken. The new row's fSeqNo therefore follows the rows already held.
    if (!changeAllowed_ || !rows_.isActive()) return;
    if (!links_->commit()) return;
    ui::guarded(window_, [this] {
        rows_.checkBrowseMode();
        const int count = rows_.recordCount();
        if (!editing_) setEditing(true);
        rows_.append();
        rows_.setValue(decl_.parentKey, parent_->value(QStringLiteral("fID")));
        rows_.setValue(QStringLiteral("fSeqNo"), count + 1);
        if (defaults) defaults(rows_, *parent_);
    });
}

void LevelPanel::edit() {
    if (!changeAllowed_ || rows_.isEmpty()) return;
    setEditing(true);
    if (!rows_.isEditing()) ui::guarded(window_, [this] { rows_.edit(); });
}

void LevelPanel::remove() {
    if (!changeAllowed_ || rows_.isEmpty()) return;
    setEditing(true);
    ui::guarded(window_, [this] {
        // A row that was appended but never posted is simply dropped. Any other row's deletion is
        // held until save.
        if (rows_.state() == RecordSet::Insert)
            rows_.cancel();
        else
            rows_.remove();
    });
}

bool LevelPanel::save() {
    if (!editing_) return false;
    if (!links_->commit() || (grid_->isCellEditing() && !grid_->commitEditor())) return false;
    // the rows are checked as they are posted, before anything is written
    if (!ui::guarded(window_, [this] { rows_.checkBrowseMode(); })) return false;
    bool written = false;
    ui::guarded(
        window_,
        [this, &written] {
            // afterWrite runs inside the same transaction as the rows. Any exception from either
            // part runs afterFailure and is rethrown to guarded, which receives the failure
            // caption.
            try {
                Transaction t(account());
                rows_.applyUpdates();
                if (afterWrite) afterWrite();
                t.commit();
            } catch (...) {
                if (afterFailure) afterFailure();
                throw;
            }
            written = true;
        },
        QStringLiteral("存盘失败！"));
    if (!written) {
        // The held changes are kept, since commitUpdates was not reached, and the current row goes
        // back into edit so the user can correct it.
        if (!rows_.isEmpty()) ui::guarded(window_, [this] { rows_.edit(); });
        return false;
    }
    // The cache is cleared only after the transaction has committed.
    rows_.commitUpdates();
    setEditing(false);
    if (afterCommit) afterCommit();
    emit saved();
    return true;
}

void LevelPanel::cancel() {
    if (!editing_) return;
    if (msg::warningOkCancel(window_, QStringLiteral("您确定要取消修改吗?"))) discard();
}

void LevelPanel::discard() {
    if (!editing_) return;
    ui::guarded(window_, [this] {
        // The current row's edit is cancelled first, then every held change is dropped.
        // links_->refresh then shows the restored values.
        rows_.cancel();
        rows_.cancelUpdates();
    });
    links_->refresh();
    setEditing(false);
}

// ----------------------------------------------------------------------------------------
// rules

void LevelPanel::check(RecordSet& rs) {
    // The required-field rules are read once per panel, on the first post.
    if (!required_) required_ = tableRequired(account(), decl_.table);
    for (const RequiredRule& r : *required_) {
        // Fields the row lacks are skipped. Only the first blank required field is reported,
        // through the thrown Abort.
        if (!rs.hasField(r.field) || !isBlank(rs.value(r.field), r.zeroIsBlank)) continue;
        msg::error(window_, r.message);
        throw data::Abort{};
    }
    const QString begin = QStringLiteral("fBeginDate"), end = QStringLiteral("fEndDate");
    if (day(rs.value(end)) < day(rs.value(begin))) {
        msg::error(window_, QStringLiteral("完工日期不能小于开始日期。"));
        throw data::Abort{};
    }
    // The comparison uses the parent's current row, which is the row this level was read for.
    if (decl_.insideParentDates &&
        (day(rs.value(begin)) < day(parent_->value(begin)) || day(rs.value(end)) > day(parent_->value(end)))) {
        msg::error(window_, decl_.outsideParentMessage);
        throw data::Abort{};
    }
}

void LevelPanel::takeDefinition(RecordSet& rs) {
    const QVariant id = rs.value(QStringLiteral("fDefID"));
    // Nothing is copied when the new fDefID is null, when the definitions are not open yet, or
    // when the id is not in them. A successful locate also moves defs_ to the matching definition.
    if (id.isNull() || !defs_.isActive() || !defs_.locate(QStringLiteral("fID"), {id})) return;
    rs.setValue(QStringLiteral("fName"), defs_.value(QStringLiteral("fName")));
    rs.setValue(QStringLiteral("fRoleID"), defs_.value(QStringLiteral("fRoleID")));
    for (const QString& f : decl_.definitionCopies) rs.setValue(f, defs_.value(f));
}

}  // namespace tessor::client
