/*
 * Loads libcurl at run time into a table of function pointers. LoadCurlLibraryFrom opens the first
 * listed file that loads, resolves each function by its C name into the field of matching type,
 * and only then gives up ownership of the handle. LoadCurlLibrary keeps one table in a
 * function-local static that all callers share.
 */
#include "platform/net/CurlLibrary.h"

#include "platform/net/SharedLibrary.h"

namespace harlune::platform {

CurlLibrary LoadCurlLibraryFrom(std::initializer_list<const char*> fileNames) {
  static const std::string kWhat = "libcurl";
  SharedLibraryHandle opened = OpenFirstSharedLibrary(kWhat, fileNames);
  void* library = opened.get();
  CurlLibrary curl{};
  // Until the release below, a failed lookup throws while opened still owns the library, and its
  // destructor closes it again.
  ResolveFunction(library, kWhat, "curl_global_init", curl.globalInit);
  ResolveFunction(library, kWhat, "curl_easy_init", curl.easyInit);
  ResolveFunction(library, kWhat, "curl_easy_cleanup", curl.easyCleanup);
  ResolveFunction(library, kWhat, "curl_easy_setopt", curl.easySetopt);
  ResolveFunction(library, kWhat, "curl_easy_perform", curl.easyPerform);
  ResolveFunction(library, kWhat, "curl_easy_getinfo", curl.easyGetinfo);
  ResolveFunction(library, kWhat, "curl_easy_strerror", curl.easyStrerror);
  ResolveFunction(library, kWhat, "curl_slist_append", curl.slistAppend);
  ResolveFunction(library, kWhat, "curl_slist_free_all", curl.slistFreeAll);
  ResolveFunction(library, kWhat, "curl_url", curl.url);
  ResolveFunction(library, kWhat, "curl_url_cleanup", curl.urlCleanup);
  ResolveFunction(library, kWhat, "curl_url_set", curl.urlSet);
  ResolveFunction(library, kWhat, "curl_url_get", curl.urlGet);
  ResolveFunction(library, kWhat, "curl_free", curl.freeString);
  // Kept loaded for good: transfers on other threads may still run while the process ends.
  opened.release();
  return curl;
}

const CurlLibrary& LoadCurlLibrary() {
  // C++ runs this initializer once even when threads arrive together; the others wait for it to
  // finish.
  static const CurlLibrary curl = LoadCurlLibraryFrom({"libcurl.so.4", "libcurl.so"});
  return curl;
}

}  // namespace harlune::platform
