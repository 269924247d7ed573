/*
 * Runs the SMTP test script under Python with stdin and stdout on pipes. The constructor waits up
 * to 20 seconds for a "PORT <n>" first line. After that, every line the script writes is an event.
 * ReadLine keeps partial lines in buffer_ and splits complete ones under a deadline. WaitFor
 * appends the lines it reads to events_, and Saw only searches those. Stop, which the destructor
 * calls, closes the input, sends SIGTERM, reaps the child and closes the output.
 */
#include "SmtpServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace harlune::test {

namespace {
constexpr const char* kPython = "/usr/bin/python3";  // the interpreter that has aiosmtpd
}

SmtpServerProcess::SmtpServerProcess(const std::string& mode, const std::string& certFile,
                                     const std::string& keyFile) {
  int toChild[2];
  int fromChild[2];
  // O_CLOEXEC keeps the pipe ends out of other programs this test starts. dup2 clears the flag on
  // the copies at 0 and 1, so the script still gets its stdin and stdout.
  if (::pipe2(toChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const std::string script = std::string(HARLUNE_SOURCE_DIR) + "/tests/fixtures/smtp_server.py";
  std::vector<std::string> args{kPython, script, "--mode", mode};
  // The key file is only passed together with a certificate. An empty certFile runs the server
  // without TLS.
  if (!certFile.empty()) args.insert(args.end(), {"--cert", certFile, "--key", keyFile});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    ::execv(kPython, argv.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  input_ = toChild[1];
  output_ = fromChild[0];
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A constructor that throws runs no destructor, so Stop is called here to end and reap the child
  // first.
  if (!ReadLine(line, deadline) || line.rfind("PORT ", 0) != 0) {
    Stop();
    throw std::runtime_error("The test SMTP server did not start: " + line);
  }
  // For example, "PORT 40123" gives "40123".
  port_ = line.substr(5);
}

SmtpServerProcess::~SmtpServerProcess() { Stop(); }

void SmtpServerProcess::Stop() {
  if (input_ >= 0) ::close(input_);  // the server ends when its input closes
  input_ = -1;
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  if (output_ >= 0) ::close(output_);
  output_ = -1;
}

// Returns a buffered complete line first, without its '\n'; a CR before it is kept. It polls only
// when no full line is waiting. It returns false when the deadline passes or the read hits end of
// file or an error.
bool SmtpServerProcess::ReadLine(std::string& line, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (const auto end = buffer_.find('\n'); end != std::string::npos) {
      line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{output_, POLLIN, 0};
    // On a timeout or a failed poll the loop goes back and the remaining-time check decides
    // whether to give up.
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(output_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool SmtpServerProcess::WaitFor(const std::string& prefix, std::chrono::seconds limit) {
  // A prefix already seen returns at once. Lines after a match stay in the pipe or in buffer_ for
  // later calls.
  if (Saw(prefix)) return true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string line;
  while (ReadLine(line, deadline)) {
    events_.push_back(line);
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

bool SmtpServerProcess::Saw(const std::string& prefix) const {
  for (const std::string& e : events_) {
    if (e.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

std::string DecodeHex(const std::string& hex) {
  std::string bytes;
  // Each two hex digits make one byte, so "4869" gives "Hi". A final odd digit is ignored.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

}  // namespace harlune::test
