#include <sys/utsname.h>

#include <future>
#include <regex>

#include "agent/CheckHandlers.h"
#include "agent/Probes.h"
#include "tests/checks/FakeTools.h"

namespace harlune::agent::testing {
namespace {

namespace key = protocol::key;
namespace cmd = protocol::cmd;
using std::chrono::milliseconds;

class ProbeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each fake notes its arguments and the file its output went to, beside itself.
    const std::string notes = "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/$(basename \"$0\").args\"\n"
                              "target=$(readlink /proc/$$/fd/1); echo \"$target\" >> \"$(dirname \"$0\")/outputs\"\n";
    tools_.Add("systemctl", notes +
                                "case \"$4\" in\n"
                                "  running-unit|'my unit; rm -rf $HOME `id`') printf 'ActiveState=active\\nSubState=running\\n' ;;\n"
                                "  exited-unit) printf 'ActiveState=active\\nSubState=exited\\n' ;;\n"
                                "  broken) exit 1 ;;\n"
                                "  hang) exec /bin/sleep 60 ;;\n"
                                "  *) printf 'ActiveState=inactive\\nSubState=dead\\n' ;;\n"
                                "esac");
    tools_.Add("dpkg-query", notes + "printf 'openssl 3.0.11-1~deb12u2\\nlibc6 2.36-9+deb12u4\\n'");
    tools_.Add("ps", notes + "/bin/sleep 0.3\nprintf '/usr/sbin/sshd -D\\n/usr/bin/python3 /opt/Monitor.py --watch\\n[kworker/0:1-events]\\n'");
  }
  void TearDown() override { EXPECT_TRUE(agent_.FolderEntries().empty()) << "a temporary file was left behind"; }

  std::vector<std::string> ArgumentsOf(const std::string& tool) const {
    std::vector<std::string> arguments;
    std::istringstream text(ReadWholeFile(tools_.File(tool + ".args")));
    for (std::string line; std::getline(text, line);) arguments.push_back(line);
    return arguments;
  }

  FakeTools tools_;
  RecordingAgent agent_;
};

std::optional<int64_t> AskService(RecordingAgent& agent, const std::string& name) {
  auto message = MessageWith(cmd::CheckServiceIsRunnung, key::ServiceToCheck, name);
  cmdCheckServiceIsRunnungCmdCall(agent, message);
  return ResultOf(message, key::ServiceIsRunning);
}

TEST_F(ProbeFixture, ServiceRunsOnlyWhenActiveAndRunning) {
  const struct {
    std::string name;
    int64_t answer;
  } cases[] = {{"running-unit", 0}, {"exited-unit", 1}, {"stopped-unit", 1}, {"Running-Unit", 1}, {"", 1}};
  for (const auto& item : cases) {
    EXPECT_EQ(AskService(agent_, item.name), item.answer) << item.name;
    EXPECT_EQ(ArgumentsOf("systemctl"),
              (std::vector<std::string>{"show", "--property=ActiveState,SubState", "--", item.name}));
  }
}

TEST_F(ProbeFixture, ServiceNameWithBlanksAndShellCharactersIsOneArgument) {
  const std::string name = "my unit; rm -rf $HOME `id`";
  EXPECT_EQ(AskService(agent_, name), 0);
  EXPECT_EQ(ArgumentsOf("systemctl").back(), name);
}

TEST_F(ProbeFixture, FailingToolLeavesTheKeyOut) {
  EXPECT_EQ(AskService(agent_, "broken"), std::nullopt);
  EXPECT_TRUE(agent_.Logged("systemctl ended with exit code 1"));
}

TEST_F(ProbeFixture, HangingToolIsKilledAtItsLimit) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(IsServiceRunning(agent_, "hang", milliseconds(300)), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_TRUE(agent_.Logged("systemctl did not finish within 300 ms"));
}

std::string KernelRelease() {
  utsname system{};
  ::uname(&system);
  return system.release;
}

TEST_F(ProbeFixture, HotfixIsACaseSensitiveSubstringOfPackagesOrKernel) {
  const struct {
    std::string id;
    int64_t answer;
  } cases[] = {{"3.0.11", 0}, {"libc6 2.36", 0}, {"OPENSSL", 1}, {"", 1}, {"zzz-nothing", 1}, {KernelRelease(), 0}};
  for (const auto& item : cases) {
    auto message = MessageWith(cmd::HotfixHasBeenInstalled, key::HotfixToCheck, item.id);
    cmdHotfixHasBeenInstalledCmdCall(agent_, message);
    EXPECT_EQ(ResultOf(message, key::HotfixIsInstalled), item.answer) << item.id;
  }
  EXPECT_EQ(ArgumentsOf("dpkg-query"), (std::vector<std::string>{"-W", "-f", "${Package} ${Version}\\n"}));
}

TEST_F(ProbeFixture, ProcessIsACaseSensitiveSubstringOfACommandLine) {
  const struct {
    std::string name;
    int64_t answer;
  } cases[] = {{"sshd", 0}, {"ssh", 0}, {"SSHD", 1}, {"", 1}, {"Monitor.py --watch", 0}, {"nginx", 1}};
  for (const auto& item : cases) {
    auto message = MessageWith(cmd::CheckProcessIsRunning, key::ProcessToCheck, item.name);
    cmdCheckProcessIsRunningCmdCall(agent_, message);
    EXPECT_EQ(ResultOf(message, key::ProcessIsRunning), item.answer) << item.name;
  }
  EXPECT_EQ(ArgumentsOf("ps"), (std::vector<std::string>{"-e", "-ww", "-o", "args="}));
}

TEST_F(ProbeFixture, TwoProbesAtOnceUseTwoTemporaryFiles) {
  auto first = std::async(std::launch::async, [this] { return IsProcessRunning(agent_, "sshd"); });
  auto second = std::async(std::launch::async, [this] { return IsProcessRunning(agent_, "nginx"); });
  EXPECT_EQ(first.get(), true);
  EXPECT_EQ(second.get(), false);
  std::istringstream outputs(ReadWholeFile(tools_.File("outputs")));
  std::vector<std::filesystem::path> files;
  for (std::string line; std::getline(outputs, line);) files.emplace_back(line);
  ASSERT_EQ(files.size(), 2U);
  EXPECT_NE(files[0], files[1]);
  for (const auto& file : files) {
    EXPECT_EQ(file.parent_path(), std::filesystem::canonical(agent_.AgentFolder()));
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex("[0-9A-F]{8}-.+\\.txt"))) << file;
  }
}

TEST(Probes, MissingToolLeavesTheKeyOut) {
  FakeTools onlyFakes(false);
  RecordingAgent agent;
  EXPECT_EQ(AskService(agent, "running-unit"), std::nullopt);
  EXPECT_TRUE(agent.Logged("Unable to start systemctl"));
  auto message = MessageWith(cmd::CheckProcessIsRunning, key::ProcessToCheck, "init");
  cmdCheckProcessIsRunningCmdCall(agent, message);
  EXPECT_EQ(ResultOf(message, key::ProcessIsRunning), std::nullopt);
  EXPECT_TRUE(agent.FolderEntries().empty());
}

TEST(Probes, RealProcessListShowsThisTest) {
  RecordingAgent agent;
  EXPECT_EQ(IsProcessRunning(agent, "test_checks"), true);
  EXPECT_EQ(IsProcessRunning(agent, "no-such-process-name-xyz"), false);
  EXPECT_TRUE(agent.FolderEntries().empty());
}

}  // namespace
}  // namespace harlune::agent::testing
