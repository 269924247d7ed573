#pragma once
// Shell scripts standing in for system tools, in a folder that the test puts first on PATH.

#include <sys/stat.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "tests/checks/CheckTestSupport.h"

namespace harlune::agent::testing {

class FakeTools {
 public:
  // Puts the fake folder first on PATH; withSystemPath false leaves only the fake folder.
  explicit FakeTools(bool withSystemPath = true) : savedPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    const std::string path = folder_.path().string() + (withSystemPath ? ":" + savedPath_ : std::string());
    ::setenv("PATH", path.c_str(), 1);
  }
  FakeTools(const FakeTools&) = delete;
  FakeTools& operator=(const FakeTools&) = delete;
  ~FakeTools() { ::setenv("PATH", savedPath_.c_str(), 1); }

  // Writes an executable shell script named tool whose body follows "#!/bin/sh".
  void Add(const std::string& tool, const std::string& body) const {
    const auto path = folder_ / tool;
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
  }
  std::filesystem::path File(const std::string& name) const { return folder_ / name; }

 private:
  TempFolder folder_;
  std::string savedPath_;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace harlune::agent::testing
