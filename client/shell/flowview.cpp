/*
 * Lays out a page's business-flow diagram on a grid of 150×112 cells centred in the widget. Each
 * flow step whose action is supplied gets a tool button, and each "@" target gets a push button.
 * The constructor fixes the buttons and their grid places once; each resize moves the buttons, and
 * paintEvent draws the arrows from the buttons' current geometry over the stretched picture.
 */
#include "client/shell/flowview.h"

#include <QAction>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace tessor::client {

namespace {
constexpr int kCellWidth = 150;
constexpr int kCellHeight = 112;
constexpr int kButtonWidth = 112;
constexpr int kButtonHeight = 78;
}  // namespace

QString FlowView::plainCaption(const QString& name) {
    if (name == QLatin1String("@purchase")) return QStringLiteral(">>物料采购流程>>");
    if (name == QLatin1String("@produceflow")) return QStringLiteral(">>生产流程>>");
    return {};
}

FlowView::FlowView(const PageDef& page, const QHash<QString, QAction*>& actions, QWidget* parent)
    : QWidget(parent), arrows_(page.arrows) {
    for (const FlowStepDef& s : page.flow) {
        QAction* a = actions.value(QString::fromLatin1(s.action));
        // A step whose action is not in the hash gets no button and no place, so arrows to or from
        // it are skipped when painting.
        if (!a) continue;
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(36, 36));
        b->setAutoRaise(false);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedSize(kButtonWidth, kButtonHeight);
        buttons_.insert(QString::fromLatin1(s.action), b);
        places_.insert(QString::fromLatin1(s.action), Place{s.column, s.row});
    }
    // the plain buttons go right of the step that leads to them
    for (const FlowArrowDef& a : arrows_) {
        const QString to = QString::fromLatin1(a.to);
        // Only the first arrow to a given "@" name creates its button; later arrows to it reuse
        // that button and its place.
        if (!to.startsWith(u'@') || buttons_.contains(to)) continue;
        auto* b = new QPushButton(plainCaption(to), this);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedSize(kButtonWidth + 16, 34);
        connect(b, &QPushButton::clicked, this, [this, to] { Q_EMIT plainButtonClicked(to); });
        buttons_.insert(to, b);
        // A source with no place yields a zero Place, which puts the button at column 1, row 0.
        const Place from = places_.value(QString::fromLatin1(a.from));
        places_.insert(to, Place{from.column + 1, from.row});
    }
}

void FlowView::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

QSize FlowView::gridSize() const {
    int columns = 0, rows = 0;
    // Example: places in columns 0–2 and rows 0–1 give 3×150 by 2×112, a 450×224 grid.
    for (const Place& p : places_) {
        columns = std::max(columns, p.column + 1);
        rows = std::max(rows, p.row + 1);
    }
    return QSize(columns * kCellWidth, rows * kCellHeight);
}

QSize FlowView::minimumSizeHint() const { return gridSize() + QSize(40, 40); }

void FlowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void FlowView::place() {
    const QSize g = gridSize();
    const QPoint origin((width() - g.width()) / 2, (height() - g.height()) / 2);
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it) {
        const Place p = places_.value(it.key());
        // Each button is centred in its cell, so a 112-pixel step button leaves 19 pixels of cell
        // on each side.
        const QPoint centre = origin + QPoint(p.column * kCellWidth + kCellWidth / 2, p.row * kCellHeight + kCellHeight / 2);
        QAbstractButton* b = it.value();
        b->move(centre - QPoint(b->width() / 2, b->height() / 2));
    }
    update();
}

void FlowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!picture_.isNull()) p.drawPixmap(rect(), picture_);
    const QColor ink(0x1f, 0x4e, 0x79, 200);
    p.setPen(QPen(ink, 2));
    for (const FlowArrowDef& a : arrows_) {
        QAbstractButton* from = buttons_.value(QString::fromLatin1(a.from));
        QAbstractButton* to = buttons_.value(QString::fromLatin1(a.to));
        if (!from || !to) continue;
        const QRect f = from->geometry();
        const QRect t = to->geometry();
        QPainterPath path;
        QPointF end;
        QPointF dir;
        // Only a target lying wholly to the right of the source takes the elbow. Any other target,
        // even one in a column further left, takes the straight branch, between the centres of the
        // facing edges.
        if (t.left() > f.right()) {
            // right, then down or up, then right into the target
            const QPointF start(f.right() + 1, f.center().y());
            end = QPointF(t.left() - 1, t.center().y());
            // (150 − 112) / 2 = 19 pixels left of the target's edge, which is the cell border for
            // a step button, so the vertical leg runs in the gap between columns.
            const qreal midX = t.left() - (kCellWidth - kButtonWidth) / 2.0;
            path.moveTo(start);
            path.lineTo(midX, start.y());
            path.lineTo(midX, end.y());
            path.lineTo(end);
            dir = QPointF(1, 0);
        } else {
            // same column: straight down (or up)
            const bool down = t.top() > f.bottom();
            const QPointF start(f.center().x(), down ? f.bottom() + 1 : f.top() - 1);
            end = QPointF(t.center().x(), down ? t.top() - 1 : t.bottom() + 1);
            path.moveTo(start);
            path.lineTo(end);
            dir = QPointF(0, down ? 1 : -1);
        }
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        // side is dir turned a quarter turn. For dir (1, 0) the head is end, end + (−9, 5) and end
        // + (−9, −5): a tip nine pixels long and ten wide.
        const QPointF side(-dir.y(), dir.x());
        QPolygonF head;
        head << end << end - dir * 9 + side * 5 << end - dir * 9 - side * 5;
        p.setBrush(ink);
        p.drawPolygon(head);
    }
}

}  // namespace tessor::client
