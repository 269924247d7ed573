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
#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/system/FileDescriptor.h"
#include "platform/system/SystemError.h"

extern char** environ;

namespace harlune::platform {

namespace {

class SpawnSettings {
 public:
  SpawnSettings(int stdinFd, int stdoutFd, int stderrFd) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    if (stdinFd < 0) {
      posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions_, stdinFd, STDIN_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions_, stdoutFd, STDOUT_FILENO);
    if (stderrFd < 0) {
      posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions_, stderrFd, STDERR_FILENO);
    }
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

// The process groups of the tools under way (each tool leads a group of its own), so that they
// can be ended with the program that started them.
class RunningTools {
 public:
  static RunningTools& Instance() {
    static RunningTools tools;
    return tools;
  }
  void Add(pid_t group) {
    const std::lock_guard<std::mutex> hold(lock_);
    groups_.insert(group);
  }
  // Before the tool is reaped: until then its id cannot go to another process.
  void Remove(pid_t group) {
    const std::lock_guard<std::mutex> hold(lock_);
    groups_.erase(group);
  }
  void KillAll() {
    const std::lock_guard<std::mutex> hold(lock_);
    for (const pid_t group : groups_) ::kill(-group, SIGKILL);
  }

 private:
  std::mutex lock_;
  std::set<pid_t> groups_;
};

int ReapChild(pid_t pid) {
  RunningTools::Instance().Remove(pid);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps the last kMaxErrorOutput bytes read from a tool's standard error.
class ErrorTail {
 public:
  explicit ErrorTail(int readFd) : fd_(readFd) {}
  int fd() const { return fd_; }
  // Reads what is there without waiting, a bounded amount per call so that a tool that writes
  // without pause cannot hold the caller from its time limit; false once the tool's end of the
  // pipe is closed.
  bool ReadAvailable() {
    char buffer[4096];
    for (int chunks = 0; chunks < 64; ++chunks) {
      const ssize_t count = ::read(fd_, buffer, sizeof buffer);
      if (count > 0) {
        text_.append(buffer, static_cast<std::size_t>(count));
        if (text_.size() > kMaxErrorOutput) text_.erase(0, text_.size() - kMaxErrorOutput);
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      return count < 0 && errno == EAGAIN;
    }
    return true;
  }
  std::string Take() { return std::move(text_); }

 private:
  int fd_;
  std::string text_;
};

// Waits until the child has ended or the time is up; true when it has ended. While it waits,
// errors (when given) takes in what the tool writes on standard error.
bool WaitForExit(pid_t pid, std::chrono::milliseconds timeLimit, ErrorTail* errors) {
  FileDescriptor processFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (processFd.get() < 0) throw std::runtime_error("Unable to watch process: " + SystemErrorText(errno));
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  bool errorsOpen = errors != nullptr;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watch[2] = {{processFd.get(), POLLIN, 0}, {errorsOpen ? errors->fd() : -1, POLLIN, 0}};
    const int ready = ::poll(watch, 2, static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (ready < 0 && errno != EINTR) throw std::runtime_error("Unable to wait for process: " + SystemErrorText(errno));
    if (ready <= 0) continue;
    if (errorsOpen && watch[1].revents != 0) errorsOpen = errors->ReadAvailable();
    if (watch[0].revents != 0) {
      // What the tool wrote before it ended is in the pipe already; a child it left behind may
      // keep the pipe open, so nothing more is waited for.
      if (errorsOpen) errors->ReadAvailable();
      return true;
    }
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

namespace {

ProcessResult Run(const std::vector<std::string>& argv, const std::optional<std::string>& stdinText,
                  const std::filesystem::path& stdoutFile, std::chrono::milliseconds timeLimit, bool keepErrors) {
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
  int errorEnds[2] = {-1, -1};
  if (keepErrors && ::pipe2(errorEnds, O_CLOEXEC) != 0) {
    throw std::runtime_error("Unable to create pipe: " + SystemErrorText(errno));
  }
  FileDescriptor errorRead(errorEnds[0]);
  FileDescriptor errorWrite(errorEnds[1]);
  if (keepErrors) ::fcntl(errorRead.get(), F_SETFL, O_NONBLOCK);
  pid_t pid = -1;
  {
    const SpawnSettings settings(inputRead.get(), output.get(), errorWrite.get());
    if (::posix_spawnp(&pid, arguments[0], settings.actions(), settings.attributes(), arguments.data(), environ) != 0) {
      return {};
    }
  }
  RunningTools::Instance().Add(pid);
  if (inputRead.get() >= 0) ::close(inputRead.release());
  if (errorWrite.get() >= 0) ::close(errorWrite.release());
  if (stdinText) FeedInput(inputWrite, *stdinText);
  ProcessResult result;
  result.started = true;
  ErrorTail errors(errorRead.get());
  bool ended = false;
  try {
    ended = WaitForExit(pid, timeLimit, keepErrors ? &errors : nullptr);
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
  result.errorOutput = errors.Take();
  return result;
}

}  // namespace

void KillRunningTools() { RunningTools::Instance().KillAll(); }

ProcessResult RunProcessWithInput(const std::vector<std::string>& argv, const std::optional<std::string>& stdinText,
                                  const std::filesystem::path& stdoutFile, std::chrono::milliseconds timeLimit) {
  return Run(argv, stdinText, stdoutFile, timeLimit, false);
}

ProcessResult RunProcessKeepingErrors(const std::vector<std::string>& argv, const std::optional<std::string>& stdinText,
                                      const std::filesystem::path& stdoutFile, std::chrono::milliseconds timeLimit) {
  return Run(argv, stdinText, stdoutFile, timeLimit, true);
}

}  // namespace harlune::platform
