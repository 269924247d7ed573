/*
 * Sends one mail through libcurl's SMTP support and sorts the outcome. SendSmtpMessage checks both
 * addresses, takes the URL scheme and STARTTLS policy from the port text, and builds the URL from
 * a vetted host and port. One easy handle's callbacks then work on state on its stack: ReadContent
 * feeds the message, TraceReply gathers reply lines, and AbortRequested reads the caller's flag.
 * Afterwards libcurl's result and the last reply code choose between an empty report, a Refused
 * report and a thrown SmtpError.
 */
#include "platform/net/SmtpClient.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/net/CurlEasy.h"

namespace harlune::platform {

namespace {

// Reply codes from here up are SMTP refusals: 4xx transient, 5xx permanent.
constexpr long kFirstRefusalCode = 400;
constexpr std::size_t kReplyLimit = 300;  // characters kept of the server's last reply

// The server's reply lines as libcurl's debug call sees them (nothing that the client sent): the
// last refusal (a 4xx or 5xx line), else the last line. The QUIT after a refusal has its own reply.
struct ReplyTrace {
  std::string last;
  // The last finished line whose first character is 4 or 5; it is never cleared, so a later 221
  // reply to QUIT does not hide it.
  std::string refusal;
  // The line still arriving; one reply line may come over several debug calls, so it persists
  // between them.
  std::string partial;

  void EndLine() {
    // A CR LF ends the line twice; the second end finds nothing gathered and is skipped, so an
    // empty line never replaces last.
    if (partial.empty()) return;
    if (partial[0] == '4' || partial[0] == '5') refusal = partial;
    last = std::move(partial);
    partial.clear();
  }
  const std::string& Reply() const { return refusal.empty() ? last : refusal; }
};

int TraceReply(CURL*, curl_infotype type, char* data, size_t size, void* userData) {
  if (type != CURLINFO_HEADER_IN) return 0;
  auto* trace = static_cast<ReplyTrace*>(userData);
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (c == '\n' || c == '\r') {
      trace->EndLine();
    } else if (trace->partial.size() < kReplyLimit) {
      trace->partial += c;
    }
  }
  return 0;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Standard Base64 with padding, where each group of up to three bytes gives four characters.
    // For "ab", n is 2 and group is 0x616200; its sextets 24, 22 and 8 give "YWI", and the fourth
    // position becomes "=", so the result is "YWI=".
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0U);
    for (std::size_t k = 0; k < 4; ++k) text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return text;
}

// The reply with the password blanked out, as it stands and in the forms a login sends it (a
// server that echoes what it was sent must not put the password into a log).
std::string WithoutPassword(std::string reply, const SmtpMessage& message) {
  // An empty form would be found at every position, so with no password the reply is returned
  // unchanged.
  if (message.password.empty()) return reply;
  // The password as it stands, in Base64 as AUTH LOGIN sends it, and as Base64 of NUL, user, NUL,
  // password, the AUTH PLAIN form.
  const std::string forms[] = {message.password, Base64(message.password),
                               Base64(std::string(1, '\0') + message.user + '\0' + message.password)};
  for (const std::string& form : forms) {
    for (auto at = reply.find(form); at != std::string::npos; at = reply.find(form, at)) reply.replace(at, form.size(), "***");
  }
  return reply;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { LoadCurlLibrary().slistFreeAll(list); }
};

std::string TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The host part of the address: a name or IPv4 address, or an IPv6 address in brackets.
std::string UrlHost(const std::string& host) {
  if (host.empty()) throw SmtpError("No mail server is set");
  const bool nameOrIpv4 = std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == '_';
  });
  if (nameOrIpv4) return host;
  const bool ipv6 = host.find(':') != std::string::npos &&
                    std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
  // Brackets keep the address's colons from being read as the port separator: "2001:db8::1" gives
  // "[2001:db8::1]".
  if (ipv6) return "[" + host + "]";
  throw SmtpError("The mail server name \"" + host + "\" is not a valid host name");
}

std::string UrlPort(const std::string& port) {
  const std::string trimmed = TrimBlanks(port);
  if (trimmed.empty()) return {};
  // At most five digits keeps std::stoi within int range. " 587 " gives ":587"; an empty text
  // gives no port, so libcurl uses the scheme's own.
  const bool digits = trimmed.size() <= 5 && std::all_of(trimmed.begin(), trimmed.end(), [](unsigned char c) {
                        return std::isdigit(c);
                      });
  if (!digits || std::stoi(trimmed) < 1 || std::stoi(trimmed) > 65535) {
    throw SmtpError("The mail server port \"" + port + "\" is not a port number");
  }
  return ":" + trimmed;
}

void CheckAddress(const std::string& address, const char* what) {
  // A CR or LF would end an SMTP command line early; an address holding control characters is
  // shown as "..." so the error text carries none.
  const bool controlCharacter = std::any_of(address.begin(), address.end(),
                                            [](unsigned char c) { return c < 0x20 || c == 0x7F; });
  if (address.empty() || controlCharacter) {
    throw SmtpError(std::string("The ") + what + " address \"" + (controlCharacter ? std::string("...") : address) +
                    "\" is not a valid address");
  }
}

struct UploadState {
  std::string_view remaining;
};

size_t ReadContent(char* buffer, size_t size, size_t count, void* userData) {
  auto* state = static_cast<UploadState*>(userData);
  // libcurl calls this until it returns 0; each call copies at most its buffer's size, so a long
  // message arrives over several calls.
  const size_t length = std::min(size * count, state->remaining.size());
  std::memcpy(buffer, state->remaining.data(), length);
  state->remaining.remove_prefix(length);
  return length;
}

// libcurl's progress call: a non-zero answer ends the transfer.
int AbortRequested(void* abort, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(abort)->load() ? 1 : 0;
}

// The kind of failure of a conversation that ended with this result and last reply code: never its
// words, which may carry figures that change from one time to the next.
std::string FailureKind(CURLcode result, long lastReply, const SmtpMessage& message) {
  // A denied login on the submission port gives "libcurl result 67, reply code 535, server
  // mx:587".
  return "libcurl result " + std::to_string(static_cast<int>(result)) + ", reply code " + std::to_string(lastReply) +
         ", server " + message.host + ":" + TrimBlanks(message.port);
}

std::string AbortedText(const std::string& host) { return "The e-mail through " + host + " was stopped"; }

template <typename T>
void Set(CURL* curl, CURLoption option, T value) {
  if (LoadCurlLibrary().easySetopt(curl, option, value) != CURLE_OK) throw SmtpError("Unable to set up the mail transfer");
}

CurlEasyHandle NewMailTransfer() {
  CurlEasyHandle curl;
  try {
    curl = NewCurlEasyHandle();
  } catch (const std::runtime_error& error) {
    throw SmtpError(std::string("Unable to set up the mail transfer: ") + error.what());
  }
  if (!curl) throw SmtpError("Unable to set up the mail transfer");
  return curl;
}

}  // namespace

bool IsPlainSmtpPort(const std::string& port, const std::string& plainPort) { return TrimBlanks(port) == plainPort; }

SmtpSecurity SmtpSecurityOf(const std::string& port, const SmtpOptions& options) {
  // The plain port is checked first, so when both options name the same port it counts as plain.
  if (IsPlainSmtpPort(port, options.plainPort)) return SmtpSecurity::StartTlsWhenOffered;
  if (TrimBlanks(port) == options.submissionPort) return SmtpSecurity::StartTlsRequired;
  return SmtpSecurity::ImplicitTls;
}

SmtpReport SendSmtpMessage(const SmtpMessage& message, const SmtpOptions& options) {
  CheckAddress(message.sender, "sender");
  CheckAddress(message.recipient, "recipient");
  const SmtpSecurity security = SmtpSecurityOf(message.port, options);
  const std::string url = std::string(security == SmtpSecurity::ImplicitTls ? "smtps://" : "smtp://") +
                          UrlHost(message.host) + UrlPort(message.port);
  // ALL fails the transfer when STARTTLS cannot be done, TRY goes on in plain text, and NONE is
  // for smtps, where TLS starts with the connection.
  const long useSsl = security == SmtpSecurity::StartTlsRequired   ? static_cast<long>(CURLUSESSL_ALL)
                      : security == SmtpSecurity::StartTlsWhenOffered ? static_cast<long>(CURLUSESSL_TRY)
                                                                      : static_cast<long>(CURLUSESSL_NONE);

  // What the transfer writes into outlives it: libcurl may still call back (the QUIT at its
  // cleanup) until the handle below is gone.
  char errorText[CURL_ERROR_SIZE] = {};
  UploadState upload{message.content};
  ReplyTrace trace;
  const CurlLibrary& libcurl = LoadCurlLibrary();
  const std::unique_ptr<curl_slist, SlistDeleter> recipients(libcurl.slistAppend(nullptr, message.recipient.c_str()));
  if (!recipients) throw SmtpError("Unable to set up the mail transfer");
  const CurlEasyHandle curl = NewMailTransfer();
  CURL* handle = curl.get();
  Set(handle, CURLOPT_ERRORBUFFER, errorText);
  Set(handle, CURLOPT_NOSIGNAL, 1L);
  Set(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  Set(handle, CURLOPT_URL, url.c_str());
  Set(handle, CURLOPT_USE_SSL, useSsl);
  Set(handle, CURLOPT_DEBUGFUNCTION, &TraceReply);
  Set(handle, CURLOPT_DEBUGDATA, &trace);
  Set(handle, CURLOPT_VERBOSE, 1L);  // the debug call sees the replies only while verbose
  Set(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  Set(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) Set(handle, CURLOPT_CAINFO, options.caFile.c_str());
  Set(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  // This option and CURLOPT_TIMEOUT take seconds, which the seconds-typed options supply; the
  // connect time-out is set in milliseconds.
  Set(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(options.replyTimeout.count()));
  Set(handle, CURLOPT_TIMEOUT, static_cast<long>(options.totalTimeout.count()));
  if (!message.user.empty() || !message.password.empty()) {
    Set(handle, CURLOPT_USERNAME, message.user.c_str());
    Set(handle, CURLOPT_PASSWORD, message.password.c_str());
  }
  Set(handle, CURLOPT_MAIL_FROM, message.sender.c_str());
  Set(handle, CURLOPT_MAIL_RCPT, recipients.get());
  Set(handle, CURLOPT_UPLOAD, 1L);
  Set(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.content.size()));
  Set(handle, CURLOPT_READFUNCTION, &ReadContent);
  Set(handle, CURLOPT_READDATA, &upload);
  if (options.abort != nullptr) {
    Set(handle, CURLOPT_XFERINFOFUNCTION, &AbortRequested);
    Set(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options.abort));
    Set(handle, CURLOPT_NOPROGRESS, 0L);
    // Checked after setup and before the transfer, so an abort asked for already opens no
    // connection.
    if (options.abort->load()) throw SmtpError(AbortedText(message.host));
  }

  const CURLcode result = libcurl.easyPerform(handle);
  if (result == CURLE_OK) return {};
  if (result == CURLE_ABORTED_BY_CALLBACK) throw SmtpError(AbortedText(message.host));
  // A reply line cut off by a dropped connection has no line end yet; this makes it count.
  trace.EndLine();
  const std::string reply = WithoutPassword(trace.Reply(), message);
  long lastReply = 0;
  libcurl.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &lastReply);
  // TLS failures are raised even with a refusal code: a 454 to STARTTLS on the submission port
  // gives CURLE_USE_SSL_FAILED and an SmtpError, not a Refused report.
  const bool tlsFailure = result == CURLE_USE_SSL_FAILED || result == CURLE_SSL_CONNECT_ERROR ||
                          result == CURLE_PEER_FAILED_VERIFICATION;
  std::string kind = FailureKind(result, lastReply, message);
  // A denied login or any refusal code gives Refused; the reply falls back to libcurl's words when
  // no line came.
  if (!tlsFailure && (result == CURLE_LOGIN_DENIED || lastReply >= kFirstRefusalCode))
    return {SmtpOutcome::Refused, reply.empty() ? std::string(libcurl.easyStrerror(result)) : reply, std::move(kind)};
  // libcurl's error buffer is preferred when filled, over the result's generic text; both go
  // through WithoutPassword.
  throw SmtpError("Unable to send the e-mail through " + message.host + ": " +
                      WithoutPassword(errorText[0] != '\0' ? std::string(errorText)
                                                           : std::string(libcurl.easyStrerror(result)),
                                      message) +
                      (reply.empty() ? std::string() : " (the server's last reply: " + reply + ")"),
                  std::move(kind));
}

}  // namespace harlune::platform
