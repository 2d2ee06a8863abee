#pragma once

#include "client/shell/tfrmbase.h"

namespace tessor::client {

// The parent of the small modal dialogs (filters, pickers, password change, messages):
// a fixed-size dialog centred on its owner, returning its result through exec() or
// through members the caller reads.
class TfrmDailogBase : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmDailogBase(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace tessor::client
