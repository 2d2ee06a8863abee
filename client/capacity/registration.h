#pragma once

namespace tessor::client {

// The windows of capacity analysis, resource plan and production reports and resource usage, for the page functions.
void registerCapacityWindows();

}  // namespace tessor::client
