/*
 * Loads the first Firebird client library that dlopen finds and resolves every entry point into
 * one FirebirdApi, kept for the life of the process. Status vectors become DatabaseError values:
 * StatusMessage gives the text through fb_interpret, and StatusCodes gives the codes. The
 * DatabaseError tests and the list of codes that mean a lost attachment also live here.
 */
#include "platform/database/FirebirdClient.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/database/DatabaseError.h"

namespace harlune::database {
namespace {

// Tried in this order: the embedded engine comes first, so it wins when both it and a client
// library are present.
constexpr std::array kLibraryNames{"libfbembed.so", "libfbclient.so.2", "libfbclient.so", "libgds.so"};

template <typename Function>
void Resolve(void* library, const char* symbol, Function& target) {
  void* address = dlsym(library, symbol);
  if (address == nullptr) {
    throw DatabaseError(std::string("The Firebird client library lacks the function ") + symbol);
  }
  // dlsym returns void*; the cast relies on the symbol having the signature declared in ibase.h.
  target = reinterpret_cast<Function>(address);
}

FirebirdApi Load() {
  void* library = nullptr;
  for (const char* name : kLibraryNames) {
    // RTLD_NOW resolves the library's dependencies here rather than at a first call.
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
  Resolve(library, "isc_drop_database", api.drop_database);
  Resolve(library, "isc_database_info", api.database_info);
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
  // The mutex makes the first load happen once even when several threads ask together; the
  // returned reference stays valid because loaded is never reset.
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
  // fb_interpret writes one message line, moves cursor past the items it used, and returns 0 once
  // none remain.
  while (FirebirdClient::Api().interpret(line.data(), line.size(), &cursor) > 0) {
    if (!message.empty()) {
      message += '\n';
    }
    message += line.data();
  }
  return message.empty() ? std::string("Unknown database error") : message;
}

namespace {

// The error codes of a status vector, in their order: each isc_arg_gds item's number.
std::vector<long> StatusCodes(const Status& status) {
  std::vector<long> codes;
  std::size_t i = 0;
  const std::size_t size = sizeof(Status) / sizeof(ISC_STATUS);
  // Each item is a kind followed by its arguments: isc_arg_cstring carries a length and a pointer,
  // and every other kind carries one value. For {isc_arg_gds, A, isc_arg_string, text,
  // isc_arg_gds, B, isc_arg_end} the codes are {A, B}.
  while (i + 1 < size && status[i] != isc_arg_end) {
    const ISC_STATUS kind = status[i];
    if (kind == isc_arg_gds) codes.push_back(static_cast<long>(status[i + 1]));
    i += kind == isc_arg_cstring ? 3 : 2;
  }
  return codes;
}

}  // namespace

void CheckStatus(const Status& status) {
  // A status holds an error only when its first item is isc_arg_gds (1) with a nonzero code, so a
  // success vector or one with only warnings passes.
  if (status[0] == 1 && status[1] != 0) {
    throw DatabaseError(StatusMessage(status), StatusCodes(status));
  }
}

bool DatabaseError::Holds(long errorCode) const {
  return std::find(errorCodes_.begin(), errorCodes_.end(), errorCode) != errorCodes_.end();
}

bool DatabaseError::InUseByAnotherProgram() const { return Holds(isc_already_opened); }

bool IsConnectionLossCode(long errorCode) {
  static constexpr std::array kLossCodes{isc_network_error, isc_net_read_err,   isc_net_write_err,
                                         isc_net_connect_err, isc_lost_db_connection, isc_conn_lost,
                                         isc_connect_reject, isc_shutdown,     isc_att_shutdown,
                                         isc_net_server_shutdown, isc_bad_db_handle};
  return std::find(kLossCodes.begin(), kLossCodes.end(), errorCode) != kLossCodes.end();
}

bool DatabaseError::LeavesConnectionUnusable() const {
  // One matching code anywhere in the status is enough.
  return std::any_of(errorCodes_.begin(), errorCodes_.end(), IsConnectionLossCode);
}

}  // namespace harlune::database
