#pragma once

#include "client/shell/tfrmbase.h"

namespace tessor::client {

// The base of tree-shaped windows ("DBTree类型窗体的基类"): nothing but its caption.
class TfrmTreeBase : public TfrmBase {
    Q_OBJECT

public:
    TfrmTreeBase(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

}  // namespace tessor::client
