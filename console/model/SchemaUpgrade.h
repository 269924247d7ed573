#pragma once
// The upgrade steps: step v turns a database at schema version v into one at version v + 1.
// A column that a step adds to a table that may hold rows is then filled with the value that a
// new row gets from the console's insert, so existing rows read as new ones do (a column that no
// insert writes stays NULL, as it does in new rows).

#include <cstdint>

#include "console/model/SchemaScript.h"

namespace harlune::model {

// The statements of step fromVersion (0 to 26), in order; raises for any other version.
TSchemaScript UpgradeStep(int32_t fromVersion);

}  // namespace harlune::model
