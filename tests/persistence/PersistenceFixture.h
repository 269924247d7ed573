#pragma once
// One new database per test program run (the embedded engine, a temporary folder), an interface
// connected to it and a raw connection of the test's own for rows the interface cannot write and
// for counting rows as they are stored. Every test starts with empty tables.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/model/DBInterface.h"
#include "tests/fixtures/ConsoleDatabase.h"

namespace harlune::testing {

class PersistenceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!console_) {
      console_ = std::make_unique<ConsoleDatabase>();
      console_->NewInterface()->CreateOrUpgradeDatabase(true);
    }
  }

  void SetUp() override {
    raw_ = std::make_unique<RawDatabase>(console_->Params());
    for (const char* table : {"HLAdminPCs", "HLLogs", "HLJobs", "HLResults", "HLAgents", "HLAlarms", "HLAlarmRules",
                              "HLFilters", "HLNotifications", "HLUsers"}) {
      raw_->Exec(std::string("DELETE FROM ") + table);
    }
    raw_->Exec("UPDATE HLGeneral SET MasterAdmin = NULL, ShutdownCode = '', DBaseVersion = 27 WHERE Id = 1");
    dbi_ = NewConnectedInterface();
  }

  void TearDown() override {
    dbi_.reset();
    raw_.reset();
  }

  static std::unique_ptr<model::TDBInterface> NewConnectedInterface() {
    auto dbi = console_->NewInterface();
    dbi->Connect();
    return dbi;
  }

  RawDatabase& Raw() { return *raw_; }
  model::TDBInterface& Dbi() { return *dbi_; }
  // How many rows of a table match a condition, counted on the raw connection.
  int Count(const std::string& table, const std::string& condition = "1 = 1") {
    return std::stoi(raw_->Single("SELECT COUNT(*) FROM " + table + " WHERE " + condition));
  }

  static std::unique_ptr<ConsoleDatabase> console_;
  std::unique_ptr<RawDatabase> raw_;
  std::unique_ptr<model::TDBInterface> dbi_;
};

inline std::unique_ptr<ConsoleDatabase> PersistenceTest::console_;

}  // namespace harlune::testing
