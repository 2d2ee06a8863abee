/*
 * Shows five read-only values of the BOM's top product, taken from that product's row of a list,
 * in a white framed panel, and returns them joined by text().
 */
#include "client/masterdata/bom/bomheader.h"

#include <QLabel>

#include "dataset/recordset.h"
#include "widgets/valuegrid.h"

namespace tessor::client {

BomHeader::BomHeader(QWidget* parent) : QFrame(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFrameShape(QFrame::StyledPanel);
    auto* grid = new ui::ValueGrid(this, 3);
    for (const char* caption : {"产品编号：", "名　　称：", "规　　格：", "颜　　色：", "等　　级："})
        values_ << grid->addValue(QString::fromUtf8(caption));
}

void BomHeader::showProduct(data::RecordSet& topList, int productId) {
    // An inactive list or an id of 0 blanks every value without searching. Labels are filled in
    // the order of their captions.
    const bool found = productId != 0 && topList.isActive() && topList.locate(QStringLiteral("fid"), {productId});
    int i = 0;
    for (const char* f : {"fcode", "fname", "fSpec", "fColor", "fLevel"})
        values_[i++]->setText(found ? topList.text(QString::fromLatin1(f)) : QString());
}

QString BomHeader::text() const {
    QStringList texts;
    for (const QLabel* l : values_) texts << l->text();
    return texts.join(u'|');
}

}  // namespace tessor::client
