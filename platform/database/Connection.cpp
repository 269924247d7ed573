/*
 * Wraps one Firebird attachment. Parameters are packed into a database parameter block, and Open,
 * Create and Drop call the client library through FirebirdClient::Api(), turning an error status
 * into DatabaseError through CheckStatus. handle_ is nonzero exactly while attached, and each
 * method stores a new handle only after its call succeeded. Transactions register themselves, so
 * closing, dropping or destroying the connection rolls them back first.
 */
#include "platform/database/Connection.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/database/DatabaseError.h"
#include "platform/database/FirebirdClient.h"
#include "platform/database/Transaction.h"

namespace harlune::database {
namespace {

// A parameter-block item holding a little-endian 32-bit number.
void AppendDpbNumber(std::string& dpb, char item, std::uint32_t value) {
  // The item byte, a length byte of 4, then the value low byte first: 3 becomes item, 4, 3, 0, 0,
  // 0.
  dpb += item;
  dpb += static_cast<char>(4);
  for (int shift = 0; shift < 32; shift += 8) {
    dpb += static_cast<char>((value >> shift) & 0xFF);
  }
}

void AppendDpbItem(std::string& dpb, char item, const std::string& value) {
  // The length travels in a single byte, so a longer value cannot be encoded.
  if (value.size() > 255) {
    throw DatabaseError("A connection value is longer than 255 characters");
  }
  dpb += item;
  dpb += static_cast<char>(value.size());
  dpb += value;
}

std::string BuildDpb(const ConnectionParams& params) {
  // The block begins with its version byte; an empty user name or password is left out rather than
  // sent empty.
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  if (!params.userName.empty()) {
    AppendDpbItem(dpb, isc_dpb_user_name, params.userName);
  }
  if (!params.password.empty()) {
    AppendDpbItem(dpb, isc_dpb_password, params.password);
  }
  return dpb;
}

short ShortLength(const std::string& text) {
  // The client calls take these lengths as short, so anything above 32767 bytes is refused instead
  // of wrapping.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<short>::max())) {
    throw DatabaseError("A database name or parameter block is too long");
  }
  return static_cast<short>(text.size());
}

}  // namespace

std::string ConnectionParams::DatabaseName() const {
  return hostName.empty() ? databasePath : hostName + ":" + databasePath;
}

Connection::~Connection() {
  Close();
  // Close has already rolled them back; each one is then told to forget this connection, which is
  // about to go.
  for (Transaction* transaction : transactions_) {
    transaction->Forget();
  }
}

void Connection::Open() {
  if (IsOpen()) {
    return;
  }
  const std::string name = params_.DatabaseName();
  const std::string dpb = BuildDpb(params_);
  Status status{};
  // Attaching into a local handle keeps handle_ at 0 when the attach fails, so the connection
  // stays closed.
  isc_db_handle handle = 0;
  FirebirdClient::Api().attach_database(status, ShortLength(name), name.c_str(), &handle, ShortLength(dpb),
                                        dpb.data());
  CheckStatus(status);
  handle_ = handle;
}

void Connection::Close() noexcept {
  if (!IsOpen()) {
    return;
  }
  // Transactions are ended before the attachment they run on goes away.
  for (Transaction* transaction : transactions_) {
    transaction->Rollback();
  }
  // The detach status is not checked, since Close never raises.
  Status status{};
  FirebirdClient::Api().detach_database(status, &handle_);
  handle_ = 0;  // also after a failed detach (a lost server): the next Open attaches afresh
}

bool Connection::Responds() noexcept {
  if (!IsOpen()) {
    return false;
  }
  // Asks only for the attachment id; the answer is discarded, and only whether the call failed
  // matters.
  const char items[] = {isc_info_attachment_id, isc_info_end};
  char answer[32] = {};
  Status status{};
  try {
    FirebirdClient::Api().database_info(status, &handle_, sizeof(items), items, sizeof(answer), answer);
  } catch (...) {
    return false;  // the client library could not be loaded
  }
  return !(status[0] == 1 && status[1] != 0);
}

bool Connection::CloseWhenUnusable(const std::exception& failure) noexcept {
  if (!IsOpen()) {
    return false;
  }
  const auto* databaseError = dynamic_cast<const DatabaseError*>(&failure);
  // A database error that names a lost attachment closes the connection without a round trip; any
  // other failure is checked by asking the server.
  if ((databaseError != nullptr && databaseError->LeavesConnectionUnusable()) || !Responds()) {
    Close();
    return true;
  }
  return false;
}

isc_db_handle* Connection::Handle() {
  // Opens lazily, so the first statement on a closed connection attaches it.
  Open();
  return &handle_;
}

void Connection::Unregister(Transaction* transaction) {
  // Removes every entry for this transaction; an unknown one leaves the list unchanged.
  transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), transaction), transactions_.end());
}

void Connection::Create(Writes writes) {
  if (IsOpen()) {
    throw DatabaseError("A database cannot be created on an open connection");
  }
  const std::string name = params_.DatabaseName();
  std::string dpb = BuildDpb(params_);
  // Sets dialect 3 and, for Buffered, turns forced writes off; Forced adds nothing and keeps the
  // engine's default.
  AppendDpbNumber(dpb, isc_dpb_sql_dialect, 3);
  if (writes == Writes::Buffered) {
    AppendDpbNumber(dpb, isc_dpb_force_write, 0);
  }
  Status status{};
  isc_db_handle handle = 0;
  FirebirdClient::Api().create_database(status, ShortLength(name), name.c_str(), &handle, ShortLength(dpb),
                                        dpb.data(), 0);
  CheckStatus(status);
  handle_ = handle;
}

void Connection::CreateDatabase(const ConnectionParams& params, Writes writes) {
  Connection connection(params);
  connection.Create(writes);
  Status detachStatus{};
  FirebirdClient::Api().detach_database(detachStatus, &connection.handle_);
  // Zeroed before the check, so a failed detach raises here without the destructor's Close
  // detaching the same handle again.
  connection.handle_ = 0;
  CheckStatus(detachStatus);
}

void Connection::Drop() {
  for (Transaction* transaction : transactions_) {
    transaction->Rollback();
  }
  Status status{};
  // Handle() attaches first when the connection is closed, so Drop also works on a connection not
  // yet opened.
  FirebirdClient::Api().drop_database(status, Handle());
  CheckStatus(status);  // a failed drop leaves the attachment open, and Close detaches it
  handle_ = 0;
}

}  // namespace harlune::database
