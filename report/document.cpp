/*
 * Holds laid-out pages and sends them to screens, printers and PDF files. A Document points to
 * shared page data, so copies are cheap; append builds new data instead of changing the shared
 * one. paint draws one page's ops in a space of 0.01 mm units scaled to the device. paintPages
 * feeds pages in order to a paged device and sets each page's size and orientation before starting
 * it. writePdf and print prepare the device and then call paintPages.
 */
#include "report/document.h"

#include <QFile>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "report/document_p.h"

namespace tessor::report {

Document::Document() : d_(std::make_shared<Data>()) {}
Document::Document(std::shared_ptr<Data> d) : d_(std::move(d)) {}
Document::~Document() = default;
Document::Document(const Document&) = default;
Document& Document::operator=(const Document&) = default;

int Document::pageCount() const { return int(d_->pages.size()); }

QSizeF Document::pageSize(int page) const {
    return page >= 0 && page < d_->pages.size() ? d_->pages[page].size : QSizeF();
}

QString Document::title() const { return d_->title; }
QStringList Document::warnings() const { return d_->warnings; }

void Document::append(const Document& other) {
    auto d = std::make_shared<Data>(*d_);  // copies share pages; keep ours unchanged for them
    d->pages += other.d_->pages;
    // Warnings already present are not added twice, and the existing order is kept.
    for (const QString& w : other.d_->warnings)
        if (!d->warnings.contains(w)) d->warnings << w;
    // The first non-empty title wins.
    if (d->title.isEmpty()) d->title = other.d_->title;
    d_ = std::move(d);
}

namespace {

Qt::Alignment qtAlign(Align a) {
    switch (a) {
    case Align::Center: return Qt::AlignHCenter;
    case Align::Right: return Qt::AlignRight;
    case Align::Left: break;
    }
    return Qt::AlignLeft;
}

// Millimetres to painter units: x = 12.5 mm becomes 1250.
QRectF units(const QRectF& mm) {
    return QRectF(mm.x() * UnitsPerMm, mm.y() * UnitsPerMm, mm.width() * UnitsPerMm, mm.height() * UnitsPerMm);
}

void paintText(QPainter& p, const Op& op, const QStringList& lines) {
    p.setFont(op.font);
    p.setPen(Qt::black);
    const double lh = op.lineHeight;
    double y = op.rect.top();
    // With vcenter the block of lines is centred: a 10 mm rect holding two 4 mm lines starts 1 mm
    // below its top.
    if (op.vcenter) y += (op.rect.height() - lh * lines.size()) / 2;
    for (const QString& line : lines) {
        // Empty lines draw nothing but still take their height; TextDontClip lets text wider than
        // the rect show in full.
        if (!line.isEmpty())
            p.drawText(units(QRectF(op.rect.left(), y, op.rect.width(), lh)),
                       int(qtAlign(op.align) | Qt::AlignTop | Qt::TextDontClip), line);
        y += lh;
    }
}

}  // namespace

void Document::paint(int page, QPainter& p, double dotsPerMm) const {
    if (page < 0 || page >= d_->pages.size()) return;
    const PageData& pg = d_->pages[page];
    p.save();
    // Ops are in 0.01 mm units, so the scale converts them to device dots: at 300 dpi (about 11.81
    // dots per mm) one unit is about 0.118 dots. save/restore hand the painter back to the caller
    // unchanged.
    p.scale(dotsPerMm / UnitsPerMm, dotsPerMm / UnitsPerMm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    auto paintOp = [&](const Op& op) {
        // The op's pen width is in mm and is converted to the scaled units as well.
        QPen pen(Qt::black, op.pen * UnitsPerMm);
        pen.setJoinStyle(Qt::MiterJoin);
        switch (op.kind) {
        case Op::Kind::Text:
            if (op.fill.isValid()) p.fillRect(units(op.rect), op.fill);
            paintText(p, op, op.lines);
            break;
        case Op::Kind::PageNumber:
            // The page's own number and count fill the pattern: "Page %1 of %2" on page 3 of 10
            // gives "Page 3 of 10". Appended documents therefore keep their own numbering.
            paintText(p, op, {QString(op.pattern).replace(QLatin1String("%1"), QString::number(pg.number))
                                  .replace(QLatin1String("%2"), QString::number(pg.count))});
            break;
        case Op::Kind::Line:
            p.setPen(pen);
            p.drawLine(QPointF(op.p1 * UnitsPerMm), QPointF(op.p2 * UnitsPerMm));
            break;
        case Op::Kind::Rect:
            if (op.fill.isValid()) p.fillRect(units(op.rect), op.fill);
            // A pen of 0 fills without drawing an outline.
            if (op.pen > 0) {
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRect(units(op.rect));
            }
            break;
        case Op::Kind::Image: {
            if (op.image.isNull()) break;
            const QRectF r = units(op.rect);
            QSizeF s = op.image.size();
            // The image keeps its aspect ratio and is centred: a 200×200 px image in a 40×20 mm
            // rect is drawn 20×20 mm, with 10 mm free on each side.
            s.scale(r.size(), Qt::KeepAspectRatio);
            const QRectF target(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
            p.drawImage(target, op.image);
            break;
        }
        }
    };
    for (const Op& op : pg.ops) paintOp(op);
    // Late ops are made on first use here and are painted over the page's plain ops.
    for (const auto& late : pg.late)
        for (const Op& op : late->ops()) paintOp(op);
    p.restore();
}

namespace {

QPageLayout layoutOf(const PageData& page) {
    const bool landscape = page.orientation == Orientation::Landscape;
    // QPageSize takes portrait dimensions, so a landscape page stored as 297×210 is turned back to
    // 210×297 and the orientation is set separately. Margins are zero because the report keeps its
    // own.
    const QSizeF portrait = landscape ? page.size.transposed() : page.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

bool paintPages(const Document& document, QPagedPaintDevice& device, QString* error, const PageHook& nextPage) {
    const auto& pages = document.data().pages;
    // An empty document succeeds without the painter ever starting.
    if (pages.isEmpty()) return true;
    // The first page's layout must be set before begin(), which opens that page; later pages set
    // theirs before newPage().
    device.setPageLayout(layoutOf(pages.first()));
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error) *error = QStringLiteral("无法开始输出。");
        return false;
    }
    // dotsPerMm follows the device resolution: the PDF writer's 1200 dpi gives about 47.24.
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    for (int i = 0; i < pages.size(); ++i) {
        // The hook is asked before any page is painted, so returning false at page 0 produces no
        // pages.
        if (nextPage && !nextPage(i)) {
            if (auto* printer = dynamic_cast<QPrinter*>(&device)) printer->abort();
            if (painter.isActive()) painter.end();
            if (error) *error = QStringLiteral("输出已取消。");
            return false;
        }
        if (i > 0) {
            device.setPageLayout(layoutOf(pages[i]));
            device.newPage();
        }
        document.paint(i, painter, dotsPerMm);
    }
    if (!painter.end()) {
        if (error) *error = QStringLiteral("输出未能完成。");
        return false;
    }
    return true;
}

bool writePdf(const Document& document, const QString& path, QString* error) {
    {
        // QPdfWriter says nothing about a file it cannot write: find out first.
        QFile probe(path);
        // Opening the file for writing creates or empties it, and the probe closes it at the end
        // of the block, before the writer opens the same path.
        if (!probe.open(QIODevice::WriteOnly)) {
            if (error) *error = QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), probe.errorString());
            return false;
        }
    }
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Tessor"));
    writer.setTitle(document.title());
    return paintPages(document, writer, error);
}

bool writePdf(const Report& report, const QString& path, QString* error) {
    return writePdf(render(report), path, error);
}

bool print(const Document& document, QPrinter& printer, QString* error, const PageHook& nextPage) {
    // Full page puts the painter's origin at the corner of the paper rather than inside the
    // printer's margins.
    printer.setFullPage(true);
    printer.setDocName(document.title());
    // Without a page range, or with a start below 1, every page is printed.
    if (printer.printRange() != QPrinter::PageRange || printer.fromPage() < 1)
        return paintPages(document, printer, error, nextPage);
    // Only the pages chosen in the print dialog.
    auto part = std::make_shared<Document::Data>(document.data());
    // The dialog counts from 1: pages 3 to 5 give mid(2, 3), the pages at index 2, 3 and 4. A
    // toPage below 1 means up to the end, and qMax turns a reversed range into no pages. Each
    // copied page keeps its printed number.
    const int from = printer.fromPage() - 1;
    const int to = printer.toPage() < 1 ? int(part->pages.size()) : printer.toPage();
    part->pages = part->pages.mid(from, qMax(0, to - from));
    return paintPages(Document(part), printer, error, nextPage);
}

}  // namespace tessor::report
