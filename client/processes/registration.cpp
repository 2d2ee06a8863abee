/*
 * Registers each process window class under its name so the page functions can create it by that
 * name. The outline window TfrmFCBrief is registered four times: once with its state chooser, and
 * three times fixed to NotStarted, InProduction or Finished.
 */
#include "client/processes/registration.h"

#include "client/processes/fccatalogues.h"
#include "client/processes/tfrmfcbrief.h"
#include "client/processes/tfrmfccosting.h"
#include "client/processes/tfrmqueryfcsalary.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

namespace {

// The outline fixed to one state, under the class name its page function names.
void registerBrief(const char* className, TfrmFCBrief::Kind kind) {
    const QString name = QString::fromLatin1(className);
    // name and kind are captured by value, so the factory keeps them after this function returns;
    // each window's object name is its registration name, e.g. "TfrmFCBriefing".
    registerWindowClass(name, [name, kind](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
        auto* w = new TfrmFCBrief(owner, actionName, moduleId, true, kind);
        w->setObjectName(name);
        return w;
    });
}

}  // namespace

void registerProcessesWindows() {
    registerWindowClass<TfrmFCSection>("TfrmFCSection");
    registerWindowClass<TfrmFCProcess>("TfrmFCProcess");
    registerWindowClass<TfrmFCCell>("TfrmFCCell");
    registerWindowClass<TfrmFCFMList>("TfrmFCFMList");
    registerWindowClass(QStringLiteral("TfrmFCBrief"), [](QWidget* owner, int moduleId, const QString& actionName) -> QWidget* {
        // Built with the constructor defaults, so the state chooser is shown.
        return new TfrmFCBrief(owner, actionName, moduleId);
    });
    registerBrief("TfrmFCBriefs", TfrmFCBrief::NotStarted);
    registerBrief("TfrmFCBriefing", TfrmFCBrief::InProduction);
    registerBrief("TfrmFCBriefed", TfrmFCBrief::Finished);
    registerWindowClass<TfrmQueryFCSalary>("TfrmQueryFCSalary");
    registerWindowClass<TfrmFCCosting>("TfrmFCCosting");
}

}  // namespace tessor::client
