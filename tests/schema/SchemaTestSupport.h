#pragma once
// Shared pieces of the schema tests: a console whose settings point at a temporary database
// folder, plain statements on a connection of the test's own, and the database catalogue read
// back in a form that compares with the expected schema.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/model/DBInterface.h"
#include "platform/database/Connection.h"
#include "platform/database/Query.h"
#include "platform/database/Transaction.h"
#include "tests/fixtures/ConsoleDatabase.h"

namespace harlune::testing {

struct Catalogue {
  std::map<std::string, std::vector<std::string>> tables;  // table -> "COLUMN TYPE" in position order
  std::set<std::string> generators;
  std::set<std::string> primaryKeys;  // "TABLE(COLUMN)"
  std::set<std::string> indexes;      // "NAME ON TABLE(COLUMN)" for named, non-unique, ascending indexes
  std::set<std::string> triggers;     // "NAME ON TABLE BEFORE INSERT POSITION 0 ACTIVE GEN_ID(GENERATOR,1)"

  static Catalogue Read(RawDatabase& database);
  // The same with each table's columns sorted (upgraded tables hold them in another order).
  Catalogue WithSortedColumns() const;
};

// The expected schema of a new database at version 27, written out from the schema's tables.
Catalogue ExpectedNewDatabase();
// The expected schema of a database upgraded from version 0 to 27, columns sorted.
Catalogue ExpectedUpgradedDatabase();

}  // namespace harlune::testing
