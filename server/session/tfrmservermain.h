#pragma once

#include <QMainWindow>
#include <array>

class QAction;
class QMenu;
class QTableView;

namespace tessor::server {

class ServerCore;

// The server window: the connected clients, the account books in use, and the
// operator's menus.
class TfrmServerMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmServerMain(ServerCore& core, QWidget* parent = nullptr);

    // The six administrator right flags (sOpeA to sOpeF); all false at start-up and
    // kept after a logout.
    enum Right { NewBook, DeleteBook, ImportBook, ManageAdmins, ReadLog, ControlClients };
    bool right(Right r) const { return rights_[r]; }
    void setRights(const std::array<bool, 6>& rights) { rights_ = rights; }

    // Marked while the send-message dialog is open: selects the send-failure box.
    void setSendDialogOpen(bool open) { sendDialogOpen_ = open; }

    QTableView* clientGrid() const { return clientGrid_; }
    QTableView* usageGrid() const { return usageGrid_; }
    int selectedClientRow() const;

    QAction *acLogin, *acLogout, *acDisconnect, *acDisconnectAll, *acExit;
    QAction *acNewBook, *acDeleteBook, *acImportBook, *acBackupBook, *acServerLog;
    QAction *acAdminManage, *acChangePwd;
    QAction *acSendMsg, *acRecvMsg;
    QAction *acHelp, *acAbout;
    QMenu *mnAccounts, *mnSecurity;

    void applyNewClientRule();
    void applyDepartedClientRule();
    // The enabling after an administrator's login (true) or logout (false).
    void applyLogin(bool loggedIn);

public Q_SLOTS:
    void disconnectSelected();
    void disconnectAllClients();
    void about();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ServerCore& core_;
    QTableView* clientGrid_;
    QTableView* usageGrid_;
    std::array<bool, 6> rights_{};
    bool sendDialogOpen_ = false;
};

}  // namespace tessor::server
