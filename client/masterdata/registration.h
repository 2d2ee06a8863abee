#pragma once

namespace tessor::client {

// The master-data windows' classes, for the page functions, and the product, customer
// and provider pickers.
void registerMasterdataWindows();

}  // namespace tessor::client
