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
    setCompleter(nullptr);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(6);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &LookupCombo::typed);
    connect(this, qOverload<int>(&QComboBox::activated), this, &LookupCombo::choose);
}

LookupCombo::LookupCombo(const LookupSpec& desc, QWidget* parent) : LookupCombo(parent) { setLookup(desc); }

void LookupCombo::setLookup(const LookupSpec& desc) {
    spec_ = desc;
    if (desc.list)
        connect(desc.list, &QObject::destroyed, this, [this](QObject* gone) {
            if (gone == spec_.list) spec_.list = nullptr;
        });
    QList<Column> cols = desc.columns;
    bool hasDisplay = false;
    for (const Column& c : cols) hasDisplay |= c.field.compare(desc.displayField, Qt::CaseInsensitive) == 0;
    if (!hasDisplay) cols.prepend(Column{desc.displayField});

    model_ = new RecordSetModel(desc.list, this);
    model_->setColumns(cols);
    model_->setReadOnly(true);
    displayColumn_ = model_->columnOf(desc.displayField);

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
    view_->setMinimumWidth(width + view_->verticalScrollBar()->sizeHint().width() + 4);
    // after the combo's own handling of the list's changes
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { showKey(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { showKey(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { showKey(); });
    view_->installEventFilter(this);
    showKey();
}

QString LookupCombo::displayOf(int row) const {
    if (row < 0 || !spec_.list) return {};
    const int f = spec_.list->fieldIndex(spec_.displayField);
    return f < 0 ? QString() : spec_.list->displayText(row, f);
}

int LookupCombo::findKey(const QVariant& key) const {
    if (key.isNull() || !key.isValid() || !spec_.list) return -1;
    const int f = spec_.list->fieldIndex(spec_.listKey);
    if (f < 0) return -1;
    for (int r = 0; r < spec_.list->recordCount(); ++r) {
        const QVariant v = spec_.list->valueAt(r, f);
        if (!v.isNull() && data::compareValues(v, key) == 0) return r;
    }
    return -1;
}

int LookupCombo::findText(const QString& text, bool prefix) const {
    if (!spec_.list) return -1;
    for (int r = 0; r < spec_.list->recordCount(); ++r) {
        const QString d = displayOf(r);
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
    const int row = findKey(key_);
    setCurrentIndex(row);
    lineEdit()->setText(displayOf(row));
    showing_ = false;
}

void LookupCombo::choose(int row) {
    if (showing_ || readOnly_ || row < 0 || !spec_.list) return;
    const int f = spec_.list->fieldIndex(spec_.listKey);
    if (f < 0) return;
    key_ = spec_.list->valueAt(row, f);
    showKey();
    Q_EMIT keyChosen(key_);
}

bool LookupCombo::commitText() {
    if (readOnly_ || !spec_.list) {
        showKey();
        return true;
    }
    const QString text = lineEdit()->text().trimmed();
    const int current = findKey(key_);
    if (text == displayOf(current) && (current >= 0 || text.isEmpty())) return true;
    if (text.isEmpty()) {
        if (!spec_.allowClear) {
            showKey();
            return false;
        }
        key_ = QVariant();
        showKey();
        Q_EMIT keyChosen(key_);
        return true;
    }
    int row = findText(text, false);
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
    const int row = text.isEmpty() ? -1 : findText(text, true);
    if (!view_->isVisible()) {
        // the drop-down must not replace what is being typed
        const int cursor = lineEdit()->cursorPosition();
        showing_ = true;
        QComboBox::showPopup();
        showing_ = false;
        if (lineEdit()->text() != text) lineEdit()->setText(text);
        lineEdit()->setCursorPosition(cursor);
    }
    if (row >= 0) {
        view_->setCurrentIndex(model_->index(row, displayColumn_));
        view_->scrollTo(model_->index(row, displayColumn_), QAbstractItemView::PositionAtTop);
    } else {
        view_->clearSelection();
        view_->setCurrentIndex({});
    }
}

void LookupCombo::showPopup() {
    if (readOnly_ || !view_) return;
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
        if (passOn) event->ignore();
        return;
    }
    if (k == Qt::Key_Delete && spec_.allowClear &&
        (lineEdit()->text().isEmpty() || lineEdit()->selectedText() == lineEdit()->text())) {
        key_ = QVariant();
        showKey();
        Q_EMIT keyChosen(key_);
        return;
    }
    if (k == Qt::Key_Return || k == Qt::Key_Enter) commitText();
    QComboBox::keyPressEvent(event);
}

void LookupCombo::focusOutEvent(QFocusEvent* event) {
    // the drop-down taking the focus is part of the typing
    if (event->reason() != Qt::PopupFocusReason && !(view_ && view_->isVisible())) commitText();
    QComboBox::focusOutEvent(event);
}

void LookupCombo::wheelEvent(QWheelEvent* event) { event->ignore(); }

void LookupCombo::mousePressEvent(QMouseEvent* event) {
    if (readOnly_) return;
    QComboBox::mousePressEvent(event);
}

}  // namespace tessor::ui
