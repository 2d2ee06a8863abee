/*
 * Declares the dialog that lists administrators and their six rights in a table. model() hands out
 * the AdminModel that the grid and buttons work on, which the dialog creates and parents to
 * itself.
 */
#pragma once

#include "server/admin/tfrmserverbase.h"

class QPushButton;
class QTableView;

namespace tessor::server {

class AdminModel;
class TdmServer;

// "操作员管理": the administrators and their six rights.
class TfrmAdminManage : public TfrmServerBase {
    Q_OBJECT
public:
    explicit TfrmAdminManage(TdmServer& dm, QWidget* parent = nullptr);

    AdminModel* model() const { return model_; }
    QTableView* grid;
    QPushButton *btNew, *btDelete, *btEdit, *btSave, *btCancel, *btExit;

public Q_SLOTS:
    void addNew();
    void deleteCurrent();
    void editCurrent();
    void save();
    void cancelEdit();

private:
    void updateButtons();

    AdminModel* model_;
};

}  // namespace tessor::server
