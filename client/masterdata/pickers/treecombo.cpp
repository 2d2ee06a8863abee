/*
 * Replaces the lookup combo's drop-down with a popup tree over a TreeModel built from the same
 * list, nesting rows by the parent field. Opening the popup selects the row whose key field equals
 * the current key, places the popup under or above the combo inside the screen and gives it focus.
 * A click, an activation or Return on a node chooses it through chooseKey, which sets the key and
 * emits keyChosen; Escape only closes the popup. chosenValue reads any field of the chosen row
 * back from the list.
 */
#include "client/masterdata/pickers/treecombo.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTreeView>

#include "dataset/filter.h"
#include "widgets/datatree.h"

namespace tessor::client {

TreeCombo::TreeCombo(const ui::LookupSpec& desc, const QString& parentField, QWidget* parent)
    : LookupCombo(desc, parent) {
    tree_ = new QTreeView(this);
    // Qt::Popup makes the tree its own top-level window, closed by a click outside it, although it
    // is a child of the combo.
    tree_->setWindowFlags(Qt::Popup);
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    model_ = new ui::TreeModel(desc.list, desc.listKey, parentField, this);
    model_->setColumns({{desc.displayField}});
    tree_->setModel(model_);
    // The filter lets Escape and Return on the tree be handled in eventFilter before the tree sees
    // them.
    tree_->installEventFilter(this);
    connect(tree_, &QTreeView::clicked, this, &TreeCombo::chooseIndex);
    connect(tree_, &QTreeView::activated, this, &TreeCombo::chooseIndex);
}

void TreeCombo::showPopup() {
    // A read-only combo, or one without a list, does not open.
    if (isReadOnly() || !lookup().list) return;
    tree_->expandAll();
    // A linear scan of the list finds the row to select; it gives -1 when the key is null, the key
    // field is missing or no value matches.
    const int row = [&] {
        const data::RecordSet* list = lookup().list;
        const int f = list->fieldIndex(lookup().listKey);
        for (int r = 0; f >= 0 && !key().isNull() && r < list->recordCount(); ++r)
            if (data::compareValues(list->valueAt(r, f), key()) == 0) return r;
        return -1;
    }();
    const QModelIndex current = model_->indexOfRow(row);
    // For -1 or a row outside the model the index is invalid, and the selection is cleared
    // instead.
    if (current.isValid()) {
        tree_->setCurrentIndex(current);
        tree_->scrollTo(current);
    } else {
        tree_->clearSelection();
    }
    // The popup is at least 260 pixels wide and always 260 high.
    const int width = qMax(this->width(), 260);
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // A popup that would pass the screen bottom opens above the combo: combo top at global y
        // 900, height 24 gives y 924; with the bottom at 1040, 924 + 260 exceeds it, so y becomes
        // 900 - 260 = 640.
        if (at.y() + 260 > avail.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - 260);
        // The right edge is kept on screen: with the area 0 to 1919 and width 300, x 1800 becomes
        // 1619; qMax keeps the upper bound from falling below the left edge.
        at.setX(qBound(avail.left(), at.x(), qMax(avail.left(), avail.right() - width)));
    }
    tree_->setGeometry(QRect(at, QSize(width, 260)));
    tree_->show();
    tree_->setFocus();
}

void TreeCombo::hidePopup() {
    tree_->hide();
    LookupCombo::hidePopup();
}

QVariant TreeCombo::chosenValue(const QString& field) const {
    const data::RecordSet* list = lookup().list;
    if (!list || key().isNull()) return {};
    return list->lookup(lookup().listKey, {key()}, field);
}

void TreeCombo::chooseKey(const QVariant& key) {
    if (isReadOnly()) return;
    setKey(key);
    Q_EMIT keyChosen(key);
}

void TreeCombo::chooseIndex(const QModelIndex& index) {
    const int row = model_->rowOf(index);
    const data::RecordSet* list = lookup().list;
    // The popup closes even when the index is not a row of the list.
    tree_->hide();
    if (row < 0 || !list) return;
    // The key is read from the list's key field of the model's row, so the choice goes through
    // chooseKey as a user choice would.
    chooseKey(list->valueAt(row, list->fieldIndex(lookup().listKey)));
    setFocus();
}

bool TreeCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape closes the popup without changing the key, and the event is consumed.
        if (key->key() == Qt::Key_Escape) {
            tree_->hide();
            setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            chooseIndex(tree_->currentIndex());
            return true;
        }
        // Other keys reach the tree for navigation.
        return false;
    }
    // Events on other watched objects keep the base combo's handling.
    return LookupCombo::eventFilter(watched, event);
}

}  // namespace tessor::client
