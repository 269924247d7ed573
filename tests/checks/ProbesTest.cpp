/*
 * Tests the service, hotfix and process probes. ProbeFixture installs fake systemctl and ps
 * scripts. Each script writes its last argument list, one per line, to "<tool>.args" and appends
 * the file its stdout went to onto "outputs". Tests check the answer key, the exact arguments and
 * logged errors, and TearDown checks the agent folder for leftover temporary files. The hotfix
 * test runs the real dpkg-query against a private database, and the last test runs the real ps
 * against a long-named process.
 */
#include <signal.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <regex>
#include <thread>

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
  // The systemctl fake takes its last argument as the name. Its first case prints blocks for known
  // names and patterns, and fails as a missing job for all-digit names. Its second case prints an
  // inactive dead block for any name not handled: "Running-Unit" gets one and so answers 1.
  void SetUp() override {
    // Each fake notes its arguments and the file its output went to, beside itself.
    const std::string notes = "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/$(basename \"$0\").args\"\n"
                              "target=$(readlink /proc/$$/fd/1); echo \"$target\" >> \"$(dirname \"$0\")/outputs\"\n";
    // What "systemctl show" prints for a few loaded units: a pattern gives one block per unit
    // it matches, an all-digit argument is read as a job id, an alias shows its unit.
    tools_.Add("systemctl", notes +
                                "for name; do :; done\n"
                                "block() { echo \"Id=$1\"; echo \"Names=$2\"; echo \"ActiveState=$3\"; echo \"SubState=$4\"; }\n"
                                "case \"$name\" in\n"
                                "  running-unit|running-unit.service) block running-unit.service running-unit.service active running ;;\n"
                                "  'my unit; rm -rf $HOME `id`') block 'my unit; rm -rf $HOME `id`' x active running ;;\n"
                                "  sshd|sshd.service|ssh.service) block ssh.service 'ssh.service sshd.service' active running ;;\n"
                                "  exited-unit) block exited-unit.service exited-unit.service active exited ;;\n"
                                "  '[er]*') block exited-unit.service exited-unit.service active exited; echo\n"
                                "          block reloading-unit.service reloading-unit.service reloading running ;;\n"
                                "  *[!0-9]*) ;;\n"
                                "  '') ;;\n"
                                "  *) echo \"Failed to get properties: Job $name not loaded.\" >&2; exit 1 ;;\n"
                                "esac\n"
                                "case \"$name\" in\n"
                                "  123.service) block 123.service 123.service active running ;;\n"
                                "  broken) exit 1 ;;\n"
                                "  hang) exec /bin/sleep 60 ;;\n"
                                "  running-unit*|'my unit'*|ssh*|exited-unit|'[er]*') ;;\n"
                                "  *) block \"$name.service\" \"$name.service\" inactive dead ;;\n"
                                "esac");
    // "ps -o exe" prints executable paths, "-" for kernel threads.
    tools_.Add("ps", notes + "/bin/sleep 0.3\nprintf '/usr/sbin/sshd\\n/usr/bin/python3.11\\n-\\n"
                             "/opt/monitor/harlune-long-executable-name (deleted)\\n'");
  }
  // Probes write their tool output to temporary files in the agent folder, and each probe must
  // remove its own file.
  void TearDown() override { EXPECT_TRUE(agent_.FolderEntries().empty()) << "a temporary file was left behind"; }

  // The args file is overwritten by each run, so this reads only the latest call's arguments.
  std::vector<std::string> ArgumentsOf(const std::string& tool) const {
    std::vector<std::string> arguments;
    std::istringstream text(ReadWholeFile(tools_.File(tool + ".args")));
    for (std::string line; std::getline(text, line);) arguments.push_back(line);
    return arguments;
  }

  FakeTools tools_;
  RecordingAgent agent_;
};

// ServiceIsRunning is 0 for running, 1 for not running, and absent when the tool fails.
std::optional<int64_t> AskService(RecordingAgent& agent, const std::string& name) {
  auto message = MessageWith(cmd::CheckServiceIsRunnung, key::ServiceToCheck, name);
  cmdCheckServiceIsRunnungCmdCall(agent, message);
  return ResultOf(message, key::ServiceIsRunning);
}

// "--" comes before the name, so a name starting with '-' cannot be read as an option. "123" is
// sent as "123.service", which avoids the fake's job-id branch. "[er]*" yields one unit that is
// active but exited and another that is running but reloading, so neither counts.
TEST_F(ProbeFixture, ServiceRunsOnlyWhenItsOwnUnitIsActiveAndRunning) {
  const struct {
    std::string name;
    std::string argument;  // what reaches systemctl
    int64_t answer;
  } cases[] = {
      {"running-unit", "running-unit", 0},
      {"running-unit.service", "running-unit.service", 0},
      {"sshd", "sshd", 0},  // an alias of ssh.service
      {"exited-unit", "exited-unit", 1},
      {"stopped-unit", "stopped-unit", 1},
      {"Running-Unit", "Running-Unit", 1},
      {"[er]*", "[er]*", 1},  // one unit active, another running: no unit is both
      {"123", "123.service", 0},  // a unit, never a job id
      {"", "", 1},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(AskService(agent_, item.name), item.answer) << item.name;
    EXPECT_EQ(ArgumentsOf("systemctl"),
              (std::vector<std::string>{"show", "--property=Id,Names,ActiveState,SubState", "--", item.argument}))
        << item.name;
  }
}

// The name must arrive as one unchanged argument, matching the fake's quoted case.
TEST_F(ProbeFixture, ServiceNameWithBlanksAndShellCharactersIsOneArgument) {
  const std::string name = "my unit; rm -rf $HOME `id`";
  EXPECT_EQ(AskService(agent_, name), 0);
  EXPECT_EQ(ArgumentsOf("systemctl").back(), name);
}

// "broken" exits with code 1 before printing a block, and the log must name that code.
TEST_F(ProbeFixture, FailingToolLeavesTheKeyOut) {
  EXPECT_EQ(AskService(agent_, "broken"), std::nullopt);
  EXPECT_TRUE(agent_.Logged("systemctl ended with exit code 1"));
}

// The fake execs a 60-second sleep. A 300 ms limit must return no answer long before that, well
// under the 10-second bound.
TEST_F(ProbeFixture, HangingToolIsKilledAtItsLimit) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(IsServiceRunning(agent_, "hang", milliseconds(300)), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_TRUE(agent_.Logged("systemctl did not finish within 300 ms"));
}

// Used as a hotfix id that is expected to count as installed, although no package in the private
// database carries it.
std::string KernelRelease() {
  utsname system{};
  ::uname(&system);
  return system.release;
}

// A dpkg database of its own, one package in each state, that the real dpkg-query reads through
// DPKG_ADMINDIR for as long as the object lives.
class PrivatePackageDatabase {
 public:
  // Builds a dpkg status file with one stanza per package. The final stanza for hl-all has no
  // trailing blank line. The info and updates folders are created empty so the directory has a
  // database's layout. setenv overwrites any DPKG_ADMINDIR already set.
  PrivatePackageDatabase() {
    std::string status;
    const auto add = [&status](const std::string& name, const std::string& state, const std::string& extra) {
      status += "Package: " + name + "\nStatus: " + state + "\nMaintainer: Harlune Tests <tests@localhost>\n" +
                extra + "Architecture: amd64\nVersion: 1.0-1\nDescription: " + name + "\n\n";
    };
    add("hl-installed", "install ok installed", "");
    add("hl-held", "hold ok installed", "");
    add("hl-triggers-pending", "install ok triggers-pending", "Triggers-Pending: hl-trigger\n");
    add("hl-triggers-awaited", "install ok triggers-awaited", "Triggers-Awaited: hl-installed\n");
    add("hl-removed", "deinstall ok config-files", "Conffiles:\n /etc/hl-removed.conf 0123456789abcdef0123456789abcdef\n");
    add("hl-purged", "purge ok not-installed", "");
    add("hl-unpacked", "install ok unpacked", "");
    add("hl-half-configured", "install ok half-configured", "");
    add("hl-half-installed", "install reinstreq half-installed", "");
    add("libc6", "install ok installed", "Multi-Arch: same\n");
    status += "Package: hl-all\nStatus: install ok installed\nMaintainer: Harlune Tests <tests@localhost>\n"
              "Architecture: all\nVersion: 7.2\nDescription: hl-all\n";
    WriteFile(folder_.path() / "status", status);
    std::filesystem::create_directories(folder_.path() / "info");
    std::filesystem::create_directories(folder_.path() / "updates");
    ::setenv("DPKG_ADMINDIR", folder_.path().c_str(), 1);
  }
  // The environment is process-wide, so other threads see this database until destruction.
  ~PrivatePackageDatabase() { ::unsetenv("DPKG_ADMINDIR"); }
  PrivatePackageDatabase(const PrivatePackageDatabase&) = delete;
  PrivatePackageDatabase& operator=(const PrivatePackageDatabase&) = delete;

 private:
  TempFolder folder_;
};

// Installed, held and trigger-waiting packages count as installed; config-files, not-installed,
// unpacked and half-done states do not. Expected answers also show that "libc6:i386" fails against
// amd64, that "libc6:amd64 1.0" matches version 1.0-1, and that names are compared
// case-sensitively. "installed", being part of "hl-installed", is found.
TEST(Probes, HotfixCountsOnlyPackagesWhoseFilesAreInstalled) {
  const PrivatePackageDatabase packages;
  RecordingAgent agent;
  const struct {
    std::string id;
    int64_t answer;
  } cases[] = {
      {"hl-installed", 0},        {"hl-held", 0},
      {"hl-triggers-pending", 0}, {"hl-triggers-awaited", 0},
      {"hl-removed", 1},          {"hl-purged", 1},
      {"hl-unpacked", 1},         {"hl-half-configured", 1},
      {"hl-half-installed", 1},   {"hl-installed 1.0-1", 0},
      {"libc6", 0},               {"libc6:amd64", 0},
      {"libc6:amd64 1.0", 0},     {"libc6:i386", 1},
      {"hl-all:all 7.2", 0},      {"hl-all 7.2", 0},
      {"HL-INSTALLED", 1},        {"", 1},
      {"installed", 0},  // a substring of a listed name
      {"config-files", 1},  // the package states are never searched
      {KernelRelease(), 0},
  };
  for (const auto& item : cases) {
    auto message = MessageWith(cmd::HotfixHasBeenInstalled, key::HotfixToCheck, item.id);
    cmdHotfixHasBeenInstalledCmdCall(agent, message);
    EXPECT_EQ(ResultOf(message, key::HotfixIsInstalled), item.answer) << item.id;
  }
  EXPECT_TRUE(agent.FolderEntries().empty());
}

// The fake ps prints full paths, yet "usr" and "deleted" answer 1. So only the executable's own
// name is searched, without its folder or the " (deleted)" suffix, while "python3" matches
// python3.11.
TEST_F(ProbeFixture, ProcessIsACaseSensitiveSubstringOfAnExecutableName) {
  const struct {
    std::string name;
    int64_t answer;
  } cases[] = {{"sshd", 0},   {"ssh", 0},     {"SSHD", 1}, {"", 1},    {"python3", 0},
               {"usr", 1},    {"deleted", 1}, {"nginx", 1},
               {"harlune-long-executable-name", 0}};
  for (const auto& item : cases) {
    auto message = MessageWith(cmd::CheckProcessIsRunning, key::ProcessToCheck, item.name);
    cmdCheckProcessIsRunningCmdCall(agent_, message);
    EXPECT_EQ(ResultOf(message, key::ProcessIsRunning), item.answer) << item.name;
  }
  // -e lists every process, -ww lifts the width limit, and "exe=" prints only the executable
  // column with no header.
  EXPECT_EQ(ArgumentsOf("ps"), (std::vector<std::string>{"-e", "-ww", "-o", "exe="}));
}

// The fake ps sleeps 0.3 s, so the two runs overlap. "outputs" is appended to, so both stdout
// targets are recorded. They must be different files in the agent folder, named as eight uppercase
// hex digits, a dash, and a .txt ending.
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

// Here systemctl is expected to fail to start. Both probes must then leave their keys out, and
// neither may leave a file behind.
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

// A copy of the shell under a name longer than the kernel's 15-character process name, run
// with a secret among its arguments.
class LongNamedProcess {
 public:
  // The copy's 28-character name exceeds the 15-character process name, so only the full
  // executable name can match. "monitor" becomes the script's $0 and the password its $1. The
  // child exits with 127 if exec fails.
  explicit LongNamedProcess(const TempFolder& folder) : program_(folder.path() / "harlune-long-executable-name") {
    std::filesystem::copy_file("/bin/sh", program_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl(program_.c_str(), program_.c_str(), "-c", "while :; do sleep 1; done", "monitor", "--password=qx7secret",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  // SIGKILL ends the shell loop, and waitpid reaps it so no zombie is left.
  ~LongNamedProcess() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  LongNamedProcess(const LongNamedProcess&) = delete;
  LongNamedProcess& operator=(const LongNamedProcess&) = delete;

 private:
  std::filesystem::path program_;
  pid_t pid_ = -1;
};

// The option and the secret value appear only among the process's arguments, so they must never
// match.
TEST(Probes, RealProcessListHoldsWholeExecutableNamesAndNoArguments) {
  TempFolder programs;
  const LongNamedProcess running(programs);
  RecordingAgent agent;
  const struct {
    std::string name;
    bool running;
  } cases[] = {{"test_checks", true},
               {"harlune-long-executable-name", true},
               {"qx7secret", false},
               {"--password", false},
               {"no-such-process-name-xyz", false}};
  for (const auto& item : cases) {
    // The process may still be starting: wait for its name before the other cases.
    std::optional<bool> answer = IsProcessRunning(agent, item.name);
    // Only cases expected to run are retried: up to 100 times at 50 ms, about 5 seconds, while the
    // forked process starts.
    for (int tries = 0; item.running && answer != true && tries < 100; ++tries) {
      std::this_thread::sleep_for(milliseconds(50));
      answer = IsProcessRunning(agent, item.name);
    }
    EXPECT_EQ(answer, item.running) << item.name;
  }
  EXPECT_TRUE(agent.FolderEntries().empty());
}

}  // namespace
}  // namespace harlune::agent::testing
