#pragma once

#include <QFrame>
#include <QList>

class QLabel;

namespace tessor::data {
class RecordSet;
}

namespace tessor::client {

// The BOM window's white header: the opened BOM's top product ("产品编号：", "名　　称：",
// "规　　格：", "颜　　色：", "等　　级：").
class BomHeader : public QFrame {
public:
    explicit BomHeader(QWidget* parent);

    // The product's row of `topList` (fid, fcode, fname, fSpec, fColor, fLevel); blank for
    // 0 or a product the list lacks.
    void showProduct(data::RecordSet& topList, int productId);
    QString text() const;  // the values joined by '|'

private:
    QList<QLabel*> values_;
};

}  // namespace tessor::client
