#pragma once
// Opening a shared library at run time and resolving its functions, for the libraries that are
// loaded on first use rather than linked in.

#include <initializer_list>
#include <memory>
#include <string>

namespace harlune::platform {

struct SharedLibraryCloser {
  void operator()(void* library) const;
};
using SharedLibraryHandle = std::unique_ptr<void, SharedLibraryCloser>;

// Opens the first of the given files that loads. Raises std::runtime_error "<what> is not
// available: " + the loader's reasons.
SharedLibraryHandle OpenFirstSharedLibrary(const std::string& what, std::initializer_list<const char*> fileNames);

void* ResolveSymbol(void* library, const std::string& what, const char* name);

// Sets target to the library's function of that name. Raises std::runtime_error "The loaded <what>
// lacks the function <name>" when it has none.
template <typename Function>
void ResolveFunction(void* library, const std::string& what, const char* name, Function& target) {
  target = reinterpret_cast<Function>(ResolveSymbol(library, what, name));
}

}  // namespace harlune::platform
