#include "client/capacity/registration.h"

#include "client/shell/windowregistry.h"

namespace tessor::client {

void registerCapacityWindows() {
}

}  // namespace tessor::client
