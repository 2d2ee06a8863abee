#pragma once

#include "client/shell/tfrmbase.h"

namespace tessor::client {

// The common base of the query windows ("所有查询窗体的基类"): nothing but its caption.
class TfrmQueryBase : public TfrmBase {
    Q_OBJECT

public:
    TfrmQueryBase(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

}  // namespace tessor::client
