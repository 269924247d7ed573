#pragma once
// The statements that build a new database at the current version, in their order.

#include "console/model/SchemaScript.h"

namespace harlune::model {

// Generators, tables, primary keys, indexes, the general row, then the Id triggers.
TSchemaScript CreationScript();

}  // namespace harlune::model
