#pragma once

namespace tessor::client {

// The sales windows' classes, for the page functions.
void registerSalesWindows();

}  // namespace tessor::client
