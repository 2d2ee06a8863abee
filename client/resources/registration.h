#pragma once

namespace tessor::client {

// The windows of work centers, their resources and capacities, and scheduling processes onto them, for the page functions.
void registerResourcesWindows();

}  // namespace tessor::client
