/*
 * Builds report definitions through chained calls: each Item setter changes the item's data and
 * returns the item, and BandLayout appends items of different kinds that share one rect-and-text
 * helper. Group and Section create bands on first request and, on later requests, only resize the
 * band they already have. A Section holds its data source, groups, child sections joined by master
 * and detail keys or by a row function, and cross tables. Report keeps page size, default font and
 * case-insensitive parameters. The company name lives in one function-local static that
 * setCompanyName and companyName share.
 */
#include "report/report.h"

#include <QPageSize>

namespace tessor::report {

namespace {
// The function-local static is built on first use, so both accessors below read and write the same
// string.
QString& companyStore() {
    static QString name;
    return name;
}
}  // namespace

void setCompanyName(const QString& name) { companyStore() = name; }
QString companyName() { return companyStore(); }

// ---- Item -------------------------------------------------------------------------------

Item& Item::size(double points) { d_.font.size = points; return *this; }
Item& Item::bold(bool on) { d_.font.bold = on; return *this; }
Item& Item::italic(bool on) { d_.font.italic = on; return *this; }
Item& Item::underline(bool on) { d_.font.underline = on; return *this; }
Item& Item::family(const QString& family) { d_.font.family = family; return *this; }
Item& Item::font(const Font& font) { d_.font = font; return *this; }
Item& Item::format(const QString& format) { d_.format = format; return *this; }
Item& Item::wrap(bool on) { d_.wrap = on; return *this; }
// Turning grow on forces wrap on, but turning grow off leaves wrap as it is, so
// grow(true).grow(false) still wraps.
Item& Item::grow(bool on) {
    d_.grow = on;
    if (on) d_.wrap = true;
    return *this;
}
Item& Item::vcenter(bool on) { d_.vcenter = on; return *this; }
Item& Item::boxed(bool on) { d_.boxed = on; return *this; }
Item& Item::stretch(bool on) { d_.stretch = on; return *this; }
Item& Item::pen(double widthMm) { d_.pen = widthMm; return *this; }
Item& Item::fill(const QColor& color) { d_.fill = color; return *this; }
Item& Item::visibleIf(Condition condition) { d_.visible = std::move(condition); return *this; }

// ---- BandLayout ---------------------------------------------------------------------------

Item& BandLayout::add(Item::Data d) {
    // The returned reference points at the item stored in the band, so chained setters change that
    // stored item rather than a temporary.
    items_.emplace_back(std::move(d));
    return items_.back();
}

namespace {
// The text member carries a different meaning per kind: literal text, field name, parameter name,
// aggregate field, or the page-number or company pattern.
Item::Data textData(Item::Kind kind, double x, double y, double w, double h, const QString& text, Align align) {
    Item::Data d;
    d.kind = kind;
    d.rect = QRectF(x, y, w, h);
    d.text = text;
    d.align = align;
    return d;
}
}  // namespace

Item& BandLayout::text(double x, double y, double w, double h, const QString& text, Align align) {
    return add(textData(Item::Kind::Text, x, y, w, h, text, align));
}

Item& BandLayout::field(double x, double y, double w, double h, const QString& field, Align align) {
    return add(textData(Item::Kind::Field, x, y, w, h, field, align));
}

Item& BandLayout::param(double x, double y, double w, double h, const QString& name, Align align) {
    return add(textData(Item::Kind::Param, x, y, w, h, name, align));
}

Item& BandLayout::expr(double x, double y, double w, double h, Expr expr, Align align) {
    // An expression item has empty text; its value comes only from the stored Expr.
    Item::Data d = textData(Item::Kind::Expr, x, y, w, h, {}, align);
    d.expr = std::move(expr);
    return add(std::move(d));
}

Item& BandLayout::sum(double x, double y, double w, double h, const QString& field, Align align) {
    return aggregate(Agg::Sum, x, y, w, h, field, align);
}

// Unlike the field overload, this sum stores no field name and keeps the per-row expression in
// d.expr.
Item& BandLayout::sum(double x, double y, double w, double h, Expr perRow, Align align) {
    Item::Data d = textData(Item::Kind::Aggregate, x, y, w, h, {}, align);
    d.agg = Agg::Sum;
    d.expr = std::move(perRow);
    return add(std::move(d));
}

Item& BandLayout::count(double x, double y, double w, double h, Align align) {
    // Counting needs no field, so the text member is left empty.
    return aggregate(Agg::Count, x, y, w, h, QString(), align);
}

Item& BandLayout::aggregate(Agg agg, double x, double y, double w, double h, const QString& field, Align align) {
    Item::Data d = textData(Item::Kind::Aggregate, x, y, w, h, field, align);
    d.agg = agg;
    return add(std::move(d));
}

Item& BandLayout::pageNumber(double x, double y, double w, double h, Align align, const QString& pattern) {
    return add(textData(Item::Kind::PageNumber, x, y, w, h, pattern, align));
}

Item& BandLayout::company(double x, double y, double w, double h, Align align, const QString& pattern) {
    return add(textData(Item::Kind::Company, x, y, w, h, pattern, align));
}

Item& BandLayout::box(double x, double y, double w, double h) {
    // A box carries no text, so its alignment is fixed at Left.
    return add(textData(Item::Kind::Box, x, y, w, h, {}, Align::Left));
}

Item& BandLayout::line(double x1, double y1, double x2, double y2) {
    Item::Data d;
    d.kind = Item::Kind::Line;
    d.line = QLineF(x1, y1, x2, y2);
    // The rect is the normalized bounding box while d.line keeps the given direction: line(50, 10,
    // 20, 30) gives a rect at x 20, y 10, width 30, height 20.
    d.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    return add(std::move(d));
}

Item& BandLayout::image(double x, double y, double w, double h, const QImage& image) {
    // The image is copied into the item and centered; imageField below instead stores a field name
    // for each row's image.
    Item::Data d = textData(Item::Kind::Image, x, y, w, h, {}, Align::Center);
    d.image = image;
    return add(std::move(d));
}

Item& BandLayout::imageField(double x, double y, double w, double h, const QString& field) {
    return add(textData(Item::Kind::ImageField, x, y, w, h, field, Align::Center));
}

// ---- Group, Section ---------------------------------------------------------------------------

BandLayout& Group::header(double height) {
    // Only the first call creates the header; later calls change its height and keep the items
    // already added.
    if (!header_) header_ = std::make_unique<BandLayout>(height);
    else header_->setHeight(height);
    return *header_;
}

BandLayout& Group::footer(double height) {
    if (!footer_) footer_ = std::make_unique<BandLayout>(height);
    else footer_->setHeight(height);
    return *footer_;
}

Section::Section() = default;
Section::~Section() = default;

// Forwards through borrow to the shared_ptr overload, which holds the source for the section.
Section& Section::setData(const DataSource& source) { return setData(borrow(source)); }

Section& Section::setData(std::shared_ptr<const DataSource> source) {
    data_ = std::move(source);
    return *this;
}

// The table is wrapped in a new ResultTableSource that the section owns through the shared
// pointer.
Section& Section::setData(const ResultTable& table) { return setData(std::make_shared<ResultTableSource>(table)); }

BandLayout& Section::band(Band band, double height) {
    // operator[] inserts an empty pointer for an unseen band, which is then filled; an existing
    // band keeps its items and only gets the new height.
    auto& slot = bands_[band];
    if (!slot) slot = std::make_unique<BandLayout>(height);
    else slot->setHeight(height);
    return *slot;
}

// Unlike band(), this never creates a band and returns nullptr when none was defined.
BandLayout* Section::findBand(Band band) const {
    const auto it = bands_.find(band);
    return it == bands_.end() ? nullptr : it->second.get();
}

// Groups are appended, so their order is the order of these calls.
Group& Section::group(const QString& field) { return groups_.emplace_back(field); }
Group& Section::group(Expr key) { return groups_.emplace_back(std::move(key)); }

Section& Section::subDetail(const DataSource& detail, const QString& masterKey, const QString& detailKey) {
    return subDetail(borrow(detail), masterKey, detailKey);
}

Section& Section::subDetail(std::shared_ptr<const DataSource> detail, const QString& masterKey,
                            const QString& detailKey) {
    // The child's data and its link detail share one source, and the key names say which master
    // field matches which detail field.
    auto child = std::make_unique<Section>();
    child->data_ = detail;
    child->link_.detail = std::move(detail);
    child->link_.masterKey = masterKey;
    child->link_.detailKey = detailKey;
    children_.push_back(std::move(child));
    // The child is returned so the caller can add its bands directly.
    return *children_.back();
}

Section& Section::subDetail(const ResultTable& detail, const QString& masterKey, const QString& detailKey) {
    return subDetail(std::make_shared<ResultTableSource>(detail), masterKey, detailKey);
}

// A child made from a row function gets no data_ of its own; only link_.rows is set.
Section& Section::subDetail(DetailFn rows) {
    auto child = std::make_unique<Section>();
    child->link_.rows = std::move(rows);
    children_.push_back(std::move(child));
    return *children_.back();
}

CrossTable& Section::crossTable(const DataSource& source) { return crossTable(borrow(source)); }

CrossTable& Section::crossTable(const ResultTable& table) {
    return crossTable(std::make_shared<ResultTableSource>(table));
}

CrossTable& Section::crossTable(std::shared_ptr<const DataSource> source) {
    crossTables_.push_back(std::make_unique<CrossTable>(std::move(source)));
    return *crossTables_.back();
}

// ---- CrossTable -------------------------------------------------------------------------------

CrossTable& CrossTable::rowKey(const QString& field, const QString& caption, double width, const QString& format,
                              Align align) {
    // Row keys accumulate in call order, while columnKey below keeps just one key and replaces any
    // earlier one.
    rowKeys_ << Key{field, caption, format, width, align};
    return *this;
}

CrossTable& CrossTable::columnKey(const QString& field, const QString& format) {
    // The column key has no caption and a width of 0.
    columnKey_ = Key{field, QString(), format, 0};
    return *this;
}

CrossTable& CrossTable::value(const QString& field, const QString& caption, double width, Agg agg,
                              const QString& format) {
    // Each value is appended, with its own caption, width, format and aggregate.
    values_ << Value{field, caption, format, width, agg};
    return *this;
}

CrossTable& CrossTable::setTotals(bool rowTotals, bool columnTotals) {
    rowTotals_ = rowTotals;
    columnTotals_ = columnTotals;
    return *this;
}

// ---- Report -------------------------------------------------------------------------------

Report::Report() {
    // A new report starts with the default family at 9 points.
    font_.family = QString::fromLatin1(DefaultFontFamily);
    font_.size = 9;
}

Report::~Report() = default;

void Report::setPage(Paper paper, Orientation orientation, Margins margins) {
    // Custom passed here falls back to A4, since this overload has no size to use.
    paper_ = paper == Paper::Custom ? Paper::A4 : paper;
    orientation_ = orientation;
    margins_ = margins;
}

void Report::setPage(QSizeF customMm, Orientation orientation, Margins margins) {
    paper_ = Paper::Custom;
    custom_ = customMm;
    orientation_ = orientation;
    margins_ = margins;
}

QSizeF Report::pageSize() const {
    QSizeF s;
    switch (paper_) {
    case Paper::A4: s = QSizeF(210, 297); break;
    case Paper::A3: s = QSizeF(297, 420); break;
    case Paper::Letter: s = QSizeF(215.9, 279.4); break;
    case Paper::Custom: s = custom_; break;
    }
    // A custom size is taken as given portrait; landscape swaps it like the others.
    if (orientation_ == Orientation::Landscape) s = QSizeF(qMax(s.width(), s.height()), qMin(s.width(), s.height()));
    else if (paper_ != Paper::Custom) s = QSizeF(qMin(s.width(), s.height()), qMax(s.width(), s.height()));
    return s;
}

void Report::setFont(const QString& family, double points) {
    // An empty family or a size of zero or less leaves that part unchanged, so setFont({}, 11)
    // changes only the size.
    if (!family.isEmpty()) font_.family = family;
    if (points > 0) font_.size = points;
}

// Names are lowercased on insert and lookup, so setParam("Total") is found by param("TOTAL"); a
// repeated name overwrites the earlier value.
void Report::setParam(const QString& name, const QVariant& value) { params_.insert(name.toLower(), value); }

void Report::setParams(const DataSource& source, int row) {
    // Every field of the given row becomes a parameter, replacing any parameter with the same
    // lowercased name.
    const QStringList names = source.fieldNames();
    for (const QString& n : names) setParam(n, source.value(row, n));
}

QVariant Report::param(const QString& name) const { return params_.value(name.toLower()); }
bool Report::hasParam(const QString& name) const { return params_.contains(name.toLower()); }

}  // namespace tessor::report
