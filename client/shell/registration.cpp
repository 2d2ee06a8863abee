/*
 * Registers the shell's windows and dialogs by name: four classes through registerWindowClass and
 * four through registerDialogClass. Each is registered under a string that spells its own class
 * name, the same form as the windowClass strings in the page catalogue.
 */
#include "client/shell/registration.h"

#include "client/shell/rights/tfrmbaseuser.h"
#include "client/shell/rights/tfrmgroupright.h"
#include "client/session/tfrmchangepwd.h"
#include "client/session/tfrmsendmessage.h"
#include "client/shell/tfrmbasecompanyinfo.h"
#include "client/shell/tfrmbaseemergy.h"
#include "client/shell/tfrmimportaccountdata.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

void registerShellWindows() {
    registerWindowClass<TfrmBaseUser>("TfrmBaseUser");
    registerWindowClass<TfrmBaseGroup>("TfrmBaseGroup");
    registerWindowClass<TfrmGroupRight>("TfrmGroupRight");
    registerWindowClass<TfrmBaseCompanyInfo>("TfrmBaseCompanyInfo");
    registerDialogClass<TfrmChangePWD>("TfrmChangePWD");
    registerDialogClass<TfrmSendMessage>("TfrmSendMessage");
    registerDialogClass<TfrmBaseEmergy>("TfrmBaseEmergy");
    registerDialogClass<TfrmImportAccountData>("TfrmImportAccountData");
}

}  // namespace tessor::client
