// The layout: walks the report's sections over their data and cuts the result into pages.

#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QTextLayout>

#include <algorithm>

#include "report/decimal.h"
#include "report/document_p.h"
#include "report/format.h"

namespace tessor::report {

namespace {

using detail::Decimal;

// Tolerance in millimetres, so that rounding in sums of heights does not push a band to the next
// page.
constexpr double Eps = 1e-6;
constexpr double CellPadding = 0.8;  // mm between a frame and its text (boxed items, cross-table cells)

bool isDate(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QTime;
}

// Orders values as people expect: numbers by value, dates by time, text by its characters.
int compareValues(const QVariant& a, const QVariant& b) {
    // NULL and invalid values sort first and equal each other. Two values that both read as
    // decimals compare by value, so text "10" comes after "9". Mixed kinds fall back to comparing
    // their text.
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
    const auto da = Decimal::from(a), db = Decimal::from(b);
    if (da && db) return *da < *db ? -1 : (*db < *da ? 1 : 0);
    if (isDate(a) && isDate(b)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    return a.toString().compare(b.toString());
}

// Equal keys give equal texts: 5, 5.0 and "5" are one key, NULL is its own.
QString keyText(const QVariant& v) {
    // NULL gets a control-character key of its own, so it never matches any text value. Numbers go
    // through decimalText, which makes 5.0 and "5" the same key; dates use ISO text with
    // milliseconds.
    if (!v.isValid() || v.isNull()) return QStringLiteral("\x01");
    if (isDate(v)) return v.toDateTime().toString(Qt::ISODateWithMs);
    const QString d = decimalText(v);
    return d.isEmpty() ? v.toString() : d;
}

// Aggregate state for one value: the decimal sum, the count of non-null values, how many of those
// were numbers, and the minimum and maximum.
struct Acc {
    Decimal sum;
    long long count = 0, numeric = 0;
    QVariant min, max;

    void add(const QVariant& v) {
        if (!v.isValid() || v.isNull()) return;
        add(v, Decimal::from(v), true);
    }
    // A value already read as a number; `ordered`: minimum and maximum wanted too.
    void add(const QVariant& v, const std::optional<Decimal>& d, bool ordered) {
        // count includes non-numeric values, but Avg divides by numeric only. For example, 2, "x"
        // and 4 give count 3, sum 6 and average 3.
        ++count;
        if (d) {
            sum += *d;
            ++numeric;
        }
        // Cross tables pass false unless the value is a Min or Max, which saves the comparisons.
        if (!ordered) return;
        if (!min.isValid() || compareValues(v, min) < 0) min = v;
        if (!max.isValid() || compareValues(max, v) < 0) max = v;
    }
    QVariant result(Agg agg) const {
        switch (agg) {
        case Agg::Sum: return sum.text();
        case Agg::Count: return count;
        // With no numeric values the average is NULL rather than a division by zero.
        case Agg::Avg: return numeric ? QVariant(sum.dividedBy(numeric).text()) : QVariant();
        case Agg::Min: return min;
        case Agg::Max: return max;
        }
        return {};
    }
};

// One printing of a section over its rows. frames_ is a stack: the report at the bottom, then a
// child frame pushed for each master row and popped after it prints.
struct Frame {
    const Section* sec = nullptr;
    // Keeps alive a source that a link produced; src is the pointer the lookups use.
    std::shared_ptr<const DataSource> holder;
    const DataSource* src = nullptr;
    QList<int> rows;  // source rows in print order
    int pos = -1;     // index into rows of the row being printed
    bool body = false;  // inside its rows: the column header repeats on new pages
    // For each group level: the half-open range [begin, end) of the current group within rows, and
    // whether its header has printed but its footer has not. startPage reprints the headers of
    // active groups.
    QList<int> groupBegin, groupEnd;
    QList<bool> groupActive;
    int instance = 0;  // tells one printing of a linked section from the next

    int currentRow() const {
        if (pos >= 0 && pos < rows.size()) return rows[pos];
        // Outside the rows being printed (before the first or after the last), the first row
        // stands in; -1 only when there are no rows.
        return rows.isEmpty() ? -1 : rows.first();
    }
};

// Which rows an aggregate covers; level picks the group level for Group.
struct Scope {
    enum Kind { All, Group, Running, Page } kind = All;
    int level = 0;
};

struct FontInfo {
    QFont font;
    double lineHeight = 0;  // mm
};

// Measures and breaks texts; shared by the layout and the ops it leaves to be made late.
class TextMeasure {
public:
    // The width of one line of text; a report repeats its texts (numbers, names, captions)
    // and measuring one is most of laying it out.
    qreal advance(const QString& text, const QFont& font) {
        // a font's key is dear to make, and texts come in long runs of one font
        if (!current_ || !(font == currentFont_)) {
            // font.key() is built only when the font differs from the previous call's font.
            currentFont_ = font;
            current_ = &widths_[font.key()];
        }
        auto it = current_->constFind(text);
        if (it != current_->constEnd()) return *it;
        // Widths are in font pixels, where a millimetre is UnitsPerMm pixels (see fontFor).
        return *current_->insert(text, QFontMetricsF(font).horizontalAdvance(text));
    }

    QStringList breakLines(const QString& text, const QFont& font, double widthMm, bool wrap) {
        QString t = text;
        // CRLF and lone CR become LF before splitting.
        if (t.contains(u'\r')) t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        // Without wrap, text breaks only at line breaks and the lines are not trimmed.
        if (!wrap) return t.split(u'\n');
        // most cells hold one short line: measured instead of laid out
        if (!t.contains(u'\n') && advance(t, font) <= widthMm * UnitsPerMm) return {t.trimmed()};
        QStringList out;
        const QStringList paragraphs = t.split(u'\n');
        for (const QString& para : paragraphs) {
            // An empty paragraph keeps its blank line.
            if (para.isEmpty()) {
                out << QString();
                continue;
            }
            QTextLayout layout(para, font);
            QTextOption opt;
            // Breaks at a word boundary, or inside a word that is longer than the line.
            opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(opt);
            layout.beginLayout();
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(widthMm * UnitsPerMm);
                // Spaces left at a break are trimmed from each line.
                out << para.mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
        }
        return out;
    }

private:
    QHash<QString, QHash<QString, qreal>> widths_;  // by font key, then text
    QFont currentFont_;
    QHash<QString, qreal>* current_ = nullptr;  // widths_ of currentFont_
};

// Cross-table sums. Row and column keys are kept in first-seen order. cells is keyed by (row
// index, column index) and holds one Acc per value definition, as do the row totals, column totals
// and grand totals.
struct CrossData {
    QList<QVariantList> rowKeys;
    QList<QVariant> colKeys;
    QHash<QPair<int, int>, QList<Acc>> cells;
    QHash<int, QList<Acc>> rowTotals;
    QList<QList<Acc>> colTotals;  // by column key
    QList<Acc> grand;
};

// A laid-out cross table: what its cells need to be made after the layout has ended.
struct CrossPaint {
    struct Step {
        enum Kind { Header, Row, Totals } kind;
        // A strip of the table: its kind, its sheet, and for rows the row index, at page position
        // y with height h.
        int sheet, row;  // row: a row heading's index, for Row
        double y, h;
    };
    CrossData cd;
    QList<CrossTable::Key> keys;
    QList<CrossTable::Value> values;
    QString totalCaption;
    QStringList colCaptions;
    QList<QStringList> keyTexts;  // formatted row headings, by row index
    // Columns that are too wide for the page are split into sheets, each printed as its own table.
    // Block -1 is the row-totals column.
    QList<QList<int>> sheets;  // column blocks per sheet; -1 the totals
    QList<std::pair<double, double>> headers;  // per sheet: the captions' line and the whole header
    FontInfo fi;
    double rh = 0, x0 = 0, headW = 0, blockW = 0;
    // Shared with the Engine's measurer, so the cache outlives the Engine for ops made later.
    std::shared_ptr<TextMeasure> text;

    QString caption(int block) const { return block < 0 ? totalCaption : colCaptions[block]; }

    // Always draws the frame. The text is padded, wrapped and cut to the lines that fit, with at
    // least one line. For example, a cell 10 mm high with 4 mm lines keeps 2 lines.
    void cell(std::vector<Op>& ops, const QRectF& rect, const QString& text, Align align) const {
        Op box;
        box.kind = Op::Kind::Rect;
        box.rect = rect;
        ops.push_back(box);
        if (text.isEmpty()) return;
        Op op;
        op.kind = Op::Kind::Text;
        op.rect = rect.adjusted(CellPadding, 0, -CellPadding, 0);
        op.font = fi.font;
        op.lineHeight = fi.lineHeight;
        op.lines = this->text->breakLines(text, fi.font, op.rect.width(), true);
        const int fit = qMax(1, int((rect.height() + Eps) / fi.lineHeight));
        if (op.lines.size() > fit) op.lines = op.lines.mid(0, fit);
        op.align = align;
        op.vcenter = true;
        ops.push_back(op);
    }

    void valueCells(std::vector<Op>& ops, double x, double y, const QList<Acc>* accs, double h) const {
        for (int v = 0; v < values.size(); ++v) {
            const auto& def = values[v];
            // With no sums (a row/column pair without data), the cells are drawn framed and empty.
            const QString text = accs ? formatValue((*accs)[v].result(def.agg), def.format) : QString();
            cell(ops, QRectF(x, y, def.width, h), text, Align::Right);
            x += def.width;
        }
    }

    void draw(const Step& st, std::vector<Op>& ops) const {
        const QList<int>& sheet = sheets[st.sheet];
        double x = x0;
        switch (st.kind) {
        case Step::Header: {
            const double top = headers[st.sheet].first;
            for (const auto& k : keys) {
                // Row keys with a width of zero or less are not drawn and take no room, matching
                // headW.
                if (k.width <= 0) continue;
                cell(ops, QRectF(x, st.y, k.width, st.h), k.caption, Align::Center);
                x += k.width;
            }
            for (int b : sheet) {
                // With more than one value, the column caption spans the block over the caption
                // line, and the value captions go underneath. With one value, the caption fills
                // the whole header height.
                cell(ops, QRectF(x, st.y, blockW, values.size() > 1 ? top : st.h), caption(b), Align::Center);
                if (values.size() > 1) {
                    double vx = x;
                    for (const auto& v : values) {
                        cell(ops, QRectF(vx, st.y + top, v.width, st.h - top), v.caption, Align::Center);
                        vx += v.width;
                    }
                }
                x += blockW;
            }
            break;
        }
        case Step::Row:
            for (int k = 0; k < keys.size(); ++k) {
                if (keys[k].width <= 0) continue;
                cell(ops, QRectF(x, st.y, keys[k].width, st.h), keyTexts[st.row][k], keys[k].align);
                x += keys[k].width;
            }
            for (int b : sheet) {
                const QList<Acc>* accs = nullptr;
                if (b < 0) {
                    const auto it = cd.rowTotals.constFind(st.row);
                    if (it != cd.rowTotals.constEnd()) accs = &it.value();
                } else {
                    const auto it = cd.cells.constFind({st.row, b});
                    if (it != cd.cells.constEnd()) accs = &it.value();
                }
                valueCells(ops, x, st.y, accs, st.h);
                x += blockW;
            }
            break;
        case Step::Totals:
            cell(ops, QRectF(x0, st.y, headW, st.h), totalCaption, Align::Center);
            x = x0 + headW;
            for (int b : sheet) {
                // The totals block uses the grand totals; every other block uses its column's
                // totals.
                valueCells(ops, x, st.y, b < 0 ? &cd.grand : &cd.colTotals[b], st.h);
                x += blockW;
            }
            break;
        }
    }
};

class Engine;

class EngineContext : public Context {
public:
    // fixedRow -1 or above pins the row used by lookups and row(). Per-row aggregate expressions
    // and group keys use this to evaluate at a given row.
    EngineContext(const Engine* e, int frame, Scope scope, int fixedRow = -2)
        : e_(e), frame_(frame), scope_(scope), fixedRow_(fixedRow) {}
    QVariant value(const QString& field) const override;
    int row() const override;
    const DataSource* data() const override;
    int page() const override;
    QVariant aggregate(Agg agg, const QString& field) const override;
    QVariant aggregateExpr(Agg agg, const Expr& perRow) const;

private:
    const Engine* e_;
    int frame_;
    Scope scope_;
    int fixedRow_;  // -2: the frame's current row
};

struct Laid {
    double height = 0;
    // Ops are relative to the band's top-left; place() moves them onto the page.
    std::vector<Op> ops;  // relative to the band's top-left corner
};

// Lays out a report once through run(). y_ is the layout position in mm from the page top. bottom_
// is the lowest usable y, above the page footer. bodyTop_ is where the body starts after the
// page's setup bands; a band is never moved off a page that has nothing below bodyTop_, which
// prevents endless new pages.
class Engine {
public:
    explicit Engine(const Report& report) : rep_(report), doc_(std::make_shared<Document::Data>()) {
        pageSize_ = report.pageSize();
        m_ = report.margins();
        doc_->title = report.title();
    }

    std::shared_ptr<Document::Data> run() {
        Frame top;
        top.sec = &rep_;
        top.holder = rep_.dataPtr();
        top.src = top.holder.get();
        for (int i = 0; top.src && i < top.src->rowCount(); ++i) top.rows << i;
        // A report with no data source gets one row, -1, so its detail band prints once.
        if (!top.src) top.rows << -1;  // a report without data prints its detail band once
        frames_.push_back(top);
        startPage();
        printSection(0);
        finishPage();
        const int n = int(doc_->pages.size());
        // Numbers and counts are set only when all pages exist. This is why page-number ops keep
        // their pattern instead of text.
        for (int i = 0; i < n; ++i) {
            doc_->pages[i].number = i + 1;
            doc_->pages[i].count = n;
        }
        return doc_;
    }

    // ---- for the context ----
    QVariant lookup(int frame, const QString& field, int fixedRow) const {
        bool known = false;
        // Searches from the asking frame outward to the report's frame, and takes the first frame
        // that has the field and a row. A fixed row applies only to the asking frame. Report
        // parameters come after all frames.
        for (int f = frame; f >= 0; --f) {
            const Frame& F = frames_[f];
            if (!F.src || !F.src->hasField(field)) continue;
            known = true;
            const int r = (f == frame && fixedRow >= -1) ? fixedRow : F.currentRow();
            if (r >= 0) return F.src->value(r, field);
        }
        if (rep_.hasParam(field)) return rep_.param(field);
        // Warns only when no frame has the field. A known field with no row falls through to a
        // null string, so it prints as nothing.
        if (!known) warn(QStringLiteral("未知字段：%1").arg(field));
        return QVariant(QMetaType(QMetaType::QString));
    }

    int frameRow(int frame) const { return frame >= 0 && frame < int(frames_.size()) ? frames_[frame].currentRow() : -1; }
    const DataSource* frameSource(int frame) const {
        return frame >= 0 && frame < int(frames_.size()) ? frames_[frame].src : nullptr;
    }
    int pageNo() const { return pageNo_; }

    QList<int> scopeRows(int frame, Scope scope) const {
        if (frame < 0 || frame >= int(frames_.size())) return {};
        const Frame& F = frames_[frame];
        switch (scope.kind) {
        case Scope::All: return F.rows;
        // Rows up to and including the current one; empty before the first row (pos -1).
        case Scope::Running: return F.rows.mid(0, F.pos + 1);
        case Scope::Group:
            if (scope.level < F.groupBegin.size() && F.groupBegin[scope.level] >= 0)
                return F.rows.mid(F.groupBegin[scope.level], F.groupEnd[scope.level] - F.groupBegin[scope.level]);
            return {};
        // Only the report's own frame collects page rows (see printSection); inner frames get
        // none.
        case Scope::Page: return frame == 0 ? pageRows_ : QList<int>();
        }
        return {};
    }

    QVariant aggregate(int frame, Scope scope, Agg agg, const QString& field, const Expr* perRow) const {
        const DataSource* src = frameSource(frame);
        // A Count with no field and no expression counts rows, NULL values included.
        if (agg == Agg::Count && field.isEmpty() && !perRow) return qlonglong(scopeRows(frame, scope).size());
        if (!perRow && (!src || !src->hasField(field))) {
            warn(QStringLiteral("未知字段：%1").arg(field));
            // For an unknown field, Sum still prints "0".
            return agg == Agg::Sum ? QVariant(QStringLiteral("0")) : QVariant();
        }
        if (scope.kind == Scope::Running && !perRow) {
            // Running totals grow row by row: keep them instead of adding up from the start each time.
            const Frame& F = frames_[frame];
            Running& run = running_[{F.instance, field.toLower()}];
            // The cache is keyed by frame instance and field, ignoring case. If the position went
            // backwards, the total starts over; otherwise only the rows since the last call are
            // added. For example, after pos 0 a call at pos 2 adds rows[1] and rows[2].
            if (run.pos > F.pos) run = Running();
            for (; run.pos < F.pos; ++run.pos) run.acc.add(src->value(F.rows[run.pos + 1], field));
            return run.acc.result(agg);
        }
        Acc acc;
        const QList<int> rows = scopeRows(frame, scope);
        // An expression is evaluated once for each row, with that row pinned in the context.
        for (int r : rows) acc.add(perRow ? (*perRow)(EngineContext(this, frame, scope, r)) : src->value(r, field));
        return acc.result(agg);
    }

    void warn(const QString& text) const {
        // Each distinct warning text is recorded once per render.
        if (warned_.contains(text)) return;
        warned_.insert(text);
        doc_->warnings << text;
    }

private:
    // ---- fonts and text ----
    FontInfo fontFor(const Font& desc) {
        const Font& base = rep_.font();
        // The family comes from the item, then from the report, then from the default. The size
        // comes from the item, then the report, then 9 points.
        const QString family = !desc.family.isEmpty() ? desc.family
                               : !base.family.isEmpty() ? base.family
                                                        : QString::fromLatin1(DefaultFontFamily);
        const double size = desc.size > 0 ? desc.size : (base.size > 0 ? base.size : 9);
        const QString key = QStringLiteral("%1|%2|%3%4%5").arg(family).arg(size).arg(desc.bold).arg(desc.italic)
                                .arg(desc.underline);
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return *it;
        QFont f(family);
        // Points to millimetres (×25.4/72), then to font pixels. For example, 9 pt is 3.175 mm, or
        // 3.175×UnitsPerMm pixels, rounded and at least 1. Hinting is off so widths scale with the
        // size.
        f.setPixelSize(qMax(1, qRound(size * 25.4 / 72.0 * UnitsPerMm)));
        f.setBold(desc.bold);
        f.setItalic(desc.italic);
        f.setUnderline(desc.underline);
        f.setHintingPreference(QFont::PreferNoHinting);
        FontInfo info{f, QFontMetricsF(f).lineSpacing() / UnitsPerMm};
        fonts_.insert(key, info);
        return info;
    }

    qreal advance(const QString& text, const QFont& font) { return text_->advance(text, font); }
    QStringList breakLines(const QString& text, const QFont& font, double widthMm, bool wrap) {
        return text_->breakLines(text, font, widthMm, wrap);
    }

    // ---- bands ----
    Laid layBand(const BandLayout& band, const EngineContext& ctx) {
        struct Placed {
            Op op;
            bool text = false;
            bool boxed = false;
            bool stretch = false;
            double top, bottom, growth = 0, shift = 0;
        };
        std::vector<Placed> placed;
        for (const Item& item : band.items()) {
            const Item::Data& d = item.data();
            // Items whose visibility condition is false take no space at all.
            if (d.visible && !d.visible(ctx)) continue;
            Placed p;
            p.top = d.rect.top();
            p.bottom = d.rect.bottom();
            p.stretch = d.stretch;
            Op& op = p.op;
            op.rect = d.rect;
            op.align = d.align;
            op.vcenter = d.vcenter;
            op.pen = d.pen;
            op.fill = d.fill;
            switch (d.kind) {
            case Item::Kind::Box:
                op.kind = Op::Kind::Rect;
                break;
            case Item::Kind::Line:
                op.kind = Op::Kind::Line;
                op.p1 = d.line.p1();
                op.p2 = d.line.p2();
                break;
            case Item::Kind::Image:
                op.kind = Op::Kind::Image;
                op.image = d.image;
                break;
            case Item::Kind::ImageField: {
                op.kind = Op::Kind::Image;
                const QVariant v = ctx.value(d.text);
                if (v.typeId() == QMetaType::QImage) op.image = v.value<QImage>();
                else if (v.typeId() == QMetaType::QPixmap) op.image = v.value<QPixmap>().toImage();
                else if (v.typeId() == QMetaType::QByteArray) op.image.loadFromData(v.toByteArray());
                // An image field with no decodable image adds no op.
                if (op.image.isNull()) continue;
                break;
            }
            default: {
                p.text = true;
                p.boxed = d.boxed;
                // A page number keeps only its pattern, because the page count is known only after
                // layout.
                op.kind = d.kind == Item::Kind::PageNumber ? Op::Kind::PageNumber : Op::Kind::Text;
                const FontInfo fi = fontFor(d.font);
                op.font = fi.font;
                op.lineHeight = fi.lineHeight;
                QString text;
                switch (d.kind) {
                case Item::Kind::Text: text = d.text; break;
                case Item::Kind::Field: text = formatValue(ctx.value(d.text), d.format); break;
                case Item::Kind::Param: text = formatValue(rep_.param(d.text), d.format); break;
                case Item::Kind::Expr: text = d.expr ? formatValue(d.expr(ctx), d.format) : QString(); break;
                case Item::Kind::Aggregate:
                    text = formatValue(d.expr ? ctx.aggregateExpr(d.agg, d.expr) : ctx.aggregate(d.agg, d.text),
                                       d.format);
                    break;
                // Replaces each "%1" in the text with companyName().
                case Item::Kind::Company: text = QString(d.text).replace(QLatin1String("%1"), companyName()); break;
                case Item::Kind::PageNumber: op.pattern = d.text; break;
                default: break;
                }
                const double pad = d.boxed ? CellPadding : 0;
                // Boxed text is inset by the padding; its frame is added back outside it further
                // down.
                op.rect = d.rect.adjusted(pad, 0, -pad, 0);
                if (op.kind == Op::Kind::Text) {
                    op.lines = breakLines(text, op.font, op.rect.width(), d.wrap);
                    const double need = op.lines.size() * op.lineHeight;
                    // A growing item keeps all its lines and records the extra height. A wrapping
                    // item that does not grow keeps only the lines that fit. Otherwise every line
                    // is kept, even past the item's bottom.
                    if (d.grow && need > d.rect.height() + Eps) {
                        p.growth = need - d.rect.height();
                    } else if (d.wrap && !d.grow) {
                        const int fit = qMax(1, int((d.rect.height() + Eps) / op.lineHeight));
                        if (op.lines.size() > fit) op.lines = op.lines.mid(0, fit);
                    }
                }
                break;
            }
            }
            placed.push_back(std::move(p));
        }
        // Items below a grown item move down with it; the band grows by the largest move.
        std::vector<size_t> order(placed.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Sorted by top position; the stable sort keeps items with equal tops in band order.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return placed[a].top < placed[b].top; });
        double extra = 0;
        for (size_t oi = 0; oi < order.size(); ++oi) {
            Placed& p = placed[order[oi]];
            for (size_t oj = 0; oj < oi; ++oj) {
                const Placed& q = placed[order[oj]];
                // An item starting at or below another's bottom moves by that item's own move plus
                // its growth. For example, A (0–5 mm) grows 3, so B at 6 moves 3, and C at 10,
                // below both, moves max(3, 3+0) = 3.
                if (q.bottom <= p.top + Eps) p.shift = qMax(p.shift, q.shift + q.growth);
            }
            extra = qMax(extra, p.shift + p.growth);
        }
        Laid out;
        out.height = band.height() + extra;
        for (Placed& p : placed) {
            Op& op = p.op;
            op.rect.translate(0, p.shift);
            op.p1 += QPointF(0, p.shift);
            op.p2 += QPointF(0, p.shift);
            // Stretched items, except lines, reach down to the grown band's bottom; all others
            // grow only by their own growth.
            if (p.stretch && op.kind != Op::Kind::Line) op.rect.setBottom(out.height);
            else op.rect.setHeight(op.rect.height() + p.growth);
            // A boxed item's fill is drawn once, by its frame behind the text. Text that is not
            // boxed never draws a fill.
            if (p.boxed) {
                Op frame;
                frame.kind = Op::Kind::Rect;
                frame.rect = op.rect.adjusted(-CellPadding, 0, CellPadding, 0);
                frame.pen = op.pen;
                frame.fill = op.fill;
                op.fill = QColor();
                out.ops.push_back(frame);
            } else if (p.text) {
                op.fill = QColor();
            }
            out.ops.push_back(std::move(op));
        }
        return out;
    }

    // Moves each op onto the page, offset by the left margin and y; laid's ops are moved out.
    void place(Laid& laid, double y) {
        PageData& page = doc_->pages.last();
        const QPointF off(m_.left, y);
        for (Op& op : laid.ops) {
            op.rect.translate(off);
            op.p1 += off;
            op.p2 += off;
            page.ops.push_back(std::move(op));
        }
    }

    void printBand(const BandLayout* band, int frame, Scope scope, double keep = 0) {
        if (!band) return;
        const EngineContext ctx(this, frame, scope);
        if (band->visibleCondition() && !band->visibleCondition()(ctx)) return;
        Laid laid = layBand(*band, ctx);
        // keep is extra height that must fit along with the band; a header passes the detail
        // height so it is not left alone at the bottom. There is no break during page setup, or
        // when the page body is still empty. The band is laid out again after the break, because
        // page scope and page number changed.
        if (!settingUp_ && y_ + laid.height + keep > bottom_ + Eps && y_ > bodyTop_ + Eps) {
            newPage();
            laid = layBand(*band, ctx);
        }
        // A band that still does not fit on an empty page is placed anyway and warned about.
        if (y_ + laid.height > bottom_ + Eps && !settingUp_)
            warn(QStringLiteral("带区超出页面：第 %1 页").arg(pageNo_));
        place(laid, y_);
        y_ += laid.height;
    }

    // ---- pages ----
    void startPage() {
        PageData page;
        page.size = pageSize_;
        page.orientation = rep_.orientation();
        doc_->pages.append(page);
        ++pageNo_;
        pageRows_.clear();
        y_ = m_.top;
        const BandLayout* footer = rep_.findBand(Band::PageFooter);
        // The page footer's height is reserved at its design height.
        bottom_ = pageSize_.height() - m_.bottom - (footer ? footer->height() : 0);
        settingUp_ = true;
        printBand(rep_.findBand(Band::PageHeader), 0, {Scope::Page, 0});
        // The page header prints on every page, and the title only on the first, below it.
        if (pageNo_ == 1) printBand(rep_.findBand(Band::Title), 0, {Scope::All, 0});
        for (int f = 0; f < int(frames_.size()); ++f) {
            const Frame& F = frames_[f];
            // Frames still in their rows repeat their column header, and their active groups
            // repeat the headers that ask to be reprinted.
            if (F.body) printBand(F.sec->findBand(Band::ColumnHeader), f, {Scope::All, 0});
            for (int l = 0; l < F.groupActive.size(); ++l) {
                const Group& g = F.sec->groups()[size_t(l)];
                if (frames_[f].groupActive[l] && g.reprintHeader()) printBand(g.headerBand(), f, {Scope::Group, l});
            }
        }
        settingUp_ = false;
        bodyTop_ = y_;
    }

    void finishPage() {
        const BandLayout* footer = rep_.findBand(Band::PageFooter);
        if (!footer) return;
        const EngineContext ctx(this, 0, {Scope::Page, 0});
        if (footer->visibleCondition() && !footer->visibleCondition()(ctx)) return;
        Laid laid = layBand(*footer, ctx);
        // The footer sits on the bottom margin at its laid height. A footer that grows reaches up
        // past bottom_ into the body.
        place(laid, pageSize_.height() - m_.bottom - laid.height);
    }

    void newPage() {
        finishPage();
        startPage();
    }

    // ---- sections ----
    QList<QStringList> groupKeys(int frame) {
        const Frame& F = frames_[frame];
        QList<QStringList> keys;
        for (const Group& g : F.sec->groups()) {
            QStringList k;
            for (int i = 0; i < F.rows.size(); ++i) {
                // A key expression is evaluated with the row pinned; otherwise the group field is
                // looked up at that row.
                if (g.key()) k << keyText(g.key()(EngineContext(this, frame, {Scope::All, 0}, F.rows[i])));
                else k << keyText(lookup(frame, g.field(), F.rows[i]));
            }
            keys << k;
        }
        return keys;
    }

    void printSection(int idx) {
        const Section* sec = frames_[idx].sec;
        const int n = int(frames_[idx].rows.size());
        const int levels = int(sec->groups().size());
        // An empty section prints only if printWhenEmpty. Then only its column header, cross
        // tables and summary appear.
        if (n == 0 && !sec->printWhenEmpty()) return;
        const QList<QStringList> keys = groupKeys(idx);
        // starts(l, i): row i opens a new group at level l (a change at l or any outer level)
        auto starts = [&](int l, int i) {
            // A change at an outer level also restarts inner groups. For example, region/city keys
            // (N,A) then (S,A) start a new city group even though the city is the same.
            if (i == 0) return true;
            for (int k = 0; k <= l; ++k)
                if (keys[k][i] != keys[k][i - 1]) return true;
            return false;
        };
        frames_[idx].groupBegin = QList<int>(levels, -1);
        frames_[idx].groupEnd = QList<int>(levels, -1);
        frames_[idx].groupActive = QList<bool>(levels, false);

        const BandLayout* detail = sec->findBand(Band::Detail);
        // Headers print only when a detail row fits after them.
        const double keep = detail ? detail->height() : 0;
        printBand(sec->findBand(Band::ColumnHeader), idx, {Scope::All, 0}, n > 0 ? keep : 0);
        // From here on, page breaks repeat this section's column header.
        frames_[idx].body = true;
        for (int i = 0; i < n; ++i) {
            frames_[idx].pos = i;
            for (int l = 0; l < levels; ++l) {
                if (!starts(l, i)) continue;
                const Group& g = sec->groups()[size_t(l)];
                // A group asking for a new page breaks only after the first row, and only when the
                // page already has body content.
                if (g.newPage() && i > 0 && y_ > bodyTop_ + Eps) newPage();
                int end = i + 1;
                while (end < n && !starts(l, end)) ++end;
                frames_[idx].groupBegin[l] = i;
                frames_[idx].groupEnd[l] = end;
                printBand(g.headerBand(), idx, {Scope::Group, l}, keep);
                frames_[idx].groupActive[l] = true;
            }
            printBand(detail, idx, {Scope::Running, 0});
            // Recorded after the detail prints, so a page break in it puts the row on the new
            // page's list.
            if (idx == 0) pageRows_ << frames_[idx].rows[i];
            for (const auto& child : sec->children()) {
                // Code above and below uses frames_[idx] instead of a held reference because
                // push_back can reallocate the vector.
                frames_.push_back(childFrame(*child, idx));
                printSection(int(frames_.size()) - 1);
                frames_.pop_back();
            }
            for (int l = levels - 1; l >= 0; --l) {
                if (frames_[idx].groupEnd[l] != i + 1) continue;
                // Cleared before the footer prints, so a page break inside the footer does not
                // repeat the group header.
                frames_[idx].groupActive[l] = false;
                printBand(sec->groups()[size_t(l)].footerBand(), idx, {Scope::Group, l});
            }
        }
        // Cleared so that page breaks in cross tables or the summary do not repeat the column
        // header.
        frames_[idx].body = false;
        for (const auto& ct : sec->crossTables()) printCross(*ct);
        printBand(sec->findBand(Band::Summary), idx, {Scope::All, 0});
    }

    Frame childFrame(const Section& child, int master) {
        Frame F;
        F.sec = &child;
        // Each printing gets its own instance, so running totals do not carry over from one master
        // row to the next.
        F.instance = ++instances_;
        const Section::Link& link = child.link();
        if (link.rows) {
            // A rows function builds a fresh source for each master row.
            F.holder = link.rows(EngineContext(this, master, {Scope::All, 0}));
            F.src = F.holder.get();
            for (int i = 0; F.src && i < F.src->rowCount(); ++i) F.rows << i;
            return F;
        }
        F.holder = link.detail;
        F.src = F.holder.get();
        if (!F.src) return F;
        if (!F.src->hasField(link.detailKey)) {
            warn(QStringLiteral("未知字段：%1").arg(link.detailKey));
            return F;
        }
        auto it = linkIndex_.find(&child);
        // Each child section's detail rows are indexed by key text once, and the index is reused
        // for every master row.
        if (it == linkIndex_.end()) {
            QHash<QString, QList<int>> index;
            for (int r = 0; r < F.src->rowCount(); ++r) index[keyText(F.src->value(r, link.detailKey))] << r;
            it = linkIndex_.emplace(&child, std::move(index)).first;
        }
        const QVariant key = lookup(master, link.masterKey, -2);
        // A NULL master key matches no rows.
        if (key.isValid() && !key.isNull()) F.rows = it->second.value(keyText(key));
        return F;
    }

    // ---- cross tables ----
    CrossData collect(const CrossTable& ct) {
        CrossData cd;
        const DataSource* src = ct.source();
        const int nv = int(ct.values().size());
        cd.grand = QList<Acc>(nv);
        if (!src) return cd;
        // fields by number: a name looked up per value costs more than the sums
        auto index = [&](const QString& field) {
            const int f = src->fieldIndex(field);
            if (f < 0) warn(QStringLiteral("未知字段：%1").arg(field));
            return f;
        };
        QList<int> keyFields, valueFields;
        for (const auto& k : ct.rowKeys()) keyFields << index(k.field);
        const int colField = index(ct.columnKeyDef().field);
        QList<bool> ordered;
        for (const auto& v : ct.values()) {
            valueFields << index(v.field);
            ordered << (v.agg == Agg::Min || v.agg == Agg::Max);
        }
        QHash<QString, int> rowIndex, colIndex;
        QVariantList rk, lastRk;
        int ri = -1;
        QList<Acc>* rt = nullptr;
        for (int r = 0; r < src->rowCount(); ++r) {
            rk.clear();
            for (int f : keyFields) rk << src->valueAt(r, f);
            // rows come grouped by their heading more often than not: only a new one is looked up
            if (ri < 0 || rk != lastRk) {
                QString rkText;
                for (const QVariant& v : rk) rkText += keyText(v) + u'\x02';
                ri = rowIndex.value(rkText, -1);
                if (ri < 0) {
                    ri = int(cd.rowKeys.size());
                    rowIndex.insert(rkText, ri);
                    cd.rowKeys << rk;
                }
                rt = &cd.rowTotals[ri];
                // Each new heading gets a list of sums, one per value.
                if (rt->isEmpty()) *rt = QList<Acc>(nv);
                lastRk = rk;
            }
            const QString ckText = keyText(src->valueAt(r, colField));
            int ci = colIndex.value(ckText, -1);
            if (ci < 0) {
                ci = int(cd.colKeys.size());
                colIndex.insert(ckText, ci);
                cd.colKeys << src->valueAt(r, colField);
                cd.colTotals << QList<Acc>(nv);
            }
            QList<Acc>& cell = cd.cells[{ri, ci}];
            if (cell.isEmpty()) cell = QList<Acc>(nv);
            QList<Acc>& ctot = cd.colTotals[ci];
            // each value read as a number once for the four sums it goes into
            for (int v = 0; v < nv; ++v) {
                const QVariant x = src->valueAt(r, valueFields[v]);
                // NULL values add nothing anywhere.
                if (!x.isValid() || x.isNull()) continue;
                const std::optional<Decimal> d = Decimal::from(x);
                // Each value feeds its cell, row total, column total and grand total, keeping the
                // minimum and maximum only when its aggregate needs them.
                for (Acc* a : {&cell[v], &(*rt)[v], &ctot[v], &cd.grand[v]}) a->add(x, d, ordered[v]);
            }
        }
        return cd;
    }

    void printCross(const CrossTable& ct) {
        // A table without values prints nothing.
        if (ct.values().isEmpty()) return;
        auto paint = std::make_shared<CrossPaint>();
        CrossPaint& P = *paint;
        P.cd = collect(ct);
        P.keys = ct.rowKeys();
        P.values = ct.values();
        P.fi = fontFor(ct.font());
        // A row is at least one line high.
        P.rh = qMax(ct.rowHeight(), P.fi.lineHeight);
        P.x0 = m_.left;
        P.text = text_;
        for (const auto& k : P.keys) P.headW += qMax(0.0, k.width);
        for (const auto& v : P.values) P.blockW += v.width;
        P.totalCaption = ct.totalCaption();
        const CrossData& cd = P.cd;
        const double rh = P.rh;

        // row order
        QList<int> rowOrder, colOrder;
        for (int i = 0; i < cd.rowKeys.size(); ++i) rowOrder << i;
        for (int i = 0; i < cd.colKeys.size(); ++i) colOrder << i;
        // Rows sort by their keys in order, compared with compareValues. The stable sort keeps
        // first-seen order for ties and when sorting is off.
        if (ct.sortRows())
            std::stable_sort(rowOrder.begin(), rowOrder.end(), [&](int a, int b) {
                for (int k = 0; k < cd.rowKeys[a].size(); ++k) {
                    const int c = compareValues(cd.rowKeys[a][k], cd.rowKeys[b][k]);
                    if (c) return c < 0;
                }
                return false;
            });
        if (ct.sortColumns())
            std::stable_sort(colOrder.begin(), colOrder.end(),
                             [&](int a, int b) { return compareValues(cd.colKeys[a], cd.colKeys[b]) < 0; });
        // Captions are indexed by column key, not by sorted position.
        for (const QVariant& ck : cd.colKeys) P.colCaptions << formatValue(ck, ct.columnKeyDef().format);

        // Column blocks (one per column key, then the totals) packed into sheets.
        QList<int> blocks = colOrder;
        if (ct.rowTotals()) blocks << -1;
        const double avail = pageSize_.width() - m_.left - m_.right - P.headW;
        double used = 0;
        for (int b : blocks) {
            // A new sheet starts when the next block would overflow the width, but a sheet is
            // never left empty. For example, with 180 mm available and 50 mm blocks, three blocks
            // fit and the fourth starts sheet two.
            if (P.sheets.isEmpty() || (used + P.blockW > avail + Eps && !P.sheets.last().isEmpty())) {
                P.sheets.append(QList<int>());
                used = 0;
            }
            P.sheets.last() << b;
            used += P.blockW;
        }
        if (P.sheets.isEmpty()) P.sheets.append(QList<int>());

        // A cell's text wraps and its row grows to show all of it: names are not cut off.
        auto heightOf = [&](const QString& text, double width) {
            const auto lines = breakLines(text, P.fi.font, width - 2 * CellPadding, true).size();
            // Text that wraps gets line height × lines plus padding, but at least the row height;
            // one line keeps the row height.
            return lines > 1 ? qMax(rh, lines * P.fi.lineHeight + 2 * CellPadding) : rh;
        };
        for (const QList<int>& sheet : P.sheets) {
            double top = rh;  // the column captions' line
            for (int b : sheet) top = qMax(top, heightOf(P.caption(b), P.blockW));
            // With several values, a second line below the captions holds the value captions.
            double h = P.values.size() > 1 ? top + rh : top;
            for (const auto& k : P.keys)
                if (k.width > 0) h = qMax(h, heightOf(k.caption, k.width));
            P.headers << std::pair{top, h};
        }
        QList<double> rowHeight(cd.rowKeys.size(), rh);
        P.keyTexts.resize(cd.rowKeys.size());
        for (int ri : rowOrder) {
            QStringList& texts = P.keyTexts[ri];
            for (int k = 0; k < P.keys.size(); ++k) {
                texts << formatValue(cd.rowKeys[ri][k], P.keys[k].format);
                // Row heights grow only for wrapped row headings; value texts never enlarge a row.
                if (P.keys[k].width > 0) rowHeight[ri] = qMax(rowHeight[ri], heightOf(texts.last(), P.keys[k].width));
            }
        }

        // Only where each row goes is decided now; the cells are made when a page is shown.
        QList<CrossPaint::Step> steps;
        int stepsPage = -1;
        // Collects the steps for one page into a late op on that page. The closure holds the
        // shared paint data and its own copy of the steps.
        auto flush = [&] {
            if (steps.isEmpty()) return;
            doc_->pages[stepsPage].late.push_back(std::make_shared<LateOps>([paint, steps] {
                std::vector<Op> ops;
                for (const CrossPaint::Step& st : steps) paint->draw(st, ops);
                return ops;
            }));
            steps.clear();
        };
        // Reserves room at y_ and moves it down; the cells are made only when the late op runs.
        auto step = [&](CrossPaint::Step::Kind kind, int sheet, int ri, double h) {
            const int page = int(doc_->pages.size()) - 1;
            if (page != stepsPage) {
                flush();
                stepsPage = page;
            }
            steps.append({kind, sheet, ri, y_, h});
            y_ += h;
        };
        auto newSheetPage = [&](int s) {
            newPage();
            // A sheet that continues on a new page repeats its header there.
            step(CrossPaint::Step::Header, s, -1, P.headers[s].second);
        };
        // The table starts ct.top() below the current position.
        y_ += ct.top();
        for (int s = 0; s < P.sheets.size(); ++s) {
            // Each sheet after the first starts on a new page.
            if (s > 0) newPage();
            const double firstRow = rowOrder.isEmpty() ? rh : rowHeight[rowOrder.first()];
            // The header moves to a new page unless it fits together with the first row.
            if (y_ + P.headers[s].second + firstRow > bottom_ + Eps && y_ > bodyTop_ + Eps) newPage();
            step(CrossPaint::Step::Header, s, -1, P.headers[s].second);
            for (int ri : rowOrder) {
                const double h = rowHeight[ri];
                if (y_ + h > bottom_ + Eps && y_ > bodyTop_ + Eps) newSheetPage(s);
                step(CrossPaint::Step::Row, s, ri, h);
            }
            if (ct.columnTotals()) {
                if (y_ + rh > bottom_ + Eps && y_ > bodyTop_ + Eps) newSheetPage(s);
                step(CrossPaint::Step::Totals, s, -1, rh);
            }
        }
        // Attaches the last page's steps.
        flush();
    }

    const Report& rep_;
    std::shared_ptr<Document::Data> doc_;
    QSizeF pageSize_;
    Margins m_;
    int pageNo_ = 0;
    double y_ = 0, bottom_ = 0, bodyTop_ = 0;
    // True while startPage prints its setup bands; printBand then never breaks pages.
    bool settingUp_ = false;
    std::vector<Frame> frames_;
    // Rows of the report's own frame whose detail was printed on the current page; used by Page
    // scope.
    QList<int> pageRows_;
    QHash<QString, FontInfo> fonts_;
    std::shared_ptr<TextMeasure> text_ = std::make_shared<TextMeasure>();
    std::map<const Section*, QHash<QString, QList<int>>> linkIndex_;
    // Mutable so the const lookup and aggregate code can record warnings.
    mutable QSet<QString> warned_;
    // A running total's last added position and its sums, kept per frame instance and field.
    struct Running {
        int pos = -1;
        Acc acc;
    };
    mutable std::map<std::pair<int, QString>, Running> running_;
    int instances_ = 0;
};

QVariant EngineContext::value(const QString& field) const { return e_->lookup(frame_, field, fixedRow_); }
// A pinned row wins; otherwise the frame's current row.
int EngineContext::row() const { return fixedRow_ >= -1 ? fixedRow_ : e_->frameRow(frame_); }
const DataSource* EngineContext::data() const { return e_->frameSource(frame_); }
int EngineContext::page() const { return e_->pageNo(); }
QVariant EngineContext::aggregate(Agg agg, const QString& field) const {
    return e_->aggregate(frame_, scope_, agg, field, nullptr);
}
QVariant EngineContext::aggregateExpr(Agg agg, const Expr& perRow) const {
    return e_->aggregate(frame_, scope_, agg, QString(), &perRow);
}

}  // namespace

Document render(const Report& report) {
    // A fresh Engine for each render; the Document shares the data it produced.
    Engine engine(report);
    return Document(engine.run());
}

}  // namespace tessor::report
