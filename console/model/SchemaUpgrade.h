#pragma once
// The upgrade steps: step v turns a database at schema version v into one at version v + 1.
//
// A column that a step adds to a table that may hold rows must then read, in those rows, the value
// that a new row gets from the console's insert (a column that no insert writes stays NULL, as it
// does in new rows). The rows are not rewritten for that: the column is added with that value as
// its default and NOT NULL, which makes the engine hand the value to every row stored before, and
// once that is committed the NOT NULL and the default are dropped again, which leaves the column
// as a new database has it while the old rows keep reading the value. A column that an older
// console added and then stopped before giving its rows their value gets it by an update of the
// rows that lack it.

#include <cstdint>

#include "console/model/SchemaScript.h"

namespace harlune::model {

// The statements of step fromVersion (0 to 26), in order: run one by one, each committed on its
// own, they complete the step. Raises for any other version.
TSchemaScript UpgradeStep(int32_t fromVersion);

// The upgrade from fromVersion (0 to 26) to the current version as three scripts, each run as one
// transaction in this order; raises for any other version.
struct TUpgradeScripts {
  TSchemaScript Fill;    // the value for rows that lack it, in columns that are already there
  TSchemaScript Build;   // the steps' generators, tables, keys, indexes, triggers and columns
  TSchemaScript Settle;  // the NOT NULL and the defaults that gave old rows their value, dropped
};
TUpgradeScripts UpgradeScripts(int32_t fromVersion);

}  // namespace harlune::model
