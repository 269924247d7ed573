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
#include "tests/database/FirebirdTestFolder.h"

namespace harlune::testing {

// Sets the user's data folder to a temporary one and writes console settings whose database
// location is the temporary folder (empty host: the embedded engine).
class ConsoleDatabase {
 public:
  ConsoleDatabase();
  ~ConsoleDatabase();

  const FirebirdTestFolder& Folder() const { return folder_; }
  // Rewrites the settings file with another database folder (with its trailing delimiter).
  void SetLocation(const std::string& location);
  database::ConnectionParams Params() const;
  std::unique_ptr<model::TDBInterface> NewInterface() const;

 private:
  FirebirdTestFolder folder_;
  std::string location_;
};

// A connection and transaction of the test's own on one database file.
class RawDatabase {
 public:
  explicit RawDatabase(const database::ConnectionParams& params) : connection_(params), transaction_(connection_) {}

  database::Transaction& Transaction() { return transaction_; }
  void Close() { connection_.Close(); }

  // Runs one statement with text parameters and commits.
  void Exec(const std::string& sql, const std::vector<std::pair<std::string, database::Value>>& params = {});
  // Every row of a reading statement, each field as text ("" for NULL) and "<null>" for NULL.
  std::vector<std::vector<std::string>> Rows(const std::string& sql);
  std::string Single(const std::string& sql);

 private:
  database::Connection connection_;
  database::Transaction transaction_;
};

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
