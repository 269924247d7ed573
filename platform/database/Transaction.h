#pragma once
// A transaction bound to one connection. It starts when a statement first needs it (opening the
// connection first when it is closed) and ends with Commit or Rollback; the next statement starts
// it again, so one Transaction object serves a whole run of statements.

#include <ibase.h>

namespace harlune::database {

class Connection;

class Transaction {
 public:
  explicit Transaction(Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  Connection& GetConnection() const { return connection_; }
  bool IsActive() const { return handle_ != 0; }

  // The active transaction, started (and its connection opened) when needed.
  isc_tr_handle* Handle();
  // Commits when active; raises DatabaseError with the database's message.
  void Commit();
  // Rolls back when active; never raises (a failed rollback leaves the transaction ended).
  void Rollback() noexcept;

 private:
  friend class Connection;
  void Forget() { handle_ = 0; }

  Connection& connection_;
  isc_tr_handle handle_ = 0;
};

}  // namespace harlune::database
