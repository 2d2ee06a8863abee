#pragma once

#include "server/admin/tfrmserverbase.h"

class QLineEdit;
class QPushButton;

namespace tessor::server {

class TdmServer;

// "修改密码": the logged-in administrator's password; the old one is checked by the
// database against the stored hash.
class TfrmChangePwd : public TfrmServerBase {
    Q_OBJECT
public:
    explicit TfrmChangePwd(TdmServer& dm, QWidget* parent = nullptr);

    QLineEdit *edOld, *edNew, *edConfirm;
    QPushButton *btOk, *btExit;

public Q_SLOTS:
    void ok();

private:
    TdmServer& dm_;
};

}  // namespace tessor::server
