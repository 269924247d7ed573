#pragma once
// Sends one message over SMTP through libcurl with OpenSSL. Port 25 starts plain and turns to TLS
// with STARTTLS whenever the server offers it; port 587 (submission) demands STARTTLS and sends
// nothing, login included, before it; every other port speaks TLS from the first byte. The server
// certificate is checked against the system's trusted certificates. The client authenticates only
// when a user or password is given.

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
  std::string plainPort = "25";        // plain, STARTTLS when offered (tests use ephemeral ports)
  std::string submissionPort = "587";  // plain start, STARTTLS demanded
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
  // kind: see Kind; the text itself when not given.
  explicit SmtpError(const std::string& text, std::string kind = {})
      : std::runtime_error(text), kind_(kind.empty() ? text : std::move(kind)) {}
  // What kind of failure this is, the same each time the same failure comes again, whatever
  // figures of the moment the text carries ("timed out after 30001 milliseconds"): for a failed
  // conversation, libcurl's result code and the server's last reply code, with the server.
  const std::string& Kind() const { return kind_; }

 private:
  std::string kind_;
};

enum class SmtpOutcome { Accepted, Refused };

struct SmtpReport {
  SmtpOutcome outcome = SmtpOutcome::Accepted;
  // For a refusal: the server's last reply line ("535 5.7.8 ..."), as the server sent it but cut to
  // a bound and with the password, plain or in the forms the login sends it, blanked out.
  std::string reply;
  // For a refusal: what kind of refusal it is, as SmtpError::Kind says.
  std::string kind;
};

// Accepted when the server took the message; Refused (with the server's reply) when it refused the
// login, the sender, the recipient or the message. Raises SmtpError for every other failure (the
// TLS handshake and a STARTTLS the server does not offer on the submission port included), with
// libcurl's words and the server's last reply; an aborted send too.
SmtpReport SendSmtpMessage(const SmtpMessage& message, const SmtpOptions& options = {});

// True when the port text, blanks removed, is exactly the plain port ("25").
bool IsPlainSmtpPort(const std::string& port, const std::string& plainPort = "25");

// How a conversation on the port is secured, by the port text with blanks removed.
enum class SmtpSecurity {
  StartTlsWhenOffered,  // the plain port
  StartTlsRequired,     // the submission port
  ImplicitTls,          // every other port text, the empty one included
};
SmtpSecurity SmtpSecurityOf(const std::string& port, const SmtpOptions& options = {});

}  // namespace harlune::platform
