#pragma once
// One attachment to a Firebird database. An empty host name means the embedded engine on a local
// file (the plain path); otherwise "host:path" on a server. Only the host, path, user name and
// password are sent: no port, character set, dialect or role.

#include <ibase.h>

#include <exception>
#include <string>
#include <vector>

namespace harlune::database {

class Transaction;

struct ConnectionParams {
  std::string hostName;
  std::string databasePath;
  std::string userName;
  std::string password;

  // The path for an empty host, else "host:path".
  std::string DatabaseName() const;
};

class Connection {
 public:
  Connection() = default;
  explicit Connection(ConnectionParams params) : params_(std::move(params)) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const ConnectionParams& Params() const { return params_; }
  // Takes effect at the next Open.
  void SetParams(ConnectionParams params) { params_ = std::move(params); }

  // Opens the connection when it is closed; raises DatabaseError with the database's message.
  void Open();
  // Rolls back the transactions still active on it and detaches; never raises.
  void Close() noexcept;
  bool IsOpen() const { return handle_ != 0; }
  // True when the open attachment still answers the server (one small information request).
  bool Responds() noexcept;
  // After a failed statement: closes the connection when the failure leaves it unusable (a
  // database error whose codes say so, or an attachment that no longer answers), so the next
  // statement connects again. True when it closed the connection.
  bool CloseWhenUnusable(const std::exception& failure) noexcept;

  // The open attachment, opening the connection first when it is closed.
  isc_db_handle* Handle();

  // Creates a new database file with SQL dialect 3, the user name and password travelling in the
  // parameter block. No page size or character set is set. Forced writes (the engine's default)
  // make every commit wait for the disk; a scratch database, such as a test's, may do without them.
  enum class Writes { Forced, Buffered };
  // Creates the database of this connection's parameters and stays attached to it, so no other
  // program can open the new file before this one is done with it. Raises when it is open.
  void Create(Writes writes = Writes::Forced);
  // Creates the database and closes it again.
  static void CreateDatabase(const ConnectionParams& params, Writes writes = Writes::Forced);
  // Removes the attached database and its file; the connection is closed afterwards.
  void Drop();

 private:
  friend class Transaction;
  void Register(Transaction* transaction) { transactions_.push_back(transaction); }
  void Unregister(Transaction* transaction);

  ConnectionParams params_;
  isc_db_handle handle_ = 0;
  std::vector<Transaction*> transactions_;  // bound to this connection, not owned
};

}  // namespace harlune::database
