// Answers that no agent sends, from a peer in the agent's place, into the real console core with
// its real embedded database: for each answer what is stored, which alarm is raised and which log
// line says what was wrong; the texts an agent reports; and why a command came back unanswered.

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <map>

#include "console/core/DefaultAlarmRule.h"
#include "tests/core/CoreFixture.h"
#include "tests/core/ScriptedAgentPeer.h"

namespace harlune::testing {
namespace {

using messaging::FrameKind;
using messaging::Group;
using messaging::Value;
using Reply = ScriptedAgentPeer::Reply;
namespace key = protocol::key;

// Powers of two for answers past the 32-bit range: 2^31 is one above the largest int32_t, and 2^32
// and 2^40 need more than 32 bits.
constexpr int64_t k2To31 = int64_t{1} << 31;
constexpr int64_t k2To32 = int64_t{1} << 32;
constexpr int64_t k2To40 = int64_t{1} << 40;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }
// Four bytes, least significant first: 3 gives 03 00 00 00 and 0x7fffffff gives ff ff ff 7f, a
// length far above 1 MiB.
std::vector<uint8_t> LengthPrefix(uint32_t length) {
  return {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length >> 16),
          static_cast<uint8_t>(length >> 24)};
}
// The keys are set in the order given, for a script's "Result" keys.
Group Keys(std::initializer_list<std::pair<std::string_view, Value>> keys) {
  Group group;
  for (const auto& [name, value] : keys) group.Set(name, value);
  return group;
}

// What comes back for a command: an answer with these "Result" keys, or other bytes.
using Script = std::function<Reply(const messaging::Frame& request)>;
// The group is captured by value, so every request gets the same keys whatever becomes of the
// caller's group.
Script Answers(Group result) {
  return [result](const messaging::Frame& request) { return ScriptedAgentPeer::Answer(request, result); };
}
// The same bytes for every request, whatever it asked; close has the peer drop the connection
// after them.
Script Sends(std::vector<uint8_t> bytes, bool close = false) {
  return [bytes, close](const messaging::Frame&) { return Reply{bytes, close}; };
}
// A frame of the given kind and profile built for the request, for replies that are frames but not
// the expected answer.
Script SendsFrame(FrameKind kind, const std::string& profile) {
  return [kind, profile](const messaging::Frame& request) { return ScriptedAgentPeer::Frame(kind, profile, request); };
}
// Sends nothing for any request, so the command can only time out.
Script Silent() {
  return [](const messaging::Frame&) { return Reply{}; };
}

// Why a command came back unanswered, as logged: the messaging layer's words, which name what
// came back, or, where it gives none, the words for its status.
bool SaysWhyUndelivered(const std::string& phrase, const std::string& words) {
  // Accepts the generic words, which name no cause, or any phrase containing the expected words.
  return phrase == "could not be reached, or what came back was not an agent's answer" ||
         phrase.find(words) != std::string::npos;
}

class AnswerTableTest : public CoreFixture {
 protected:
  // An agent's address and how the peer answers there.
  struct Agent {
    std::string Address;
    Script Reply;  // none: nothing listens at the address
  };

  // Seeds one agent per address and the jobs, each with its default alarm rule changed by
  // `rule`, starts the master on the peer's port with every job due four minutes from now and moves
  // the clock past it.
  void Start(const std::vector<Agent>& agents, std::vector<model::THLJob> jobs,
             const std::function<void(model::THLAlarmRule&)>& rule) {
    // Only agents with a script get a listener and an entry in scripts_; the others are seeded,
    // but nothing answers at their address, so connecting is refused.
    std::vector<std::string> listening;
    for (const Agent& agent : agents) {
      if (!agent.Reply) continue;
      listening.push_back(agent.Address);
      scripts_[agent.Address] = agent.Reply;
    }
    // The peer hands each request to the script of the address it arrived on; at() throws for an
    // unknown address, which cannot arise while the peer listens only on addresses with scripts.
    peer_ = std::make_unique<ScriptedAgentPeer>(listening, [this](const std::string& address,
                                                                  const messaging::Frame& request) {
      return scripts_.at(address)(request);
    });
    // Each agent is seeded with its address as both its name and its known-as name, so the core
    // sends its commands to that address; the jobs get due times from now_ and rules changed by
    // rule.
    Seed([&](model::TDBInterface& db) {
      AddUserAndAgent(db);
      for (const Agent& seeded : agents) {
        model::THLAgent agent;
        agent.AgentName = seeded.Address;
        agent.KnownAs = seeded.Address;
        db.AddAgent(agent);
      }
      AddJobsWithRules(db, jobs, now_, rule);
    });
    core::TAdminCoreOptions options = Options();
    // Every agent address is reached on the one port the peer listens on; the last number of the
    // address tells the agents apart.
    options.AgentPort = peer_->Port();
    core_ = std::make_unique<core::TAdminCore>(prompts_, view_, options);
    core_->FormActivate();
    // Activation may start a job pass; waiting for it to end keeps it out of the passes the tests
    // run.
    ASSERT_TRUE(ProcessUntil([this] { return !core_->JobPassUnderway(); }));
    core_->Settings->JobCommandTimeout = 1;  // the silent peer's commands time out at once
    // 61 minutes is far past the four-minute due time, so the first RunPass finds every job due.
    now_ += 61 * kMinute;
  }

  // One job pass; waits until every job sent in it has been answered or given up and its answer
  // handled (the handler moves the next run on in every case).
  void RunPass() {
    // The pass ending only means the commands are out; their answers are handled later.
    core_->RunDueJobs();
    ASSERT_TRUE(ProcessUntil([this] { return !core_->JobPassUnderway(); }));
    // A job is done once it no longer runs and its next run lies after now_, since the answer
    // handler moves it on even after a failure; until then some answer is still outstanding.
    ASSERT_TRUE(ProcessUntil([this] {
      for (const model::THLJob& job : Db().JobList)
        if (job.Running != 0 || job.NextRunTime <= now_) return false;
      return true;
    }));
  }

  // Searches the cached agent list by name; an unknown name throws, so a test fails at once rather
  // than using a wrong id.
  int32_t AgentId(const std::string& name) {
    for (const model::THLAgent& agent : Db().AgentList)
      if (agent.AgentName == name) return agent.Id;
    throw std::runtime_error("no agent " + name);
  }
  std::string CachedVersion(const std::string& name) { return Db().AgentList.FindById(AgentId(name))->AgentVersion; }

  // The rows are counted first, so a job without a result gives the empty string the tables use
  // for no row, rather than a query for a row that is not there.
  std::string Stored(const std::string& job, const std::string& column) {
    const std::string id = std::to_string(Db().GetJobIdByName(job));
    if (Single("SELECT COUNT(*) FROM HLResults WHERE JobId = " + id) == "0") return "";
    return Single("SELECT " + column + " FROM HLResults WHERE JobId = " + id);
  }
  // As Stored, for the alarm's Info text.
  std::string AlarmOf(const std::string& job) {
    const std::string id = std::to_string(Db().GetJobIdByName(job));
    if (Single("SELECT COUNT(*) FROM HLAlarms WHERE JobId = " + id) == "0") return "";
    return Single("SELECT Info FROM HLAlarms WHERE JobId = " + id);
  }
  // The log lines about the agent, the send and answer lines of its jobs left out.
  std::vector<std::string> LinesAbout(const std::string& agent) {
    std::vector<std::string> lines;
    for (const std::string& text : LogTexts())
      if (text.rfind("Agent " + agent + " ", 0) == 0 || text.rfind("Agent " + agent + ":", 0) == 0)
        lines.push_back(text);
    return lines;
  }
  // Every line of the log is one line of valid UTF-8 without control characters.
  void ExpectEveryLineEscaped() {
    for (const std::string& text : LogTexts()) {
      // Invalid UTF-8 does not come through the round trip through QString unchanged, so any
      // difference marks a bad line.
      const QByteArray bytes = QByteArray::fromStdString(text);
      EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << "not valid UTF-8: " << text;
      for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are left to the UTF-8 check; this catches the C0 controls and DEL,
        // among them CR, LF and ESC.
        EXPECT_FALSE(byte < 0x20 || byte == 0x7f) << "a control character in: " << text;
      }
    }
  }

  // Scripts by address, looked up by the peer's callback at every request.
  std::map<std::string, Script> scripts_;
  std::unique_ptr<ScriptedAgentPeer> peer_;
};

TEST_F(AnswerTableTest, AnAnswerNoAgentSendsIsNoResultRaisesNoAlarmAndItsLogLineNamesTheKey) {
  struct Case {
    std::string Job;
    int32_t Type;
    Group Result;
    std::string Column;  // of the result row
    std::string Stored;  // empty: no result row
    std::string Alarm;   // empty: none
    std::string Fault;   // empty: no line about the agent
  };
  const std::string none;
  const std::string kNothing = "; nothing is stored";
  const std::string kFailedHeartbeat = "; it counts as a failed heartbeat";
  const std::string kWhole = "not a whole number from 0 to 2147483647";
  const std::string kPercent = "not a percentage from 0 to 100";
  const std::string kHeartbeatAlarm = "Agent heartbeat Result Alarm raised - Recorded as Agent failed to respond";
  // Free disk space must lie between 0 and the disk's size. A heartbeat without a usable answer is
  // still stored as F and raises the heartbeat alarm, while every other bad answer stores nothing.
  // The valid answers trip through the rules below: 500 of 1000 and 0 of 0 are under 10 times 1024
  // and round down to 0GB, CPU 100 is over 90, folder 2147483647 is over 1000.
  const std::vector<Case> cases = {
      {"disk without DiskFree", 6, Keys({{key::DiskSize, int64_t{1000}}}), "DiskSpaceLeft", none, none,
       "\"DiskFree\" is missing" + kNothing},
      {"disk free below 0", 6, Keys({{key::DiskFree, int64_t{-5}}, {key::DiskSize, int64_t{1000}}}), "DiskSpaceLeft",
       none, none, "\"DiskFree\" is -5, not a whole number from 0 to the disk's size (\"DiskSize\" 1000)" + kNothing},
      {"disk free above its size", 6, Keys({{key::DiskFree, int64_t{2000}}, {key::DiskSize, int64_t{1000}}}),
       "DiskSpaceLeft", none, none,
       "\"DiskFree\" is 2000, not a whole number from 0 to the disk's size (\"DiskSize\" 1000)" + kNothing},
      {"disk size beyond 32 bits", 6, Keys({{key::DiskFree, int64_t{5}}, {key::DiskSize, k2To40}}), "DiskSize", none,
       none, "\"DiskSize\" is 1099511627776, " + kWhole + kNothing},
      {"cpu 2^31", 8, Keys({{key::CPUUseage, k2To31}}), "CPUUseage", none, none,
       "\"CPUUseage\" is 2147483648, " + kPercent + kNothing},
      {"cpu -2^40", 8, Keys({{key::CPUUseage, -k2To40}}), "CPUUseage", none, none,
       "\"CPUUseage\" is -1099511627776, " + kPercent + kNothing},
      {"cpu 101", 8, Keys({{key::CPUUseage, int64_t{101}}}), "CPUUseage", none, none,
       "\"CPUUseage\" is 101, " + kPercent + kNothing},
      {"memory as a text", 9, Keys({{key::MemoryUseage, std::string("50")}}), "MemoryUseage", none, none,
       "\"MemoryUseage\" is a text, not a number" + kNothing},
      {"folder beyond 32 bits", 4, Keys({{key::FolderSize, k2To31 + 5}}), "FolderSize", none, none,
       "\"FolderSize\" is 2147483653, " + kWhole + kNothing},
      {"file age below 0", 11, Keys({{key::FileAge, int64_t{-1}}}), "FileAge", none, none,
       "\"FileAge\" is -1, " + kWhole + kNothing},
      {"process answer 7", 16, Keys({{key::ProcessIsRunning, int64_t{7}}}), "ProcessIsRunning", none, none,
       "\"ProcessIsRunning\" is 7, not 0 or 1" + kNothing},
      {"process answer -3", 16, Keys({{key::ProcessIsRunning, int64_t{-3}}}), "ProcessIsRunning", none, none,
       "\"ProcessIsRunning\" is -3, not 0 or 1" + kNothing},
      {"service answer 2^32", 14, Keys({{key::ServiceIsRunning, k2To32}}), "ServiceIsRunning", none, none,
       "\"ServiceIsRunning\" is 4294967296, not 0 or 1" + kNothing},
      {"file exists 2", 2, Keys({{key::FileExists, int64_t{2}}}), "FileExists", none, none,
       "\"FileExists\" is 2, not 0 or 1" + kNothing},
      {"heartbeat without AgentReplied", 13, Keys({{key::FileExists, int64_t{0}}}), "AgentOK", "F", kHeartbeatAlarm,
       "\"AgentReplied\" is missing" + kFailedHeartbeat},
      {"heartbeat answer 7", 13, Keys({{key::AgentReplied, int64_t{7}}}), "AgentOK", "F", kHeartbeatAlarm,
       "\"AgentReplied\" is 7, not 0 or 1" + kFailedHeartbeat},
      {"heartbeat as a Boolean", 13, Keys({{key::AgentReplied, true}}), "AgentOK", "F", kHeartbeatAlarm,
       "\"AgentReplied\" is a Boolean, not a number" + kFailedHeartbeat},
      // What agents send: stored, tested against the rule, nothing logged about the agent.
      {"disk 500 of 1000", 6, Keys({{key::DiskFree, int64_t{500}}, {key::DiskSize, int64_t{1000}}}), "DiskSpaceLeft",
       "500", "Min Disk Space Alarm raised - Recorded as 0GB", none},
      {"disk 0 of 0", 6, Keys({{key::DiskFree, int64_t{0}}, {key::DiskSize, int64_t{0}}}), "DiskSize", "0",
       "Min Disk Space Alarm raised - Recorded as 0GB", none},
      {"cpu 100", 8, Keys({{key::CPUUseage, int64_t{100}}}), "CPUUseage", "100",
       "Max CPU Useage Alarm raised - Recorded as 100%", none},
      {"folder 2^31-1", 4, Keys({{key::FolderSize, k2To31 - 1}}), "FolderSize", "2147483647",
       "Folder Size Alarm raised - Recorded as Folder Size > 1000Mb", none},
      {"process not running", 16, Keys({{key::ProcessIsRunning, int64_t{1}}}), "ProcessIsRunning", "1",
       "Process Running Result Alarm raised - Recorded as Process is not running", none},
      {"heartbeat yes", 13, Keys({{key::AgentReplied, int64_t{0}}}), "AgentOK", "T", none, none},
      {"heartbeat no", 13, Keys({{key::AgentReplied, int64_t{1}}}), "AgentOK", "F", kHeartbeatAlarm, none},
      // A check that failed on the agent answers without its value: dropped without a trace.
      {"cpu without a value", 8, Group{}, "CPUUseage", none, none, none},
  };
  std::vector<Agent> agents;
  std::vector<model::THLJob> jobs;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string address = "127.0.0." + std::to_string(10 + i);
    agents.push_back({address, Answers(cases[i].Result)});
    model::THLJob job;
    job.Name = cases[i].Job;
    job.JobType = cases[i].Type;
    job.Agent = address;
    jobs.push_back(job);
  }
  // Limits low enough that the valid answers trip: disk 10, CPU 90, folder 1000, and the heartbeat
  // rule on.
  Start(agents, jobs, [](model::THLAlarmRule& rule) {
    rule.MinDiskSpace = 10;
    rule.MaxCPUUseage = 90;
    rule.MaxFolderSize = 1000;
    rule.AgentOK = 1;
  });
  RunPass();

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(Stored(c.Job, c.Column), c.Stored) << c.Job;
    EXPECT_EQ(AlarmOf(c.Job), c.Alarm) << c.Job;
    const std::string address = agents[i].Address;
    std::vector<std::string> expected;
    // A line is expected only where a fault is named; for every other case the agent must have no
    // line at all.
    if (!c.Fault.empty())
      expected.push_back("Agent " + address + " answered the job \"" + c.Job + "\" with something no agent sends: " +
                         c.Fault);
    EXPECT_EQ(LinesAbout(address), expected) << c.Job;
  }
  ExpectEveryLineEscaped();
}

TEST_F(AnswerTableTest, ACommandThatComesBackUnansweredLogsWhyOncePerAgent) {
  struct Case {
    std::string Job;
    Script Reply;
    std::string Words;  // what the messaging layer's words name; empty: the command timed out
  };
  // A profile id unlike the protocol's own, for an answer that is well formed but belongs to
  // another profile.
  const std::string other = "urn:other.example:harlune";
  // The HTTP text's first four bytes, read as a length, are 0x50545448, about 1.35 billion, so it
  // too is refused as a frame larger than 1 MiB. The not-a-frame bytes announce three bytes and
  // send three that are no frame. The last case has no script and so no listener.
  const std::vector<Case> cases = {
      {"silent peer", Silent(), ""},
      {"frame larger than 1 MiB", Sends(LengthPrefix(0x7fffffff)), "frame larger than 1 MiB"},
      {"an HTTP answer", Sends(Bytes("HTTP/1.1 400 Bad Request\r\n\r\n")), "frame larger than 1 MiB"},
      {"not a frame", Sends([] {
         std::vector<uint8_t> bytes = LengthPrefix(3);
         bytes.insert(bytes.end(), {0xff, 0xfe, 0xfd});
         return bytes;
       }()),
       "not a frame"},
      {"an answer of another profile", SendsFrame(FrameKind::Answer, other), "wrong profile"},
      {"wrong profile", SendsFrame(FrameKind::WrongProfile, protocol::ProfileIdentifier()), "wrong profile"},
      {"unknown command", SendsFrame(FrameKind::UnknownCommand, protocol::ProfileIdentifier()), "the command"},
      {"request instead of answer", SendsFrame(FrameKind::Request, protocol::ProfileIdentifier()),
       "a request instead of an answer"},
      {"closed at once", Sends({}, true), "closed the connection"},
      {"nobody listening", nullptr, "connection refused"},
  };
  std::vector<Agent> agents;
  std::vector<model::THLJob> jobs;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string address = "127.0.0." + std::to_string(40 + i);
    agents.push_back({address, cases[i].Reply});
    model::THLJob job;
    job.Name = cases[i].Job;
    job.JobType = protocol::jobtype::FolderSize;
    job.Agent = address;
    jobs.push_back(job);
  }
  // The rules stay at their defaults, since none of these commands stores anything.
  Start(agents, jobs, [](model::THLAlarmRule&) {});
  RunPass();

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(Stored(c.Job, "FolderSize"), "") << c.Job;
    EXPECT_EQ(AlarmOf(c.Job), "") << c.Job;
    const std::string prefix = "Agent " + agents[i].Address + " ";
    const std::vector<std::string> lines = LinesAbout(agents[i].Address);
    // Each agent gets exactly one line, whether it timed out or got back something else.
    ASSERT_EQ(lines.size(), 1u) << c.Job;
    // The phrase is what follows "Agent <address> ".
    const std::string phrase = lines[0].substr(prefix.size());
    // Only the silent peer must time out; its words are checked exactly, the others through
    // SaysWhyUndelivered.
    if (c.Words.empty()) {
      EXPECT_EQ(phrase, "did not answer in time") << c.Job;
    } else {
      EXPECT_TRUE(SaysWhyUndelivered(phrase, c.Words)) << c.Job << ": " << lines[0];
    }
  }
  ExpectEveryLineEscaped();
}

TEST_F(AnswerTableTest, TheTextsAnAgentReportsAreShownAndLoggedAsOneEscapedLineCutOnCharacters) {
  struct Case {
    std::string Version;  // as the peer sends it
    std::string Shown;    // in the agent list and after "reported version " in the log
  };
  const std::string nineteen(19, 'a');
  const std::vector<Case> cases = {
      {"2.0.1", "2.0.1"},
      {"1.0\r\n\x1b]0;x\x07", "1.0\\r\\n\\x1b]0;x\\x07"},
      {"\xff\xfe(\xc3", "\\xff\\xfe(\\xc3"},
      {nineteen + "\xc3\xa9zz", nineteen + "\xc3\xa9"},            // the 20th character is kept whole
      {nineteen + "\xc3", nineteen + "\\xc3"},                      // a character the sender cut
      {"2.0.1-abcdefghijklmnopqrs", "2.0.1-abcdefghijklmn"},        // the first 20 of 25
      {"1\xe2\x80\xa8" "2\xe2\x80\xae" "3\xc2\x9b", "1\\u20282\\u202e3\\u009b"},  // line separator, bidi, C1
      {"\xe2\x82\xac" "\xed\xa0\x80" "\xc0\xaf", "\xe2\x82\xac\\xed\\xa0\\x80\\xc0\\xaf"},  // a surrogate, overlong
  };
  std::vector<Agent> agents;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Each answer carries a version and a log flag, the keys these tests give a GetVersion answer.
    Group result = Keys({{key::AgentVersion, cases[i].Version}, {key::AgentLogEnabled, true}});
    agents.push_back({"127.0.0." + std::to_string(60 + i), Answers(result)});
  }
  // One more agent closes the connection at once, leaving its action without an answer.
  agents.push_back({"127.0.0.99", Sends({}, true)});
  // No jobs: only actions are sent.
  Start(agents, {}, [](model::THLAlarmRule&) {});
  // One GetVersion is queued per agent, and then all are sent together.
  for (const Agent& agent : agents) core_->QueueAgentAction(AgentId(agent.Address), protocol::action::GetVersion);
  core_->SendQueuedActions();
  // Both the action pass and every awaited answer must be over.
  ASSERT_TRUE(ProcessUntil([this] { return !core_->ActionPassUnderway() && core_->ActionsAwaitingAnswer() == 0; }));
  // A completion clears the awaiting mark before its posted reply is handled: wait for the lines.
  ASSERT_TRUE(ProcessUntil([&] {
    for (std::size_t i = 0; i < cases.size(); ++i)
      if (LinesAbout(agents[i].Address).empty()) return false;
    return LogCount("Agent 127.0.0.99 did not answer") == 1;
  }));

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string& address = agents[i].Address;
    EXPECT_EQ(LinesAbout(address), std::vector<std::string>{"Agent " + address + " reported version " + cases[i].Shown})
        << address;
    // The agent list caches the same escaped, cut text that is logged.
    EXPECT_EQ(CachedVersion(address), cases[i].Shown) << address;
  }
  // An action without an answer: the line that says why, and the line of the reply.
  const std::vector<std::string> unanswered = LinesAbout("127.0.0.99");
  // The first line says why in the messaging layer's words; the second is the reply's own line.
  ASSERT_EQ(unanswered.size(), 2u);
  EXPECT_TRUE(SaysWhyUndelivered(unanswered[0].substr(std::string("Agent 127.0.0.99 ").size()), "closed the connection"))
      << unanswered[0];
  EXPECT_EQ(unanswered[1], "Agent 127.0.0.99 did not answer");
  ExpectEveryLineEscaped();
}

TEST_F(AnswerTableTest, ARepeatedFailureIsOneLineThenItsCountWhenTheAgentAnswersAgain) {
  // cpu answers 2^31 three times, then 50; folder stays silent twice, then answers 5.
  std::atomic<int> cpuRequests = 0, folderRequests = 0;
  const Script cpu = [&](const messaging::Frame& request) {
    const int64_t value = cpuRequests++ < 3 ? k2To31 : 50;
    return ScriptedAgentPeer::Answer(request, Keys({{key::CPUUseage, value}}));
  };
  const Script folder = [&](const messaging::Frame& request) {
    if (folderRequests++ < 2) return Reply{};
    return ScriptedAgentPeer::Answer(request, Keys({{key::FolderSize, int64_t{5}}}));
  };
  model::THLJob cpuJob;
  cpuJob.Name = "cpu";
  cpuJob.JobType = protocol::jobtype::CPUUseage;
  cpuJob.Agent = "127.0.0.70";
  model::THLJob folderJob;
  folderJob.Name = "folder";
  folderJob.JobType = protocol::jobtype::FolderSize;
  folderJob.Agent = "127.0.0.71";
  Start({{"127.0.0.70", cpu}, {"127.0.0.71", folder}}, {cpuJob, folderJob}, [](model::THLAlarmRule&) {});
  // cpu's first bad answer is logged and the next two are counted, and the fourth pass's 50 ends
  // them with "2 more". folder times out twice, and its answer in the third pass ends one repeat.
  // The clock moves six minutes after each pass so the jobs are due again.
  for (int pass = 0; pass < 4; ++pass) {
    RunPass();
    now_ += 6 * kMinute;
  }
  // Only the fourth pass's answer of 50 is stored; the three out-of-range answers store nothing.
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLResults WHERE JobId = " + std::to_string(Db().GetJobIdByName("cpu"))), "1");
  EXPECT_EQ(LinesAbout("127.0.0.70"),
            (std::vector<std::string>{"Agent 127.0.0.70 answered the job \"cpu\" with something no agent sends: "
                                      "\"CPUUseage\" is 2147483648, not a percentage from 0 to 100; nothing is stored",
                                      "Agent 127.0.0.70: the same failure came back 2 more time(s)"}));
  EXPECT_EQ(LinesAbout("127.0.0.71"), (std::vector<std::string>{"Agent 127.0.0.71 did not answer in time",
                                                                "Agent 127.0.0.71: the same failure came back 1 more "
                                                                "time(s)"}));
}

}  // namespace
}  // namespace harlune::testing
