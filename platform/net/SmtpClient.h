#pragma once
// Sends one message over SMTP through libcurl with OpenSSL: a plain connection on port 25, implicit
// TLS (TLS from the first byte) on every other port, the server certificate checked against the
// system's trusted certificates. The client authenticates only when a user or password is given.

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>

namespace harlune::platform {

struct SmtpOptions {
  std::chrono::milliseconds connectTimeout{30'000};  // TCP connect and TLS handshake
  std::chrono::seconds replyTimeout{60};             // each server reply
  std::chrono::seconds totalTimeout{300};            // the whole conversation
  std::string caFile;  // certificates to trust instead of the system's; empty for the system store
  std::string plainPort = "25";  // the port that means plain SMTP (tests use an ephemeral one)
  // When set, the conversation ends as soon as it turns true: libcurl looks at it about once a
  // second at the least, also while it waits for a reply. The send then raises SmtpError.
  const std::atomic<bool>* abort = nullptr;
};

struct SmtpMessage {
  std::string user;
  std::string password;
  std::string sender;
  std::string recipient;
  std::string host;
  std::string port;     // "25" (blanks around it allowed) means plain SMTP
  std::string content;  // the message text with CRLF line ends
};

// Raised when the conversation breaks down (no connection, certificate refused, connection dropped,
// no reply in time) or the arguments cannot form a request. The text never holds the password.
class SmtpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class SmtpOutcome { Accepted, Refused };

// Accepted when the server took the message; Refused when it refused the login, the sender, the
// recipient or the message. Raises SmtpError for every other failure, an aborted send included.
SmtpOutcome SendSmtpMessage(const SmtpMessage& message, const SmtpOptions& options = {});

// True when the port text, blanks removed, is exactly the plain port ("25").
bool IsPlainSmtpPort(const std::string& port, const std::string& plainPort = "25");

}  // namespace harlune::platform
