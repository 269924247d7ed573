#pragma once
// One HTTP or HTTPS GET of a web address, reporting the status line of the answer.

#include <chrono>
#include <string>

namespace harlune::platform {

struct HttpStatus {
  long code = 0;           // the HTTP status code received; 0 when no status line came
  std::string text;        // the status line's reason text, or the transfer's error when no answer came
};

// Fetches url (http or https only; redirects are not followed; the body is read and dropped). A host
// name with non-ASCII letters is reached through its ASCII form, whatever the process's locale.
// Never raises for network failures: they answer code 0, as does a host name without an ASCII form.
HttpStatus HttpGet(const std::string& url, std::chrono::milliseconds timeout);

// The address with any user name and password removed, fit for a log line.
std::string UrlWithoutCredentials(const std::string& url);

}  // namespace harlune::platform
