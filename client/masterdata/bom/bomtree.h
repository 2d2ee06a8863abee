#pragma once

#include "database/proccall.h"

namespace tessor::client {

// The rows of pBOMViewList in the order the BOM tree shows them: depth first, siblings by
// name, so that first/prior/next/last walk the tree as it is seen.
ResultTable bomTreeOrder(const ResultTable& rows);

}  // namespace tessor::client
