/*
 * Wraps one client transaction handle, where zero means no transaction. Handle starts it lazily,
 * and Commit and Rollback end it. The object registers with its connection for its lifetime, and
 * the connection may clear the handle through Forget.
 */
#include "platform/database/Transaction.h"

#include "platform/database/Connection.h"
#include "platform/database/FirebirdClient.h"

namespace harlune::database {

Transaction::Transaction(Connection& connection) : connection_(connection) { connection_.Register(this); }

Transaction::~Transaction() {
  Rollback();
  connection_.Unregister(this);
}

isc_tr_handle* Transaction::Handle() {
  isc_db_handle* database = connection_.Handle();
  if (!IsActive()) {
    // No parameter block: the client's defaults (concurrency, wait, read-write).
    Status status{};
    // Started into a local, so handle_ stays zero when the start fails and CheckStatus raises.
    isc_tr_handle handle = 0;
    FirebirdClient::Api().start_transaction(status, &handle, 1, database, 0, nullptr);
    CheckStatus(status);
    handle_ = handle;
  }
  return &handle_;
}

void Transaction::Commit() {
  if (!IsActive()) {
    return;
  }
  Status status{};
  FirebirdClient::Api().commit_transaction(status, &handle_);
  CheckStatus(status);
  // Cleared only after CheckStatus, so a failed commit leaves the transaction active for a later
  // rollback.
  handle_ = 0;
}

void Transaction::Rollback() noexcept {
  if (!IsActive()) {
    return;
  }
  Status status{};
  FirebirdClient::Api().rollback_transaction(status, &handle_);
  handle_ = 0;
}

}  // namespace harlune::database
