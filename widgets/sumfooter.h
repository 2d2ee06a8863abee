#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace tessor::ui {

class DataGrid;

// A read-only strip of summary cells, put under a grid in the same layout: a caption
// cell from the left edge (such as "合计：", optionally followed by the row count)
// and sums of numeric fields, each under its column. The sums follow every change of
// the rows: cached rows, the row being edited, cancelled updates.
class SumFooter : public QWidget {
    Q_OBJECT

public:
    explicit SumFooter(DataGrid* grid, QWidget* parent = nullptr);

    void setCaption(const QString& caption, bool withCount = false);
    // The sum of `field` under the grid's column `column` (none: the column of `field`),
    // in `format` (none: the field's own).
    void addSum(const QString& field, const QString& format = {}, const QString& column = {});
    QString captionText() const { return captionText_; }
    QString sumText(const QString& field) const;  // as shown
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Sum {
        QString field, format, column;
        QString text;
    };
    int xOfColumn(int column) const;

    QPointer<DataGrid> grid_;
    QString caption_;
    bool withCount_ = false;
    QString captionText_;
    QList<Sum> sums_;
};

}  // namespace tessor::ui
