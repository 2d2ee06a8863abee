#pragma once

#include <QObject>

namespace tessor::server {

class ServerCore;
class TfrmServerMain;
class TfrmDeleteAcctBook;
class TfrmServerSendMsg;
class TfrmServerRecvMsg;

// Opens the administration, account-book, log and message windows from the server
// window's menus. The delete dialog and the two message windows are kept and
// reused; the others are made afresh each time and freed when they close.
class ServerMenus : public QObject {
    Q_OBJECT
public:
    ServerMenus(ServerCore& core, TfrmServerMain& main);
    ~ServerMenus() override;

    TfrmDeleteAcctBook* deleteDialog() const { return delete_; }
    TfrmServerSendMsg* sendDialog() const { return send_; }
    TfrmServerRecvMsg* receiveWindow() const { return receive_; }

public Q_SLOTS:
    void login();
    void newBook();
    void deleteBook();
    void importBook();
    void backupBook();
    void serverLog();
    void adminManage();
    void changePassword();
    void sendMessage();
    void receivedMessages();

private:
    QString adminName();

    ServerCore& core_;
    TfrmServerMain& main_;
    TfrmDeleteAcctBook* delete_;
    TfrmServerSendMsg* send_;
    TfrmServerRecvMsg* receive_;
};

}  // namespace tessor::server
