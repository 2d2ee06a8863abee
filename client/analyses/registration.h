#pragma once

namespace tessor::client {

// The sales and purchase analyses' classes, for the page functions.
void registerAnalysesWindows();

}  // namespace tessor::client
