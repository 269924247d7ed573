/*
 * Replaces a file's contents in one step. The text goes into a temporary file named after the
 * target, the process id and a counter, and is flushed to disk. The temporary is then renamed over
 * the target. On any failure the temporary is removed and the error raised.
 */
#include "platform/system/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <string>

#include "platform/system/SystemError.h"

namespace harlune::platform {

void WriteFileAtomically(const std::filesystem::path& path, std::string_view text, mode_t mode) {
  const auto fail = [&path](int error) {
    return std::runtime_error("Unable to write " + path.string() + " " + SystemErrorText(error));
  };
  static std::atomic<unsigned> sequence{0};  // two threads of one process never share a temporary
  const std::filesystem::path temporary =
      path.string() + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(sequence++);
  // O_NOFOLLOW refuses a symbolic link at the temporary name; the umask trims the mode here, hence
  // the fchmod below.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) throw fail(errno);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      throw fail(error);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    throw fail(error);
  }
  // close is checked because a delayed write error can show up only there.
  if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw fail(error);
  }
}

}  // namespace harlune::platform
