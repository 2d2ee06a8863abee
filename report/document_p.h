#pragma once

// The page model shared by the layout (render.cpp) and the painting (document.cpp).

#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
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

// Ops made the first time a page is painted: a long table's cells cost more to make than
// the rest of its layout, and a preview shows one page at a time.
class LateOps {
public:
    explicit LateOps(std::function<std::vector<Op>()> make) : make_(std::move(make)) {}
    const std::vector<Op>& ops() const {
        if (!ops_) ops_ = make_();
        return *ops_;
    }

private:
    std::function<std::vector<Op>()> make_;
    mutable std::optional<std::vector<Op>> ops_;
};

struct PageData {
    QSizeF size;  // mm, as oriented
    Orientation orientation = Orientation::Portrait;
    int number = 1;
    int count = 1;
    std::vector<Op> ops;
    std::vector<std::shared_ptr<const LateOps>> late;  // painted after ops, in this order

    // Every op of the page, the late ones made now if they were not yet.
    std::vector<Op> allOps() const {
        std::vector<Op> all = ops;
        for (const auto& l : late) all.insert(all.end(), l->ops().begin(), l->ops().end());
        return all;
    }
};

struct Document::Data {
    QList<PageData> pages;
    QStringList warnings;
    QString title;
};

}  // namespace tessor::report
