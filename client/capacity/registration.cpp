/*
 * Registers each of the four capacity window classes under its own class name with the window
 * registry, so that a window of that class can later be created from the name.
 */
#include "client/capacity/registration.h"

#include "client/capacity/tfrmqueryrescalendar.h"
#include "client/capacity/tfrmrescapanalyse.h"
#include "client/capacity/tfrmresplanreport.h"
#include "client/shell/windowregistry.h"

namespace tessor::client {

void registerCapacityWindows() {
    registerWindowClass<TfrmResCapAnalyse>("TfrmResCapAnalyse");
    registerWindowClass<TfrmResPlanReport>("TfrmResPlanReport");
    registerWindowClass<TfrmResWorkReport>("TfrmResWorkReport");
    registerWindowClass<TfrmQueryResCalendar>("TfrmQueryResCalendar");
}

}  // namespace tessor::client
