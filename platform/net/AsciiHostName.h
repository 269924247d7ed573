#pragma once
// Host names with non-ASCII letters in the ASCII form ("xn--" labels) that name servers and hosts
// files hold, as libcurl makes it under a UTF-8 locale, whatever the process's locale is.

#include <string>

namespace harlune::platform {

// The host (UTF-8) converted as internationalised domain names are looked up (NFC, non-transitional
// mapping, transitional where that disallows a letter); a host of ASCII letters only is returned
// unchanged. Raises std::invalid_argument "Failed to convert <host> to ACE; <reason>" for a name that
// has no ASCII form, and std::runtime_error when libidn2 cannot be loaded.
std::string AsciiHostName(const std::string& host);

// The address with its host name in the ASCII form; an address that libcurl cannot take apart, or
// whose host is ASCII already, is returned unchanged (the transfer then reports it as before).
// Raises as AsciiHostName does.
std::string UrlWithAsciiHost(const std::string& url);

}  // namespace harlune::platform
