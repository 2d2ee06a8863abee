#pragma once

// The page model shared by the layout (render.cpp) and the painting (document.cpp).

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <vector>

#include "report/document.h"
#include "report/report.h"

namespace tessor::report {

// Fonts are sized in pixels of 0.01 mm, so layout and painting agree on every device.
inline constexpr double UnitsPerMm = 100.0;

struct Op {
    enum class Kind { Text, PageNumber, Line, Rect, Image };
    Kind kind = Kind::Text;
    QRectF rect;  // mm on the page
    QPointF p1, p2;
    QStringList lines;
    double lineHeight = 0;  // mm
    QFont font;
    Align align = Align::Left;
    bool vcenter = false;
    double pen = 0.2;  // mm; 0: no outline
    QColor fill;
    QImage image;
    QString pattern;  // page numbers: %1 page, %2 count
};

struct PageData {
    QSizeF size;  // mm, as oriented
    Orientation orientation = Orientation::Portrait;
    int number = 1;
    int count = 1;
    std::vector<Op> ops;
};

struct Document::Data {
    QList<PageData> pages;
    QStringList warnings;
    QString title;
};

}  // namespace tessor::report
