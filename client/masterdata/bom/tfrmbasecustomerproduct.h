#pragma once

#include "client/frameworks/tfrminfobase.h"
#include "client/lookups/lookups.h"

class QLineEdit;

namespace tessor::client {

// "客户产品基础资料": a customer's own product codes mapped to internal products.
class TfrmBaseCustomerProduct : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBaseCustomerProduct(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    QLineEdit* edCode;
    LookupList products;

protected:
    void QBaseInfoBeforePost() override;
    void QBaseInfoAfterInsert() override;
};

}  // namespace tessor::client
