// The scheduler's pure rules, the command messages and the records read from completions.

#include <gtest/gtest.h>

#include <memory>

#include "console/core/ActionQueue.h"
#include "console/core/AnswerRecords.h"
#include "console/core/CommandMessages.h"
#include "console/core/DefaultAlarmRule.h"
#include "console/core/JobSchedule.h"
#include "protocol/Protocol.h"

namespace harlune::core {
namespace {

// Times are counted in days with a fraction: the cases below use 1.0 / 86400 as one second, and
// kNow - 1 is a whole day earlier.
constexpr double kNow = 46000.5;

// The job's NextRunTime equals kNow, so only selection, run-now and running decide whether it is
// due; each test overrides just the fields it varies.
model::THLJob Job(int32_t id, int32_t type, std::string agent) {
  model::THLJob job;
  job.Id = id;
  job.JobType = type;
  job.Agent = std::move(agent);
  job.NextRunTime = kNow;
  return job;
}

TEST(DueTest, TableOfCases) {
  struct Case {
    const char* what;
    double nextRun;
    bool selected, runNow;
    int32_t running;
    bool due;
  } cases[] = {
      {"next run equal to now", kNow, true, false, 0, true},
      {"next run in the past", kNow - 1, true, false, 0, true},
      {"next run a second ahead", kNow + 1.0 / 86400, true, false, 0, false},
      {"unticked", kNow, false, false, 0, false},
      {"unticked but run now", kNow, false, true, 0, true},
      {"awaiting an answer", kNow - 1, true, true, 1, false},
  };
  // The six cases show the rule: a job is due when it is ticked or asked to run now, its next run
  // is not after now, and it awaits no answer. One second ahead is not yet due, and Running = 1
  // keeps even a run-now job with a past time from going.
  for (const Case& c : cases) {
    model::THLJob job = Job(1, 6, "PC1");
    job.NextRunTime = c.nextRun;
    job.Selected = c.selected;
    job.RunNow = c.runNow;
    job.Running = c.running;
    EXPECT_EQ(IsJobDue(job, model::EarliestInstantOf(kNow)), c.due) << c.what;
  }
}

TEST(AgentIsRespondingTest, TableOfCases) {
  struct Case {
    const char* what;
    const char* pingTarget;
    bool pingRan, pingSucceeded;
    bool jobIsThePing;
    bool responding;
  } cases[] = {
      {"failed ping of the agent, letter case ignored", "pc7", true, false, false, false},
      {"successful ping of the agent", "PC7", true, true, false, true},
      {"ping of another host", "PC8", true, false, false, true},
      {"ping that never ran", "PC7", false, false, false, true},
      {"the ping job's own failure", "PC7", true, false, true, true},
  };
  // Each pass builds a list with a ping job (type Ping, target c.pingTarget) and an ordinary job
  // of the same agent PC7. Only a ping that ran and failed against the agent's name, in any letter
  // case, makes the agent count as not responding, and a ping job is never held back by its own
  // failure.
  for (const Case& c : cases) {
    model::THLJobList jobs;
    auto ping = std::make_unique<model::THLJob>(Job(1, protocol::jobtype::Ping, "PC7"));
    ping->IPAddress = c.pingTarget;
    // A LastRunTime of kZeroDateTime marks a ping that never ran, and its failed flag is then
    // ignored.
    ping->LastRunTime = c.pingRan ? kNow - 1 : model::kZeroDateTime;
    ping->LastResultSuccess = c.pingSucceeded;
    // The copy is taken before the move hands ping to the list; it has the same Id, type and agent
    // as the listed ping job, which lets the last case pass that job to the check.
    const model::THLJob pingCopy = *ping;
    jobs.Add(std::move(ping));
    jobs.Add(std::make_unique<model::THLJob>(Job(2, 6, "PC7")));
    // GetItem(1) is the second job added: the type 6 job on PC7.
    const model::THLJob& job = c.jobIsThePing ? pingCopy : jobs.GetItem(1);
    EXPECT_EQ(AgentIsResponding(jobs, job), c.responding) << c.what;
  }
}

// Only an exact, case-sensitive match of the two names gives the loopback address; otherwise the
// first name comes back unchanged, as "pc1" shows.
TEST(CommandHostTest, OnlyTheExactNameOfThisPcIsLoopback) {
  EXPECT_EQ(CommandHost("PC1", "PC1"), "127.0.0.1");
  EXPECT_EQ(CommandHost("PC1", "pc1"), "PC1");
}

TEST(CommandMessagesTest, AJobCommandCarriesAllFourteenKeys) {
  model::THLJob job = Job(42, 11, "PC1");
  job.Filename = "/tmp/a";
  job.PingAttempts = 3;
  // The command id is the job type, 11 here.
  const messaging::CommandMessage message = BuildJobCommand(job);
  EXPECT_EQ(message.commandId, 11);
  const auto& parameter = message.document.GetGroup(protocol::kParameterGroup);
  // The size check together with the Contains loop proves the group holds exactly the listed keys,
  // none missing and none extra.
  EXPECT_EQ(parameter.size(), protocol::kJobParameterKeys.size());
  for (auto key : protocol::kJobParameterKeys) EXPECT_TRUE(parameter.Contains(key)) << key;
  EXPECT_EQ(message.document.ReadInt(protocol::kParameterGroup, protocol::key::JobId, 0), 42);
  // The job's Filename is sent under FileToCheckAgeOf, and PingAttempts under Attempts.
  EXPECT_EQ(message.document.ReadString(protocol::kParameterGroup, protocol::key::FileToCheckAgeOf, ""), "/tmp/a");
  EXPECT_EQ(message.document.ReadInt(protocol::kParameterGroup, protocol::key::Attempts, 0), 3);
}

TEST(CommandMessagesTest, AnActionCommandIsOneHundredPlusItsType) {
  model::THLAction action;
  action.ActionType = 4;
  action.DepType = 3;
  action.AgentId = 9;
  action.DepUserName = "admin";
  action.DepPassword = "pw";
  const messaging::CommandMessage message = BuildActionCommand(action);
  // ActionType 4 becomes command 104, and the parameter group holds exactly as many keys as
  // kActionParameterKeys lists.
  EXPECT_EQ(message.commandId, 104);
  EXPECT_EQ(message.document.GetGroup(protocol::kParameterGroup).size(), protocol::kActionParameterKeys.size());
  EXPECT_EQ(message.document.ReadString(protocol::kParameterGroup, protocol::key::DepPassword, ""), "pw");
}

// The completion carries only JobType and a JobId of 5 in the parameter group and no Result group,
// so every result read falls back to its default; the status is Answered unless given.
messaging::Completion JobCompletion(int32_t type, messaging::SendStatus status = messaging::SendStatus::Answered) {
  messaging::Completion completion;
  completion.status = status;
  completion.document.SetInt(protocol::kParameterGroup, protocol::key::JobType, type);
  completion.document.SetInt(protocol::kParameterGroup, protocol::key::JobId, 5);
  return completion;
}

TEST(AnswerRecordsTest, EachTypeReadsItsOneKeyWithItsDefault) {
  struct Case {
    int32_t type;
    std::string_view key;
    int32_t TJobResultRec::*field;
    int32_t missing;
  } cases[] = {
      {1, protocol::key::HostReplied, &TJobResultRec::HostReplied, 2},
      {2, protocol::key::FileExists, &TJobResultRec::FileExists, 2},
      {3, protocol::key::FileExists, &TJobResultRec::FileExists, 2},
      {4, protocol::key::FolderSize, &TJobResultRec::FolderSize, -1},
      {6, protocol::key::DiskFree, &TJobResultRec::DiskFree, -1},
      {7, protocol::key::FileSizeMb, &TJobResultRec::FileSize, -1},
      {8, protocol::key::CPUUseage, &TJobResultRec::CPUUseage, -1},
      {9, protocol::key::MemoryUseage, &TJobResultRec::MemoryUseage, -1},
      {10, protocol::key::DaysUptime, &TJobResultRec::DaysUptime, -1},
      {11, protocol::key::FileAge, &TJobResultRec::FileAge, -1},
      {12, protocol::key::WebsiteReplied, &TJobResultRec::WebsiteReplied, 2},
      {13, protocol::key::AgentReplied, &TJobResultRec::AgentReplied, 1},  // an answer without a yes fails
      {14, protocol::key::ServiceIsRunning, &TJobResultRec::ServiceIsRunning, 2},
      {15, protocol::key::HotfixIsInstalled, &TJobResultRec::HotfixIsInstalled, 2},
      {16, protocol::key::ProcessIsRunning, &TJobResultRec::ProcessIsRunning, 2},
  };
  // For each type the record is first read with its key absent, giving 2 for the yes/no keys, -1
  // for the numbers and 1 for AgentReplied, and then read again with the key set to 1 in the
  // Result group.
  for (const Case& c : cases) {
    const auto absent = ReadJobResult(JobCompletion(c.type));
    ASSERT_TRUE(absent) << c.type;
    EXPECT_EQ(absent->Rec.JobType, c.type);
    EXPECT_EQ(absent->Rec.JobId, 5);
    EXPECT_EQ(absent->Rec.*c.field, c.missing) << c.type;
    messaging::Completion answered = JobCompletion(c.type);
    answered.document.SetInt(protocol::kResultGroup, c.key, 1);
    EXPECT_EQ(ReadJobResult(answered)->Rec.*c.field, 1) << c.type;
  }
  // Command 6 with only "DiskFree": the size reads as absent.
  messaging::Completion disk = JobCompletion(6);
  disk.document.SetInt(protocol::kResultGroup, protocol::key::DiskFree, 700);
  EXPECT_EQ(ReadJobResult(disk)->Rec.DiskFree, 700);
  EXPECT_EQ(ReadJobResult(disk)->Rec.DiskSize, -1);
}

TEST(AnswerRecordsTest, TypesWithoutAPosterPostNothingAndActionTypeSevenIsAJob) {
  // These types have no result record, so the read gives an empty optional.
  for (int32_t type : {0, 5, 17, 101}) EXPECT_FALSE(ReadJobResult(JobCompletion(type))) << type;
  messaging::Completion seven = JobCompletion(2);
  seven.document.SetInt(protocol::kParameterGroup, protocol::key::ActionType, 7);
  // An ActionType of 7 in a job completion is not an action type, so the completion of job type 2
  // is still read as a job.
  EXPECT_FALSE(protocol::IsActionType(ReadActionType(seven.document)));
}

TEST(AnswerRecordsTest, AHeartbeatThatGotNoAnswerCountsAsFailed) {
  for (auto status : {messaging::SendStatus::TimedOut, messaging::SendStatus::Undeliverable}) {
    // A heartbeat (13) with no answer reads as a failed reply, while a website check (12) reads as
    // a missing value, not as a failure.
    EXPECT_EQ(ReadJobResult(JobCompletion(13, status))->Rec.AgentReplied, protocol::kNo);
    EXPECT_EQ(ReadJobResult(JobCompletion(12, status))->Rec.WebsiteReplied, protocol::kMissingYesNo);
  }
  // FailedHeartbeatResult builds the same failed heartbeat record directly for the job id given,
  // here 8.
  EXPECT_EQ(FailedHeartbeatResult(8).AgentReplied, protocol::kNo);
  EXPECT_EQ(FailedHeartbeatResult(8).JobId, 8);
}

TEST(AnswerRecordsTest, AgentRepliesCutTheVersionButNeverTheCredentials) {
  messaging::Completion version;
  version.status = messaging::SendStatus::Answered;
  version.document.SetInt(protocol::kParameterGroup, protocol::key::ActionType, 1);
  version.document.SetInt(protocol::kParameterGroup, protocol::key::AgentId, 3);
  version.document.SetString(protocol::kResultGroup, protocol::key::AgentVersion, std::string(25, 'v'));
  version.document.SetBool(protocol::kResultGroup, protocol::key::AgentLogEnabled, true);
  const TAgentReplyRec rec = ReadAgentReply(version);
  // The 25-character version is cut to 20 characters.
  EXPECT_EQ(rec.AgentVersion, std::string(20, 'v'));
  EXPECT_TRUE(rec.AgentLogEnabled);
  EXPECT_EQ(rec.AgentId, 3);
  EXPECT_TRUE(rec.Answered);

  messaging::Completion shutdown;
  shutdown.status = messaging::SendStatus::TimedOut;
  shutdown.document.SetInt(protocol::kParameterGroup, protocol::key::ActionType, 4);
  shutdown.document.SetInt(protocol::kParameterGroup, protocol::key::DepType, 3);
  shutdown.document.SetString(protocol::kParameterGroup, protocol::key::DepUserName, std::string(300, 'u'));
  shutdown.document.SetString(protocol::kParameterGroup, protocol::key::DepPassword, std::string(80, 'p'));
  // The timed-out shutdown request reads as not answered, yet its user name (300 characters) and
  // password (80 characters) come back whole.
  const TAgentReplyRec down = ReadAgentReply(shutdown);
  EXPECT_FALSE(down.Answered);
  EXPECT_EQ(down.DepType, 3);
  EXPECT_EQ(down.DepUserName, std::string(300, 'u'));
  EXPECT_EQ(down.DepPassword, std::string(80, 'p'));
}

TEST(ActionQueueTest, OneWaitingActionOfOneTypeForOneAgent) {
  TActionQueue queue;
  auto action = [](int32_t type, int32_t agentId, std::string password = "") {
    auto a = std::make_unique<model::THLAction>();
    a->ActionType = type;
    a->AgentId = agentId;
    a->AgentName = "PC" + std::to_string(agentId);
    a->DepPassword = std::move(password);
    return a;
  };
  const TActionSerial first = queue.Append(action(1, 1));
  // Appending an action whose type and agent match one still waiting returns that entry's serial
  // instead of adding a second.
  EXPECT_EQ(queue.Append(action(1, 1)), first);
  queue.Append(action(2, 1));
  queue.Append(action(1, 2));
  const TActionSerial upgrade = queue.Append(action(4, 1, "old"));
  // The second type 4 request for agent 1 joins the waiting one, and its password "new" replaces
  // "old".
  EXPECT_EQ(queue.Append(action(4, 1, "new")), upgrade);
  // Four entries remain: type 1 and type 2 for agent 1, type 1 for agent 2, and type 4 for agent
  // 1.
  ASSERT_EQ(queue.Count(), 4);
  EXPECT_EQ(queue.At(queue.IndexOf(upgrade)).DepPassword, "new");

  // One being sent does not keep the next request out.
  queue.At(0).InProgress = 1;
  // Once the first entry is marked as being sent, an equal request no longer joins it and gets a
  // new serial, making five entries.
  EXPECT_NE(queue.Append(action(1, 1)), first);
  EXPECT_EQ(queue.Count(), 5);
  // Remove takes a serial, and IndexOf then gives -1 for it.
  queue.Remove(first);
  EXPECT_EQ(queue.IndexOf(first), -1);
  EXPECT_EQ(queue.Count(), 4);
}

TEST(DefaultAlarmRuleTest, TableOfTypes) {
  model::THLAdminCB settings;
  struct Case {
    int32_t type;
    int32_t model::THLAlarmRule::*field;
    int32_t value;
    const char* desc;
  } cases[] = {
      {1, &model::THLAlarmRule::PingResult, 1, "Raise an Alarm if we are unable to ping this Ping Job."},
      {2, &model::THLAlarmRule::FileExists, 0, "Raise an Alarm if the file does not exist"},
      {3, &model::THLAlarmRule::FileExists, 1, "Raise an Alarm if the file exists"},
      {4, &model::THLAlarmRule::MaxFolderSize, 100, "Raise an Alarm if the folder size is > 100Mb"},
      {6, &model::THLAlarmRule::MinDiskSpace, 10, "Raise an Alarm if Disk Space is less than 10GB"},
      {7, &model::THLAlarmRule::MaxFileSize, 100, "Raise an Alarm if the file size is > 100Mb"},
      {8, &model::THLAlarmRule::MaxCPUUseage, 99, "Raise an Alarm if the CPU useage is greater than 99%"},
      {9, &model::THLAlarmRule::MaxMemoryUseage, 99, "Raise an Alarm if the Memory useage is > 99%"},
      {10, &model::THLAlarmRule::MaxUptime, 90, "Raise an Alarm if the Uptime is > 90 day(s)"},
      {11, &model::THLAlarmRule::MaxFileAge, 99, "Raise an Alarm if the Age of the file is greater than 99 day(s)"},
      {12, &model::THLAlarmRule::WebsiteResponded, 1, "Raise an Alarm if the website is not responding."},
      {13, &model::THLAlarmRule::AgentOK, 2, ""},
      {14, &model::THLAlarmRule::ServiceIsRunning, 1, "Raise an Alarm if this service is not running."},
      {15, &model::THLAlarmRule::HotfixIsInstalled, 0, ""},
      {16, &model::THLAlarmRule::ProcessIsRunning, 1, "Raise an Alarm if this Aplication is not running."},
  };
  // Every listed type stores the job id given, sets its one threshold field and sets its
  // description; types 13 and 15 get an empty description.
  for (const Case& c : cases) {
    model::THLAlarmRule rule;
    FillDefaultAlarmRule(c.type, 77, settings, rule);
    EXPECT_EQ(rule.JobId, 77);
    EXPECT_EQ(rule.*c.field, c.value) << c.type;
    EXPECT_EQ(rule.Desc, c.desc) << c.type;
  }
  model::THLAlarmRule other;
  // Type 5 has no default rule: only the job id is stored and the description stays empty.
  FillDefaultAlarmRule(5, 3, settings, other);
  EXPECT_EQ(other.JobId, 3);
  EXPECT_TRUE(other.Desc.empty());
}

}  // namespace
}  // namespace harlune::core
