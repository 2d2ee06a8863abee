#pragma once

namespace tessor::client {

// The purchasing windows' classes, for the page functions.
void registerPurchasingWindows();

}  // namespace tessor::client
