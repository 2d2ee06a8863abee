/*
 * An editable combo whose drop-down is a table of record-set rows, holding a key and showing the
 * matching row's display field. The model and every lookup read the set returned by shown(); with
 * a search function, a private matches_ set is filled as the user types. key_ is the central
 * state: showKey() puts its row and text into the combo, choose() takes a key from a row and emits
 * keyChosen, and commitText() turns typed text into a key or restores the key's text. showing_
 * keeps these methods from reacting to their own updates.
 */
#include "widgets/lookupcombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

#include "dataset/filter.h"

namespace tessor::ui {

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // With no completer and NoInsert, matching is left to typed() and commitText(), and typed text
    // never becomes a new item.
    setCompleter(nullptr);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(6);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &LookupCombo::typed);
    // A row picked in the list sets the key.
    connect(this, qOverload<int>(&QComboBox::activated), this, &LookupCombo::choose);
}

LookupCombo::LookupCombo(const LookupSpec& desc, QWidget* parent) : LookupCombo(parent) { setLookup(desc); }

LookupCombo::~LookupCombo() {
    // the rows found go before the combo's own parts
    if (model_) disconnect(model_, nullptr, this, nullptr);
    delete matches_;
}

void LookupCombo::setLookup(const LookupSpec& desc) {
    spec_ = desc;
    if (desc.list)
        connect(desc.list, &QObject::destroyed, this, [this](QObject* gone) {
            // Only the current list is cleared; a list replaced by a later setLookup() is left
            // alone.
            if (gone == spec_.list) spec_.list = nullptr;
        });
    QList<Column> cols = desc.columns;
    bool hasDisplay = false;
    for (const Column& c : cols) hasDisplay |= c.field.compare(desc.displayField, Qt::CaseInsensitive) == 0;
    // The display field is always a column, added first when missing, so setModelColumn() has
    // something to show.
    if (!hasDisplay) cols.prepend(Column{desc.displayField});

    // Any old search set is deleted and searched_ emptied, so the first search runs.
    delete matches_;
    matches_ = nullptr;
    searched_.clear();
    if (desc.search) matches_ = new data::RecordSet(nullptr, this);
    model_ = new RecordSetModel(shown(), this);
    model_->setColumns(cols);
    model_->setReadOnly(true);
    displayColumn_ = model_->columnOf(desc.displayField);

    // setView() gives the combo ownership of the view, so it needs no parent here.
    view_ = new QTableView;
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setHighlightSections(false);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);

    setModel(model_);
    setView(view_);
    setModelColumn(displayColumn_);
    int width = 0;
    for (int c = 0; c < cols.size(); ++c) {
        const int w = cols[c].width > 0 ? cols[c].width : 100;
        view_->setColumnWidth(c, w);
        width += w;
    }
    // The popup is at least as wide as all columns plus the scroll bar, so no column is cut.
    view_->setMinimumWidth(width + view_->verticalScrollBar()->sizeHint().width() + 4);
    // after the combo's own handling of the list's changes
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { showKey(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { showKey(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { showKey(); });
    view_->installEventFilter(this);
    showKey();
}

QString LookupCombo::displayOf(int row) const {
    data::RecordSet* rows = shown();
    if (row < 0 || !rows || !rows->isActive()) return {};
    const int f = rows->fieldIndex(spec_.displayField);
    return f < 0 ? QString() : rows->displayText(row, f);
}

QString LookupCombo::keyDisplay(int row) const {
    // Rows found, and cases with no search set, list or key, use the shown rows; a key missing
    // from the search results is looked up in the full list.
    if (row >= 0 || !matches_ || !spec_.list || key_.isNull() || !key_.isValid()) return displayOf(row);
    // a list read on demand reads the row it lacks
    const int f = spec_.list->fieldIndex(spec_.displayField);
    const QVariant v = spec_.list->keyLookup(spec_.listKey, key_, spec_.displayField);
    // A missing field or no matching row shows blank.
    return f < 0 || v.isNull() ? QString() : data::formatValue(v, spec_.list->fieldType(f), spec_.list->fieldDef(f).format);
}

void LookupCombo::search(const QString& text) {
    // Repeating the last search on an active set does nothing.
    if (!matches_ || !spec_.search || (matches_->isActive() && text == searched_)) return;
    // what is being typed stays as it is while the drop-down's rows change
    const QString typing = lineEdit()->text();
    const int cursor = lineEdit()->cursorPosition();
    const bool was = showing_;
    showing_ = true;
    try {
        spec_.search(*matches_, text);
        searched_ = text;
    } catch (const DbError&) {
        // nothing found this time; a lost connection is told by the next action
    }
    // The edit is restored, since a model reset can rewrite the combo's text.
    if (lineEdit()->text() != typing) lineEdit()->setText(typing);
    lineEdit()->setCursorPosition(cursor);
    // showing_ is restored rather than cleared, because search() can run inside another guarded
    // call.
    showing_ = was;
}

int LookupCombo::findKey(const QVariant& key) const {
    data::RecordSet* rows = shown();
    if (key.isNull() || !key.isValid() || !rows || !rows->isActive()) return -1;
    const int f = rows->fieldIndex(spec_.listKey);
    if (f < 0) return -1;
    for (int r = 0; r < rows->recordCount(); ++r) {
        const QVariant v = rows->valueAt(r, f);
        // Null cells never match, and the first equal row wins.
        if (!v.isNull() && data::compareValues(v, key) == 0) return r;
    }
    return -1;
}

int LookupCombo::findText(const QString& text, bool prefix) const {
    data::RecordSet* rows = shown();
    if (!rows || !rows->isActive()) return -1;
    for (int r = 0; r < rows->recordCount(); ++r) {
        const QString d = displayOf(r);
        // Case-insensitive, against the formatted display text.
        if (prefix ? d.startsWith(text, Qt::CaseInsensitive) : d.compare(text, Qt::CaseInsensitive) == 0) return r;
    }
    return -1;
}

void LookupCombo::setKey(const QVariant& key) {
    key_ = key;
    showKey();
}

void LookupCombo::showKey() {
    if (showing_) return;
    showing_ = true;
    // a head's combos are shown again on every change of its row: what is shown already stays
    const int row = findKey(key_);
    // Each setter runs only on a change, since setting the index or text again resets the typing.
    if (row != currentIndex()) setCurrentIndex(row);
    if (const QString text = keyDisplay(row); lineEdit()->text() != text) lineEdit()->setText(text);
    showing_ = false;
}

void LookupCombo::choose(int row) {
    data::RecordSet* rows = shown();
    if (showing_ || readOnly_ || row < 0 || !rows || !spec_.list) return;
    const int f = rows->fieldIndex(spec_.listKey);
    if (f < 0) return;
    // The key comes from the row's listKey field.
    key_ = rows->valueAt(row, f);
    // the row found joins the list, so the key shows without reading it again
    if (matches_ && spec_.list->isActive() && !spec_.list->holdsKey(spec_.listKey, key_))
        spec_.list->adoptRow(*matches_, row);
    showKey();
    Q_EMIT keyChosen(key_);
}

bool LookupCombo::commitText() {
    if (readOnly_ || !spec_.list) {
        showKey();
        return true;
    }
    const QString text = lineEdit()->text().trimmed();
    // held means a valid key found in the shown rows, or any valid key when a search set is used,
    // since its text comes from the full list.
    const bool held = !key_.isNull() && key_.isValid() && (findKey(key_) >= 0 || matches_);
    // Unchanged text for a held key, or blank text whose key shows blank, needs no change.
    if (text == keyDisplay() && (held || text.isEmpty())) return true;
    if (text.isEmpty()) {
        // When clearing is not allowed, the key's text comes back and the call fails.
        if (!spec_.allowClear) {
            showKey();
            return false;
        }
        key_ = QVariant();
        showKey();
        Q_EMIT keyChosen(key_);
        return true;
    }
    search(text);
    int row = findText(text, false);
    // An exact match wins over a prefix match: typing "ab" with rows "abc" and "ab" picks "ab".
    if (row < 0) row = findText(text, true);
    if (row < 0) {
        showKey();
        return false;
    }
    choose(row);
    return true;
}

void LookupCombo::typed(const QString& text) {
    if (readOnly_ || !view_ || showing_) return;
    search(text);
    // Empty text selects nothing in the list.
    const int row = text.isEmpty() ? -1 : findText(text, true);
    if (!view_->isVisible()) {
        // the drop-down must not replace what is being typed
        const int cursor = lineEdit()->cursorPosition();
        showing_ = true;
        QComboBox::showPopup();
        // The base showPopup() is called directly, skipping this class's override and its search,
        // while showing_ keeps showKey() from rewriting the text.
        showing_ = false;
        if (lineEdit()->text() != text) lineEdit()->setText(text);
        lineEdit()->setCursorPosition(cursor);
    }
    if (row >= 0) {
        view_->setCurrentIndex(model_->index(row, displayColumn_));
        // The first prefix match is scrolled to the top as the current row, so Enter picks it.
        view_->scrollTo(model_->index(row, displayColumn_), QAbstractItemView::PositionAtTop);
    } else {
        view_->clearSelection();
        view_->setCurrentIndex({});
    }
}

void LookupCombo::showPopup() {
    if (readOnly_ || !view_) return;
    // A search set not yet filled is searched with the typed text, or with empty text when the
    // edit just shows the key.
    if (matches_ && !matches_->isActive()) search(lineEdit()->text() == keyDisplay() ? QString() : lineEdit()->text());
    QComboBox::showPopup();
    const int row = findKey(key_);
    if (row >= 0) view_->setCurrentIndex(model_->index(row, displayColumn_));
}

void LookupCombo::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    lineEdit()->setReadOnly(readOnly);
    if (readOnly) {
        hidePopup();
        showKey();
    }
}

bool LookupCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit()) {
        // Double clicks in the edit are reported, and the event still reaches the edit.
        if (event->type() == QEvent::MouseButtonDblClick) Q_EMIT doubleClicked();
        return false;
    }
    if (watched == view_ && event->type() == QEvent::InputMethod) {
        QApplication::sendEvent(lineEdit(), event);  // composed text, too, belongs to the edit
        return true;
    }
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        // typing goes on in the edit while the list is down
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && !view_->currentIndex().isValid()) {
            // nothing found: the list goes up and the text back to the key's
            hidePopup();
            commitText();
            return true;
        }
        const bool editing = k == Qt::Key_Backspace || k == Qt::Key_Delete || k == Qt::Key_Left ||
                             k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End;
        const bool printable = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                               !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Editing and printable keys go to the line edit; Up, Down and Enter stay with the list.
        if (editing || printable) {
            QApplication::sendEvent(lineEdit(), event);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void LookupCombo::keyPressEvent(QKeyEvent* event) {
    const int k = event->key();
    const bool passOn = k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Return || k == Qt::Key_Enter ||
                        k == Qt::Key_Escape;
    if (readOnly_) {
        // While read-only, Tab, Enter and Escape are ignored so a parent can act on them, and
        // every other key is swallowed.
        if (passOn) event->ignore();
        return;
    }
    // Delete on empty or fully selected text clears the key when allowed.
    if (k == Qt::Key_Delete && spec_.allowClear &&
        (lineEdit()->text().isEmpty() || lineEdit()->selectedText() == lineEdit()->text())) {
        key_ = QVariant();
        showKey();
        Q_EMIT keyChosen(key_);
        return;
    }
    // Enter commits the typed text first, then the combo's own handling runs.
    if (k == Qt::Key_Return || k == Qt::Key_Enter) commitText();
    QComboBox::keyPressEvent(event);
}

void LookupCombo::focusOutEvent(QFocusEvent* event) {
    // the drop-down taking the focus is part of the typing
    if (event->reason() != Qt::PopupFocusReason && !(view_ && view_->isVisible())) commitText();
    QComboBox::focusOutEvent(event);
}

// The wheel never changes the key; the ignored event goes on to the parent.
void LookupCombo::wheelEvent(QWheelEvent* event) { event->ignore(); }

void LookupCombo::mousePressEvent(QMouseEvent* event) {
    // A read-only combo does not open on a click.
    if (readOnly_) return;
    QComboBox::mousePressEvent(event);
}

}  // namespace tessor::ui
