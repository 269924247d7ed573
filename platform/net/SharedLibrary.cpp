/*
 * Thin wrappers over dlopen and dlsym. File names are tried in order, and each loader failure's
 * dlerror text is joined with "; " into the exception. The handle that opens goes into a
 * unique_ptr whose deleter calls dlclose.
 */
#include "platform/net/SharedLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace harlune::platform {

namespace {

std::string LastLoaderError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

}  // namespace

void SharedLibraryCloser::operator()(void* library) const { dlclose(library); }

SharedLibraryHandle OpenFirstSharedLibrary(const std::string& what, std::initializer_list<const char*> fileNames) {
  std::string reasons;
  for (const char* fileName : fileNames) {
    // RTLD_NOW resolves every symbol at open, so an incomplete library fails here rather than at a
    // later call.
    if (void* library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL)) return SharedLibraryHandle(library);
    reasons += (reasons.empty() ? "" : "; ") + LastLoaderError();
  }
  throw std::runtime_error(what + " is not available: " + reasons);
}

void* ResolveSymbol(void* library, const std::string& what, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) throw std::runtime_error("The loaded " + what + " lacks the function " + name);
  return symbol;
}

}  // namespace harlune::platform
