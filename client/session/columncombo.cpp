/*
 * ColumnCombo is a QComboBox backed by a QStandardItemModel and a QTableView pop-up. setColumns
 * sets the heads and widths, addRow appends rows, and the key stored on each row's first cell is
 * read back by keyAt and findKey.
 */
#include "client/session/columncombo.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

namespace tessor::client {

ColumnCombo::ColumnCombo(QWidget* parent) : QComboBox(parent), model_(new QStandardItemModel(this)) {
    auto* view = new QTableView(this);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    view->setShowGrid(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(model_);
    setView(view);
    setModelColumn(0);
}

void ColumnCombo::setColumns(const QStringList& heads, const QList<int>& widthsInChars) {
    model_->setColumnCount(int(heads.size()));
    model_->setHorizontalHeaderLabels(heads);
    widths_ = widthsInChars;
}

void ColumnCombo::clearRows() { model_->removeRows(0, model_->rowCount()); }

void ColumnCombo::addRow(const QStringList& cells, const QVariant& key) {
    QList<QStandardItem*> items;
    for (const QString& c : cells) items << new QStandardItem(c);
    // Stored on the first cell, the model column shown, so itemData and findData find the key
    // there.
    items.first()->setData(key, Qt::UserRole);
    model_->appendRow(items);
}

void ColumnCombo::showPopup() {
    auto* table = static_cast<QTableView*>(view());
    // Each column is as wide as the larger of its width in '0' characters and its widest cell,
    // plus 16; for example 10 chars at 7 px gives 70, a 90-px cell gives 106.
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int total = 0;
    for (int i = 0; i < widths_.size(); ++i) {
        int content = 0;
        for (int r = 0; r < model_->rowCount(); ++r)
            content = std::max(content, fontMetrics().horizontalAdvance(model_->index(r, i).data().toString()));
        const int w = std::max(widths_[i] * charWidth, content) + 16;
        table->setColumnWidth(i, w);
        total += w;
    }
    table->setMinimumWidth(total + 4);
    QComboBox::showPopup();
}

void ColumnCombo::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    const Qt::FocusReason r = event->reason();
    // Drops down only on Tab or Backtab entry into an enabled, non-empty combo, deferred a turn
    // and skipped if focus has already left.
    if ((r == Qt::TabFocusReason || r == Qt::BacktabFocusReason) && isEnabled() && count() > 0)
        QTimer::singleShot(0, this, [this] {
            if (hasFocus()) showPopup();
        });
}

void ColumnCombo::keyPressEvent(QKeyEvent* event) {
    // Enter is consumed and reported as enterPressed, so QComboBox never sees it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT enterPressed();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

}  // namespace tessor::client
