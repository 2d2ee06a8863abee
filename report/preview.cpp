/*
 * Shows one page of a rendered Document at a time in a scroll area, with a toolbar for paging,
 * zoom, printing and PDF export. PageView paints the page, and PreviewWidget holds the state:
 * current page, zoom, fit mode and whether a print is running. Every change to that state ends in
 * refresh(), which updates the actions, edit boxes, labels and page view to match. While the fit
 * mode is Width or Page, applyFit() works out the zoom again whenever the document, the page or
 * the scroll area's size changes. The free functions preview() and print() first render a Report
 * into a Document under a wait cursor, then open a modal PreviewDialog or send the document to a
 * printer.
 */
#include "report/preview.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "report/report.h"
#include "widgets/enterfocus.h"
#include "widgets/msgbox.h"

namespace tessor::report {

namespace {

// Added on every side of the page, so applyFit subtracts it twice from each dimension of the area
// it fits into.
constexpr double PageGap = 12;  // pixels around the page
// Each zoom step multiplies or divides the zoom by 1.25, for example 1.0, then 1.25, then 1.5625.
// setZoom and applyFit clamp every result to the range from 0.1 to 8.0.
constexpr double MinZoom = 0.1, MaxZoom = 8.0, ZoomStep = 1.25;

// Scoped override cursor: it is set on construction and restored on destruction, so it is restored
// on every way out of the block that holds it.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Draws the page, sized to the paper at the current zoom plus the gaps. It holds a raw pointer to
// the document, so the document must outlive it; PreviewWidget passes its own member document_.
class PageView : public QWidget {
public:
    explicit PageView(QWidget* parent) : QWidget(parent) {}
    // The fixed size is what makes the scroll area show scroll bars. For example, 210 mm wide at
    // 96 dpi and zoom 1 gives about 793.7 pixels, and adding 24 for the gaps makes the view 817
    // pixels wide.
    void show(const Document* doc, int page, double zoom) {
        doc_ = doc;
        page_ = page;
        zoom_ = zoom;
        const QSizeF mm = doc->pageSize(page);
        setFixedSize(QSize(int(mm.width() * dotsPerMm() + 2 * PageGap), int(mm.height() * dotsPerMm() + 2 * PageGap)));
        update();
    }
    // Pixels per millimetre: the zoom times the widget's logical dots per inch, divided by 25.4
    // millimetres per inch. At 96 dpi and zoom 1 this is about 3.78.
    double dotsPerMm() const { return zoom_ * logicalDpiX() / 25.4; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().dark());
        // Nothing but the background is painted before the first show(), or when the document no
        // longer has this page (for example after it became empty).
        if (!doc_ || page_ < 0 || page_ >= doc_->pageCount()) return;
        const QSizeF mm = doc_->pageSize(page_);
        const QRectF paper(PageGap, PageGap, mm.width() * dotsPerMm(), mm.height() * dotsPerMm());
        // A translucent shadow offset by 3 pixels, painted under the white paper.
        p.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 80));
        p.fillRect(paper, Qt::white);
        // After the translation, Document::paint draws in page millimetres scaled by dotsPerMm,
        // with the paper's corner as the origin.
        p.translate(paper.topLeft());
        doc_->paint(page_, p, dotsPerMm());
    }

private:
    const Document* doc_ = nullptr;
    int page_ = 0;
    double zoom_ = 1;
};

// Builds the toolbar in the order it is shown. The final refresh() puts the buttons and labels in
// their empty-document state.
PreviewWidget::PreviewWidget(QWidget* parent) : QWidget(parent) {
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    first_ = toolBar_->addAction(QStringLiteral("首页"), this, &PreviewWidget::firstPage);
    prior_ = toolBar_->addAction(QStringLiteral("上页"), this, &PreviewWidget::priorPage);
    pageEdit_ = new QLineEdit(toolBar_);
    pageEdit_->setObjectName(QStringLiteral("pageEdit"));
    pageEdit_->setFixedWidth(48);
    pageEdit_->setAlignment(Qt::AlignCenter);
    pageEdit_->setProperty(kKeepEnter, true);
    connect(pageEdit_, &QLineEdit::returnPressed, this, &PreviewWidget::goToTypedPage);
    toolBar_->addWidget(pageEdit_);
    next_ = toolBar_->addAction(QStringLiteral("下页"), this, &PreviewWidget::nextPage);
    last_ = toolBar_->addAction(QStringLiteral("末页"), this, &PreviewWidget::lastPage);
    first_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    prior_->setShortcut(QKeySequence(Qt::Key_PageUp));
    next_->setShortcut(QKeySequence(Qt::Key_PageDown));
    last_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    toolBar_->addSeparator();
    toolBar_->addAction(QStringLiteral("放大"), this, &PreviewWidget::zoomIn)->setShortcut(QKeySequence::ZoomIn);
    toolBar_->addAction(QStringLiteral("缩小"), this, &PreviewWidget::zoomOut)->setShortcut(QKeySequence::ZoomOut);
    page_fit_ = toolBar_->addAction(QStringLiteral("整页"), this, &PreviewWidget::fitPage);
    width_ = toolBar_->addAction(QStringLiteral("页宽"), this, &PreviewWidget::fitWidth);
    actual_ = toolBar_->addAction(QStringLiteral("100%"), this, &PreviewWidget::actualSize);
    // refresh() sets the check state of these three from fit_, so only the active fit mode shows
    // as checked; manual zoom (Fit::None) clears all three.
    for (QAction* a : {page_fit_, width_, actual_}) a->setCheckable(true);
    zoomEdit_ = new QLineEdit(toolBar_);
    zoomEdit_->setObjectName(QStringLiteral("zoomEdit"));
    zoomEdit_->setFixedWidth(56);
    zoomEdit_->setAlignment(Qt::AlignRight);
    zoomEdit_->setProperty(kKeepEnter, true);
    connect(zoomEdit_, &QLineEdit::returnPressed, this, &PreviewWidget::applyTypedZoom);
    toolBar_->addWidget(zoomEdit_);
    toolBar_->addSeparator();
    // These lambdas call the argument-less overloads and discard the returned bool.
    print_ = toolBar_->addAction(QStringLiteral("打印"), this, [this] { print(); });
    print_->setShortcut(QKeySequence::Print);
    export_ = toolBar_->addAction(QStringLiteral("导出PDF"), this, [this] { exportPdf(); });
    cancel_ = toolBar_->addAction(QStringLiteral("取消打印[&C]"), this, &PreviewWidget::cancelPrint);
    // Enabled only by setBusy(true), while a print is running.
    cancel_->setEnabled(false);
    toolBar_->addSeparator();
    close_ = toolBar_->addAction(QStringLiteral("关闭"), this, &PreviewWidget::closeRequested);
    pageLabel_ = new QLabel(this);
    pageLabel_->setContentsMargins(8, 0, 8, 0);
    toolBar_->addSeparator();
    toolBar_->addWidget(pageLabel_);
    // Every action gets its text as a tooltip; the print action's tooltip is then replaced.
    for (QAction* a : toolBar_->actions()) a->setToolTip(a->text());
    print_->setToolTip(QStringLiteral("Print Report"));

    view_ = new PageView(this);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    // The fit is recalculated from the scroll area's own resize events (see eventFilter).
    scroll_->installEventFilter(this);

    status_ = new QLabel(this);
    status_->setContentsMargins(6, 2, 6, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(scroll_, 1);
    layout->addWidget(status_);
    refresh();
}

QString PreviewWidget::statusText() const { return status_->text(); }

// The typed number is 1-based. setPage clamps numbers that are out of range. The refresh
// afterwards puts the real page back into the box, which is needed when setPage returned early
// because the page did not change.
void PreviewWidget::goToTypedPage() {
    bool ok = false;
    const int page = pageEdit_->text().trimmed().toInt(&ok);
    // Text that is not a number shows an error, and refresh() restores the box to the current
    // page.
    if (!ok) {
        msg::error(this, QStringLiteral("“%1”不是有效的页码。").arg(pageEdit_->text()));
        refresh();
        return;
    }
    setPage(page - 1);
    refresh();
}

// A trailing percent sign is optional: "150%" gives 1.5. Zero, negative or unreadable input gives
// 100%, and setZoom clamps large values, so "2000" becomes 8.0.
void PreviewWidget::applyTypedZoom() {
    bool ok = false;
    QString typed = zoomEdit_->text().trimmed();
    if (typed.endsWith(u'%')) typed.chop(1);
    const double percent = typed.toDouble(&ok);
    // Manual zoom leaves every fit mode, so later resizes and page changes keep this zoom.
    fit_ = Fit::None;
    setZoom(ok && percent > 0 ? percent / 100 : 1.0);
}

void PreviewWidget::setFit(Fit fit) {
    fit_ = fit;
    applyFit();
    refresh();
}

// applyFit ignores Fit::Actual, so the zoom stays at 1.0 across page changes and resizes while the
// 100% action stays checked.
void PreviewWidget::actualSize() {
    fit_ = Fit::Actual;
    setZoom(1.0);
}

QString PreviewWidget::pageText() const {
    if (document_.pageCount() == 0) return QString();
    return QStringLiteral("第 %1 页 共 %2 页").arg(page_ + 1).arg(document_.pageCount());
}

void PreviewWidget::setDocument(const Document& document) {
    document_ = document;
    // Keeps the page when it still exists, and otherwise moves to the last page (page 0 when
    // empty). For example, page index 7 with a new 3-page document becomes 2.
    page_ = qBound(0, page_, qMax(0, document_.pageCount() - 1));
    applyFit();
    refresh();
}

void PreviewWidget::setPage(int page) {
    // Does nothing for an empty document, or when clamping gives the current page. pageChanged is
    // emitted only on a real change, after the view scrolls back to the top.
    if (document_.pageCount() == 0) return;
    page = qBound(0, page, document_.pageCount() - 1);
    if (page == page_) return;
    page_ = page;
    // The fit is recalculated because pages may differ in size.
    applyFit();  // pages may differ in size
    refresh();
    scroll_->verticalScrollBar()->setValue(0);
    Q_EMIT pageChanged(page_);
}

void PreviewWidget::setZoom(double zoom) {
    // Does not touch fit_: callers that leave a fit mode set it themselves before calling.
    zoom_ = qBound(MinZoom, zoom, MaxZoom);
    refresh();
}

void PreviewWidget::zoomIn() {
    fit_ = Fit::None;
    setZoom(zoom_ * ZoomStep);
}

void PreviewWidget::zoomOut() {
    fit_ = Fit::None;
    setZoom(zoom_ / ZoomStep);
}

void PreviewWidget::fitWidth() { setFit(Fit::Width); }

void PreviewWidget::fitPage() { setFit(Fit::Page); }

void PreviewWidget::applyFit() {
    // Only Width and Page compute a zoom; Fit::None and Fit::Actual keep the current one. With no
    // pages there is no page size to fit.
    if (fit_ == Fit::None || fit_ == Fit::Actual || document_.pageCount() == 0) return;
    const QSizeF mm = document_.pageSize(page_);
    const double perMm = logicalDpiX() / 25.4;
    // the room inside the frame whether or not the scroll bars show, so the fit does
    // not change when they come and go
    const QSize area = scroll_->contentsRect().size();
    const double scrollBar = scroll_->verticalScrollBar()->sizeHint().width();
    // Width mode reserves room for the vertical scroll bar, since a page fitted to the width
    // usually scrolls. For example, an area 800 pixels wide with a 17-pixel bar and a 210 mm page
    // at 96 dpi gives (800-24-17)/793.7, about 0.956.
    const double zw = (area.width() - 2 * PageGap - (fit_ == Fit::Width ? scrollBar : 0)) / (mm.width() * perMm);
    const double zh = (area.height() - 2 * PageGap) / (mm.height() * perMm);
    // Page mode takes the smaller of the two ratios, so the whole page is visible.
    zoom_ = qBound(MinZoom, fit_ == Fit::Width ? zw : qMin(zw, zh), MaxZoom);
}

void PreviewWidget::refresh() {
    // With no pages, first/prior are disabled because page_ is 0, and next/last are disabled
    // because 0 < -1 is false.
    const int n = document_.pageCount();
    first_->setEnabled(page_ > 0);
    prior_->setEnabled(page_ > 0);
    next_->setEnabled(page_ < n - 1);
    last_->setEnabled(page_ < n - 1);
    // Printing is blocked while busy; export stays available.
    print_->setEnabled(n > 0 && !busy_);
    export_->setEnabled(n > 0);
    pageLabel_->setText(pageText());
    pageEdit_->setText(n > 0 ? QString::number(page_ + 1) : QString());
    // The zoom is rounded to a whole percent, so 0.956 shows as "96%".
    const QString percent = QString::number(qRound(zoom_ * 100)) + u'%';
    zoomEdit_->setText(percent);
    width_->setChecked(fit_ == Fit::Width);
    page_fit_->setChecked(fit_ == Fit::Page);
    actual_->setChecked(fit_ == Fit::Actual);
    status_->setText(n > 0 ? QStringLiteral("%1　缩放 %2").arg(pageText(), percent) : QStringLiteral("没有可显示的页"));
    // With no pages the view is not updated again; its paint guard then draws only the background.
    if (n > 0) view_->show(&document_, page_, zoom_);
}

bool PreviewWidget::eventFilter(QObject* watched, QEvent* event) {
    // the scroll area gets its size after this widget does (at the first show too)
    if (watched == scroll_ && event->type() == QEvent::Resize && (fit_ == Fit::Width || fit_ == Fit::Page)) {
        applyFit();
        refresh();
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
// The printer for the document's paper; with dialog, the user picks it first. False when
// cancelled or when there is no printer (said in the error box).
bool setUpPrinter(QPrinter& printer, const Document& document, QWidget* parent, bool dialog) {
    // An empty document is rejected before any dialog is shown.
    if (document.pageCount() == 0) return false;
    printer.setDocName(document.title());
    // The paper is taken from the first page only. A page wider than it is tall is given as a
    // portrait size plus landscape orientation, so 297×210 becomes 210×297, landscape.
    const QSizeF size = document.pageSize(0);
    const bool landscape = size.width() > size.height();
    printer.setPageSize(QPageSize(landscape ? size.transposed() : size, QPageSize::Millimeter));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (dialog) {
        QPrintDialog pd(&printer, parent);
        // The dialog's page range runs from 1 to the page count.
        pd.setMinMax(1, document.pageCount());
        if (pd.exec() != QDialog::Accepted) return false;
    }
    // Native output with no printer name means there is no printer. PDF output does not go through
    // this check.
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.printerName().isEmpty()) {
        msg::error(parent, QStringLiteral("打印失败！\r\n没有可用的打印机。"));
        return false;
    }
    return true;
}
}  // namespace

bool PreviewWidget::print() {
    // A second print cannot start while one is running.
    if (busy_) return false;
    QPrinter printer(QPrinter::HighResolution);
    if (!setUpPrinter(printer, document_, this, true)) return false;
    return printTo(printer);
}

bool PreviewWidget::printTo(QPrinter& printer) {
    if (busy_ || document_.pageCount() == 0) return false;
    // The flag is cleared at the start, so a cancel left over from an earlier print does not stop
    // this one.
    cancelled_ = false;
    setBusy(true);
    QString error;
    // the cancel button is pressed between two pages
    const bool ok = report::print(document_, printer, &error, [this](int) {
        // Runs between pages so that a click on the cancel action, and repaints, are handled
        // during the print. Returning false stops the print.
        QCoreApplication::processEvents();
        return !cancelled_;
    });
    setBusy(false);
    // This comes after setBusy(false) because that call's refresh() rewrites the status line. A
    // cancelled print shows no error box, even though the call returns false.
    if (cancelled_) status_->setText(QStringLiteral("打印已取消"));
    else if (!ok) msg::error(this, QStringLiteral("打印失败！\r\n") + error);
    return ok;
}

void PreviewWidget::cancelPrint() {
    // Only takes effect while busy; printTo reads the flag at the next page.
    if (busy_) cancelled_ = true;
}

void PreviewWidget::setBusy(bool busy) {
    busy_ = busy;
    pageEdit_->setEnabled(!busy);
    zoomEdit_->setEnabled(!busy);
    cancel_->setEnabled(busy);
    print_->setEnabled(!busy && document_.pageCount() > 0);
    if (busy) {
        setCursor(Qt::WaitCursor);
        status_->setText(QStringLiteral("正在打印…"));
    } else {
        unsetCursor();
        // refresh() restores the status line, the zoom box and the print action's state.
        refresh();
    }
}

bool PreviewWidget::exportPdf() {
    QString name = document_.title().isEmpty() ? QStringLiteral("report") : document_.title();
    // Removes backslash, slash, colon, asterisk, question mark, quote, angle brackets, bar and all
    // whitespace from the suggested file name.
    name.remove(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\s]")));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"), name + QStringLiteral(".pdf"),
                                                      QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty()) return false;
    // An empty path means the dialog was cancelled. ".pdf" is appended unless the name already
    // ends with it, in any case.
    return exportPdf(path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf"));
}

bool PreviewWidget::exportPdf(const QString& path) {
    QString error;
    bool ok;
    {
        WaitCursor wait;
        // The wait cursor covers only the write, so it is restored before any error box appears.
        ok = writePdf(document_, path, &error);
    }
    if (!ok) msg::error(this, QStringLiteral("导出失败！\r\n") + error);
    return ok;
}

PreviewDialog::PreviewDialog(const Document& document, QWidget* parent) : QDialog(parent) {
    setWindowTitle(document.title().isEmpty() ? QStringLiteral("打印预览") : document.title());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    preview_ = new PreviewWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview_);
    // The close action rejects the dialog, so exec() returns QDialog::Rejected.
    connect(preview_, &PreviewWidget::closeRequested, this, &QDialog::reject);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // The dialog uses 80% × 85% of the screen the parent is on, or of the primary screen. 1024×768
    // is assumed when there is no screen.
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(int(avail.width() * 0.8), int(avail.height() * 0.85));
    // Set after the resize. A fitted zoom computed now is recalculated when the scroll area
    // receives its real size (see eventFilter).
    preview_->setDocument(document);
}

int preview(const Document& document, QWidget* parent) {
    PreviewDialog dialog(document, parent);
    return dialog.exec();
}

int preview(const Report& report, QWidget* parent) {
    Document doc;
    {
        WaitCursor wait;
        // The wait cursor lasts only for rendering and is restored before the modal dialog opens.
        doc = render(report);
    }
    return preview(doc, parent);
}

// Prints without a preview, so there is no cancel. The wait cursor stays on for the whole print.
bool print(const Document& document, QWidget* parent, bool dialog) {
    QPrinter printer(QPrinter::HighResolution);
    if (!setUpPrinter(printer, document, parent, dialog)) return false;
    QString error;
    bool ok;
    {
        WaitCursor wait;
        ok = print(document, printer, &error);
    }
    if (!ok) msg::error(parent, QStringLiteral("打印失败！\r\n") + error);
    return ok;
}

bool print(const Report& report, QWidget* parent, bool dialog) {
    Document doc;
    {
        WaitCursor wait;
        doc = render(report);
    }
    return print(doc, parent, dialog);
}

}  // namespace tessor::report
