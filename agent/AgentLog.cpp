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

// The text with every control character written as an escape, so that it stays one line.
std::string EscapedText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      escaped += c;
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\t') {
      escaped += "\\t";
    } else {
      escaped.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xf]);
    }
  }
  return escaped;
}

[[noreturn]] void FailToOpen(const std::filesystem::path& path, const std::string& reason) {
  throw std::runtime_error("Unable to open log file " + path.string() + " " + reason);
}

}  // namespace

std::string FormatLogLine(std::chrono::system_clock::time_point when, std::string_view text) {
  // "%s [%s %s] %s%s": identification, time stamp, entry type, text, line end.
  std::string line(kIdentification);
  line.append(" [").append(LogTimeStamp(when)).append(" ").append(kEntryType).append("] ");
  line.append(EscapedText(text)).append(kLineEnd);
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
  sizeBytes_ = 0;
}

void AgentLog::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void AgentLog::WriteLine(std::string_view text) {
  if (fd_ < 0) return;
  const auto now = std::chrono::system_clock::now();
  const std::string line = FormatLogLine(now, text);
  if (sizeBytes_ + line.size() > limitBytes_) StartOver(now);
  Append(line);
}

void AgentLog::StartOver(std::chrono::system_clock::time_point now) {
  if (::ftruncate(fd_, 0) != 0) return;  // it goes on growing rather than losing lines
  sizeBytes_ = 0;
  Append(FormatLogLine(now, "Log file started over: it had reached its limit of " + std::to_string(limitBytes_) + " bytes"));
}

void AgentLog::Append(const std::string& line) {
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a full disk or a failing device does not stop the agent
    written += static_cast<std::size_t>(n);
  }
  sizeBytes_ += written;
}

}  // namespace harlune::agent
