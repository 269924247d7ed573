/*
 * Tests how console-style remote-run arguments are parsed and turned into ssh and scp argument
 * lists, then runs the built runner as a separate process against fake ssh and scp.
 * ParseRemoteRunArguments reads a \\host, a -u user (the domain part is dropped), optional -h, -c
 * and -f flags, then the program and its arguments. From that request, RunArguments builds the ssh
 * command, CopyArguments builds the scp upload and RemoveCopyArguments builds the clean-up. The
 * fixture points HARLUNE_SSH_PROGRAM and HARLUNE_SCP_PROGRAM at fakes that leave their arguments
 * in <name>.args and their standard input in <name>.stdin.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "deploy/RemoteRun.h"
#include "protocol/DeployToolExitCodes.h"
#include "platform/system/ProcessRunner.h"
#include "tests/deploy/FakeProgram.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::deploy {
namespace {

using harlune::testing::RecordedArguments;
using harlune::testing::ReadText;
using harlune::testing::WriteFakeProgram;

const std::string kRemoteRunner = std::string(HARLUNE_BINARY_DIR) + "/console/ui/psexec.exe";

// Without -c the remote host's own program runs, by its absolute path only.
TEST(RemoteRunArguments, WithoutCopyTheRemoteProgramRuns) {
  // The user arrives as one word with its quotes, "-u \"DOM\\admin\"". Without -c the program must
  // be an absolute path: the bare "systemctl" in the last check is refused.
  const auto request = ParseRemoteRunArguments({"\\\\PC7", "-h", "-u \"DOM\\admin\"", "/usr/bin/systemctl", "start", "x"});
  EXPECT_FALSE(request.Copy);
  // The last ssh word for this request is LC_ALL=C sudo -S -p '' followed by each word
  // single-quoted: '/usr/bin/systemctl' 'start' 'x'. sudo reads the password from standard input
  // and prints an empty prompt.
  EXPECT_EQ(RunArguments(request, ".harlune-run-1").back(), "LC_ALL=C sudo -S -p '' '/usr/bin/systemctl' 'start' 'x'");
  EXPECT_TRUE(ParseRemoteRunArguments({"\\\\PC7", "-u bob", "-c", "prog"}).Copy);
  EXPECT_THROW(ParseRemoteRunArguments({"\\\\PC7", "-u bob", "systemctl"}), std::runtime_error);
}

TEST(RemoteRunArguments, ConsoleOrderIsUnderstood) {
  const auto request =
      ParseRemoteRunArguments({"\\\\PC7", "-h", "-u \"DOM\\admin\"", "-c", "-f", "\"HLAgentSetup.exe\"", "/VERYSILENT"});
  EXPECT_EQ(request.Host, "PC7");
  EXPECT_EQ(request.UserName, "admin");
  EXPECT_EQ(request.Program, "HLAgentSetup.exe");
  EXPECT_EQ(request.Arguments, std::vector<std::string>{"/VERYSILENT"});
  EXPECT_EQ(ParseRemoteRunArguments({"\\\\h", "-u", "bob", "-c", "prog"}).UserName, "bob");
}

TEST(RemoteRunArguments, UnsafeOrIncompleteArgumentsAreRefused) {
  // Each case in order: no words at all; a host without the leading backslashes; a host beginning
  // with '-'; a host containing ';'; a user beginning with '-'; a user containing a space; no -u;
  // no program; a -p password among the arguments.
  const std::vector<std::vector<std::string>> cases{
      {},
      {"PC7", "-u bob", "prog"},
      {"\\\\-oProxyCommand=x", "-u bob", "prog"},
      {"\\\\pc;reboot", "-u bob", "prog"},
      {"\\\\PC7", "-u \"-oBad\"", "prog"},
      {"\\\\PC7", "-u \"a b\"", "prog"},
      {"\\\\PC7", "prog"},
      {"\\\\PC7", "-u bob"},
      {"\\\\PC7", "-u bob", "-p \"secret\"", "prog"},
  };
  for (const auto& arguments : cases) {
    // The first word names the failing case. The empty case prints nothing.
    EXPECT_THROW(ParseRemoteRunArguments(arguments), std::runtime_error) << (arguments.empty() ? "" : arguments[0]);
  }
}

TEST(RemoteRunArguments, RemoteCommandQuotesEveryWord) {
  // The quote closes, an escaped quote follows, and the quote reopens: it's becomes 'it'\''s'.
  EXPECT_EQ(ShellQuoted("it's"), "'it'\\''s'");
  const auto request = ParseRemoteRunArguments({"\\\\PC7", "-u bob", "-c", "prog", "/VERYSILENT", "$(reboot)"});
  const auto argv = RunArguments(request, ".harlune-run-1");
  ASSERT_GE(argv.size(), 2U);
  EXPECT_EQ(argv[argv.size() - 2], "PC7");
  // The remote command keeps the program's status in rc, removes the copy whatever happened, and
  // exits with rc. '$(reboot)' stays single-quoted, so the remote shell passes it through as text.
  EXPECT_EQ(argv.back(),
            "chmod 700 '.harlune-run-1' && LC_ALL=C sudo -S -p '' ./'.harlune-run-1' '/VERYSILENT' '$(reboot)'; rc=$?; "
            "rm -f '.harlune-run-1'; exit $rc");
  const auto copy = CopyArguments(request, "/x/prog", ".harlune-run-1");
  EXPECT_EQ(copy.back(), "bob@PC7:.harlune-run-1");
  // scp's own protocol: the remote host needs no sftp server.
  EXPECT_NE(std::find(copy.begin(), copy.end(), "-O"), copy.end());
  EXPECT_EQ(RemoveCopyArguments(request, ".harlune-run-1").back(), "rm -f '.harlune-run-1'");
  for (const auto& arguments : {argv, CopyArguments(request, "/x/prog", ".harlune-run-1")}) {
    // Both the ssh and the scp argument lists must carry these ssh options.
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "StrictHostKeyChecking=accept-new"), arguments.end());
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "BatchMode=yes"), arguments.end());
  }
}

// The built runner against fake ssh and scp: the password reaches ssh on standard input only.
class RemoteRunnerProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFakeProgram(folder / "ssh", 0);
    WriteFakeProgram(folder / "scp", 0);
    ::setenv("HARLUNE_SSH_PROGRAM", (folder / "ssh").c_str(), 1);
    ::setenv("HARLUNE_SCP_PROGRAM", (folder / "scp").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("HARLUNE_SSH_PROGRAM");
    ::unsetenv("HARLUNE_SCP_PROGRAM");
  }
  // The password "pa ss\n" contains a space, so a split would show. The runner's standard error is
  // saved to the file err for the tests to read.
  int RunRunner(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{kRemoteRunner};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto result = platform::RunProcessKeepingErrors(argv, "pa ss\n", folder / "out", std::chrono::seconds(60));
    EXPECT_TRUE(result.started);
    std::ofstream(folder / "err") << result.errorOutput;
    return result.exitCode;
  }
  harlune::testing::TempFolder folder{"harlune-psexec"};
};

TEST_F(RemoteRunnerProgramTest, CopiesAndRunsWithSudoReadingThePassword) {
  WriteFakeProgram(folder / "setup", 0);
  EXPECT_EQ(RunRunner({"\\\\127.0.0.1", "-h", "-u \"DOM\\bob\"", "-c", "-f", "\"" + (folder / "setup").string() + "\"",
                       "/VERYSILENT"}),
            0);
  const auto copy = RecordedArguments(folder / "scp");
  ASSERT_GE(copy.size(), 2U);
  EXPECT_EQ(copy[copy.size() - 2], (folder / "setup").string());
  // rfind(prefix, 0) == 0 tests for a prefix, because the remote name ends in a generated suffix.
  EXPECT_EQ(copy.back().rfind("bob@127.0.0.1:.harlune-run-", 0), 0U);
  const auto run = RecordedArguments(folder / "ssh");
  ASSERT_FALSE(run.empty());
  EXPECT_NE(run.back().find("sudo -S"), std::string::npos);
  EXPECT_NE(run.back().find("'/VERYSILENT'"), std::string::npos);
  // The password must appear in no ssh argument, yet reach ssh's standard input unchanged.
  for (const auto& word : run) EXPECT_EQ(word.find("pa ss"), std::string::npos);
  EXPECT_EQ(ReadText(folder.path() / "ssh.stdin"), "pa ss\n");
}

TEST_F(RemoteRunnerProgramTest, AFailedRemoteProgramHasAnExitCodeOfItsOwn) {
  WriteFakeProgram(folder / "ssh", 5, "HLAgentSetup: Unable to write x\n");
  WriteFakeProgram(folder / "setup", 0);
  // The fake ssh exits with 5 and prints its own message. The runner answers with its own exit
  // code, then one line naming the host and the code, then ssh's text.
  EXPECT_EQ(RunRunner({"\\\\127.0.0.1", "-u bob", "-c", (folder / "setup").string()}), protocol::exitcode::RemoteProgramFailed);
  EXPECT_EQ(ReadText(folder / "err"), "psexec: the program ended on 127.0.0.1 with exit code 5\nHLAgentSetup: Unable to write x\n");
}

// A copy that failed half way (the login's home is full) is removed from the remote host; a host
// that could not be reached is not contacted again.
TEST_F(RemoteRunnerProgramTest, ACopyThatFailedIsRemovedFromTheRemoteHost) {
  WriteFakeProgram(folder / "setup", 0);
  const struct {
    const char* name;
    int scpExit;
    const char* scpSays;
    int runnerExit;
    bool removed;
  } cases[] = {
      {"home on a full disk", 1, "scp: .harlune-run-x: No space left on device\n", protocol::exitcode::RemoteCopyFailed, true},
      {"connection lost", 255, "Connection reset by peer\n", protocol::exitcode::RemoteCopyFailed, true},
      {"nothing on the ssh port", 255, "ssh: connect to host h port 22: Connection refused\n",
       protocol::exitcode::RemoteHostUnreachable, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the earlier case's record lets this case see only its own ssh calls.
    std::filesystem::remove(folder / "ssh.args");
    WriteFakeProgram(folder / "scp", c.scpExit, c.scpSays);
    // Exit 255 appears in two cases with different outcomes, so the runner tells them apart by
    // scp's message. "Connection refused" means unreachable; "Connection reset" means a failed
    // copy.
    EXPECT_EQ(RunRunner({"\\\\127.0.0.1", "-u bob", "-c", (folder / "setup").string()}), c.runnerExit);
    const auto copy = RecordedArguments(folder / "scp");
    ASSERT_FALSE(copy.empty());
    // The remote name is whatever follows ':' in the user@host:name target.
    const std::string remoteName = copy.back().substr(copy.back().find(':') + 1);
    const auto ssh = RecordedArguments(folder / "ssh");
    if (c.removed) {
      ASSERT_FALSE(ssh.empty());
      EXPECT_EQ(ssh.back(), "rm -f '" + remoteName + "'");
      EXPECT_EQ(ReadText(folder.path() / "ssh.stdin"), "");  // no password for that
    } else {
      EXPECT_TRUE(ssh.empty());
    }
  }
}

TEST_F(RemoteRunnerProgramTest, RefusedHostContactsNothing) {
  WriteFakeProgram(folder / "setup", 0);
  // A host beginning with '-' is refused before any tool starts, so neither fake leaves an .args
  // file.
  EXPECT_EQ(RunRunner({"\\\\-oProxyCommand=x", "-u bob", (folder / "setup").string()}), protocol::exitcode::RemoteInvalidName);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "scp.args"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "ssh.args"));
}

}  // namespace
}  // namespace harlune::deploy
