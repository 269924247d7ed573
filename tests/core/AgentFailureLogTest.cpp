// The failures of agents condensed per agent and subject, and the lines that say why a command
// or an answer brought nothing usable, from hand-made completions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/core/AgentFailureCondenser.h"
#include "console/core/AgentFailureLog.h"
#include "console/core/LogList.h"
#include "console/model/HLAdminCB.h"
#include "protocol/Protocol.h"

namespace harlune::core {
namespace {

using messaging::SendStatus;

// Each step is "agent subject kind" for a failure or "agent subject" for a success; the log is
// what the steps say: "log <step>" for a failure to log, "repeats <agent> <n>" for the count of a
// failure that ended.
TEST(AgentFailureCondenser, EachAgentAndSubjectIsCondensedApart) {
  // A case pairs a description with its steps and the log lines those steps must produce, in the
  // order the calls produce them.
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> steps;
    std::vector<std::string> log;
  } cases[] = {
      {"two agents failing alike each get their line and their count",
       {{"A", "0", "x"}, {"B", "0", "x"}, {"A", "0", "x"}, {"B", "0", "x"}, {"A", "0", "x"}, {"A", "0"}, {"B", "0"}},
       {"log A 0 x", "log B 0 x", "repeats A 2", "repeats B 1"}},
      {"an agent's good answers of one type leave its failing type counting",
       {{"A", "8", "x"}, {"A", "6"}, {"A", "8", "x"}, {"A", "0"}, {"A", "8", "x"}, {"A", "8"}},
       {"log A 8 x", "repeats A 2"}},
      {"another kind within a subject ends the first",
       {{"A", "0", "x"}, {"A", "0", "x"}, {"A", "0", "y"}, {"A", "0"}},
       {"log A 0 x", "repeats A 1", "log A 0 y"}},
      {"a success of what never failed says nothing", {{"A", "0"}, {"B", "8"}}, {}},
      {"after a success the same failure is new again", {{"A", "0", "x"}, {"A", "0"}, {"A", "0", "x"}},
       {"log A 0 x", "log A 0 x"}},
  };
  for (const Case& c : cases) {
    // A new condenser per case, so no failure counted in one case carries into the next.
    TAgentFailureCondenser condenser;
    std::vector<std::string> log;
    for (const std::vector<std::string>& step : c.steps) {
      // The subject is the second string read as a number, so "0" and "8" are two subjects of the
      // same agent; std::stoi throws on text that is not a number.
      const int32_t subject = std::stoi(step[1]);
      if (step.size() == 2) {
        // A success reports how many repeats of its subject's failure it ends; zero, as for a
        // subject that never failed, adds no line. In the first case A fails three times, the
        // first logged and two counted, so A's success returns 2.
        if (const int repeats = condenser.Succeeded(step[0], subject); repeats > 0)
          log.push_back("repeats " + step[0] + " " + std::to_string(repeats));
        continue;
      }
      // One failure can both end another kind's repeats and be logged itself; the count line is
      // pushed first, which the third case checks: kind y after one repeat of x gives "repeats A
      // 1" before "log A 0 y".
      const TFailureCondenser::TStep outcome = condenser.Failed(step[0], subject, step[2]);
      if (outcome.EndedRepeats > 0) log.push_back("repeats " + step[0] + " " + std::to_string(outcome.EndedRepeats));
      if (outcome.LogFailure) log.push_back("log " + step[0] + " " + step[1] + " " + step[2]);
    }
    EXPECT_EQ(log, c.log) << c.what;
  }
}

// Members are built in declaration order, so settings_ and log_ exist before failures_ is given
// log_; every test reads its lines back through log_.
class AgentFailureLogTest : public ::testing::Test {
 protected:
  AgentFailureLogTest() : log_(settings_, model::TDateTimeTextContext{}), failures_(log_) {}

  // Puts a user name and password into the completion's document so a test can check that the
  // password shows up in no logged line; the failure phrase stays empty unless one is given.
  static messaging::Completion Completion(SendStatus status, std::string failure = {}) {
    messaging::Completion completion;
    completion.status = status;
    completion.failure = std::move(failure);
    completion.document.SetString(protocol::kParameterGroup, protocol::key::DepUserName, "admin");
    completion.document.SetString(protocol::kParameterGroup, protocol::key::DepPassword, "pw-secret");
    return completion;
  }
  // Every line's text in index order, which the expectations read as the order the lines were
  // logged.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < log_.Count(); ++i) lines.push_back(log_.Line(i).Text);
    return lines;
  }

  model::THLAdminCB settings_;
  TLogList log_;
  TAgentFailureLog failures_;
};

TEST_F(AgentFailureLogTest, AnUnansweredCommandSaysWhyInTheMessagingLayersWordsOrItsStatussOwn) {
  struct Case {
    messaging::Completion completion;
    std::string line;
  } cases[] = {
      {Completion(SendStatus::TimedOut), "Agent PC1 did not answer in time"},
      {Completion(SendStatus::Undeliverable),
       "Agent PC1 could not be reached, or what came back was not an agent's answer"},
      {Completion(SendStatus::Undeliverable, "could not be reached: the name could not be resolved"),
       "Agent PC1 could not be reached: the name could not be resolved"},
      {Completion(SendStatus::Undeliverable, "answered with something that is not an agent's answer: frame larger "
                                             "than 1 MiB"),
       "Agent PC1 answered with something that is not an agent's answer: frame larger than 1 MiB"},
      // Whatever the phrase carries from outside stays on one line.
      {Completion(SendStatus::Undeliverable, "answered with something that is not an agent's answer: wrong profile "
                                             "id \"x\r\n\x1b[2J\xff\""),
       "Agent PC1 answered with something that is not an agent's answer: wrong profile id \"x\\r\\n\\x1b[2J\\xff\""},
  };
  for (const Case& c : cases) {
    // A new failure log per case leaves no earlier failure of PC1 on record, so each completion is
    // a first failure and adds exactly one line to the shared log_.
    TAgentFailureLog failures(log_);
    const int before = log_.Count();
    failures.CommandCompleted("PC1", c.completion);
    // Only the newest line is compared below, so the count taken before the call proves the case
    // added that one line and nothing else.
    ASSERT_EQ(log_.Count(), before + 1) << c.line;
    EXPECT_EQ(log_.Newest().Text, c.line);
  }
  // The password set in Completion must appear in none of the lines that all the cases wrote.
  for (const std::string& line : Lines()) EXPECT_EQ(line.find("pw-secret"), std::string::npos) << line;
}

TEST_F(AgentFailureLogTest, ARepeatedFailureIsOneLineUntilTheAgentAnswersOrFailsAnotherWay) {
  // Three timeouts of PC1: the first is logged and the next two counted. PC2's timeout belongs to
  // another agent and gets its own line. PC1's other kind of failure ends the count with "2 more"
  // and is then logged itself. The two answers end failures that never repeated, so they add
  // nothing.
  for (int i = 0; i < 3; ++i) failures_.CommandCompleted("PC1", Completion(SendStatus::TimedOut));
  failures_.CommandCompleted("PC2", Completion(SendStatus::TimedOut));
  failures_.CommandCompleted("PC1", Completion(SendStatus::Undeliverable, "could not be reached: refused"));
  failures_.CommandCompleted("PC1", Completion(SendStatus::Answered));
  failures_.CommandCompleted("PC2", Completion(SendStatus::Answered));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Agent PC1 did not answer in time", "Agent PC2 did not answer in time",
                                               "Agent PC1: the same failure came back 2 more time(s)",
                                               "Agent PC1 could not be reached: refused"}));
}

TEST_F(AgentFailureLogTest, AnUnusableAnswerNamesItsJobAndKeyAndItsRepeatsAreCounted) {
  // A fault's first text is what gets logged, its second what repeats are matched on: cpuAgain has
  // other text but the same second string, so it counts as a repeat of cpu.
  const TAnswerFault cpu{"\"CPUUseage\" is 101, not a percentage from 0 to 100", "CPUUseage out of range"};
  const TAnswerFault cpuAgain{"\"CPUUseage\" is 2147483648, not a percentage from 0 to 100", "CPUUseage out of range"};
  const TAnswerFault heartbeat{"\"AgentReplied\" is missing", "AgentReplied missing"};
  // Faults are grouped by agent and job type, not by job name: "other cpu job" repeats "cpu job",
  // the disk answer without a fault leaves the CPU count alone, and the heartbeat fault is a
  // subject of its own. The last CPU read ends one repeat.
  failures_.AnswerRead("PC1", "cpu job", protocol::jobtype::CPUUseage, cpu);
  failures_.AnswerRead("PC1", "disk job", protocol::jobtype::DiskFree, std::nullopt);
  failures_.AnswerRead("PC1", "other cpu job", protocol::jobtype::CPUUseage, cpuAgain);
  failures_.AnswerRead("PC1", "heartbeat", protocol::jobtype::AgentHeartBeat, heartbeat);
  failures_.AnswerRead("PC1", "cpu job", protocol::jobtype::CPUUseage, std::nullopt);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "Agent PC1 answered the job \"cpu job\" with something no agent sends: \"CPUUseage\" is 101, "
                         "not a percentage from 0 to 100; nothing is stored",
                         "Agent PC1 answered the job \"heartbeat\" with something no agent sends: \"AgentReplied\" is "
                         "missing; it counts as a failed heartbeat",
                         "Agent PC1: the same failure came back 1 more time(s)"}));
}

}  // namespace
}  // namespace harlune::core
