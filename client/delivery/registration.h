#pragma once

namespace tessor::client {

// The window classes of the sales deliveries and returns, by the names the page functions open.
void registerDeliveryWindows();

}  // namespace tessor::client
