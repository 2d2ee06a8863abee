#pragma once

#include <QDialog>

namespace tessor::server {

// Base of the server's dialogs: centred on the screen when first shown; Enter in an
// edit or combo box moves the focus to the next control.
class TfrmServerBase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmServerBase(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool centred_ = false;
};

}  // namespace tessor::server
