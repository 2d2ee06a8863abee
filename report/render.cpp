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

constexpr double Eps = 1e-6;
constexpr double CellPadding = 0.8;  // mm between a frame and its text (boxed items, cross-table cells)

bool isDate(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QTime;
}

// Orders values as people expect: numbers by value, dates by time, text by its characters.
int compareValues(const QVariant& a, const QVariant& b) {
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
    if (!v.isValid() || v.isNull()) return QStringLiteral("\x01");
    if (isDate(v)) return v.toDateTime().toString(Qt::ISODateWithMs);
    const QString d = decimalText(v);
    return d.isEmpty() ? v.toString() : d;
}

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
        ++count;
        if (d) {
            sum += *d;
            ++numeric;
        }
        if (!ordered) return;
        if (!min.isValid() || compareValues(v, min) < 0) min = v;
        if (!max.isValid() || compareValues(max, v) < 0) max = v;
    }
    QVariant result(Agg agg) const {
        switch (agg) {
        case Agg::Sum: return sum.text();
        case Agg::Count: return count;
        case Agg::Avg: return numeric ? QVariant(sum.dividedBy(numeric).text()) : QVariant();
        case Agg::Min: return min;
        case Agg::Max: return max;
        }
        return {};
    }
};

struct Frame {
    const Section* sec = nullptr;
    std::shared_ptr<const DataSource> holder;
    const DataSource* src = nullptr;
    QList<int> rows;  // source rows in print order
    int pos = -1;     // index into rows of the row being printed
    bool body = false;  // inside its rows: the column header repeats on new pages
    QList<int> groupBegin, groupEnd;
    QList<bool> groupActive;
    int instance = 0;  // tells one printing of a linked section from the next

    int currentRow() const {
        if (pos >= 0 && pos < rows.size()) return rows[pos];
        return rows.isEmpty() ? -1 : rows.first();
    }
};

struct Scope {
    enum Kind { All, Group, Running, Page } kind = All;
    int level = 0;
};

struct FontInfo {
    QFont font;
    double lineHeight = 0;  // mm
};

class Engine;

class EngineContext : public Context {
public:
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
    std::vector<Op> ops;  // relative to the band's top-left corner
};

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
        if (!top.src) top.rows << -1;  // a report without data prints its detail band once
        frames_.push_back(top);
        startPage();
        printSection(0);
        finishPage();
        const int n = int(doc_->pages.size());
        for (int i = 0; i < n; ++i) {
            doc_->pages[i].number = i + 1;
            doc_->pages[i].count = n;
        }
        return doc_;
    }

    // ---- for the context ----
    QVariant lookup(int frame, const QString& field, int fixedRow) const {
        bool known = false;
        for (int f = frame; f >= 0; --f) {
            const Frame& F = frames_[f];
            if (!F.src || !F.src->hasField(field)) continue;
            known = true;
            const int r = (f == frame && fixedRow >= -1) ? fixedRow : F.currentRow();
            if (r >= 0) return F.src->value(r, field);
        }
        if (rep_.hasParam(field)) return rep_.param(field);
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
        case Scope::Running: return F.rows.mid(0, F.pos + 1);
        case Scope::Group:
            if (scope.level < F.groupBegin.size() && F.groupBegin[scope.level] >= 0)
                return F.rows.mid(F.groupBegin[scope.level], F.groupEnd[scope.level] - F.groupBegin[scope.level]);
            return {};
        case Scope::Page: return frame == 0 ? pageRows_ : QList<int>();
        }
        return {};
    }

    QVariant aggregate(int frame, Scope scope, Agg agg, const QString& field, const Expr* perRow) const {
        const DataSource* src = frameSource(frame);
        if (agg == Agg::Count && field.isEmpty() && !perRow) return qlonglong(scopeRows(frame, scope).size());
        if (!perRow && (!src || !src->hasField(field))) {
            warn(QStringLiteral("未知字段：%1").arg(field));
            return agg == Agg::Sum ? QVariant(QStringLiteral("0")) : QVariant();
        }
        if (scope.kind == Scope::Running && !perRow) {
            // Running totals grow row by row: keep them instead of adding up from the start each time.
            const Frame& F = frames_[frame];
            Running& run = running_[{F.instance, field.toLower()}];
            if (run.pos > F.pos) run = Running();
            for (; run.pos < F.pos; ++run.pos) run.acc.add(src->value(F.rows[run.pos + 1], field));
            return run.acc.result(agg);
        }
        Acc acc;
        const QList<int> rows = scopeRows(frame, scope);
        for (int r : rows) acc.add(perRow ? (*perRow)(EngineContext(this, frame, scope, r)) : src->value(r, field));
        return acc.result(agg);
    }

    void warn(const QString& text) const {
        if (warned_.contains(text)) return;
        warned_.insert(text);
        doc_->warnings << text;
    }

private:
    // ---- fonts and text ----
    FontInfo fontFor(const Font& desc) {
        const Font& base = rep_.font();
        const QString family = !desc.family.isEmpty() ? desc.family
                               : !base.family.isEmpty() ? base.family
                                                        : QString::fromLatin1(DefaultFontFamily);
        const double size = desc.size > 0 ? desc.size : (base.size > 0 ? base.size : 9);
        const QString key = QStringLiteral("%1|%2|%3%4%5").arg(family).arg(size).arg(desc.bold).arg(desc.italic)
                                .arg(desc.underline);
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return *it;
        QFont f(family);
        f.setPixelSize(qMax(1, qRound(size * 25.4 / 72.0 * UnitsPerMm)));
        f.setBold(desc.bold);
        f.setItalic(desc.italic);
        f.setUnderline(desc.underline);
        f.setHintingPreference(QFont::PreferNoHinting);
        FontInfo info{f, QFontMetricsF(f).lineSpacing() / UnitsPerMm};
        fonts_.insert(key, info);
        return info;
    }

    // The width of one line of text; a report repeats its texts (numbers, names, captions)
    // and measuring one is most of laying it out.
    qreal advance(const QString& text, const QFont& font) {
        QHash<QString, qreal>& widths = advances_[font.key()];
        auto it = widths.constFind(text);
        if (it != widths.constEnd()) return *it;
        return *widths.insert(text, QFontMetricsF(font).horizontalAdvance(text));
    }

    QStringList breakLines(const QString& text, const QFont& font, double widthMm, bool wrap) {
        QString t = text;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        if (!wrap) return t.split(u'\n');
        // most cells hold one short line: measured instead of laid out
        if (!t.contains(u'\n') && advance(t, font) <= widthMm * UnitsPerMm) return {t.trimmed()};
        QStringList out;
        const QStringList paragraphs = t.split(u'\n');
        for (const QString& para : paragraphs) {
            if (para.isEmpty()) {
                out << QString();
                continue;
            }
            QTextLayout layout(para, font);
            QTextOption opt;
            opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(opt);
            layout.beginLayout();
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(widthMm * UnitsPerMm);
                out << para.mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
        }
        return out;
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
                if (op.image.isNull()) continue;
                break;
            }
            default: {
                p.text = true;
                p.boxed = d.boxed;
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
                case Item::Kind::Company: text = QString(d.text).replace(QLatin1String("%1"), companyName()); break;
                case Item::Kind::PageNumber: op.pattern = d.text; break;
                default: break;
                }
                const double pad = d.boxed ? CellPadding : 0;
                op.rect = d.rect.adjusted(pad, 0, -pad, 0);
                if (op.kind == Op::Kind::Text) {
                    op.lines = breakLines(text, op.font, op.rect.width(), d.wrap);
                    const double need = op.lines.size() * op.lineHeight;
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
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return placed[a].top < placed[b].top; });
        double extra = 0;
        for (size_t oi = 0; oi < order.size(); ++oi) {
            Placed& p = placed[order[oi]];
            for (size_t oj = 0; oj < oi; ++oj) {
                const Placed& q = placed[order[oj]];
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
            if (p.stretch && op.kind != Op::Kind::Line) op.rect.setBottom(out.height);
            else op.rect.setHeight(op.rect.height() + p.growth);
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
        if (!settingUp_ && y_ + laid.height + keep > bottom_ + Eps && y_ > bodyTop_ + Eps) {
            newPage();
            laid = layBand(*band, ctx);
        }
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
        bottom_ = pageSize_.height() - m_.bottom - (footer ? footer->height() : 0);
        settingUp_ = true;
        printBand(rep_.findBand(Band::PageHeader), 0, {Scope::Page, 0});
        if (pageNo_ == 1) printBand(rep_.findBand(Band::Title), 0, {Scope::All, 0});
        for (int f = 0; f < int(frames_.size()); ++f) {
            const Frame& F = frames_[f];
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
        if (n == 0 && !sec->printWhenEmpty()) return;
        const QList<QStringList> keys = groupKeys(idx);
        // starts(l, i): row i opens a new group at level l (a change at l or any outer level)
        auto starts = [&](int l, int i) {
            if (i == 0) return true;
            for (int k = 0; k <= l; ++k)
                if (keys[k][i] != keys[k][i - 1]) return true;
            return false;
        };
        frames_[idx].groupBegin = QList<int>(levels, -1);
        frames_[idx].groupEnd = QList<int>(levels, -1);
        frames_[idx].groupActive = QList<bool>(levels, false);

        const BandLayout* detail = sec->findBand(Band::Detail);
        const double keep = detail ? detail->height() : 0;
        printBand(sec->findBand(Band::ColumnHeader), idx, {Scope::All, 0}, n > 0 ? keep : 0);
        frames_[idx].body = true;
        for (int i = 0; i < n; ++i) {
            frames_[idx].pos = i;
            for (int l = 0; l < levels; ++l) {
                if (!starts(l, i)) continue;
                const Group& g = sec->groups()[size_t(l)];
                if (g.newPage() && i > 0 && y_ > bodyTop_ + Eps) newPage();
                int end = i + 1;
                while (end < n && !starts(l, end)) ++end;
                frames_[idx].groupBegin[l] = i;
                frames_[idx].groupEnd[l] = end;
                printBand(g.headerBand(), idx, {Scope::Group, l}, keep);
                frames_[idx].groupActive[l] = true;
            }
            printBand(detail, idx, {Scope::Running, 0});
            if (idx == 0) pageRows_ << frames_[idx].rows[i];
            for (const auto& child : sec->children()) {
                frames_.push_back(childFrame(*child, idx));
                printSection(int(frames_.size()) - 1);
                frames_.pop_back();
            }
            for (int l = levels - 1; l >= 0; --l) {
                if (frames_[idx].groupEnd[l] != i + 1) continue;
                frames_[idx].groupActive[l] = false;
                printBand(sec->groups()[size_t(l)].footerBand(), idx, {Scope::Group, l});
            }
        }
        frames_[idx].body = false;
        for (const auto& ct : sec->crossTables()) printCross(*ct);
        printBand(sec->findBand(Band::Summary), idx, {Scope::All, 0});
    }

    Frame childFrame(const Section& child, int master) {
        Frame F;
        F.sec = &child;
        F.instance = ++instances_;
        const Section::Link& link = child.link();
        if (link.rows) {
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
        if (it == linkIndex_.end()) {
            QHash<QString, QList<int>> index;
            for (int r = 0; r < F.src->rowCount(); ++r) index[keyText(F.src->value(r, link.detailKey))] << r;
            it = linkIndex_.emplace(&child, std::move(index)).first;
        }
        const QVariant key = lookup(master, link.masterKey, -2);
        if (key.isValid() && !key.isNull()) F.rows = it->second.value(keyText(key));
        return F;
    }

    // ---- cross tables ----
    struct CrossData {
        QList<QVariantList> rowKeys;
        QList<QVariant> colKeys;
        QHash<QPair<int, int>, QList<Acc>> cells;
        QHash<int, QList<Acc>> rowTotals, colTotals;
        QList<Acc> grand;
    };

    CrossData collect(const CrossTable& ct) {
        CrossData cd;
        const DataSource* src = ct.source();
        const int nv = int(ct.values().size());
        cd.grand = QList<Acc>(nv);
        if (!src) return cd;
        for (const auto& k : ct.rowKeys())
            if (!src->hasField(k.field)) warn(QStringLiteral("未知字段：%1").arg(k.field));
        if (!src->hasField(ct.columnKeyDef().field)) warn(QStringLiteral("未知字段：%1").arg(ct.columnKeyDef().field));
        for (const auto& v : ct.values())
            if (!src->hasField(v.field)) warn(QStringLiteral("未知字段：%1").arg(v.field));
        QHash<QString, int> rowIndex, colIndex;
        for (int r = 0; r < src->rowCount(); ++r) {
            QVariantList rk;
            QString rkText;
            for (const auto& k : ct.rowKeys()) {
                rk << src->value(r, k.field);
                rkText += keyText(rk.last()) + u'\x02';
            }
            int ri = rowIndex.value(rkText, -1);
            if (ri < 0) {
                ri = int(cd.rowKeys.size());
                rowIndex.insert(rkText, ri);
                cd.rowKeys << rk;
            }
            const QVariant ck = src->value(r, ct.columnKeyDef().field);
            const QString ckText = keyText(ck);
            int ci = colIndex.value(ckText, -1);
            if (ci < 0) {
                ci = int(cd.colKeys.size());
                colIndex.insert(ckText, ci);
                cd.colKeys << ck;
            }
            QList<Acc>& cell = cd.cells[{ri, ci}];
            if (cell.isEmpty()) cell = QList<Acc>(nv);
            QList<Acc>& rt = cd.rowTotals[ri];
            if (rt.isEmpty()) rt = QList<Acc>(nv);
            QList<Acc>& ctot = cd.colTotals[ci];
            if (ctot.isEmpty()) ctot = QList<Acc>(nv);
            // each value read as a number once for the four sums it goes into
            for (int v = 0; v < nv; ++v) {
                const QVariant x = src->value(r, ct.values()[v].field);
                if (!x.isValid() || x.isNull()) continue;
                const std::optional<Decimal> d = Decimal::from(x);
                const bool ordered = ct.values()[v].agg == Agg::Min || ct.values()[v].agg == Agg::Max;
                for (Acc* a : {&cell[v], &rt[v], &ctot[v], &cd.grand[v]}) a->add(x, d, ordered);
            }
        }
        return cd;
    }

    void cell(const QRectF& rect, const QString& text, Align align, const FontInfo& fi, bool frame = true) {
        PageData& page = doc_->pages.last();
        if (frame) {
            Op box;
            box.kind = Op::Kind::Rect;
            box.rect = rect;
            page.ops.push_back(box);
        }
        if (text.isEmpty()) return;
        Op op;
        op.kind = Op::Kind::Text;
        op.rect = rect.adjusted(CellPadding, 0, -CellPadding, 0);
        op.font = fi.font;
        op.lineHeight = fi.lineHeight;
        op.lines = breakLines(text, fi.font, op.rect.width(), true);
        const int fit = qMax(1, int((rect.height() + Eps) / fi.lineHeight));
        if (op.lines.size() > fit) op.lines = op.lines.mid(0, fit);
        op.align = align;
        op.vcenter = true;
        page.ops.push_back(op);
    }

    void printCross(const CrossTable& ct) {
        CrossData cd = collect(ct);
        const int nv = int(ct.values().size());
        if (nv == 0) return;
        // row order
        QList<int> rowOrder, colOrder;
        for (int i = 0; i < cd.rowKeys.size(); ++i) rowOrder << i;
        for (int i = 0; i < cd.colKeys.size(); ++i) colOrder << i;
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

        const FontInfo fi = fontFor(ct.font());
        const double rh = qMax(ct.rowHeight(), fi.lineHeight);
        double headW = 0;
        for (const auto& k : ct.rowKeys()) headW += k.width;
        double blockW = 0;
        for (const auto& v : ct.values()) blockW += v.width;

        // Column blocks (one per column key, then the totals) packed into sheets.
        QList<int> blocks = colOrder;
        if (ct.rowTotals()) blocks << -1;
        const double avail = pageSize_.width() - m_.left - m_.right - headW;
        QList<QList<int>> sheets;
        double used = 0;
        for (int b : blocks) {
            if (sheets.isEmpty() || (used + blockW > avail + Eps && !sheets.last().isEmpty())) {
                sheets.append(QList<int>());
                used = 0;
            }
            sheets.last() << b;
            used += blockW;
        }
        if (sheets.isEmpty()) sheets.append(QList<int>());

        const double x0 = m_.left;
        // A cell's text wraps and its row grows to show all of it: names are not cut off.
        auto heightOf = [&](const QString& text, double width) {
            const auto lines = breakLines(text, fi.font, width - 2 * CellPadding, true).size();
            return lines > 1 ? qMax(rh, lines * fi.lineHeight + 2 * CellPadding) : rh;
        };
        auto columnCaption = [&](int b) {
            return b < 0 ? ct.totalCaption() : formatValue(cd.colKeys[b], ct.columnKeyDef().format);
        };
        auto headerHeight = [&](const QList<int>& sheet) {
            double top = rh;  // the column captions' line
            for (int b : sheet) top = qMax(top, heightOf(columnCaption(b), blockW));
            double h = nv > 1 ? top + rh : top;
            for (const auto& k : ct.rowKeys()) h = qMax(h, heightOf(k.caption, k.width));
            return std::pair{top, h};
        };
        auto drawHeader = [&](const QList<int>& sheet) {
            const auto [top, h] = headerHeight(sheet);
            double x = x0;
            for (const auto& k : ct.rowKeys()) {
                cell(QRectF(x, y_, k.width, h), k.caption, Align::Center, fi);
                x += k.width;
            }
            for (int b : sheet) {
                cell(QRectF(x, y_, blockW, nv > 1 ? top : h), columnCaption(b), Align::Center, fi);
                if (nv > 1) {
                    double vx = x;
                    for (const auto& v : ct.values()) {
                        cell(QRectF(vx, y_ + top, v.width, h - top), v.caption, Align::Center, fi);
                        vx += v.width;
                    }
                }
                x += blockW;
            }
            y_ += h;
        };
        QHash<int, double> rowHeight;
        for (int ri : rowOrder) {
            double h = rh;
            for (int k = 0; k < ct.rowKeys().size(); ++k)
                h = qMax(h, heightOf(formatValue(cd.rowKeys[ri][k], ct.rowKeys()[k].format), ct.rowKeys()[k].width));
            rowHeight.insert(ri, h);
        }
        auto drawValues = [&](double x, const QList<Acc>* accs, double h) {
            for (int v = 0; v < nv; ++v) {
                const auto& def = ct.values()[v];
                const QString text = accs ? formatValue((*accs)[v].result(def.agg), def.format) : QString();
                cell(QRectF(x, y_, def.width, h), text, Align::Right, fi);
                x += def.width;
            }
        };
        auto ensureRoom = [&](const QList<int>& sheet, double need) {
            if (y_ + need > bottom_ + Eps && y_ > bodyTop_ + Eps) {
                newPage();
                drawHeader(sheet);
            }
        };

        y_ += ct.top();
        for (int s = 0; s < sheets.size(); ++s) {
            const QList<int>& sheet = sheets[s];
            if (s > 0) newPage();
            const double firstRow = rowOrder.isEmpty() ? rh : rowHeight.value(rowOrder.first());
            if (y_ + headerHeight(sheet).second + firstRow > bottom_ + Eps && y_ > bodyTop_ + Eps) newPage();
            drawHeader(sheet);
            for (int ri : rowOrder) {
                const double h = rowHeight.value(ri);
                ensureRoom(sheet, h);
                double x = x0;
                for (int k = 0; k < ct.rowKeys().size(); ++k) {
                    const auto& def = ct.rowKeys()[k];
                    cell(QRectF(x, y_, def.width, h), formatValue(cd.rowKeys[ri][k], def.format), def.align, fi);
                    x += def.width;
                }
                for (int b : sheet) {
                    const QList<Acc>* accs = nullptr;
                    if (b < 0) {
                        const auto it = cd.rowTotals.constFind(ri);
                        if (it != cd.rowTotals.constEnd()) accs = &it.value();
                    } else {
                        const auto it = cd.cells.constFind({ri, b});
                        if (it != cd.cells.constEnd()) accs = &it.value();
                    }
                    drawValues(x, accs, h);
                    x += blockW;
                }
                y_ += h;
            }
            if (ct.columnTotals()) {
                ensureRoom(sheet, rh);
                cell(QRectF(x0, y_, headW, rh), ct.totalCaption(), Align::Center, fi);
                double x = x0 + headW;
                for (int b : sheet) {
                    if (b < 0) drawValues(x, &cd.grand, rh);
                    else drawValues(x, &cd.colTotals[b], rh);
                    x += blockW;
                }
                y_ += rh;
            }
        }
    }

    const Report& rep_;
    std::shared_ptr<Document::Data> doc_;
    QSizeF pageSize_;
    Margins m_;
    int pageNo_ = 0;
    double y_ = 0, bottom_ = 0, bodyTop_ = 0;
    bool settingUp_ = false;
    std::vector<Frame> frames_;
    QList<int> pageRows_;
    QHash<QString, FontInfo> fonts_;
    QHash<QString, QHash<QString, qreal>> advances_;  // by font key, then text
    std::map<const Section*, QHash<QString, QList<int>>> linkIndex_;
    mutable QSet<QString> warned_;
    struct Running {
        int pos = -1;
        Acc acc;
    };
    mutable std::map<std::pair<int, QString>, Running> running_;
    int instances_ = 0;
};

QVariant EngineContext::value(const QString& field) const { return e_->lookup(frame_, field, fixedRow_); }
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
    Engine engine(report);
    return Document(engine.run());
}

}  // namespace tessor::report
