// A path parameter with a NUL byte is bad input for every check that takes a path: the system
// would see only the part before it, so the check fails (no answer keys) with an error naming it.

#include <stdexcept>

#include "agent/CheckHandlers.h"
#include "tests/checks/CheckTestSupport.h"

namespace harlune::agent::testing {
namespace {

namespace cmd = protocol::cmd;
namespace key = protocol::key;

TEST(PathParameter, ANulByteFailsTheCheckInsteadOfCheckingTheShorterPath) {
  TempFolder tree;
  WriteFileOfSize(tree / "zz", 2 * 1024 * 1024);       // what the part before the NUL names
  std::filesystem::create_directory(tree / "zzdir");
  const std::string file = (tree / "zz").string() + std::string("\0junk", 5);
  const std::string folder = (tree / "zzdir").string() + std::string("\0junk", 5);
  struct Case {
    int32_t command;
    std::string_view key;
    std::string path;
    void (*handler)(AgentContext&, messaging::CommandMessage&);
    std::vector<std::string_view> answerKeys;
  };
  const Case cases[] = {
      {cmd::CaptureFolderSize, key::Folder, folder, &cmdCaptureFolderSizeCmdCall, {key::FolderSize}},
      {cmd::CheckFileExists, key::FileToCheckFor, file, &cmdCheckFileExistsCmdCall, {key::FileExists}},
      {cmd::CheckFileDoesntExist, key::FileToCheckFor, file, &cmdCheckFileDoesntExistCmdCall, {key::FileExists}},
      {cmd::FileSize, key::FileToCheckSizeFor, file, &cmdFileSizeCmdCall, {key::FileSizeKb, key::FileSizeMb}},
      {cmd::CaptureFileAge, key::FileToCheckAgeOf, file, &cmdCaptureFileAgeCmdCall, {key::FileAge}},
  };
  for (const Case& c : cases) {
    RecordingAgent agent;
    auto message = MessageWith(c.command, c.key, c.path);
    try {
      c.handler(agent, message);
      ADD_FAILURE() << "command " << c.command << " took the path";
    } catch (const std::invalid_argument& error) {
      const std::string named = c.path.substr(0, c.path.find('\0')) + "\\x00junk";
      EXPECT_EQ(std::string(error.what()), "Error: The path " + named + " holds a NUL byte") << c.command;
    }
    for (const std::string_view answerKey : c.answerKeys) {
      EXPECT_FALSE(ResultOf(message, answerKey)) << "command " << c.command << " answered " << answerKey;
    }
  }
}

}  // namespace
}  // namespace harlune::agent::testing
