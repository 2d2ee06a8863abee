#include "client/planning/registration.h"

#include "client/planning/tfrmbasefactorydate.h"
#include "client/planning/tfrmmaterieldecompose.h"
#include "client/planning/tfrmquerymaterieldec.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

void registerPlanningWindows() {
    // baCalendar (production planning) and coFactoryDate (system) open it
    registerWindowClass<TfrmBaseFactoryDate>("TfrmBaseFactoryDate");
    // mrpPlanOperation, mcMaterielDec and plMaterailPlan open it
    registerWindowClass<TfrmMaterielDecompose>("TfrmMaterielDecompose");
    // quMRPQuery
    registerWindowClass<TfrmQueryMaterielDec>("TfrmQueryMaterielDec");
}

}  // namespace tessor::client
