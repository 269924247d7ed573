#include "platform/database/FirebirdClient.h"

#include <dlfcn.h>

#include <array>
#include <memory>
#include <mutex>

#include "platform/database/DatabaseError.h"

namespace harlune::database {
namespace {

constexpr std::array kLibraryNames{"libfbembed.so", "libfbclient.so.2", "libfbclient.so", "libgds.so"};

template <typename Function>
void Resolve(void* library, const char* symbol, Function& target) {
  void* address = dlsym(library, symbol);
  if (address == nullptr) {
    throw DatabaseError(std::string("The Firebird client library lacks the function ") + symbol);
  }
  target = reinterpret_cast<Function>(address);
}

FirebirdApi Load() {
  void* library = nullptr;
  for (const char* name : kLibraryNames) {
    library = dlopen(name, RTLD_NOW | RTLD_GLOBAL);
    if (library != nullptr) {
      break;
    }
  }
  if (library == nullptr) {
    throw DatabaseError(
        "Unable to load the Firebird client library (libfbembed.so, libfbclient.so.2, libfbclient.so, libgds.so)");
  }
  // The library stays loaded for the life of the process: the client keeps threads and
  // handles of its own that must not outlive its code.
  FirebirdApi api{};
  Resolve(library, "isc_attach_database", api.attach_database);
  Resolve(library, "isc_create_database", api.create_database);
  Resolve(library, "isc_detach_database", api.detach_database);
  Resolve(library, "isc_start_transaction", api.start_transaction);
  Resolve(library, "isc_commit_transaction", api.commit_transaction);
  Resolve(library, "isc_rollback_transaction", api.rollback_transaction);
  Resolve(library, "isc_dsql_allocate_statement", api.dsql_allocate_statement);
  Resolve(library, "isc_dsql_prepare", api.dsql_prepare);
  Resolve(library, "isc_dsql_describe", api.dsql_describe);
  Resolve(library, "isc_dsql_describe_bind", api.dsql_describe_bind);
  Resolve(library, "isc_dsql_execute", api.dsql_execute);
  Resolve(library, "isc_dsql_execute_immediate", api.dsql_execute_immediate);
  Resolve(library, "isc_dsql_fetch", api.dsql_fetch);
  Resolve(library, "isc_dsql_free_statement", api.dsql_free_statement);
  Resolve(library, "fb_interpret", api.interpret);
  return api;
}

}  // namespace

const FirebirdApi& FirebirdClient::Api() {
  static std::mutex mutex;
  static std::unique_ptr<FirebirdApi> loaded;
  std::lock_guard guard(mutex);
  if (!loaded) {
    loaded = std::make_unique<FirebirdApi>(Load());  // a failed load is tried again next time
  }
  return *loaded;
}

std::string StatusMessage(const Status& status) {
  std::string message;
  const ISC_STATUS* cursor = status;
  std::array<char, 1024> line{};
  while (FirebirdClient::Api().interpret(line.data(), line.size(), &cursor) > 0) {
    if (!message.empty()) {
      message += '\n';
    }
    message += line.data();
  }
  return message.empty() ? std::string("Unknown database error") : message;
}

void CheckStatus(const Status& status) {
  if (status[0] == 1 && status[1] != 0) {
    throw DatabaseError(StatusMessage(status), static_cast<long>(status[1]));
  }
}

}  // namespace harlune::database
