#include "agent/AgentLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "agent/AgentTime.h"
#include "platform/system/SystemError.h"

namespace harlune::agent {

namespace {

constexpr mode_t kLogFileMode = 0640;
constexpr std::string_view kIdentification = "";  // so every line begins with a blank
constexpr std::string_view kEntryType = "Debug";
constexpr std::string_view kLineEnd = "\r\n";

[[noreturn]] void FailToOpen(const std::filesystem::path& path, const std::string& reason) {
  throw std::runtime_error("Unable to open log file " + path.string() + " " + reason);
}

}  // namespace

std::string FormatLogLine(std::chrono::system_clock::time_point when, std::string_view text) {
  // "%s [%s %s] %s%s": identification, time stamp, entry type, text, line end.
  std::string line(kIdentification);
  line.append(" [").append(LogTimeStamp(when)).append(" ").append(kEntryType).append("] ");
  line.append(text).append(kLineEnd);
  return line;
}

AgentLog::~AgentLog() { Close(); }

void AgentLog::Open(const std::filesystem::path& path) {
  Close();
  // O_NONBLOCK keeps a FIFO planted at the path from hanging the start; it is refused below.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        kLogFileMode);
  if (fd < 0) {
    const int error = errno;
    FailToOpen(path, error == ELOOP ? "(it is a symbolic link)" : platform::SystemErrorText(error));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    FailToOpen(path, "(it is not a plain file)");
  }
  if (::ftruncate(fd, 0) != 0 || ::fchmod(fd, kLogFileMode) != 0 ||
      ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
    const int error = errno;
    ::close(fd);
    FailToOpen(path, platform::SystemErrorText(error));
  }
  fd_ = fd;
}

void AgentLog::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void AgentLog::WriteLine(std::string_view text) {
  if (fd_ < 0) return;
  const std::string line = FormatLogLine(std::chrono::system_clock::now(), text);
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a full disk or a failing device does not stop the agent
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace harlune::agent
