#pragma once

namespace tessor::client {

// The windows of process catalogues and production analyses, for the page functions.
void registerProcessesWindows();

}  // namespace tessor::client
