#pragma once

namespace tessor::client {

// The window classes of the stock subsystem, by the names the page functions open.
void registerStockWindows();

}  // namespace tessor::client
