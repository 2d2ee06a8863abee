#pragma once

#include "server/admin/tfrmserverbase.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tessor::server {

class TdmServer;
class TfrmServerMain;

// "系统管理员登录": picks an administrator, checks the password against its stored
// hash and copies its six rights into the server window.
class TfrmAdminLogin : public TfrmServerBase {
    Q_OBJECT
public:
    TfrmAdminLogin(TdmServer& dm, TfrmServerMain& main, QWidget* parent = nullptr);

    QComboBox* cbAdmin;
    QLineEdit* edPassword;
    QPushButton *btHelp, *btOk, *btCancel;

public Q_SLOTS:
    void ok();

private:
    TdmServer& dm_;
    TfrmServerMain& main_;
};

}  // namespace tessor::server
