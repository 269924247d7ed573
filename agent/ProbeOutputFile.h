#pragma once
// The temporary text file that one probe's tool writes its output into, removed on every path.

#include <filesystem>
#include <string>
#include <vector>

namespace harlune::agent {

class ProbeOutputFile {
 public:
  // Creates an empty file in folder, named by the tick count in hexadecimal, a suffix unique to this
  // call and ".txt"; created exclusively with mode 0600, so no two probes ever share one.
  explicit ProbeOutputFile(const std::filesystem::path& folder);
  ProbeOutputFile(const ProbeOutputFile&) = delete;
  ProbeOutputFile& operator=(const ProbeOutputFile&) = delete;
  ~ProbeOutputFile();

  const std::filesystem::path& Path() const { return path_; }
  // The file's lines without their line ends. Raises when the file cannot be read.
  std::vector<std::string> ReadLines() const;

 private:
  std::filesystem::path path_;
};

}  // namespace harlune::agent
