// What the console's log says when ssh, scp or sudo refuse: fake ssh and scp print the real
// tools' messages and end with their exit codes; the built remote runner and the console's
// deployment run between them and the log.
#include <gtest/gtest.h>

#include <cstdlib>

#include "console/core/DeploymentRunner.h"
#include "platform/system/ProcessRunner.h"
#include "tests/deploy/FakeProgram.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::core {
namespace {

using harlune::testing::ReadText;
using harlune::testing::WriteFakeProgram;

// The runner built with the console; SetUp links it into the temporary console folder under the
// file name the deployment uses.
const std::string kRemoteRunner = std::string(HARLUNE_BINARY_DIR) + "/console/ui/psexec.exe";

// Standard error of an scp run whose host key no longer matches; the runner is expected to quote
// the new fingerprint in its own line.
const char* const kChangedKey =
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\r\n"
    "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\r\n"
    "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\r\n"
    "IT IS POSSIBLE THAT SOMEONE IS DOING SOMETHING NASTY!\r\n"
    "Someone could be eavesdropping on you right now (man-in-the-middle attack)!\r\n"
    "It is also possible that a host key has just been changed.\r\n"
    "The fingerprint for the ED25519 key sent by the remote host is\r\n"
    "SHA256:QH6Ty5fPgK3/K7or1oVXrrB7iCMA/Fr9BishGUPT8Jc.\r\n"
    "Please contact your system administrator.\r\n"
    "Add correct host key in /root/.ssh/known_hosts to get rid of this message.\r\n"
    "Offending ED25519 key in /root/.ssh/known_hosts:1\r\n"
    "  remove with:\r\n"
    "  ssh-keygen -f \"/root/.ssh/known_hosts\" -R \"PC1\"\r\n"
    "Host key for PC1 has changed and you have requested strict checking.\r\n"
    "Host key verification failed.\r\n"
    "/usr/bin/scp: Connection closed\n";

// One refusal: what the fake scp and ssh print and exit with, and what the log is expected to show
// for it.
struct TToolCase {
  const char* name;
  const char* user;
  int scpExit;
  const char* scpSays;
  int sshExit;
  const char* sshSays;
  int runnerExit;           // the runner's exit code
  const char* consoleText;  // its plain text
  const char* runnerLine;   // the runner's own line, the first of its lines in the log
  const char* lastLine;     // the last tool line that reaches the log
};

// In the two password cases the log shows s3cret masked as ***, even inside a longer word. In the
// last case the runner refuses a user name that holds a space before it calls either tool, so its
// own line is also the last line in the log.
const TToolCase kCases[] = {
    {"host key not known", "DOM\\bob", 255,
     "No ED25519 host key is known for PC1 and you have requested strict checking.\r\nHost key verification failed.\r\n"
     "/usr/bin/scp: Connection closed\n",
     0, "", 10, "the host key of PC1 is not known", "psexec: the host key of PC1 is not known and could not be learnt",
     "/usr/bin/scp: Connection closed"},
    {"host key changed", "DOM\\bob", 255, kChangedKey, 0, "", 11, "the host key of PC1 has changed - refused",
     "psexec: the host key of PC1 has changed (it now shows SHA256:QH6Ty5fPgK3/K7or1oVXrrB7iCMA/Fr9BishGUPT8Jc): "
     "refused; remove the old key from known_hosts only when the PC was set up again",
     "/usr/bin/scp: Connection closed"},
    {"login refused", "DOM\\nosuch", 255,
     "nosuch@PC1: Permission denied (publickey,password).\r\n/usr/bin/scp: Connection closed\n", 0, "", 13, "login refused",
     "psexec: login refused by PC1", "/usr/bin/scp: Connection closed"},
    {"login refused during a copy in scp's own protocol", "DOM\\nosuch", 1,
     "nosuch@PC1: Permission denied (publickey).\r\nlost connection\n", 0, "", 13, "login refused",
     "psexec: login refused by PC1", "lost connection"},
    {"name does not resolve", "DOM\\bob", 255,
     "ssh: Could not resolve hostname pc1: Name or service not known\r\n/usr/bin/scp: Connection closed\n", 0, "",
     12, "PC1 cannot be reached over ssh", "psexec: PC1 cannot be reached over ssh", "/usr/bin/scp: Connection closed"},
    {"nothing on the ssh port", "DOM\\bob", 255,
     "ssh: connect to host pc1 port 22: Connection refused\r\n/usr/bin/scp: Connection closed\n", 0, "",
     12, "PC1 cannot be reached over ssh", "psexec: PC1 cannot be reached over ssh", "/usr/bin/scp: Connection closed"},
    {"sudo refuses the password", "DOM\\bob", 0, "", 1,
     "Sorry, try again.\n\nsudo: no password was provided\nsudo: 1 incorrect password attempt\n",
     14, "sudo refused the password", "psexec: sudo on PC1 refused the password", "sudo: 1 incorrect password attempt"},
    {"login without sudo rights", "DOM\\carol", 0, "", 1, "carol is not in the sudoers file.\n",
     15, "the login may not use sudo on PC1", "psexec: the login may not use sudo on PC1",
     "carol is not in the sudoers file."},
    {"installer fails on the PC", "DOM\\bob", 0, "", 1,
     "HLAgentSetup: Unable to write /usr/local/lib/harlune/.HarluneAgent.new: No space left on device\n",
     3, "the installer failed on PC1", "psexec: the program ended on PC1 with exit code 1",
     "HLAgentSetup: Unable to write /usr/local/lib/harlune/.HarluneAgent.new: No space left on device"},
    {"a tool echoes the password", "DOM\\bob", 0, "", 1, "bash: s3cret: command not found\n",
     3, "the installer failed on PC1", "psexec: the program ended on PC1 with exit code 1",
     "bash: ***: command not found"},
    {"a tool echoes the password inside a word", "DOM\\bob", 0, "", 1, "bash: pws3cret2: command not found\n",
     3, "the installer failed on PC1", "psexec: the program ended on PC1 with exit code 1",
     "bash: pw***2: command not found"},
    {"sudo lets the login run other commands only", "DOM\\bob", 0, "", 1,
     "Sorry, user bob is not allowed to execute './.harlune-run-0123456789abcdef /VERYSILENT' as root on pc1.\n",
     19, "the login may not run the installer with sudo on PC1", "psexec: the login may not run the program with sudo on PC1",
     "Sorry, user bob is not allowed to execute './.harlune-run-0123456789abcdef /VERYSILENT' as root on pc1."},
    {"the PC stops answering during the copy", "DOM\\bob", 255,
     "Connection to PC1 port 22 timed out\r\nlost connection\n", 0, "", 20, "PC1 stopped answering over ssh",
     "psexec: PC1 answered over ssh and then stopped answering: given up after 45 s of silence", "lost connection"},
    {"the PC stops answering while the installer runs", "DOM\\bob", 0, "", 255,
     "Timeout, server PC1 not responding.\r\n", 20, "PC1 stopped answering over ssh",
     "psexec: PC1 answered over ssh and then stopped answering: given up after 45 s of silence",
     "Timeout, server PC1 not responding."},
    {"user name that is no login name", "DOM\\bob smith", 0, "", 0, "", 2, "the host or user name is not valid",
     "psexec: Missing or unusable user name (-u \"domain\\user\")", "psexec: Missing or unusable user name (-u \"domain\\user\")"},
};

class RemoteFailureTest : public ::testing::Test {
 protected:
  // HARLUNE_SSH_PROGRAM and HARLUNE_SCP_PROGRAM point the runner at the fakes in the tools folder;
  // TearDown removes both so they do not carry over into later tests.
  void SetUp() override {
    std::filesystem::create_symlink(kRemoteRunner, console / "psexec.exe");
    ::setenv("HARLUNE_SSH_PROGRAM", (tools / "ssh").c_str(), 1);
    ::setenv("HARLUNE_SCP_PROGRAM", (tools / "scp").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("HARLUNE_SSH_PROGRAM");
    ::unsetenv("HARLUNE_SCP_PROGRAM");
  }
  // Runs a remote installation on PC1 with password s3cret and collects each progress text in the
  // order it arrives.
  std::vector<std::string> Deploy(const std::string& user) {
    std::vector<std::string> texts;
    RunDeployment({"PC1", user, "s3cret", dkRemoteInstallation}, console.path(),
                  [&texts](std::unique_ptr<TDeployProgressRec> rec) { texts.push_back(rec->Text); });
    return texts;
  }
  harlune::testing::TempFolder console{"harlune-console"};
  harlune::testing::TempFolder tools{"harlune-tools"};
};

// The first log entry is not checked. The next four are fixed: the start, the runner's exit code
// with its plain text, that text quoted, and then the runner's own line. No entry may contain the
// password.
TEST_F(RemoteFailureTest, EachRefusalReachesTheLogAsAPlainTextWithTheToolsLines) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Rewriting both fakes for each case also replaces the .stderr text they print.
    WriteFakeProgram(tools / "scp", c.scpExit, c.scpSays);
    WriteFakeProgram(tools / "ssh", c.sshExit, c.sshSays);
    const auto lines = Deploy(c.user);
    ASSERT_GE(lines.size(), 5U);
    EXPECT_EQ(lines[1], "Remote Agent installation started");
    EXPECT_EQ(lines[2], "Error =" + std::to_string(c.runnerExit) + " " + c.consoleText);
    EXPECT_EQ(lines[3], std::string("Error - \"") + c.consoleText + "\"");
    EXPECT_EQ(lines[4], c.runnerLine);
    EXPECT_EQ(lines.back(), c.lastLine);
    for (const auto& line : lines) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  }
}

// A password longer than sudo reads is refused before the tool copies anything; one of exactly
// that length travels whole.
TEST_F(RemoteFailureTest, APasswordLongerThanSudoReadsIsRefusedBeforeAnythingIsCopied) {
  WriteFakeProgram(tools / "scp", 0);
  WriteFakeProgram(tools / "ssh", 0);
  const struct {
    std::size_t length;
    bool refused;
  } cases[] = {{1023, false}, {1024, true}, {4200, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // Removing scp.args before each run lets the test tell whether scp was called at all.
    std::filesystem::remove(tools / "scp.args");
    std::vector<std::string> lines;
    RunDeployment({"PC1", "DOM\\bob", std::string(c.length, 'p'), dkRemoteInstallation}, console.path(),
                  [&lines](std::unique_ptr<TDeployProgressRec> rec) { lines.push_back(rec->Text); });
    ASSERT_GE(lines.size(), 3U);
    if (c.refused) {
      // Exit code 21 marks the overlong password, and the missing scp.args shows that nothing was
      // copied.
      EXPECT_EQ(lines[2], "Error =21 the password is longer than the 1023 characters that sudo reads");
      EXPECT_FALSE(std::filesystem::exists(tools / "scp.args"));
    } else {
      EXPECT_EQ(lines.back(), "Remote Agent installation completed");
      // An accepted password reaches ssh on standard input whole, followed by one newline.
      EXPECT_EQ(ReadText(tools / "ssh.stdin"), std::string(c.length, 'p') + "\n");
    }
  }
  // The tool itself refuses it too, given straight to it.
  std::filesystem::remove(tools / "scp.args");
  // Called directly with a 2000-character password on standard input, the runner exits with 21,
  // names the limit on standard error and never calls scp.
  const auto run = platform::RunProcessKeepingErrors(
      {kRemoteRunner, "\\\\PC1", "-u bob", "-c", (tools / "ssh").string(), "/VERYSILENT"}, std::string(2000, 'p') + "\n",
      tools / "out", std::chrono::seconds(60));
  EXPECT_EQ(run.exitCode, 21);
  EXPECT_EQ(run.errorOutput,
            "psexec: the password is longer than the 1023 characters that sudo reads: nothing was copied to PC1\n");
  EXPECT_FALSE(std::filesystem::exists(tools / "scp.args"));
}

// scp gets empty standard input, and neither tool's recorded arguments contain the password; only
// ssh's standard input carries it, followed by one newline.
TEST_F(RemoteFailureTest, ThePasswordTravelsOnStandardInputOnly) {
  WriteFakeProgram(tools / "scp", 0);
  WriteFakeProgram(tools / "ssh", 0);
  EXPECT_EQ(Deploy("DOM\\bob").back(), "Remote Agent installation completed");
  EXPECT_EQ(ReadText(tools / "scp.stdin"), "");
  EXPECT_EQ(ReadText(tools / "ssh.stdin"), "s3cret\n");
  for (const char* tool : {"scp.args", "ssh.args"}) EXPECT_EQ(ReadText(tools / tool).find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace harlune::core
