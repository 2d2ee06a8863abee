#pragma once

#include "client/shell/tfrmbase.h"

class QLineEdit;
class QPushButton;

namespace tessor::client {

// "更改密码": the logged-in user changes their own password. The old one is checked
// by the database and the new one stored there as a hash; nothing is kept here.
class TfrmChangePWD : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmChangePWD(QWidget* owner);

    QLineEdit* edOld;      // "原 密 码："
    QLineEdit* edNew;      // "新 密 码："
    QLineEdit* edConfirm;  // "验证密码："
    QPushButton* btnOk;      // "确定[&O]"
    QPushButton* btnCancel;  // "取消[&C]"

    // The steps of 确定; the dialog stays open. True when the password was changed.
    bool changePassword();
};

}  // namespace tessor::client
