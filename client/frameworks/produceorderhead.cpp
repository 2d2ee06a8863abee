/*
 * Shows eight read-only values of a produce order in a four-column ValueGrid. setOrder fills them
 * from the record's current row, and text() joins the shown values.
 */
#include "client/frameworks/produceorderhead.h"

#include <QDate>
#include <QLabel>

#include "dataset/recordset.h"
#include "widgets/valuegrid.h"

namespace tessor::client {

ProduceOrderHead::ProduceOrderHead(QWidget* parent) : QWidget(parent) {
    auto* grid = new ui::ValueGrid(this, 4);
    // The caption order must match the order in which setOrder fills `texts`, because the two are
    // paired by index.
    for (const char* caption : {"生产单号：", "销售单号：", "生产完工日期：", "产品代码：", "产品名称：", "规　　格：",
                                "颜　　色：", "生产数量："})
        values_ << grid->addValue(QString::fromUtf8(caption), true);
}

void ProduceOrderHead::setOrder(const data::RecordSet* order) {
    // Pre-sized with empty strings, so a missing or empty record blanks every label.
    QStringList texts(values_.size());
    if (order && order->isActive() && !order->isEmpty()) {
        int i = 0;
        for (const char* f : {"fNO", "fSONO"}) texts[i++] = order->text(QString::fromLatin1(f));
        texts[i++] = order->value(QStringLiteral("fFinishDate")).toDate().toString(QStringLiteral("yyyy-MM-dd"));
        for (const char* f : {"fCode", "fName", "fSpec", "fColor"}) texts[i++] = order->text(QString::fromLatin1(f));
        // fQty is shown with two decimals; for example, 12 becomes "12.00".
        texts[i] = QString::number(order->number(QStringLiteral("fQty")), 'f', 2);
    }
    for (int i = 0; i < values_.size(); ++i) values_[i]->setText(texts[i]);
}

QString ProduceOrderHead::text() const {
    QStringList texts;
    for (const QLabel* l : values_) texts << l->text();
    return texts.join(u'|');
}

}  // namespace tessor::client
