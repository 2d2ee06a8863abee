#pragma once

#include "client/masterdata/bom/tfrmbasebom.h"

class QLabel;

namespace tessor::client {

// "客户BOM管理": the BOM window opened on a customer product, showing the BOM of its
// internal product. New and Delete are hidden; the product picker is not offered.
class TfrmBaseCustomerBOM : public TfrmBaseBOM {
    Q_OBJECT

public:
    TfrmBaseCustomerBOM(QWidget* owner, const QString& actionName, int moduleId);

    // What "打开" does once a customer product is chosen.
    void openCustomerProduct(int customerProductId);
    data::RecordSet& customerProducts() { return customerProducts_; }
    QString customerText() const;  // "code|name" of the box

protected:
    void acOpenExecute() override;
    void pickComponent() override {}

private:
    data::RecordSet customerProducts_;
    QLabel* cCode_;
    QLabel* cName_;
};

}  // namespace tessor::client
