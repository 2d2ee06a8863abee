/*
 * Paints a one-line summary strip under a DataGrid. refresh recomputes the caption text, with an
 * optional row count, and each field's sum text from the grid's record set whenever the rows or
 * their state change. paintEvent then only places these cached texts, lining each sum up under its
 * grid column and clipping the caption to end where the leftmost shown sum begins. Header resizes
 * and moves and horizontal scrolling only trigger a repaint, because they move cells without
 * changing any value.
 */
#include "widgets/sumfooter.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

#include "widgets/datagrid.h"

namespace tessor::ui {

using data::RecordSet;

// The grid's record set is read once here, so the signals stay connected to that set.
SumFooter::SumFooter(DataGrid* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    RecordSet* rs = grid->recordSet();
    for (auto signal : {&RecordSet::reset, &RecordSet::stateChanged})
        connect(rs, signal, this, &SumFooter::refresh);
    for (auto signal : {&RecordSet::rowChanged, &RecordSet::rowInserted, &RecordSet::rowRemoved})
        connect(rs, signal, this, &SumFooter::refresh);
    connect(rs, &RecordSet::rowsFetched, this, &SumFooter::refresh);
    // Layout changes shift the columns but leave the sums unchanged, so these only repaint without
    // recomputing.
    auto repaint = [this] { update(); };
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, repaint);
    connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, this, repaint);
    connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this, repaint);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    refresh();
}

void SumFooter::setCaption(const QString& caption, bool withCount) {
    caption_ = caption;
    withCount_ = withCount;
    refresh();
}

void SumFooter::addSum(const QString& field, const QString& format, const QString& column) {
    sums_.append({field, format, column.isEmpty() ? field : column, {}});
    refresh();
}

QString SumFooter::sumText(const QString& field) const {
    for (const Sum& s : sums_)
        if (s.field.compare(field, Qt::CaseInsensitive) == 0) return s.text;
    return {};
}

void SumFooter::refresh() {
    RecordSet* rs = grid_ ? grid_->recordSet() : nullptr;
    const bool active = rs && rs->isActive();
    captionText_ = caption_;
    // a paged set counts and sums the rows not read yet too
    if (withCount_) {
        // recordCount serves as the fallback when count() throws, so a database error still shows
        // a number.
        int n = active ? rs->recordCount() : 0;
        try {
            if (active) n = rs->count();
        } catch (const DbError&) {
        }
        captionText_ += QString::number(n);
    }
    for (Sum& s : sums_) {
        s.text.clear();
        // An unknown field, or an inactive set, leaves the sum's text empty and so shows nothing.
        const int f = active ? rs->fieldIndex(s.field) : -1;
        if (f < 0) continue;
        const QString format = s.format.isEmpty() ? rs->fieldDef(f).format : s.format;
        try {
            // Every sum is formatted as a Float, whatever the field's own type.
            s.text = data::formatValue(rs->sum(s.field), data::FieldType::Float, format);
        } catch (const DbError&) {
            // a lost connection is told by the next action
        }
    }
    update();
}

QSize SumFooter::sizeHint() const { return {200, qMax(28, fontMetrics().height() + 10)}; }

int SumFooter::xOfColumn(int column) const {
    // Going through global coordinates makes the grid's scroll offset and vertical header count,
    // so x is where the column starts inside this strip.
    const QPoint p = grid_->viewport()->mapToGlobal(QPoint(grid_->columnViewportPosition(column), 0));
    return mapFromGlobal(p).x();
}

void SumFooter::paintEvent(QPaintEvent*) {
    if (!grid_) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    p.setPen(palette().color(QPalette::WindowText));
    // The caption starts at the grid's left edge, even when the strip is placed further left in
    // its layout.
    const int left = mapFromGlobal(grid_->mapToGlobal(QPoint(0, 0))).x();
    int captionRight = width();
    for (const Sum& s : sums_) {
        const int c = grid_->columnOf(s.column);
        if (c < 0 || grid_->isColumnHidden(c)) continue;
        const int x = xOfColumn(c);
        // The caption may only reach the leftmost visible sum column; with a sum at x 300 and left
        // 0, the caption rectangle is 300 wide, 292 after padding.
        captionRight = qMin(captionRight, x);
        const QRect cell(x, 1, grid_->columnWidth(c), height() - 1);
        p.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, s.text);
    }
    p.drawText(QRect(left, 1, qMax(0, captionRight - left), height() - 1).adjusted(4, 0, -4, 0),
               Qt::AlignLeft | Qt::AlignVCenter, captionText_);
}

}  // namespace tessor::ui
