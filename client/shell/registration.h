#pragma once

namespace tessor::client {

// The shell's own windows (users, groups and rights), for the page functions.
void registerShellWindows();

}  // namespace tessor::client
