#pragma once

namespace tessor::client {

// The production windows' classes, for the page functions.
void registerProductionWindows();

}  // namespace tessor::client
