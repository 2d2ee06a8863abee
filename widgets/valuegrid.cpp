/*
 * Lays out captioned read-only value labels in a grid. Each addCaption call takes the next
 * caption/value slot, filling perRow pairs per row, and the value or layout goes in the column to
 * the caption's right.
 */
#include "widgets/valuegrid.h"

#include <QLabel>

namespace tessor::ui {

ValueGrid::ValueGrid(QWidget* parent, int perRow) : QGridLayout(parent), parent_(parent), perRow_(perRow) {
    // The last value column is perRow*2-1; with perRow 2 that is column 3, so it takes the spare
    // width.
    setColumnStretch(perRow * 2 - 1, 1);
}

// The slot comes from the running count; with perRow 2, the fourth item (count_ 3) lands in row 1,
// column 2.
void ValueGrid::addCaption(const QString& caption, int* row, int* column) {
    *row = count_ / perRow_;
    *column = (count_ % perRow_) * 2;
    ++count_;
    addWidget(new QLabel(caption, parent_), *row, *column);
}

QLabel* ValueGrid::addValue(const QString& caption, bool framed) {
    auto* value = new QLabel(parent_);
    value->setMinimumWidth(120);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (framed) value->setFrameShape(QFrame::StyledPanel);
    int row, column;
    addCaption(caption, &row, &column);
    addWidget(value, row, column + 1);
    return value;
}

void ValueGrid::addLayout(const QString& caption, QLayout* layout) {
    int row, column;
    addCaption(caption, &row, &column);
    QGridLayout::addLayout(layout, row, column + 1);
}

}  // namespace tessor::ui
