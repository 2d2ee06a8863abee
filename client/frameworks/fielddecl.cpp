/*
 * Declares each window field once through chained setters, then applies that declaration in
 * several places. declareIn sets up the record-set field, and makeEditor creates and links its
 * editor. gridColumnsOf and findColumnsOf collect the list and find columns. requiredRules merges
 * the window's required messages with the table's rules from the database, and checkRequired
 * enforces them. TfrmInfoBase::declare and TfrmBillBase::declare take a whole list of declarations
 * and drive these steps for their windows.
 */
#include "client/frameworks/fielddecl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>

#include <memory>

#include "client/frameworks/tfrmbillbase.h"
#include "client/frameworks/tfrminfobase.h"
#include "client/session/tdmclient.h"
#include "database/connection.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/enterfocus.h"
#include "widgets/msgbox.h"

namespace tessor::client {

FieldDecl::FieldDecl(const QString& name, const QString& label) {
    def_.name = name;
    def_.label = label;
}

// positive() calls this with 0 and exclusive set, so a value of 0 itself fails the bound.
FieldDecl& FieldDecl::minimum(double v, bool exclusive) {
    def_.minimum = v;
    def_.minimumExclusive = exclusive;
    return *this;
}

// Both bounds become inclusive, replacing any exclusive flag set earlier by minimum().
FieldDecl& FieldDecl::range(double low, double high) {
    def_.minimum = low;
    def_.minimumExclusive = false;
    def_.maximum = high;
    def_.maximumExclusive = false;
    return *this;
}

// Only stored here; when `list` is non-null, declareIn makes a lookup field instead of a plain
// one.
FieldDecl& FieldDecl::shows(const QString& keyField, data::RecordSet* list, const QString& result,
                            const QString& listKey) {
    lookupKeyField_ = keyField;
    lookupSet_ = list;
    lookupResult_ = result;
    lookupKey_ = listKey;
    return *this;
}

// Every editor setter ends here, so the last one called decides the editor kind and its label.
// Data from an earlier setter, such as combo items, stays stored but goes unused.
FieldDecl& FieldDecl::edit(Editor kind, const QString& editLabel) {
    editor_ = kind;
    editLabel_ = editLabel;
    return *this;
}

FieldDecl& FieldDecl::memo(const QString& editLabel, int height) {
    memoHeight_ = height;
    return edit(Editor::Memo, editLabel);
}

FieldDecl& FieldDecl::check(const QString& editLabel, const QString& text) {
    checkText_ = text;
    return edit(Editor::Check, editLabel);
}

FieldDecl& FieldDecl::combo(const QString& editLabel, const QList<ui::ComboItem>& items) {
    items_ = items;
    return edit(Editor::Combo, editLabel);
}

FieldDecl& FieldDecl::lookup(const QString& editLabel, Lookup name, bool allowClear) {
    lookupName_ = name;
    allowClear_ = allowClear;
    return edit(Editor::Lookup, editLabel);
}

// Clearing lookupName_ makes makeEditor use this spec as given. The named overload leaves
// listDesc_ as it is, but makeEditor then replaces it with the named list's spec.
FieldDecl& FieldDecl::lookup(const QString& editLabel, const ui::LookupSpec& list) {
    lookupName_.reset();
    listDesc_ = list;
    return edit(Editor::Lookup, editLabel);
}

FieldDecl& FieldDecl::editor(const QString& editLabel, QWidget* widget) {
    custom_ = widget;
    return edit(Editor::Custom, editLabel);
}

// row_ starts at -1, and TfrmBillBase::declare places a header editor only when the row is 0 or
// more.
FieldDecl& FieldDecl::at(int row, int column, int span) {
    row_ = row;
    column_ = column;
    span_ = span;
    return *this;
}

FieldDecl& FieldDecl::grid(int width, const QString& caption, bool readOnly) {
    gridWidth_ = width;
    gridCaption_ = caption;
    gridReadOnly_ = readOnly;
    return *this;
}

FieldDecl& FieldDecl::find(int width, const QString& caption) {
    findWidth_ = width;
    findCaption_ = caption;
    return *this;
}

FieldDecl& FieldDecl::required(const QString& message, bool zeroIsBlank) {
    required_ = message;
    zeroIsBlank_ = zeroIsBlank;
    return *this;
}

// A width of 0, the default, keeps the field out of the list. An empty caption falls back to the
// field label.
std::optional<ui::Column> FieldDecl::gridColumn() const {
    if (gridWidth_ <= 0) return std::nullopt;
    return ui::Column(name(), gridCaption_.isEmpty() ? label() : gridCaption_, gridWidth_, gridReadOnly_);
}

std::optional<ui::Column> FieldDecl::findColumn() const {
    if (findWidth_ <= 0) return std::nullopt;
    return ui::Column(name(), findCaption_.isEmpty() ? label() : findCaption_, findWidth_);
}

// Each attribute is applied only when it differs from its unset value: type Unknown, size 0, empty
// label or format, and an absent minimum or maximum. Anything else already set on the field is
// left alone.
void FieldDecl::declareIn(data::RecordSet& rs) const {
    data::FieldDecl f = lookupSet_ ? rs.lookupField(name(), lookupKeyField_, lookupSet_, lookupKey_, lookupResult_)
                                   : rs.field(name());
    if (def_.type != data::FieldType::Unknown) f.type(def_.type);
    if (def_.size > 0) f.size(def_.size);
    if (!def_.label.isEmpty()) f.label(def_.label);
    if (!def_.format.isEmpty()) f.format(def_.format);
    if (!def_.visible) f.hidden();
    if (def_.readOnly) f.readOnly();
    if (def_.dbMaintained) f.dbMaintained();
    if (def_.minimum) f.minimum(*def_.minimum, def_.minimumExclusive);
    if (def_.maximum) f.maximum(*def_.maximum, def_.maximumExclusive);
    if (changed_) f.onChange(changed_);
}

namespace {

// Links an editor of any kind the links know.
void linkAny(ui::FieldLinks& links, QWidget* w, const QString& field) {
    // The casts are tried in this order and the first that succeeds picks the links overload. A
    // custom widget of none of these kinds is left unlinked.
    if (auto* c = qobject_cast<ui::LookupCombo*>(w))
        links.link(c, field);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        links.link(e, field);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        links.link(m, field);
    else if (auto* d = qobject_cast<ui::DateEdit*>(w))
        links.link(d, field);
    else if (auto* b = qobject_cast<QCheckBox*>(w))
        links.link(b, field);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        links.link(c, field);
    else if (auto* l = qobject_cast<QLabel*>(w))
        links.link(l, field);
}

}  // namespace

// A Combo returns early after its own link with its items, so it skips the keepEnter mark and
// linkAny. A Custom editor whose widget is null ends at the null check below.
QWidget* FieldDecl::makeEditor(QWidget* parent, ui::FieldLinks& links, QWidget* owner) const {
    QWidget* w = nullptr;
    switch (editor_) {
        case Editor::None: return nullptr;
        case Editor::Line: w = new QLineEdit(parent); break;
        case Editor::Memo: {
            auto* memo = new QPlainTextEdit(parent);
            if (memoHeight_ > 0) memo->setFixedHeight(memoHeight_);
            w = memo;
            break;
        }
        case Editor::Check: w = new QCheckBox(checkText_, parent); break;
        case Editor::Combo: {
            auto* combo = new QComboBox(parent);
            combo->setObjectName(name());
            links.link(combo, name(), items_);
            return combo;
        }
        case Editor::Date: w = new ui::DateEdit(parent); break;
        case Editor::Lookup: {
            ui::LookupSpec desc = listDesc_;
            // A named list gets a new LookupList owned by `owner`. It is opened under ui::guarded
            // and registered to refresh when `owner` activates. Its spec replaces listDesc_, and
            // only allowClear comes from the declaration.
            if (lookupName_) {
                // the window's own copy of the list, read again when it is stale
                auto* list = new LookupList(*lookupName_, &TdmClient::instance()->account(), owner);
                ui::guarded(owner, [list] { list->open(); });
                LookupList::refreshOnActivate(owner, {list});
                desc = list->lookupSpec();
                desc.allowClear = allowClear_;
            }
            w = new ui::LookupCombo(desc, parent);
            break;
        }
        case Editor::Custom: w = custom_; break;
    }
    if (!w) return nullptr;
    w->setObjectName(name());
    // The kKeepEnter property is set only when keepEnter() was called.
    if (keepEnter_) w->setProperty(kKeepEnter, true);
    linkAny(links, w, name());
    return w;
}

// Columns come in declaration order, and fields without a grid width are skipped.
QList<ui::Column> gridColumnsOf(const QList<FieldDecl>& fields) {
    QList<ui::Column> columns;
    for (const FieldDecl& f : fields)
        if (auto c = f.gridColumn()) columns.append(*c);
    return columns;
}

QList<ui::Column> findColumnsOf(const QList<FieldDecl>& fields) {
    QList<ui::Column> columns;
    for (const FieldDecl& f : fields)
        if (auto c = f.findColumn()) columns.append(*c);
    return columns;
}

// ----------------------------------------------------------------------------------------
// required values

QList<RequiredRule> tableRequired(Connection& c, const QString& table) {
    QList<RequiredRule> rules;
    // An empty table name returns no rules without querying.
    if (table.isEmpty()) return rules;
    QSqlQuery q = c.exec(QStringLiteral("select fieldname, zeroisblank, message from fn_required_fields(:t)"),
                         {{QStringLiteral("t"), table}});
    while (q.next()) rules.append({q.value(0).toString(), q.value(2).toString(), q.value(1).toBool()});
    return rules;
}

// Suppose field A has a window message and table rules exist for B and for A with zeroIsBlank. The
// result is A with the window's message and zeroIsBlank true (either side may turn it on),
// followed by B from the table. has() compares names case-insensitively, so a later duplicate is
// dropped.
QList<RequiredRule> requiredRules(const QList<FieldDecl>& fields, const QList<RequiredRule>& table) {
    QList<RequiredRule> rules;
    auto has = [&rules](const QString& field) {
        for (const RequiredRule& r : rules)
            if (r.field.compare(field, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    for (const FieldDecl& f : fields) {
        if (f.requiredMessage().isEmpty() || has(f.name())) continue;
        // a reference the table's rule reads 0 as empty in stays so
        bool zero = f.zeroIsBlank();
        for (const RequiredRule& t : table)
            if (t.field.compare(f.name(), Qt::CaseInsensitive) == 0) zero = zero || t.zeroIsBlank;
        rules.append({f.name(), f.requiredMessage(), zero});
    }
    for (const RequiredRule& t : table)
        if (!has(t.field)) rules.append(t);
    return rules;
}

// With zeroIsBlank set, the text "0" also counts as blank because it converts to a number.
// Non-numeric text such as "abc" is never blank here.
bool isBlank(const QVariant& v, bool zeroIsBlank) {
    if (v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty()) return true;
    if (!zeroIsBlank) return false;
    bool number = false;
    const double d = v.toDouble(&number);
    return number && d == 0;
}

// Only the first blank field is reported. The Abort ends the calling save silently after the
// message.
void checkRequired(QWidget* window, const data::RecordSet& rs, const QList<RequiredRule>& rules) {
    for (const RequiredRule& r : rules) {
        if (!rs.hasField(r.field) || !isBlank(rs.value(r.field), r.zeroIsBlank)) continue;
        msg::plain(window, r.message);
        throw data::Abort{};
    }
}

// ----------------------------------------------------------------------------------------
// the master-data window

ui::DataGrid* TfrmInfoBase::declare(const QList<FieldDecl>& fields, const QList<QFormLayout*>& forms,
                                    bool listGrid) {
    // All fields are declared in the record set before any editor is made or linked.
    for (const FieldDecl& f : fields) f.declareIn(QBaseInfo);
    ui::DataGrid* grid = nullptr;
    if (listGrid && !gridColumnsOf(fields).isEmpty()) grid = addListGrid(gridColumnsOf(fields));
    for (const FieldDecl& f : fields) {
        QWidget* editor = f.makeEditor(editPanel_, *links_, this);
        if (!editor) continue;
        if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
            // Tab leaves a memo of the edit panel, which shows four lines at most
            memo->setTabChangesFocus(true);
            // A memo given a height keeps its fixed height, because setFixedHeight has already
            // lowered the maximum. Otherwise, with a 14-pixel font line, the cap is 14*4+12 = 68
            // pixels.
            if (memo->maximumHeight() == QWIDGETSIZE_MAX)
                memo->setMaximumHeight(memo->fontMetrics().height() * 4 + 12);
        }
        // forms.value returns null for an index outside the list, so such an editor goes to
        // editForm().
        QFormLayout* form = forms.value(f.form());
        (form ? form : editForm())->addRow(f.editLabel(), editor);
    }
    if (!findColumnsOf(fields).isEmpty()) setFindColumns(findColumnsOf(fields));
    // the required values first, as a window's own checks before the save ran
    auto rules = std::make_shared<std::optional<QList<RequiredRule>>>();
    postChecks_.prepend([this, fields, rules] {
        if (!*rules) *rules = requiredRules(fields, tableRequired(*QBaseInfo.connection(), QBaseInfo.updateTable()));
        checkRequired(this, QBaseInfo, **rules);
    });
    return grid;
}

// ----------------------------------------------------------------------------------------
// the bill window

void TfrmBillBase::declare(const QList<FieldDecl>& fields) {
    for (const FieldDecl& f : fields) {
        f.declareIn(QMaster);
        // The window's message is passed to require() here; the table's rules are not merged in
        // for bills.
        if (!f.requiredMessage().isEmpty()) require(f.name(), f.requiredMessage());
        QWidget* editor = f.makeEditor(pnlTop, *links, this);
        // An editor without a row is still made under pnlTop and linked, but it is not placed in
        // the header.
        if (editor && f.row() >= 0) addHeaderField(f.row(), f.column(), f.editLabel(), editor, f.span(), f.form());
    }
}

void TfrmBillBase::declareLines(const QList<FieldDecl>& fields, int list) {
    for (const FieldDecl& f : fields) f.declareIn(lines(list));
    // The line grid's columns are the fields given a grid width, in declaration order.
    setLineColumns(gridColumnsOf(fields), list);
}

}  // namespace tessor::client
