#pragma once

#include <QDialog>
#include <QWidget>

#include "report/document.h"

class QAction;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QToolBar;

namespace tessor::report {

class Report;
class PageView;

// The report preview: page navigation, zoom, print and PDF export. Embeddable in a window
// (e.g. one that regenerates its report) or shown by preview().
class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWidget(QWidget* parent = nullptr);

    void setDocument(const Document& document);  // keeps the page when it still exists
    const Document& document() const { return document_; }
    int currentPage() const { return page_; }  // 0-based
    double zoom() const { return zoom_; }      // 1.0: actual size; opens fitting the page width
    QToolBar* toolBar() const { return toolBar_; }
    QString pageText() const;                  // "第 N 页 共 M 页"
    // The page box (Enter goes to the typed page), the zoom box (Enter applies the typed
    // percentage, 100 when it is no number) and the status line under the page.
    QLineEdit* pageEdit() const { return pageEdit_; }
    QLineEdit* zoomEdit() const { return zoomEdit_; }
    QString statusText() const;
    QScrollArea* scrollArea() const { return scroll_; }
    // "关闭" (closeRequested); a window with a close button of its own hides it.
    QAction* closeAction() const { return close_; }
    // "取消打印[&C]": enabled while a print runs, it stops it before the next page.
    QAction* cancelAction() const { return cancel_; }
    bool busy() const { return busy_; }

public Q_SLOTS:
    void setPage(int page);
    void firstPage() { setPage(0); }
    void priorPage() { setPage(page_ - 1); }
    void nextPage() { setPage(page_ + 1); }
    void lastPage() { setPage(document_.pageCount() - 1); }
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitPage();
    void actualSize();  // 100 %
    void setZoom(double zoom);
    bool print();      // print dialog, then the printer
    // Prints on `printer` as set up; while it runs the page and zoom boxes are disabled,
    // the hourglass shows over the preview and 取消打印 is enabled. False when it failed
    // (the error box says why) or was cancelled.
    bool printTo(QPrinter& printer);
    void cancelPrint();
    bool exportPdf();  // asks for the file name
    bool exportPdf(const QString& path);

Q_SIGNALS:
    void pageChanged(int page);
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Fit { None, Width, Page, Actual };
    void setFit(Fit fit);
    void applyFit();
    void refresh();
    void goToTypedPage();
    void setBusy(bool busy);
    void applyTypedZoom();

    Document document_;
    int page_ = 0;
    double zoom_ = 1.0;
    Fit fit_ = Fit::Width;
    QToolBar* toolBar_;
    QScrollArea* scroll_;
    PageView* view_;
    QLabel* pageLabel_;
    QLabel* status_;
    QLineEdit* pageEdit_;
    QLineEdit* zoomEdit_;
    QAction *first_, *prior_, *next_, *last_, *print_, *export_, *close_;
    QAction *width_, *page_fit_, *actual_, *cancel_;
    bool busy_ = false;
    bool cancelled_ = false;
};

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreviewDialog(const Document& document, QWidget* parent = nullptr);
    PreviewWidget* preview() const { return preview_; }

private:
    PreviewWidget* preview_;
};

// Renders (with the wait cursor) and shows the preview modally.
int preview(const Report& report, QWidget* parent);
int preview(const Document& document, QWidget* parent);

// Prints straight to the printer; with dialog, the user picks the printer first (false when
// cancelled). Errors are shown in a message box.
bool print(const Report& report, QWidget* parent, bool dialog = true);
bool print(const Document& document, QWidget* parent, bool dialog = true);

}  // namespace tessor::report
