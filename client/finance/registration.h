#pragma once

namespace tessor::client {

// The finance windows' classes, for the page functions.
void registerFinanceWindows();

}  // namespace tessor::client
