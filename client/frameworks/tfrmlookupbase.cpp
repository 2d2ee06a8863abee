/*
 * Builds a search-conditions dialog from a SearchDecl. The SearchField factories describe each
 * row; the constructor creates one Control per field in declaration order, so fields and controls
 * share an index. On OK, lookup texts are committed, buildConditions walks fields and controls by
 * that index to feed a ConditionBuilder, and the result goes into Conditions before the dialog is
 * accepted. A failure while building leaves the dialog open and Conditions unchanged. Date pairs
 * keep the upper date from falling below the lower, and each List field's record set is held in
 * lists_.
 */
#include "client/frameworks/tfrmlookupbase.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/frameworks/conditions.h"
#include "client/session/tdmclient.h"
#include "dataset/recordset.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"

namespace tessor::client {

// A Number field gets a single edit matched with ConditionBuilder::pattern; a non-empty hint is
// shown as a label to the right of the edit.
SearchField SearchField::number(const QString& label, const QString& field, const QString& hint) {
    SearchField f;
    f.kind = Number;
    f.label = label;
    f.field = field;
    f.hint = hint;
    return f;
}

// The other factories start from text() and then change the kind and add their extra members.
SearchField SearchField::text(const QString& label, const QString& field) {
    SearchField f;
    f.kind = Text;
    f.label = label;
    f.field = field;
    return f;
}

SearchField SearchField::decimal(const QString& label, const QString& field) {
    SearchField f = text(label, field);
    f.kind = Decimal;
    return f;
}

// The list SQL is only stored here; the constructor opens it when the dialog is built.
SearchField SearchField::list(const QString& label, const QString& field, const QString& sql, const QString& display,
                              const QList<ui::Column>& columns, const QString& key) {
    SearchField f = text(label, field);
    f.kind = List;
    f.listSql = sql;
    f.display = display;
    f.columns = columns;
    f.listKey = key;
    return f;
}

// A named lookup supplies its SQL and key field; the combo shows fCode, with code and name columns
// in its list.
SearchField SearchField::list(const QString& label, const QString& field, Lookup name) {
    const LookupDecl& d = lookupDecl(name);
    return list(label, field, d.sql(), QStringLiteral("fCode"),
                {{QStringLiteral("fCode"), QStringLiteral("编号"), 70}, {QStringLiteral("fName"), QStringLiteral("名称"), 130}},
                d.key);
}

SearchField SearchField::dates(const QString& label, const QString& field) {
    SearchField f = text(label, field);
    f.kind = Dates;
    return f;
}

SearchField SearchField::choice(const QString& label, const QString& field, const QList<ui::ComboItem>& items) {
    SearchField f = text(label, field);
    f.kind = Choice;
    f.items = items;
    return f;
}

// With couple set, typing in the lower edit copies the text into the upper edit.
SearchField SearchField::amounts(const QString& label, const QString& field, bool couple) {
    SearchField f = text(label, field);
    f.kind = Amounts;
    f.couple = couple;
    return f;
}

TfrmLookupBase::TfrmLookupBase(QWidget* owner, const SearchDecl& decl) : TfrmBase(owner), decl_(decl) {
    // closing only hides: the bill window keeps the dialog and its entries
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Modal, so the caller waits for the conditions.
    setModal(true);
    setWindowTitle(decl.caption.isEmpty() ? QStringLiteral("所有查询条件窗体的基类") : decl.caption);

    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(Panel1);
    grid->setHorizontalSpacing(6);
    // row is the grid row; every field appends exactly one Control, so controls_[i] belongs to
    // decl_.fields[i].
    int row = 0;
    for (const SearchField& f : decl_.fields) {
        Control c;
        grid->addWidget(new QLabel(f.label, Panel1), row, 0);
        switch (f.kind) {
            case SearchField::Number:
            case SearchField::Text:
            case SearchField::Decimal:
                c.edit = new QLineEdit(Panel1);
                grid->addWidget(c.edit, row, 1, 1, 3);
                if (!f.hint.isEmpty()) grid->addWidget(new QLabel(f.hint, Panel1), row, 4);
                break;
            case SearchField::List: {
                // The list is opened on the account connection as the dialog is built; the combo
                // keeps only the raw pointer, while lists_ owns the set.
                auto rs = std::make_unique<data::RecordSet>(&TdmClient::instance()->account());
                rs->setSql(f.listSql);
                rs->open();
                ui::LookupSpec desc;
                desc.list = rs.get();
                desc.listKey = f.listKey;
                desc.displayField = f.display;
                desc.columns = f.columns;
                desc.allowClear = true;
                c.combo = new ui::LookupCombo(desc, Panel1);
                grid->addWidget(c.combo, row, 1, 1, 3);
                lists_.push_back(std::move(rs));
                break;
            }
            case SearchField::Dates: {
                c.from = new ui::DateEdit(Panel1);
                c.to = new ui::DateEdit(Panel1);
                grid->addWidget(c.from, row, 1);
                grid->addWidget(new QLabel(QStringLiteral("至"), Panel1), row, 2);
                grid->addWidget(c.to, row, 3);
                // i is the index this Control takes when appended below, captured for the date
                // handlers.
                const int i = int(controls_.size());
                connect(c.from, &ui::DateEdit::editingFinished, this, [this, i] { fromChosen(i); });
                connect(c.to, &ui::DateEdit::editingFinished, this, [this, i] { toChosen(i); });
                break;
            }
            case SearchField::Choice:
                c.choice = new QComboBox(Panel1);
                // A first item with no text and null data stands for no condition; Clear resets
                // the combo to it.
                c.choice->addItem(QString(), QVariant());
                for (const auto& [text, value] : f.items) c.choice->addItem(text, value);
                grid->addWidget(c.choice, row, 1, 1, 3);
                break;
            case SearchField::Amounts:
                c.edit = new QLineEdit(Panel1);
                c.upto = new QLineEdit(Panel1);
                grid->addWidget(c.edit, row, 1);
                grid->addWidget(new QLabel(QStringLiteral("至"), Panel1), row, 2);
                grid->addWidget(c.upto, row, 3);
                if (f.couple) connect(c.edit, &QLineEdit::textEdited, c.upto, &QLineEdit::setText);
                break;
        }
        controls_.append(c);
        ++row;
    }
    // Columns 1 and 3 hold the inputs and share the spare width; the stretch row below the last
    // field keeps the rows at the top.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row, 1);

    bitbtnOk = new QPushButton(QStringLiteral("确定"), this);
    bitbtnOk->setObjectName(QStringLiteral("bitbtnOk"));
    // OK is the default button and no button is auto-default, so Enter triggers OK whichever
    // button has focus.
    bitbtnOk->setDefault(true);
    bitbtnOk->setAutoDefault(false);
    bitbtnClear = new QPushButton(QStringLiteral("清除"), this);
    bitbtnClear->setObjectName(QStringLiteral("bitbtnClear"));
    bitbtnClear->setAutoDefault(false);
    bitbtnClose = new QPushButton(QStringLiteral("取消"), this);
    bitbtnClose->setObjectName(QStringLiteral("bitbtnClose"));
    bitbtnClose->setAutoDefault(false);
    // A lambda is used because bitbtnOkClick returns a bool that the clicked signal does not take.
    connect(bitbtnOk, &QPushButton::clicked, this, [this] { bitbtnOkClick(); });
    connect(bitbtnClear, &QPushButton::clicked, this, &TfrmLookupBase::bitbtnClearClick);
    connect(bitbtnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bitbtnOk);
    buttons->addWidget(bitbtnClear);
    buttons->addWidget(bitbtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1, 1);
    layout->addLayout(buttons);
    setMinimumSize(367, 307);
}

TfrmLookupBase::~TfrmLookupBase() = default;

// Each accessor returns null for an index out of range or for a field kind that lacks that widget,
// e.g. upto() on a Text field.
QLineEdit* TfrmLookupBase::edit(int i) const { return i >= 0 && i < controls_.size() ? controls_[i].edit : nullptr; }
QLineEdit* TfrmLookupBase::upto(int i) const { return i >= 0 && i < controls_.size() ? controls_[i].upto : nullptr; }
ui::LookupCombo* TfrmLookupBase::combo(int i) const {
    return i >= 0 && i < controls_.size() ? controls_[i].combo : nullptr;
}
ui::DateEdit* TfrmLookupBase::fromDate(int i) const {
    return i >= 0 && i < controls_.size() ? controls_[i].from : nullptr;
}
ui::DateEdit* TfrmLookupBase::toDate(int i) const { return i >= 0 && i < controls_.size() ? controls_[i].to : nullptr; }

// Fields match case-insensitively; -1 when none matches.
int TfrmLookupBase::indexOf(const QString& field) const {
    for (int i = 0; i < decl_.fields.size(); ++i)
        if (decl_.fields[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Choosing a start date copies it into the end date, so a one-day range needs a single entry; an
// invalid start leaves the end alone.
void TfrmLookupBase::fromChosen(int i) {
    const Control& c = controls_[i];
    const QDate from = c.from->date();
    if (from.isValid()) c.to->setDate(from);
}

// An end date before the start is refused with a box and reset to the start date; when either date
// is invalid, nothing is checked.
void TfrmLookupBase::toChosen(int i) {
    const Control& c = controls_[i];
    const QDate from = c.from->date(), to = c.to->date();
    if (from.isValid() && to.isValid() && to < from) {
        msg::error(this, QStringLiteral("不能小于起始日期！"));
        c.to->setDate(from);
    }
}

QString TfrmLookupBase::buildConditions() const {
    ConditionBuilder b;
    for (int i = 0; i < decl_.fields.size(); ++i) {
        const SearchField& f = decl_.fields[i];
        const Control& c = controls_[i];
        switch (f.kind) {
            // Each kind maps to a builder call: Number matches a pattern, Text and Choice match
            // text, List matches the chosen key.
            case SearchField::Number: b.pattern(f.field, c.edit->text()); break;
            case SearchField::Text: b.text(f.field, c.edit->text()); break;
            case SearchField::Decimal:
                // The label, stripped of the full-width colon and both kinds of space, names the
                // field in the builder's messages.
                b.number(f.field, c.edit->text(), QString(f.label).remove(u'：').remove(u' ').remove(u'　'));
                break;
            case SearchField::List: b.key(f.field, c.combo->key()); break;
            case SearchField::Choice: b.text(f.field, c.choice->currentData().toString()); break;
            case SearchField::Amounts:
                b.amountRange(f.field, c.edit->text(), c.upto->text(), QString(f.label).remove(u'：'));
                break;
            case SearchField::Dates: {
                const QString label = QString(f.label).remove(u'：');
                // Text typed into a date edit that does not parse as a date throws a DataError
                // naming the field and the text; an empty edit is allowed.
                for (ui::DateEdit* d : {c.from, c.to})
                    if (!d->text().trimmed().isEmpty() && !d->date().isValid())
                        throw data::DataError(QStringLiteral("“%1”不是有效的日期：%2").arg(label, d->text().trimmed()));
                b.dateRange(f.field, c.from->date(), c.to->date());
                break;
            }
        }
    }
    return b.conditions();
}

bool TfrmLookupBase::bitbtnOkClick() {
    // Lookup combos commit their typed text first, so buildConditions reads the key that text
    // resolves to.
    for (const Control& c : controls_)
        if (c.combo) c.combo->commitText();
    QString built;
    if (!ui::guarded(this, [&] { built = buildConditions(); })) return false;
    // Conditions changes only after a successful build.
    Conditions = built;
    accept();
    return true;
}

// Every control is reset, blank items and null keys alike, so a later OK builds no condition from
// it.
void TfrmLookupBase::bitbtnClearClick() {
    for (const Control& c : controls_) {
        if (c.edit) c.edit->clear();
        if (c.upto) c.upto->clear();
        if (c.choice) c.choice->setCurrentIndex(0);
        if (c.combo) c.combo->setKey(QVariant());
        if (c.from) c.from->setDate({});
        if (c.to) c.to->setDate({});
    }
}

}  // namespace tessor::client
