#pragma once

#include "client/shell/tfrmbase.h"

namespace tessor::client {

// The parent of the small modal dialogs (filters, pickers, password change, messages):
// a fixed-size dialog centred on its owner, returning its result through exec() or
// through members the caller reads. The button made default before the dialog is first
// shown is its OK button: Enter in the last input presses it, elsewhere Enter moves on.
class TfrmDailogBase : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmDailogBase(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    void setVisible(bool visible) override;
    bool enterMovesFocus(QWidget* focused) const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool shown_ = false;
};

}  // namespace tessor::client
