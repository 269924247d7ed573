/*
 * Turns a subject and body into CRLF-terminated message text and hands it, with the login and
 * server details, to the platform SMTP client. Only an Accepted outcome counts as success; any
 * other report is passed back through the optional refusal pointer.
 */
#include "console/model/SendEmail.h"

#include <algorithm>

namespace harlune::model {

std::vector<std::string> BuildMessageLines(const std::string& subject, const std::string& body) {
  std::string subjectLine = "Subject: " + subject;
  std::replace_if(subjectLine.begin(), subjectLine.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  std::vector<std::string> lines{std::move(subjectLine)};
  std::string::size_type start = 0;
  // An empty body, or a break at the very end of the body, adds no empty last line, because the
  // loop stops once start reaches the size.
  while (start < body.size()) {
    const auto end = body.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(body.substr(start));
      break;
    }
    lines.push_back(body.substr(start, end - start));
    // Steps past the break: two characters for CRLF and one for a lone CR or LF. So "a\r\nb" gives
    // "a","b", while "a\n\rb" gives "a","","b".
    start = end + (body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

bool SendEmail(const std::string& user, const std::string& password, const std::string& sender,
               const std::string& recipient, const std::string& subject, const std::string& host,
               const std::string& port, const std::string& body, const platform::SmtpOptions& options,
               platform::SmtpReport* refusal) {
  std::string content;
  for (const std::string& line : BuildMessageLines(subject, body)) content += line + "\r\n";
  const platform::SmtpMessage message{user, password, sender, recipient, host, port, std::move(content)};
  platform::SmtpReport report = platform::SendSmtpMessage(message, options);
  if (report.outcome == platform::SmtpOutcome::Accepted) return true;
  if (refusal != nullptr) *refusal = std::move(report);
  return false;
}

}  // namespace harlune::model
