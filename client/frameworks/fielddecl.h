#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

#include "client/lookups/lookups.h"
#include "dataset/field.h"
#include "widgets/fieldlinks.h"
#include "widgets/lookupcombo.h"
#include "widgets/recordsetmodel.h"

class QWidget;

namespace tessor {
class Connection;
}

namespace tessor::client {

// One field of a window, said once: its record-set field (type, label, format, bounds),
// its editor with the label beside it (and where it goes), its list and find columns,
// and the message of its required check. The frameworks take a list of them
// (TfrmInfoBase::declare, TfrmBillBase::declare).
//
//   FieldDecl("fName", "名称").size(10).line("单位名称：").grid(100).find(100)
class FieldDecl {
public:
    enum class Editor { None, Line, Memo, Check, Combo, Date, Lookup, Custom };

    explicit FieldDecl(const QString& name, const QString& label = {});

    // --- the record-set field -----------------------------------------------------------
    FieldDecl& type(data::FieldType t) { def_.type = t; return *this; }
    FieldDecl& size(int n) { def_.size = n; return *this; }
    FieldDecl& format(const QString& f) { def_.format = f; return *this; }
    FieldDecl& hidden() { def_.visible = false; return *this; }
    FieldDecl& readOnly(bool r = true) { def_.readOnly = r; return *this; }
    FieldDecl& dbMaintained() { def_.dbMaintained = true; return *this; }
    FieldDecl& key() { return dbMaintained().hidden(); }  // an identity the database gives
    FieldDecl& minimum(double v, bool exclusive = false);
    FieldDecl& positive() { return minimum(0, true); }
    FieldDecl& range(double low, double high);
    FieldDecl& onChange(std::function<void(data::RecordSet&)> f) { changed_ = std::move(f); return *this; }
    // A lookup field: `result` of the `list` row whose `listKey` equals `keyField`.
    FieldDecl& shows(const QString& keyField, data::RecordSet* list, const QString& result,
                     const QString& listKey = QStringLiteral("fID"));

    // --- the editor, with its label -----------------------------------------------------
    FieldDecl& line(const QString& editLabel) { return edit(Editor::Line, editLabel); }
    FieldDecl& memo(const QString& editLabel, int height = 0);  // 0: four lines at most
    FieldDecl& check(const QString& editLabel, const QString& text);
    FieldDecl& combo(const QString& editLabel, const QList<ui::ComboItem>& items);
    FieldDecl& date(const QString& editLabel) { return edit(Editor::Date, editLabel); }
    // A combo over a named list: the window gets a copy of its own, opened and kept fresh.
    FieldDecl& lookup(const QString& editLabel, Lookup name, bool allowClear = false);
    // A combo over a list the window holds.
    FieldDecl& lookup(const QString& editLabel, const ui::LookupSpec& list);
    // An editor the window made; it is placed and linked like the others.
    FieldDecl& editor(const QString& editLabel, QWidget* widget);
    // Which of the window's forms (tab pages) holds the editor; 0 when not said.
    FieldDecl& in(int form) { form_ = form; return *this; }
    // A bill header's place: row, column and the columns it spans.
    FieldDecl& at(int row, int column, int span = 1);
    // Enter stays in the editor (a memo of several lines).
    FieldDecl& keepEnter() { keepEnter_ = true; return *this; }

    // --- list and find ------------------------------------------------------------------
    // A column of the window's list; the caption is the label when not given.
    FieldDecl& grid(int width, const QString& caption = {}, bool readOnly = false);
    // A column of the find dialog: the field is searchable.
    FieldDecl& find(int width, const QString& caption = {});

    // --- required -----------------------------------------------------------------------
    // The window's own message for an empty value (0 too when zeroIsBlank: a chosen key).
    // Where the table's rule in the database requires the field, leave it out: the window
    // shows the table's message.
    FieldDecl& required(const QString& message, bool zeroIsBlank = false);

    // --- what it gives ------------------------------------------------------------------
    const QString& name() const { return def_.name; }
    const QString& label() const { return def_.label; }
    Editor editorKind() const { return editor_; }
    const QString& editLabel() const { return editLabel_; }
    int form() const { return form_; }
    int row() const { return row_; }
    int column() const { return column_; }
    int span() const { return span_; }
    const QString& requiredMessage() const { return required_; }
    bool zeroIsBlank() const { return zeroIsBlank_; }
    std::optional<ui::Column> gridColumn() const;
    std::optional<ui::Column> findColumn() const;

    // Declares the field in `rs` (only what was said here; the rest stays as it was).
    void declareIn(data::RecordSet& rs) const;
    // Makes the editor (a custom one is taken as given), named after the field, and links
    // it to the field. Named lists are made with `owner` as their parent and opened.
    // Null when the field has no editor.
    QWidget* makeEditor(QWidget* parent, ui::FieldLinks& links, QWidget* owner) const;

private:
    FieldDecl& edit(Editor kind, const QString& editLabel);

    data::FieldDef def_;
    std::function<void(data::RecordSet&)> changed_;
    QString lookupKeyField_, lookupKey_, lookupResult_;
    data::RecordSet* lookupSet_ = nullptr;

    Editor editor_ = Editor::None;
    QString editLabel_;
    QString checkText_;
    QList<ui::ComboItem> items_;
    std::optional<Lookup> lookupName_;
    bool allowClear_ = false;
    ui::LookupSpec listDesc_;
    QWidget* custom_ = nullptr;
    int memoHeight_ = 0;
    bool keepEnter_ = false;
    int form_ = 0;
    int row_ = -1, column_ = 0, span_ = 1;

    int gridWidth_ = 0;
    QString gridCaption_;
    bool gridReadOnly_ = false;
    int findWidth_ = 0;
    QString findCaption_;

    QString required_;
    bool zeroIsBlank_ = false;
};

// The editor of `field` that FieldDecl::makeEditor made in `window`.
template <class W>
W* fieldEditor(const QWidget* window, const QString& field) {
    return window->findChild<W*>(field);
}

QList<ui::Column> gridColumnsOf(const QList<FieldDecl>& fields);
QList<ui::Column> findColumnsOf(const QList<FieldDecl>& fields);

// One required value and the message shown when it is empty.
struct RequiredRule {
    QString field;
    QString message;
    bool zeroIsBlank = false;  // 0 is empty too (a reference where 0 means none chosen)
    bool operator==(const RequiredRule&) const = default;
};

// The required values of `table` as the database's rule states them (its fn_require
// trigger), in the rule's order; none for a table without one. Throws DbError.
QList<RequiredRule> tableRequired(Connection& c, const QString& table);
// A window's checks: those the window words itself, in declaration order, then the rest
// of the table's rule in the rule's order.
QList<RequiredRule> requiredRules(const QList<FieldDecl>& fields, const QList<RequiredRule>& table);
// An empty value: null, blank text, or 0 when zeroIsBlank.
bool isBlank(const QVariant& value, bool zeroIsBlank);
// The first empty value's message in a plain box over `window`, then a silent stop
// (data::Abort). Fields `rs` does not have are passed over.
void checkRequired(QWidget* window, const data::RecordSet& rs, const QList<RequiredRule>& rules);

}  // namespace tessor::client
