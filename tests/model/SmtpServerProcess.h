#pragma once
// Runs tests/fixtures/smtp_server.py as a child process and reads the events it reports.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace harlune::test {

class SmtpServerProcess {
 public:
  // mode: accept, refuse-rcpt, refuse-login, drop or silent; a certificate makes it speak TLS.
  explicit SmtpServerProcess(const std::string& mode, const std::string& certFile = {},
                             const std::string& keyFile = {});
  SmtpServerProcess(const SmtpServerProcess&) = delete;
  SmtpServerProcess& operator=(const SmtpServerProcess&) = delete;
  ~SmtpServerProcess();

  std::string Port() const { return port_; }
  // Reads events until one starts with the prefix or the time runs out; true when it came.
  bool WaitFor(const std::string& prefix, std::chrono::seconds limit = std::chrono::seconds(10));
  // Every event read so far.
  const std::vector<std::string>& Events() const { return events_; }
  bool Saw(const std::string& prefix) const;

 private:
  bool ReadLine(std::string& line, std::chrono::steady_clock::time_point deadline);
  void Stop();

  pid_t pid_ = -1;
  int output_ = -1;
  int input_ = -1;
  std::string buffer_;
  std::string port_;
  std::vector<std::string> events_;
};

// The content that a "DATA <hex>" event carries.
std::string DecodeHex(const std::string& hex);

}  // namespace harlune::test
