/*
 * Forks a child that pins itself, runs a start callback and sends one line back over a ready pipe.
 * The child then blocks on a control pipe until the parent closes its end, runs stop and exits.
 * The parent reads the ready line byte by byte, each byte with a 60 s poll. A line that begins
 * with the failure mark carries the child's exception text and makes the constructor throw.
 * Release closes the control end, which the child sees as end of file, and then reaps the child;
 * the failure paths and the destructor both go through it.
 */
#include "bench/common/ChildProcess.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "bench/common/CpuPinning.h"

namespace harlune::bench {

namespace {

constexpr int kReadyWaitMs = 60'000;
// A ready line longer than 4096 bytes comes back cut at that length.
constexpr std::size_t kReadyLineCap = 4096;
// Marks a ready line as the child's error text instead of its result.
constexpr char kFailureMark = '!';

void WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // Gives up on a failed write unless a signal interrupted it, so the parent may get a short
    // line.
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
}

[[noreturn]] void RunChild(int ready, int control, const std::vector<int>& cpus,
                           const std::function<std::string()>& start, const std::function<void()>& stop) {
  int code = 0;
  try {
    PinCurrentThread(cpus);
    // The newline ends the line for ReadLine, so a start result that contains a newline is cut
    // there.
    WriteAll(ready, start() + "\n");
    ::close(ready);
    // Only end of file or a real error ends the wait; any bytes that arrive are just consumed.
    for (char byte = 0;;) {  // until the parent closes its end
      const ssize_t n = ::read(control, &byte, 1);
      if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    stop();
  } catch (const std::exception& error) {
    // If start threw, this is the line the parent reads. If stop threw, ready is already closed,
    // the write does nothing and only exit code 1 remains.
    WriteAll(ready, std::string(1, kFailureMark) + error.what() + "\n");
    code = 1;
  }
  ::_exit(code);
}

std::string ReadLine(int fd) {
  std::string line;
  char byte = 0;
  while (line.size() < kReadyLineCap) {
    pollfd wait{fd, POLLIN, 0};
    // Silence for 60 s, or a poll error, throws. Poll also reports end of file as readable, so a
    // child that ends early yields whatever it sent.
    if (::poll(&wait, 1, kReadyWaitMs) <= 0) throw std::runtime_error("the benchmark's server did not get ready");
    const ssize_t n = ::read(fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    // End of file or a read error ends the line like a newline; an empty result then means the
    // child ended before it wrote anything.
    if (n <= 0 || byte == '\n') break;
    line += byte;
  }
  return line;
}

}  // namespace

TChildProcess::TChildProcess(const std::vector<int>& cpus, const std::function<std::string()>& start,
                             const std::function<void()>& stop) {
  int ready[2];
  int control[2];
  if (::pipe(ready) != 0) throw std::runtime_error(std::strerror(errno));
  if (::pipe(control) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    throw std::runtime_error(std::strerror(errno));
  }
  Child = ::fork();
  if (Child == 0) {
    ::close(ready[0]);
    ::close(control[1]);
    // RunChild ends in _exit, so the child never reaches the parent code below.
    RunChild(ready[1], control[0], cpus, start, stop);
  }
  ::close(ready[1]);
  ::close(control[0]);
  Control = control[1];
  if (Child < 0) {
    ::close(ready[0]);
    ::close(Control);
    throw std::runtime_error(std::strerror(errno));
  }
  try {
    Ready = ReadLine(ready[0]);
    ::close(ready[0]);
  } catch (...) {
    ::close(ready[0]);
    Release();
    throw;
  }
  // Release reaps the child before the throw, so no zombie is left behind.
  if (Ready.empty() || Ready[0] == kFailureMark) {
    Release();
    throw std::runtime_error(Ready.empty() ? "the benchmark's server ended before it was ready" : Ready.substr(1));
  }
}

TChildProcess::~TChildProcess() { Release(); }

void TChildProcess::Release() noexcept {
  // Closing Control is what makes the child's read return 0. Waiting before closing it would hang,
  // because the child would still be blocked in its read.
  if (Control >= 0) ::close(Control);
  Control = -1;
  if (Child > 0) {
    int status = 0;
    // Retries when a signal interrupts the wait.
    while (::waitpid(Child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  Child = -1;
}

}  // namespace harlune::bench
