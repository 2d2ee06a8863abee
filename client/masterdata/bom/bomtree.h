#pragma once

#include "database/proccall.h"

namespace tessor::client {

// The rows of pBOMViewList in the order the BOM tree shows them: depth first, siblings by
// name, so that first/prior/next/last walk the tree as it is seen.
ResultTable bomTreeOrder(const ResultTable& rows);

// The component lines of an assembly (SQL over tBOM) in the order of the tree's siblings:
// by the tree's name, the component's code and name, compared by code point on both sides
// whatever the database's collation.
inline constexpr char kBomLineOrder[] =
    " order by (select p.fCode || ' ' || p.fName from tProduct p where p.fID = tBOM.fPartID) collate \"C\", fID";

}  // namespace tessor::client
