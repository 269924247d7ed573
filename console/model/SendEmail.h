#pragma once
// Sends one e-mail: the line "Subject: " + subject followed directly by the body's lines, with no
// other header line.

#include <string>
#include <vector>

#include "platform/net/SmtpClient.h"

namespace harlune::model {

// The message lines: the subject line, then the body split at CR, LF or CRLF. A line break in the
// subject would start a line of its own, so it is replaced by a blank.
std::vector<std::string> BuildMessageLines(const std::string& subject, const std::string& body);

// True when the server took the message; false when it refused the login, the sender, the
// recipient or the data, and then refusal, when given, receives the server's reply (never the
// password) and the kind of the refusal. Raises platform::SmtpError when the conversation breaks down (no connection, TLS
// refused or untrusted certificate, dropped connection, no reply in time).
bool SendEmail(const std::string& user, const std::string& password, const std::string& sender,
               const std::string& recipient, const std::string& subject, const std::string& host,
               const std::string& port, const std::string& body, const platform::SmtpOptions& options = {},
               platform::SmtpReport* refusal = nullptr);

}  // namespace harlune::model
