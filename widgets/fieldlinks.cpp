/*
 * Binds editor widgets to fields of one record set, so each editor shows the current row and
 * writes typed values back. Each Link holds the editor kind, a guarded widget pointer, the field
 * and the text last shown. byWidget_ maps each widget, and a date edit's inner line edit, to its
 * index in links_. Record-set signals drive showAll() and applyReadOnly(), and editing ends in
 * commitLink(), which writes through write() under guarded(). The showing_, busy_ and held_ flags
 * stop display updates, error boxes and bulk changes from feeding back into writes.
 */
#include "widgets/fieldlinks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

#include "dataset/filter.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"
#include "widgets/recordsetmodel.h"

namespace tessor::ui {

using data::FieldType;
using data::RecordSet;

namespace {

// Numeric fields get right alignment and unformatted text while they are being typed.
bool numeric(FieldType t) { return t == FieldType::Integer || t == FieldType::Float || t == FieldType::Decimal; }

}  // namespace

FieldLinks::FieldLinks(RecordSet* rs, QWidget* window) : QObject(window), rs_(rs), window_(window) {
    // A new or reset row drops anything typed; stateChanged also switches read-only before
    // showing.
    connect(rs, &RecordSet::currentChanged, this, [this] { showAll(false); });
    connect(rs, &RecordSet::reset, this, [this] { showAll(false); });
    connect(rs, &RecordSet::stateChanged, this, [this] {
        applyReadOnly();
        showAll(false);
    });
    connect(rs, &RecordSet::rowChanged, this, [this](int row) {
        // A change to the current row keeps text still being typed, so an update to another field
        // does not erase it.
        if (row == rs_->currentIndex()) showAll(true);
    });
}

void FieldLinks::add(Kind kind, QWidget* widget, const QString& field, const QList<ComboItem>& items) {
    // links_ is only ever appended to, so the index stays valid and the closures capture it rather
    // than the widget.
    const int i = int(links_.size());
    links_.append(Link{kind, widget, field, items, {}});
    byWidget_.insert(widget, i);
    // Only the map entry goes; the Link stays with a null QPointer, which show(), typed() and
    // applyReadOnly() skip.
    connect(widget, &QObject::destroyed, this, [this, widget] { byWidget_.remove(widget); });
    widget->installEventFilter(this);
    if (kind == Kind::Line || kind == Kind::Memo || kind == Kind::Date || kind == Kind::Lookup)
        registerCommit(widget, this, [this, i] { return commitLink(i); });
    applyReadOnly();
    show(links_[i]);
}

void FieldLinks::link(QLineEdit* edit, const QString& field) {
    add(Kind::Line, edit, field);
    // The index is looked up again instead of captured, so a widget already destroyed gives -1 and
    // commitLink() does nothing.
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] { commitLink(byWidget_.value(edit, -1)); });
}

void FieldLinks::link(QPlainTextEdit* memo, const QString& field) { add(Kind::Memo, memo, field); }

void FieldLinks::link(DateEdit* edit, const QString& field) {
    add(Kind::Date, edit, field);
    edit->lineEdit()->installEventFilter(this);
    // The inner line edit maps to the same link, so its focus and key events commit and show the
    // date.
    byWidget_.insert(edit->lineEdit(), byWidget_.value(edit));
    connect(edit, &DateEdit::editingFinished, this, [this, edit] { commitLink(byWidget_.value(edit, -1)); });
}

void FieldLinks::link(QCheckBox* box, const QString& field) {
    add(Kind::Check, box, field);
    connect(box, &QCheckBox::clicked, this, [this, box](bool checked) {
        const int i = byWidget_.value(box, -1);
        // A Boolean is stored as 1 or 0, written at once on each click.
        if (i >= 0 && !showing_) write(links_[i], checked ? 1 : 0);
    });
}

void FieldLinks::link(QComboBox* combo, const QString& field, const QList<ComboItem>& items) {
    if (!items.isEmpty()) {
        combo->clear();
        for (const ComboItem& item : items) combo->addItem(item.first, item.second);
    }
    add(Kind::Combo, combo, field, items);
    if (combo->lineEdit()) combo->lineEdit()->installEventFilter(this);
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this, combo](int index) {
        const int i = byWidget_.value(combo, -1);
        // Without fixed items the combo's text is the stored value; with them, the item's data is
        // stored.
        if (i < 0 || showing_ || index < 0) return;
        Link& l = links_[i];
        write(l, l.items.isEmpty() ? QVariant(combo->itemText(index)) : combo->itemData(index));
    });
    if (combo->isEditable())
        registerCommit(combo, this, [this, combo] { return commitLink(byWidget_.value(combo, -1)); });
}

void FieldLinks::link(LookupCombo* combo, const QString& field) {
    add(Kind::Lookup, combo, field);
    connect(combo, &LookupCombo::keyChosen, this, [this, combo](const QVariant& key) {
        const int i = byWidget_.value(combo, -1);
        if (i >= 0 && !showing_) write(links_[i], key);
    });
}

void FieldLinks::link(QLabel* label, const QString& field) { add(Kind::Label, label, field); }

bool FieldLinks::readOnly(const Link& link) const {
    // Everything is read-only when forced, when the record set is gone or when it is not editing;
    // otherwise an unknown field, a read-only field or a non-Data kind is read-only.
    if (forced_ || !rs_ || !rs_->isEditing()) return true;
    const int f = rs_->fieldIndex(link.field);
    return f < 0 || rs_->fieldDef(f).readOnly || rs_->fieldDef(f).kind != data::FieldKind::Data;
}

void FieldLinks::setReadOnly(bool readOnly) {
    forced_ = readOnly;
    applyReadOnly();
}

void FieldLinks::setTabStop(Link& link, bool on) {
    // A date edit's tab stop lives on its inner line edit, its focus proxy.
    QWidget* w = link.kind == Kind::Date ? static_cast<DateEdit*>(link.widget.data())->lineEdit() : link.widget.data();
    const Qt::FocusPolicy policy = w->focusPolicy();
    // untabbed records that this code removed the Tab bit, so turning it on again never gives a
    // tab stop to a control that had none.
    if (!on && (policy & Qt::TabFocus)) {
        w->setFocusPolicy(Qt::FocusPolicy(policy & ~Qt::TabFocus));
        link.untabbed = true;
    } else if (on && link.untabbed) {
        // a window that took the control out of focus since keeps it so
        if (policy != Qt::NoFocus) w->setFocusPolicy(Qt::FocusPolicy(policy | Qt::TabFocus));
        link.untabbed = false;
    }
}

void FieldLinks::applyReadOnly() {
    // While held, the change is only noted; release() applies it once.
    if (held_ > 0) {
        heldChanges_ = true;
        return;
    }
    for (Link& l : links_) {
        if (!l.widget) continue;
        const bool ro = readOnly(l);
        if (l.kind != Kind::Label) setTabStop(l, !ro);
        switch (l.kind) {
            case Kind::Line: static_cast<QLineEdit*>(l.widget.data())->setReadOnly(ro); break;
            case Kind::Memo: static_cast<QPlainTextEdit*>(l.widget.data())->setReadOnly(ro); break;
            case Kind::Date: static_cast<DateEdit*>(l.widget.data())->setReadOnly(ro); break;
            case Kind::Lookup: static_cast<LookupCombo*>(l.widget.data())->setReadOnly(ro); break;
            case Kind::Combo: {
                auto* combo = static_cast<QComboBox*>(l.widget.data());
                if (combo->lineEdit()) combo->lineEdit()->setReadOnly(ro);
                break;
            }
            case Kind::Check:
            case Kind::Label: break;  // check boxes and combos refuse input in eventFilter
        }
    }
}

QString FieldLinks::editorText(const Link& link) const {
    QWidget* w = link.widget;
    switch (link.kind) {
        case Kind::Line: return static_cast<QLineEdit*>(w)->text();
        case Kind::Memo: return static_cast<QPlainTextEdit*>(w)->toPlainText();
        case Kind::Date: return static_cast<DateEdit*>(w)->text();
        case Kind::Combo: return static_cast<QComboBox*>(w)->currentText();
        // Check boxes and labels have no text of their own, so they report what was shown and
        // never count as typed.
        default: return link.shown;
    }
}

bool FieldLinks::typed(const Link& link) const {
    if (!link.widget) return false;
    if (link.kind == Kind::Lookup) return false;
    // Typed means the text differs from what show() last put in: with "12.50" shown, typing "12.5"
    // counts as typed even though the number is equal.
    return editorText(link) != link.shown;
}

void FieldLinks::show(Link& link) {
    if (!link.widget) return;
    const int f = rs_ ? rs_->fieldIndex(link.field) : -1;
    // With no field, an inactive set or no current row, a null value is shown.
    const QVariant v = (f >= 0 && rs_ && rs_->isActive() && rs_->currentIndex() >= 0) ? rs_->value(f) : QVariant();
    const FieldType type = f >= 0 ? rs_->fieldType(f) : FieldType::String;
    const QString format = f >= 0 ? rs_->fieldDef(f).format : QString();
    const QString text = data::formatValue(v, type, format);
    // showing_ keeps the signals raised by the setters below from being taken as user input and
    // written back.
    showing_ = true;
    switch (link.kind) {
        case Kind::Line: {
            auto* edit = static_cast<QLineEdit*>(link.widget.data());
            // each setting below redraws or sets the text again even when it is unchanged, and a
            // bill's head is shown again on every change of its row
            if (numeric(type) && edit->alignment() != (Qt::AlignRight | Qt::AlignVCenter))
                edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (f >= 0 && type == FieldType::String && rs_->fieldDef(f).size > 0 &&
                edit->maxLength() != rs_->fieldDef(f).size)
                edit->setMaxLength(rs_->fieldDef(f).size);
            // a number being typed is shown without its format
            const bool raw = numeric(type) && edit->hasFocus() && !readOnly(link);
            // A focused, editable numeric edit shows editText()'s form instead of the formatted
            // text, so the user edits the plain number.
            link.shown = raw ? RecordSetModel::editText(v, type) : text;
            if (edit->text() != link.shown) {
                edit->setText(link.shown);
                // The cursor goes to the end of a number being typed, and to the start otherwise
                // so long text shows its beginning.
                edit->setCursorPosition(raw ? int(link.shown.size()) : 0);
            }
            break;
        }
        case Kind::Memo: {
            auto* memo = static_cast<QPlainTextEdit*>(link.widget.data());
            link.shown = v.toString();
            if (memo->toPlainText() != link.shown) memo->setPlainText(link.shown);
            break;
        }
        case Kind::Date: {
            auto* edit = static_cast<DateEdit*>(link.widget.data());
            // A DateTime field shows only its day.
            edit->setDate(type == FieldType::DateTime ? v.toDateTime().date() : v.toDate());
            link.shown = edit->text();
            break;
        }
        // A null value shows unchecked.
        case Kind::Check: static_cast<QCheckBox*>(link.widget.data())->setChecked(!v.isNull() && v.toBool()); break;
        case Kind::Combo: {
            auto* combo = static_cast<QComboBox*>(link.widget.data());
            int index = -1;
            if (link.items.isEmpty()) {
                index = combo->findText(v.toString());
            } else {
                // The first item comparing equal wins; null values never match, so a null field
                // leaves the combo with no selection.
                for (int i = 0; i < link.items.size() && index < 0; ++i)
                    if (!v.isNull() && !link.items[i].second.isNull() &&
                        data::compareValues(v, link.items[i].second) == 0)
                        index = i;
            }
            combo->setCurrentIndex(index);
            // An editable combo shows a value outside its list as free text.
            if (combo->isEditable() && index < 0) combo->setEditText(v.toString());
            link.shown = combo->currentText();
            break;
        }
        case Kind::Lookup: static_cast<LookupCombo*>(link.widget.data())->setKey(v); break;
        case Kind::Label: static_cast<QLabel*>(link.widget.data())->setText(text); break;
    }
    showing_ = false;
}

void FieldLinks::showAll(bool keepTyped) {
    if (held_ > 0) {
        heldChanges_ = true;
        return;
    }
    for (Link& l : links_)
        if (!(keepTyped && typed(l))) show(l);
}

void FieldLinks::refresh() {
    applyReadOnly();
    showAll(false);
}

void FieldLinks::release() {
    // Holds nest: only the outermost release refreshes, and only if something changed meanwhile; a
    // release with no hold does nothing.
    if (held_ == 0 || --held_ > 0 || !heldChanges_) return;
    heldChanges_ = false;
    refresh();
}

bool FieldLinks::write(Link& link, const QVariant& value) {
    if (!rs_) return false;
    // busy_ stays set while the error box of a refusal is up, so commitLink() calls from its focus
    // changes return at once.
    QScopedValueRollback<bool> busy(busy_, true);
    const bool ok = guarded(window_, [&] { rs_->setValue(link.field, value); }, QStringLiteral("存盘失败!"));
    // Shown again after success or refusal, so the field's formatted value replaces the typed
    // text.
    show(link);
    lastWriteOk_ = ok;
    return ok;
}

bool FieldLinks::commitLink(int i) {
    // A bad index, or a call made while show() fills editors, counts as success.
    if (i < 0 || i >= links_.size() || showing_) return true;
    // the box of a refusal took the focus: that is no new entry to write and refuse again
    if (busy_) return false;
    QScopedValueRollback<bool> busy(busy_, true);
    Link& l = links_[i];
    // A missing or read-only editor has nothing new to write.
    if (!l.widget || readOnly(l)) return true;
    if (l.kind == Kind::Lookup) {
        // a new key arrives through keyChosen and write(); text that fits no row goes back
        lastWriteOk_ = true;
        static_cast<LookupCombo*>(l.widget.data())->commitText();
        return lastWriteOk_;
    }
    if (!typed(l)) return true;
    if (l.kind == Kind::Date) {
        // what a date edit holds is a day, whatever the field keeps
        const QString text = editorText(l).trimmed();
        const QDate day = DateEdit::parse(text);
        if (!text.isEmpty() && !day.isValid()) {
            const QString label = rs_->fieldIndex(l.field) >= 0 ? rs_->fieldDef(l.field).displayLabel() : l.field;
            msg::error(window_, QStringLiteral("“%1”不是有效的日期（%2）").arg(text, label));
            show(l);
            // The unparsable text is replaced by the field's value, and the call fails without
            // writing.
            return lastWriteOk_ = false;
        }
        // Blank text clears the field with an empty string; otherwise the parsed day is written
        // whichever of the four forms was typed.
        return write(l, text.isEmpty() ? QVariant(QString()) : QVariant(day));
    }
    // Other kinds write the raw text, leaving any conversion to setValue().
    return write(l, editorText(l));
}

bool FieldLinks::commit() {
    bool ok = true;
    // The call comes before the &&, so every link is committed even after one fails.
    for (int i = 0; i < links_.size(); ++i) ok = commitLink(i) && ok;
    return ok;
}

bool FieldLinks::eventFilter(QObject* watched, QEvent* event) {
    const int i = byWidget_.value(watched, -1);
    if (i < 0 || i >= links_.size()) return false;
    Link& l = links_[i];
    switch (event->type()) {
        case QEvent::FocusIn:
            if (l.kind == Kind::Line && !readOnly(l)) show(l);  // a number shows unformatted while typed
            break;
        case QEvent::FocusOut:
            // Focus lost to a popup, such as a combo list or the calendar, does not end the
            // editing.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) break;
            if (l.kind == Kind::Line || l.kind == Kind::Memo || l.kind == Kind::Date ||
                (l.kind == Kind::Combo && static_cast<QComboBox*>(l.widget.data())->isEditable())) {
                commitLink(i);
                // Once focus leaves, the line edit is shown again, so a number returns to its
                // formatted form.
                if (l.kind == Kind::Line) show(l);
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            // Check boxes and combos have no read-only setting, so mouse and wheel input is eaten
            // here instead.
            if ((l.kind == Kind::Check || l.kind == Kind::Combo) && readOnly(l)) return true;
            break;
        case QEvent::KeyPress: {
            const int k = static_cast<QKeyEvent*>(event)->key();
            // Tab, Backtab and Enter still pass, so focus can move over a read-only control.
            if ((l.kind == Kind::Check || l.kind == Kind::Combo) && readOnly(l) && k != Qt::Key_Tab &&
                k != Qt::Key_Backtab && k != Qt::Key_Return && k != Qt::Key_Enter)
                return true;
            break;
        }
        default: break;
    }
    return false;
}

}  // namespace tessor::ui
