#pragma once

#include "client/frameworks/tfrmbaseinfoquerybase.h"
#include "client/masterdata/pickers/searchconditions.h"

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

class TfrmLookupProduct;

// "产品查询": the products with their type's name, searched with the product search,
// sorted by a click on a column head, printed as "产品资料".
class TfrmQueryProduct : public TfrmBaseInfoQueryBase {
    Q_OBJECT
public:
    TfrmQueryProduct(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QTypes;
    TfrmLookupProduct* search;
    ui::DataGrid* grid;

    void acFindExecute() override;
    // The rows the search selects (QuerySQL followed by its conditions).
    void applySearch(const SearchConditions& conditions);
    void sortBy(const QString& field);

private:
    void reopen();
    SearchConditions conditions_;
    QString order_ = QStringLiteral("fTypeCode, fCode");
};

}  // namespace tessor::client
