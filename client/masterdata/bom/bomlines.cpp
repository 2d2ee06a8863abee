/*
 * Declares the tBOM line batch shared by the BOM windows and builds its grid. Lines are edited
 * with cached updates. The s-prefixed fields are read from the product list by fPartID, and
 * choosing in the grid's code column writes the product's id into fPartID.
 */
#include "client/masterdata/bom/bomlines.h"

#include "client/lookups/lookups.h"
#include "dataset/recordset.h"
#include "widgets/datagrid.h"

namespace tessor::client {

void declareBomLines(data::RecordSet& lines, const QString& sql, LookupList& products) {
    lines.setSql(sql);
    lines.setUpdateTable(QStringLiteral("tBOM"));
    lines.setCachedUpdates(true);
    // fID is marked as maintained by the database.
    lines.field(QStringLiteral("fID")).dbMaintained();
    lines.field(QStringLiteral("fParentID"));
    lines.field(QStringLiteral("fPartID"));  // each window adds its label and check
    lines.field(QStringLiteral("fQty")).label(QStringLiteral("用量")).format(QStringLiteral("0.00"));
    lines.field(QStringLiteral("fNotes")).label(QStringLiteral("备注"));
    // Each lookup field takes the named column of the products row whose fID equals the line's
    // fPartID; for example, sUnit shows fUnitsName.
    for (const auto& [name, result, label] :
         {std::tuple{"sCode", "fCode", "子产品代码"}, {"sName", "fName", "名称"}, {"sColor", "fColor", "颜色"},
          {"sSpec", "fSpec", "规格"}, {"sUnit", "fUnitsName", "单位"}})
        lines.lookupField(QString::fromLatin1(name), QStringLiteral("fPartID"), &products, QStringLiteral("fID"),
                          QString::fromLatin1(result))
            .label(QString::fromUtf8(label));
}

ui::DataGrid* makeBomGrid(data::RecordSet& lines, LookupList& products, const QList<ui::Column>& columns,
                          int codeWidth, QWidget* parent) {
    auto* grid = new ui::DataGrid(&lines, parent);
    grid->setColumns(columns);
    ui::LookupSpec combo = products.lookupSpec();
    // The product list's own drop-down columns are replaced here, with the code column as wide as
    // the caller asks.
    combo.columns = {{QStringLiteral("fCode"), QStringLiteral("编码"), codeWidth},
                    {QStringLiteral("fName"), QStringLiteral("名称"), 120},
                    {QStringLiteral("fColor"), QStringLiteral("颜色"), 60},
                    {QStringLiteral("fSpec"), QStringLiteral("规格"), 90},
                    {QStringLiteral("fUnitsName"), QStringLiteral("单位"), 50}};
    // Choosing in the sCode column stores the chosen row's list key, fID for products, in fPartID.
    grid->setLookup(QStringLiteral("sCode"), QStringLiteral("fPartID"), combo);
    grid->setAutoEdit(true);
    grid->setAllowInsert(true);
    return grid;
}

}  // namespace tessor::client
