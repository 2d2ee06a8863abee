#include "client/resources/registration.h"

#include "client/shell/windowregistry.h"

namespace tessor::client {

void registerResourcesWindows() {
}

}  // namespace tessor::client
