#pragma once
// libcurl, loaded into the process on first use instead of at start: the agent runs for days
// without a web check, and libcurl with its TLS, Kerberos and LDAP libraries is most of what a
// linked-in copy would keep resident. curl/curl.h is used for its types and constants only.

#include <curl/curl.h>

#include <initializer_list>

namespace harlune::platform {

// The libcurl functions Harlune calls, each of the exact type its C declaration has (setopt and
// getinfo stay variadic: pass a long, a pointer or a curl_off_t as the option needs).
struct CurlLibrary {
  decltype(&curl_global_init) globalInit;
  decltype(&curl_easy_init) easyInit;
  decltype(&curl_easy_cleanup) easyCleanup;
  decltype(&curl_easy_setopt) easySetopt;
  decltype(&curl_easy_perform) easyPerform;
  decltype(&curl_easy_getinfo) easyGetinfo;
  decltype(&curl_easy_strerror) easyStrerror;
  decltype(&curl_slist_append) slistAppend;
  decltype(&curl_slist_free_all) slistFreeAll;
  decltype(&curl_url) url;
  decltype(&curl_url_cleanup) urlCleanup;
  decltype(&curl_url_set) urlSet;
  decltype(&curl_url_get) urlGet;
  decltype(&curl_free) freeString;
};

// The process's libcurl ("libcurl.so.4", else "libcurl.so"), loaded by the first call and kept for
// the life of the process. Raises std::runtime_error when no libcurl can be loaded or it lacks one
// of the functions; a later call tries again.
const CurlLibrary& LoadCurlLibrary();

// Loads the first of the given shared libraries that opens and resolves the functions from it.
// Raises std::runtime_error naming what is missing; a library without one of the functions is
// closed again. The library that served is never unloaded.
CurlLibrary LoadCurlLibraryFrom(std::initializer_list<const char*> fileNames);

}  // namespace harlune::platform
