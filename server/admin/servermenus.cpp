/*
 * Connects the main window's menu actions to the server's administrative dialogs. The delete-book,
 * send-message and received-messages dialogs are created once and reused on every trigger. The
 * other dialogs are created for each use and freed on close through runOnce. ServerMenus and the
 * reused dialogs are children of the main window, so Qt's parent ownership frees them along with
 * the window.
 */
#include "server/admin/servermenus.h"

#include <QAction>

#include "server/admin/tfrmadminlogin.h"
#include "server/admin/tfrmadminmanage.h"
#include "server/admin/tfrmchangepwd.h"
#include "server/admin/tfrmcreateacctbook.h"
#include "server/admin/tfrmdeleteacctbook.h"
#include "server/admin/tfrmimportacctbook.h"
#include "server/log/tfrmserverlog.h"
#include "server/log/tfrmserverrecvmsg.h"
#include "server/log/tfrmserversendmsg.h"
#include "server/session/servercore.h"
#include "server/session/tfrmservermain.h"

namespace tessor::server {

namespace {

// A window made for one use: shown modally, freed when it closes.
template <typename W>
int runOnce(W* window) {
    // Set before exec, so the modal window is deleted once it closes; its result code still
    // reaches the caller.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window->exec();
}

}  // namespace

// The three reused dialogs are parented to the main window, which deletes them; the defaulted
// destructor does not.
ServerMenus::ServerMenus(ServerCore& core, TfrmServerMain& main) : QObject(&main), core_(core), main_(main) {
    TdmServer& dm = core_.dm();
    delete_ = new TfrmDeleteAcctBook(dm, &main_);
    send_ = new TfrmServerSendMsg(core_, main_, &main_);
    receive_ = new TfrmServerRecvMsg(core_, &main_);

    connect(main_.acLogin, &QAction::triggered, this, &ServerMenus::login);
    connect(main_.acNewBook, &QAction::triggered, this, &ServerMenus::newBook);
    connect(main_.acDeleteBook, &QAction::triggered, this, &ServerMenus::deleteBook);
    connect(main_.acImportBook, &QAction::triggered, this, &ServerMenus::importBook);
    connect(main_.acBackupBook, &QAction::triggered, this, &ServerMenus::backupBook);
    connect(main_.acServerLog, &QAction::triggered, this, &ServerMenus::serverLog);
    connect(main_.acAdminManage, &QAction::triggered, this, &ServerMenus::adminManage);
    connect(main_.acChangePwd, &QAction::triggered, this, &ServerMenus::changePassword);
    connect(main_.acSendMsg, &QAction::triggered, this, &ServerMenus::sendMessage);
    connect(main_.acRecvMsg, &QAction::triggered, this, &ServerMenus::receivedMessages);
}

ServerMenus::~ServerMenus() = default;

void ServerMenus::login() {
    // Only an accepted login switches the main window into the logged-in state.
    if (runOnce(new TfrmAdminLogin(core_.dm(), main_, &main_)) == QDialog::Accepted) main_.applyLogin(true);
}

void ServerMenus::newBook() { runOnce(new TfrmCreateAcctBook(core_.dm(), &main_)); }

void ServerMenus::deleteBook() { delete_->exec(); }

void ServerMenus::importBook() { runOnce(new TfrmImportAcctBook(core_.dm(), adminName(), &main_)); }

void ServerMenus::backupBook() { runOnce(new TfrmBackupAcctBook(core_.dm(), &main_)); }

void ServerMenus::serverLog() { runOnce(new TfrmServerLog(core_.dm(), &main_)); }

void ServerMenus::adminManage() { runOnce(new TfrmAdminManage(core_.dm(), &main_)); }

void ServerMenus::changePassword() { runOnce(new TfrmChangePwd(core_.dm(), &main_)); }

void ServerMenus::sendMessage() { send_->exec(); }

void ServerMenus::receivedMessages() { receive_->exec(); }

// Returns an empty name when the lookup throws DbError, so the import dialog still opens.
QString ServerMenus::adminName() {
    try {
        return core_.dm()
            .sys()
            .scalar(QStringLiteral("select sName from tSystemManager where sID = :id"),
                    {{QStringLiteral("id"), core_.dm().adminId()}})
            .toString();
    } catch (const DbError&) {
        return {};
    }
}

}  // namespace tessor::server
