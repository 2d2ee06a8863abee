#pragma once

// Banded reports declared in C++. A report is a page set-up plus bands of items placed in
// millimetres; its main section walks the rows of a data source (groups, detail, linked
// detail sections, cross tables, summary). render() turns it into a Document (document.h),
// which is painted into a PDF, onto a printer or into the preview (preview.h).
//
//   Report r;
//   r.setPage(Paper::Letter, Orientation::Portrait, 6.35);
//   r.setData(logTable);
//   auto& h = r.band(Band::PageHeader, 21.431);
//   h.text(75.406, 4.498, 51.594, 7.144, "上 机 日 志 表", Align::Center).size(16).bold();
//   auto& d = r.band(Band::Detail, 6.615);
//   d.field(1.323, 0.794, 30.692, 4.233, "lIntime").format("yyyy-mm-dd hh:nn");
//   r.band(Band::Summary, 8).sum(150, 1, 40, 5, "fAmount", Align::Right).format("#,##0.00");

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QMap>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "report/datasource.h"

namespace tessor::report {

// The company named in printed titles; the client sets it from its own setting.
void setCompanyName(const QString& name);
QString companyName();

// The default font family: installed with the system, so Chinese renders on a bare machine.
inline const char* const DefaultFontFamily = "WenQuanYi Micro Hei";

enum class Band { Title, PageHeader, ColumnHeader, Detail, Summary, PageFooter };
enum class Align { Left, Center, Right };
enum class Paper { A4, A3, Letter, Custom };
enum class Orientation { Portrait, Landscape };
enum class Agg { Sum, Count, Avg, Min, Max };

struct Margins {
    double left = 6.35, top = 6.35, right = 6.35, bottom = 6.35;
    Margins() = default;
    Margins(double all) : left(all), top(all), right(all), bottom(all) {}
    Margins(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}
};

// What an expression item sees while its band prints.
class Context {
public:
    virtual ~Context() = default;
    // A field of the band's row; else of the enclosing (master) rows; else a report parameter.
    virtual QVariant value(const QString& field) const = 0;
    virtual int row() const = 0;  // in the band's data source, -1 when none
    virtual const DataSource* data() const = 0;
    virtual int page() const = 0;  // 1-based; the page count is only known to pageNumber items
    // Over the band's scope: the group in group bands, the section in summary and column
    // header, the rows so far in detail, the page's rows in the page footer.
    virtual QVariant aggregate(Agg agg, const QString& field) const = 0;
    QVariant sum(const QString& field) const { return aggregate(Agg::Sum, field); }
    int count() const { return aggregate(Agg::Count, QString()).toInt(); }
};

using Expr = std::function<QVariant(const Context&)>;
using Condition = std::function<bool(const Context&)>;

struct Font {
    QString family;     // empty: the report's family
    double size = 0;    // points; 0: the report's size
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

class Item {
public:
    enum class Kind { Text, Field, Param, Expr, Aggregate, PageNumber, Company, Box, Line, Image, ImageField };

    // Text style
    Item& size(double points);
    Item& bold(bool on = true);
    Item& italic(bool on = true);
    Item& underline(bool on = true);
    Item& family(const QString& family);
    Item& font(const Font& font);
    // Display format: numbers "0.00", "#,##0.00", "#,0.00;-#,0.00;" (positive;negative;zero),
    // dates "yyyy-mm-dd", "yyyy年mm月dd日", "hh:nn:ss". See formatValue().
    Item& format(const QString& format);
    Item& wrap(bool on = true);     // break lines inside the width
    Item& grow(bool on = true);     // wrap, and the band grows to show all lines (memos)
    Item& vcenter(bool on = true);  // centre vertically in the item's height
    Item& boxed(bool on = true);    // frame the item
    Item& stretch(bool on = true);  // height runs to the bottom of the band, also when it grew
    Item& pen(double widthMm);      // lines, boxes, frames
    Item& fill(const QColor& color);
    Item& visibleIf(Condition condition);

    struct Data {
        Kind kind = Kind::Text;
        QRectF rect;        // mm, relative to the band's top-left corner
        QLineF line;        // Kind::Line
        Align align = Align::Left;
        QString text;       // static text, field name, or page/company pattern
        Expr expr;          // Kind::Expr; Kind::Aggregate over an expression
        Agg agg = Agg::Sum;
        QString format;
        Font font;
        bool wrap = false, grow = false, vcenter = false, boxed = false, stretch = false;
        double pen = 0.2;
        QColor fill;
        QImage image;
        Condition visible;
    };
    const Data& data() const { return d_; }
    explicit Item(Data d) : d_(std::move(d)) {}

private:
    Data d_;
};

class BandLayout {
public:
    explicit BandLayout(double height) : height_(height) {}

    // Static text.
    Item& text(double x, double y, double w, double h, const QString& text, Align align = Align::Left);
    // A field of the band's row (or of its master rows, or a report parameter).
    Item& field(double x, double y, double w, double h, const QString& field, Align align = Align::Left);
    // A report parameter, also where the rows have a field of that name (a bill's header
    // printed above lines that share its column names).
    Item& param(double x, double y, double w, double h, const QString& name, Align align = Align::Left);
    // Anything computed: the callback's value is shown with the item's format.
    Item& expr(double x, double y, double w, double h, Expr expr, Align align = Align::Left);
    // Aggregates over the band's scope (see Context::aggregate).
    Item& sum(double x, double y, double w, double h, const QString& field, Align align = Align::Left);
    Item& sum(double x, double y, double w, double h, Expr perRow, Align align = Align::Left);
    Item& count(double x, double y, double w, double h, Align align = Align::Left);
    Item& aggregate(Agg agg, double x, double y, double w, double h, const QString& field, Align align = Align::Left);
    // "%1" is the page number, "%2" the page count.
    Item& pageNumber(double x, double y, double w, double h, Align align = Align::Center,
                     const QString& pattern = QStringLiteral("第 %1 页 共 %2 页"));
    // The company name (setCompanyName) put into the pattern at "%1".
    Item& company(double x, double y, double w, double h, Align align = Align::Left,
                  const QString& pattern = QStringLiteral("%1"));
    Item& box(double x, double y, double w, double h);
    Item& line(double x1, double y1, double x2, double y2);
    Item& image(double x, double y, double w, double h, const QImage& image);
    // Shows a picture held in a field (image bytes or a QImage), scaled to fit.
    Item& imageField(double x, double y, double w, double h, const QString& field);

    BandLayout& setHeight(double height) { height_ = height; return *this; }
    BandLayout& visibleIf(Condition condition) { visible_ = std::move(condition); return *this; }

    double height() const { return height_; }
    const std::deque<Item>& items() const { return items_; }
    const Condition& visibleCondition() const { return visible_; }

private:
    Item& add(Item::Data d);
    double height_;
    std::deque<Item> items_;
    Condition visible_;
};

// Consecutive rows with the same key: a header before them, a footer after them.
class Group {
public:
    explicit Group(QString field) : field_(std::move(field)) {}
    explicit Group(Expr key) : key_(std::move(key)) {}

    BandLayout& header(double height);
    BandLayout& footer(double height);
    Group& setNewPage(bool on = true) { newPage_ = on; return *this; }          // each group on a new page
    Group& setReprintHeader(bool on = true) { reprint_ = on; return *this; }    // repeat on continued pages

    const QString& field() const { return field_; }
    const Expr& key() const { return key_; }
    BandLayout* headerBand() const { return header_.get(); }
    BandLayout* footerBand() const { return footer_.get(); }
    bool newPage() const { return newPage_; }
    bool reprintHeader() const { return reprint_; }

private:
    QString field_;
    Expr key_;
    std::unique_ptr<BandLayout> header_, footer_;
    bool newPage_ = false;
    bool reprint_ = false;
};

class CrossTable;

// Rows of one data source with their bands. The report itself is the main section; a linked
// detail section prints after each master row's detail band.
class Section {
public:
    Section();
    virtual ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    Section& setData(const DataSource& source);  // borrowed: keep it alive while rendering
    Section& setData(std::shared_ptr<const DataSource> source);
    Section& setData(const ResultTable& table);  // copied
    const DataSource* data() const { return data_.get(); }

    // Detail, ColumnHeader (repeated at the top of continued pages) and Summary belong to
    // any section; Title, PageHeader and PageFooter to the report.
    BandLayout& band(Band band, double height);
    BandLayout* findBand(Band band) const;

    // Groups nest in the order they are declared (the outermost first). Rows must come
    // ordered by the group keys.
    Group& group(const QString& field);
    Group& group(Expr key);

    // Master-detail: the rows of detail whose detailKey equals this row's masterKey.
    Section& subDetail(const DataSource& detail, const QString& masterKey, const QString& detailKey);
    Section& subDetail(std::shared_ptr<const DataSource> detail, const QString& masterKey, const QString& detailKey);
    Section& subDetail(const ResultTable& detail, const QString& masterKey, const QString& detailKey);  // copied
    // Or any rows the callback finds for the master row (it must not move a cursor either).
    using DetailFn = std::function<std::shared_ptr<const DataSource>(const Context& master)>;
    Section& subDetail(DetailFn rows);

    // A cross table printed after this section's rows, before its summary.
    CrossTable& crossTable(const DataSource& source);
    CrossTable& crossTable(std::shared_ptr<const DataSource> source);
    CrossTable& crossTable(const ResultTable& table);  // copied

    // Print the column header and summary when there are no rows (default on).
    Section& setPrintWhenEmpty(bool on) { printWhenEmpty_ = on; return *this; }

    // For the renderer.
    const std::deque<Group>& groups() const { return groups_; }
    struct Link {
        std::shared_ptr<const DataSource> detail;
        QString masterKey, detailKey;
        DetailFn rows;
    };
    const Link& link() const { return link_; }
    const std::deque<std::unique_ptr<Section>>& children() const { return children_; }
    const std::deque<std::unique_ptr<CrossTable>>& crossTables() const { return crossTables_; }
    bool printWhenEmpty() const { return printWhenEmpty_; }
    std::shared_ptr<const DataSource> dataPtr() const { return data_; }

private:
    std::shared_ptr<const DataSource> data_;
    std::map<Band, std::unique_ptr<BandLayout>> bands_;
    std::deque<Group> groups_;
    std::deque<std::unique_ptr<Section>> children_;
    std::deque<std::unique_ptr<CrossTable>> crossTables_;
    Link link_;
    bool printWhenEmpty_ = true;
};

// Rows and columns taken from the data: one row per distinct row key, one column per
// distinct column key, each cell the aggregate of the values that fall into it. Columns
// wider than the page go on further sheets, each repeating the row headings.
class CrossTable {
public:
    explicit CrossTable(std::shared_ptr<const DataSource> source) : source_(std::move(source)) {}

    // A key of width 0 tells rows apart without being printed (two resources of one name).
    CrossTable& rowKey(const QString& field, const QString& caption, double width, const QString& format = {},
                       Align align = Align::Left);
    CrossTable& columnKey(const QString& field, const QString& format = {});
    CrossTable& value(const QString& field, const QString& caption, double width, Agg agg = Agg::Sum,
                      const QString& format = {});
    CrossTable& setTotals(bool rowTotals, bool columnTotals);  // a totals column / a totals row
    CrossTable& setTotalCaption(const QString& caption) { totalCaption_ = caption; return *this; }
    CrossTable& setRowHeight(double height) { rowHeight_ = height; return *this; }
    CrossTable& setFont(const Font& font) { font_ = font; return *this; }
    CrossTable& setSortColumns(bool on = true) { sortColumns_ = on; return *this; }  // else in order of appearance
    CrossTable& setSortRows(bool on = true) { sortRows_ = on; return *this; }
    CrossTable& setTop(double gap) { top_ = gap; return *this; }  // space above it

    struct Key { QString field, caption, format; double width = 0; Align align = Align::Left; };
    struct Value { QString field, caption, format; double width = 0; Agg agg = Agg::Sum; };
    const DataSource* source() const { return source_.get(); }
    const QList<Key>& rowKeys() const { return rowKeys_; }
    const Key& columnKeyDef() const { return columnKey_; }
    const QList<Value>& values() const { return values_; }
    bool rowTotals() const { return rowTotals_; }
    bool columnTotals() const { return columnTotals_; }
    const QString& totalCaption() const { return totalCaption_; }
    double rowHeight() const { return rowHeight_; }
    const Font& font() const { return font_; }
    bool sortColumns() const { return sortColumns_; }
    bool sortRows() const { return sortRows_; }
    double top() const { return top_; }

private:
    std::shared_ptr<const DataSource> source_;
    QList<Key> rowKeys_;
    Key columnKey_;
    QList<Value> values_;
    bool rowTotals_ = true, columnTotals_ = true;
    QString totalCaption_ = QStringLiteral("合计");
    double rowHeight_ = 6;
    Font font_;
    bool sortColumns_ = false, sortRows_ = false;
    double top_ = 0;
};

class Report : public Section {
public:
    Report();
    ~Report() override;

    void setPage(Paper paper, Orientation orientation = Orientation::Portrait, Margins margins = Margins());
    void setPage(QSizeF customMm, Orientation orientation = Orientation::Portrait, Margins margins = Margins());
    QSizeF pageSize() const;  // mm, as oriented
    Margins margins() const { return margins_; }
    Paper paper() const { return paper_; }
    Orientation orientation() const { return orientation_; }

    // The default font of every item (family defaults to DefaultFontFamily, 9 points).
    void setFont(const QString& family, double points);
    const Font& font() const { return font_; }

    // Shown as the preview's caption and the PDF's title.
    void setTitle(const QString& title) { title_ = title; }
    const QString& title() const { return title_; }

    // Values any field item can name, e.g. the current bill's header fields.
    void setParam(const QString& name, const QVariant& value);
    void setParams(const DataSource& source, int row);  // copies every field of that row
    QVariant param(const QString& name) const;          // invalid when unknown
    bool hasParam(const QString& name) const;

private:
    Paper paper_ = Paper::A4;
    QSizeF custom_;
    Orientation orientation_ = Orientation::Portrait;
    Margins margins_;
    Font font_;
    QString title_;
    QMap<QString, QVariant> params_;  // keys lower-cased
};

}  // namespace tessor::report
