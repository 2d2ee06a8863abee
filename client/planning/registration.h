#pragma once

namespace tessor::client {

// The production-planning windows' classes, for the page functions.
void registerPlanningWindows();

}  // namespace tessor::client
