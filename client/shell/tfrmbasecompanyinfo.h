#pragma once

#include "client/frameworks/tfrminfobase.h"

namespace tessor::client {

// "企业资料管理": the account book's one company record, edited in place. Editing
// needs the edit right of the page function; the record is not saved without a
// company name. A saved record is what the printed reports name from then on.
class TfrmBaseCompanyInfo : public TfrmInfoBase {
    Q_OBJECT
public:
    TfrmBaseCompanyInfo(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

protected:
    void QBaseInfoAfterPost() override;
};

}  // namespace tessor::client
