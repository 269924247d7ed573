#pragma once
// The Firebird client library, loaded at run time. Every entry point the database layer uses is
// resolved here, once, and reached through FirebirdClient::Api().

#include <ibase.h>

#include <string>

namespace harlune::database {

struct FirebirdApi {
  decltype(&isc_attach_database) attach_database;
  decltype(&isc_create_database) create_database;
  decltype(&isc_detach_database) detach_database;
  decltype(&isc_drop_database) drop_database;
  decltype(&isc_database_info) database_info;
  decltype(&isc_start_transaction) start_transaction;
  decltype(&isc_commit_transaction) commit_transaction;
  decltype(&isc_rollback_transaction) rollback_transaction;
  decltype(&isc_dsql_allocate_statement) dsql_allocate_statement;
  decltype(&isc_dsql_prepare) dsql_prepare;
  decltype(&isc_dsql_describe) dsql_describe;
  decltype(&isc_dsql_describe_bind) dsql_describe_bind;
  decltype(&isc_dsql_execute) dsql_execute;
  decltype(&isc_dsql_execute_immediate) dsql_execute_immediate;
  decltype(&isc_dsql_fetch) dsql_fetch;
  decltype(&isc_dsql_free_statement) dsql_free_statement;
  decltype(&fb_interpret) interpret;
};

class FirebirdClient {
 public:
  // Loads the library on first use (libfbembed.so, then libfbclient.so.2, libfbclient.so and
  // libgds.so); raises DatabaseError when none can be loaded or an entry point is missing.
  static const FirebirdApi& Api();
};

// Status vector of one client call.
using Status = ISC_STATUS_ARRAY;

// Raises DatabaseError with the database's message when the status holds an error.
void CheckStatus(const Status& status);
// The database's message text for an error status, its lines joined by line feeds.
std::string StatusMessage(const Status& status);

}  // namespace harlune::database
