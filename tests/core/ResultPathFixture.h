#pragma once
// The result path on a real embedded database: one database per test program, emptied before each
// test, an interface connected to it with its caches loaded, a clock the test moves, the log list,
// and a view that records what the handler asked it to redraw.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/core/JobResultHandler.h"
#include "console/core/LogList.h"
#include "console/model/DBInterface.h"
#include "console/model/DateTime.h"
#include "console/model/HLAdminCB.h"
#include "tests/fixtures/ConsoleDatabase.h"

namespace harlune::testing {

class ResultPathTest : public ::testing::Test, public core::TJobResultView {
 protected:
  static constexpr double kMinute = 1.0 / 1440.0;
  static constexpr double kSecond = 1.0 / 86400.0;

  static void SetUpTestSuite() {
    if (!console_) {
      console_ = std::make_unique<ConsoleDatabase>();
      console_->NewInterface()->CreateOrUpgradeDatabase(true);
    }
  }

  void SetUp() override {
    // Another fixture of the same program may have moved the user's data folder.
    setenv("XDG_DATA_HOME", (console_->Folder().Path() / "data").c_str(), 1);
    raw_ = std::make_unique<RawDatabase>(console_->Params());
    for (const char* table : {"HLJobs", "HLResults", "HLAlarms", "HLAlarmRules", "HLNotifications", "HLUsers"})
      raw_->Exec(std::string("DELETE FROM ") + table);
    db_ = console_->NewInterface();
    db_->Connect();
    db_->Clock = [this] { return now_; };
    db_->LoadJobs();
    db_->LoadAlarmRules();
    db_->LoadAlarms();
    db_->LoadUsers();
    model::TDateTimeTextContext text;
    text.Clock = [this] { return now_; };
    log_ = std::make_unique<core::TLogList>(settings_, text);
    handler_ = std::make_unique<core::TJobResultHandler>(*db_, [this] { return model::ToTimePoint(now_); },
                                                         *log_, *this);
  }

  void TearDown() override {
    DropTestTriggers();  // a failed test may have left them
    handler_.reset();
    db_.reset();
    raw_.reset();
  }

  // ---- TJobResultView ----
  void AddJobsToListView(const model::THLJob& job) override { rowsRedrawn_.push_back(job.Id); }
  void DisplayAlarms() override { ++alarmsShown_; }
  void DrawResultsGraphs(int32_t jobId) override { graphsDrawn_.push_back(jobId); }
  int32_t SelectedJobId() const override { return selectedJobId_; }

  // Stores the job with every field given (run times included) and returns its Id.
  int32_t AddJob(model::THLJob job) {
    job.Name = "Job " + std::to_string(++jobsMade_);
    db_->AddJob(job);
    db_->LoadJobs();
    job.Id = db_->GetJobIdByName(job.Name);
    db_->UpdateJob(job);
    return job.Id;
  }
  // A job of the type that runs every 10 minutes, never ran and notifies when asked.
  int32_t AddJobOfType(int32_t type, bool notify = false) {
    model::THLJob job;
    job.JobType = type;
    job.RunEveryDurationType = 0;
    job.RunEveryXMinutes = 10;
    job.NextRunTime = now_;
    job.NotifyOnFailure = notify;
    return AddJob(job);
  }
  // Puts a rule into the cached rule list (the handler reads the cache).
  void AddRule(int32_t jobId, int32_t model::THLAlarmRule::*field, int32_t value) {
    auto rule = std::make_unique<model::THLAlarmRule>();
    rule->JobId = jobId;
    rule.get()->*field = value;
    db_->AlarmRuleList.Add(std::move(rule));
  }
  int32_t AddUser(const std::string& name, bool mailEnabled) {
    model::THLUser user;
    user.UserName = name;
    user.SMTPEmail = name + "@example.com";
    user.Selected = mailEnabled;
    db_->AddUser(user);
    db_->LoadUsers();
    model::THLUserList stored;
    db_->GetUsersByName(name, stored);
    return stored.GetItem(stored.Count() - 1).Id;
  }

  core::TJobResultRec Answer(int32_t jobId, int32_t type, int32_t core::TJobResultRec::*field, int32_t value) {
    core::TJobResultRec rec;
    rec.JobId = jobId;
    rec.JobType = type;
    rec.*field = value;
    return rec;
  }
  void Handle(const core::TJobResultRec& rec) { handler_->HandleJobResult(rec); }

  model::THLJob CachedJob(int32_t id) {
    model::THLJob job;
    db_->GetJobFromList(id, job);
    return job;
  }
  model::THLJob StoredJob(int32_t id) {
    model::THLJob job;
    db_->GetJob(id, job);
    return job;
  }
  int Count(const std::string& table, const std::string& condition = "1 = 1") {
    return std::stoi(raw_->Single("SELECT COUNT(*) FROM " + table + " WHERE " + condition));
  }
  // Makes the database refuse every result and notification row of the job.
  void RejectRowsOfJob(int32_t jobId) {
    raw_->Exec("CREATE OR ALTER EXCEPTION ETestRejected 'rejected by the test'");
    for (const char* table : {"HLResults", "HLNotifications"})
      raw_->Exec(std::string("CREATE OR ALTER TRIGGER TTestReject") + table + " FOR " + table +
                 " BEFORE INSERT POSITION 5 AS BEGIN IF (NEW.JobId = " + std::to_string(jobId) +
                 ") THEN EXCEPTION ETestRejected; END");
  }
  // Makes the database refuse every statement of the kind ("INSERT", "DELETE") on the table.
  void RejectStatements(const std::string& table, const std::string& kind) {
    raw_->Exec("CREATE OR ALTER EXCEPTION ETestRejected 'rejected by the test'");
    raw_->Exec("CREATE OR ALTER TRIGGER TTestReject" + kind.substr(0, 1) + table + " FOR " + table + " BEFORE " + kind +
               " POSITION 5 AS BEGIN EXCEPTION ETestRejected; END");
  }
  void DropTestTriggers() {
    for (const auto& row : raw_->Rows("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME "
                                      "STARTING WITH 'TTESTREJECT'"))
      raw_->Exec("DROP TRIGGER " + row.at(0));
  }

  static inline std::unique_ptr<ConsoleDatabase> console_;
  model::TDateTime now_ = model::EncodeDateTime({2026, 12, 15, 14, 5, 33, 0});
  model::THLAdminCB settings_;
  std::unique_ptr<RawDatabase> raw_;
  std::unique_ptr<model::TDBInterface> db_;
  std::unique_ptr<core::TLogList> log_;
  std::unique_ptr<core::TJobResultHandler> handler_;
  std::vector<int32_t> rowsRedrawn_;
  int alarmsShown_ = 0;
  std::vector<int32_t> graphsDrawn_;
  int32_t selectedJobId_ = -1;
  int jobsMade_ = 0;
};

}  // namespace harlune::testing
