#pragma once

#include <QList>
#include <QString>

#include "widgets/recordsetmodel.h"

class QWidget;

namespace tessor::data {
class RecordSet;
}
namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

class LookupList;

// The direct components of an assembly (tBOM rows) as the product window and the BOM
// window edit them: held in the client and written as one batch. Declares the line's
// fields (each window adds fPartID's label and check) and the lookup fields sCode, sName,
// sColor, sSpec, sUnit of the component in `products`.
void declareBomLines(data::RecordSet& lines, const QString& sql, LookupList& products);

// The grid of such lines with these columns (the lookup fields and fQty); the column
// sCode edits fPartID through a combo over `products` ("编码", "名称", "颜色", "规格",
// "单位", with the code column `codeWidth` wide). New lines are appended by Enter past
// the last cell; a typed key edits the line.
ui::DataGrid* makeBomGrid(data::RecordSet& lines, LookupList& products, const QList<ui::Column>& columns,
                          int codeWidth, QWidget* parent);

}  // namespace tessor::client
