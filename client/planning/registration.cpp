#include "client/planning/registration.h"

#include "client/planning/tfrmbasefactorydate.h"
#include "client/planning/tfrmmaterieldecompose.h"
#include "client/planning/tfrmquerymaterieldec.h"
#include "client/planning/tfrmquerymps.h"
#include "client/planning/tfrmtreemps.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

void registerPlanningWindows() {
    // baCalendar (production planning) and coFactoryDate (system) open it
    registerWindowClass<TfrmBaseFactoryDate>("TfrmBaseFactoryDate");
    // mrpPlanOperation, mcMaterielDec and plMaterailPlan open it
    registerWindowClass<TfrmMaterielDecompose>("TfrmMaterielDecompose");
    // quMRPQuery
    registerWindowClass<TfrmQueryMaterielDec>("TfrmQueryMaterielDec");
    // mpsProduceNotify (production planning) and pcProducePlanning (business flow)
    registerWindowClass<TfrmTreeMPS>("TfrmTreeMPS");
    // quProducePlan and plProducePlan
    registerWindowClass<TfrmQueryMps>("TfrmQueryMps");
}

}  // namespace tessor::client
