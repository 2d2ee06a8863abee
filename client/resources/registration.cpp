/*
 * Registers the work center, capability condition and resource scheduling windows with the shell's
 * window registry, each under its own class name.
 */
#include "client/resources/registration.h"

#include "client/resources/tfrmbaseworkcenter.h"
#include "client/resources/tfrmtreeresplan.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

void registerResourcesWindows() {
    registerWindowClass<TfrmBaseWorkCenter>("TfrmBaseWorkCenter");
    registerWindowClass<TfrmBaseCapCondition>("TfrmBaseCapCondition");
    registerWindowClass<TfrmTreeResPlan>("TfrmTreeResPlan");
}

}  // namespace tessor::client
