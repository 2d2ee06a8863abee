#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

namespace tessor::report {

class Report;

// The laid-out pages of one or more reports: what the preview shows, the printer prints
// and the PDF holds. Cheap to copy.
class Document {
public:
    Document();
    ~Document();
    Document(const Document&);
    Document& operator=(const Document&);

    int pageCount() const;
    QSizeF pageSize(int page) const;  // mm, as oriented
    QString title() const;
    // Things the layout could not resolve (unknown fields, bands that do not fit a page).
    QStringList warnings() const;

    // Paints page (0-based) with its top-left corner at the painter's origin, dotsPerMm device
    // units to the millimetre.
    void paint(int page, QPainter& painter, double dotsPerMm) const;
    // The pages of another document after these (each keeps its own page numbers).
    void append(const Document& other);

    struct Data;
    explicit Document(std::shared_ptr<Data> d);
    const Data& data() const { return *d_; }

private:
    std::shared_ptr<Data> d_;
};

// Lays the report out over its data. Reads the data sources only by row and field.
Document render(const Report& report);

// Every page into a paged device (PDF writer, printer), one device page per page.
// `nextPage`, when given, is asked before each page (0-based) whether to go on; false
// stops the output there (a printer's job is aborted) and the call returns false.
using PageHook = std::function<bool(int page)>;
bool paintPages(const Document& document, QPagedPaintDevice& device, QString* error = nullptr,
                const PageHook& nextPage = {});
bool writePdf(const Document& document, const QString& path, QString* error = nullptr);
bool writePdf(const Report& report, const QString& path, QString* error = nullptr);
// Prints on the printer as set up by the caller (full page: the report keeps its own margins).
bool print(const Document& document, QPrinter& printer, QString* error = nullptr, const PageHook& nextPage = {});

}  // namespace tessor::report
