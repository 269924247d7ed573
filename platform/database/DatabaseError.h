#pragma once
// The error every database failure is raised as: the database's own message text, and the error
// codes the database gave. Never carries SQL text or a password.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace harlune::database {

// True for a status code that says the attachment is gone (see LeavesConnectionUnusable).
bool IsConnectionLossCode(long errorCode);

class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& message, std::vector<long> errorCodes = {})
      : std::runtime_error(message), errorCodes_(std::move(errorCodes)) {}

  // The Firebird status code (isc_...) of the first error, 0 for errors of this layer.
  long ErrorCode() const { return errorCodes_.empty() ? 0 : errorCodes_.front(); }
  // True when the database gave this code anywhere in its status.
  bool Holds(long errorCode) const;
  // The embedded engine refused the file because another program has it open.
  bool InUseByAnotherProgram() const;
  // One of the codes says the attachment is gone (server stopped or unreachable, connection
  // broken or shut down): no further statement can run on it.
  bool LeavesConnectionUnusable() const;

 private:
  std::vector<long> errorCodes_;
};

}  // namespace harlune::database
