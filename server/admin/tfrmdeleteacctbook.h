#pragma once

#include "server/admin/tfrmserverbase.h"

class QPushButton;

namespace tessor::server {

class AccountBookPanel;
class TdmServer;

// "删除帐套": kept and reused; refuses a book that a client has open.
class TfrmDeleteAcctBook : public TfrmServerBase {
    Q_OBJECT
public:
    explicit TfrmDeleteAcctBook(TdmServer& dm, QWidget* parent = nullptr);

    AccountBookPanel* panel;
    QPushButton *btDelete, *btExit;

public Q_SLOTS:
    void deleteCurrent();

private:
    TdmServer& dm_;
};

}  // namespace tessor::server
