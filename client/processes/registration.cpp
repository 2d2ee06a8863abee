#include "client/processes/registration.h"

#include "client/shell/windowregistry.h"

namespace tessor::client {

void registerProcessesWindows() {
}

}  // namespace tessor::client
