#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace harlune::platform {

namespace {

std::string LastLoaderError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

struct LibraryCloser {
  void operator()(void* library) const { dlclose(library); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

LibraryHandle OpenFirst(std::initializer_list<const char*> fileNames) {
  std::string reasons;
  for (const char* fileName : fileNames) {
    if (void* library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL)) return LibraryHandle(library);
    reasons += (reasons.empty() ? "" : "; ") + LastLoaderError();
  }
  throw std::runtime_error("libcurl is not available: " + reasons);
}

template <typename Function>
void Resolve(void* library, const char* name, Function& target) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) throw std::runtime_error(std::string("The loaded libcurl lacks the function ") + name);
  target = reinterpret_cast<Function>(symbol);
}

}  // namespace

CurlLibrary LoadCurlLibraryFrom(std::initializer_list<const char*> fileNames) {
  LibraryHandle opened = OpenFirst(fileNames);
  void* library = opened.get();
  CurlLibrary curl{};
  Resolve(library, "curl_global_init", curl.globalInit);
  Resolve(library, "curl_easy_init", curl.easyInit);
  Resolve(library, "curl_easy_cleanup", curl.easyCleanup);
  Resolve(library, "curl_easy_setopt", curl.easySetopt);
  Resolve(library, "curl_easy_perform", curl.easyPerform);
  Resolve(library, "curl_easy_getinfo", curl.easyGetinfo);
  Resolve(library, "curl_easy_strerror", curl.easyStrerror);
  Resolve(library, "curl_slist_append", curl.slistAppend);
  Resolve(library, "curl_slist_free_all", curl.slistFreeAll);
  // Kept loaded for good: transfers on other threads may still run while the process ends.
  opened.release();
  return curl;
}

const CurlLibrary& LoadCurlLibrary() {
  static const CurlLibrary curl = LoadCurlLibraryFrom({"libcurl.so.4", "libcurl.so"});
  return curl;
}

}  // namespace harlune::platform
