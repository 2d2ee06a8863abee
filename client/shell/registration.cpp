#include "client/shell/registration.h"

#include "client/shell/rights/tfrmbaseuser.h"
#include "client/shell/rights/tfrmgroupright.h"
#include "client/session/tfrmchangepwd.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

void registerShellWindows() {
    registerWindowClass<TfrmBaseUser>("TfrmBaseUser");
    registerWindowClass<TfrmBaseGroup>("TfrmBaseGroup");
    registerWindowClass<TfrmGroupRight>("TfrmGroupRight");
    registerDialogClass<TfrmChangePWD>("TfrmChangePWD");
}

}  // namespace tessor::client
