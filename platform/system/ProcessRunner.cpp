#include "platform/system/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "platform/system/FileDescriptor.h"
#include "platform/system/SystemError.h"

extern char** environ;

namespace harlune::platform {

namespace {

class SpawnSettings {
 public:
  SpawnSettings(int stdinFd, int stdoutFd) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    if (stdinFd < 0) {
      posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions_, stdinFd, STDIN_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions_, stdoutFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A group of its own, so that a time-out kills whatever the tool started as well.
    posix_spawnattr_setpgroup(&attributes_, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigmask(&attributes_, &noneBlocked);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  ~SpawnSettings() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

int ReapChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until the child has ended or the time is up; true when it has ended.
bool WaitForExit(pid_t pid, std::chrono::milliseconds timeLimit) {
  FileDescriptor processFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (processFd.get() < 0) throw std::runtime_error("Unable to watch process: " + SystemErrorText(errno));
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watch{processFd.get(), POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) throw std::runtime_error("Unable to wait for process: " + SystemErrorText(errno));
  }
}

// Writes the whole text into the pipe and closes it, so that the tool sees its end. A tool that
// ends without reading it all is no failure.
// SIGPIPE is held back in this thread while writing and a pending one is taken away, so that a
// tool that has already ended cannot kill the caller.
void FeedInput(FileDescriptor& writeEnd, const std::string& text) {
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  std::size_t written = 0;
  bool broken = false;
  while (written < text.size()) {
    const ssize_t count = ::write(writeEnd.get(), text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      broken = errno == EPIPE;
      break;
    }
    written += static_cast<std::size_t>(count);
  }
  ::close(writeEnd.release());
  if (broken && !sigismember(&before, SIGPIPE)) {
    const timespec noWait{0, 0};
    ::sigtimedwait(&pipeSignal, nullptr, &noWait);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::filesystem::path& stdoutFile,
                         std::chrono::milliseconds timeLimit) {
  return RunProcessWithInput(argv, std::nullopt, stdoutFile, timeLimit);
}

ProcessResult RunProcessWithInput(const std::vector<std::string>& argv, const std::optional<std::string>& stdinText,
                                  const std::filesystem::path& stdoutFile, std::chrono::milliseconds timeLimit) {
  if (stdinText && stdinText->size() > kMaxStdinText) throw std::runtime_error("Standard input text too long");
  if (argv.empty() || argv.front().empty()) throw std::runtime_error("No program given to run");
  FileDescriptor output(::open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (output.get() < 0) {
    throw std::runtime_error("Unable to open " + stdoutFile.string() + ": " + SystemErrorText(errno));
  }
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  int ends[2] = {-1, -1};
  if (stdinText && ::pipe2(ends, O_CLOEXEC) != 0) {
    throw std::runtime_error("Unable to create pipe: " + SystemErrorText(errno));
  }
  FileDescriptor inputRead(ends[0]);
  FileDescriptor inputWrite(ends[1]);
  pid_t pid = -1;
  {
    const SpawnSettings settings(inputRead.get(), output.get());
    if (::posix_spawnp(&pid, arguments[0], settings.actions(), settings.attributes(), arguments.data(), environ) != 0) {
      return {};
    }
  }
  if (inputRead.get() >= 0) ::close(inputRead.release());
  if (stdinText) FeedInput(inputWrite, *stdinText);
  ProcessResult result;
  result.started = true;
  bool ended = false;
  try {
    ended = WaitForExit(pid, timeLimit);
  } catch (...) {
    ::kill(-pid, SIGKILL);
    ReapChild(pid);
    throw;
  }
  if (!ended) {
    ::kill(-pid, SIGKILL);
    result.timedOut = true;
  }
  result.exitCode = ReapChild(pid);
  if (result.timedOut) result.exitCode = -1;
  return result;
}

}  // namespace harlune::platform
