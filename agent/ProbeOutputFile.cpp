/*
 * Creates an empty, uniquely named file for one tool's output, reads it back as lines, and deletes
 * it when the object goes away. The constructor retries names until an exclusive create succeeds
 * and closes the descriptor at once, so only the path is kept.
 */
#include "agent/ProbeOutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "platform/system/SystemError.h"
#include "platform/system/TickCount.h"

namespace harlune::agent {

namespace {

// The process id keeps apart the files of different processes. The counter keeps apart those of
// one process, even when two constructions see the same tick count.
std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  return "-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

}  // namespace

ProbeOutputFile::ProbeOutputFile(const std::filesystem::path& folder) {
  // Loops only on EEXIST, and each pass builds a new name with a fresh counter value. Any other
  // error throws, so no object is built and no unlink follows.
  for (;;) {
    path_ = folder / (platform::GetTickCountHex() + UniqueSuffix() + ".txt");
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    if (errno != EEXIST) {
      throw std::runtime_error("Unable to create " + path_.string() + ": " + platform::SystemErrorText(errno));
    }
  }
}

// Runs on every path, including when the tool run or ReadLines threw; a failing unlink is ignored.
ProbeOutputFile::~ProbeOutputFile() { ::unlink(path_.c_str()); }

std::vector<std::string> ProbeOutputFile::ReadLines() const {
  std::ifstream file(path_, std::ios::binary);
  if (!file) throw std::runtime_error("Unable to read " + path_.string());
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    // Drops a trailing carriage return, so CRLF lines compare the same as LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  if (file.bad()) throw std::runtime_error("Unable to read " + path_.string());
  return lines;
}

}  // namespace harlune::agent
