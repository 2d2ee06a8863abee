#pragma once

#include <QList>
#include <QWidget>

class QLabel;

namespace tessor::data {
class RecordSet;
}

namespace tessor::client {

// The read-only head of a window that works on one produce order: 生产单号, 销售单号,
// 生产完工日期, the product's 产品代码, 产品名称, 规格, 颜色 and the 生产数量, read from a
// record with fNO, fSONO, fFinishDate, fCode, fName, fSpec, fColor and fQty.
class ProduceOrderHead : public QWidget {
    Q_OBJECT
public:
    explicit ProduceOrderHead(QWidget* parent);

    // The record's current row; blank for none (null, closed or empty).
    void setOrder(const data::RecordSet* order);
    // The values shown, joined by '|'.
    QString text() const;

private:
    QList<QLabel*> values_;
};

}  // namespace tessor::client
