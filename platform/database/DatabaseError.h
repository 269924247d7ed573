#pragma once
// The error every database failure is raised as: the database's own message text, and its
// error code where the database gave one. Never carries SQL text or a password.

#include <stdexcept>
#include <string>

namespace harlune::database {

class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& message, long errorCode = 0)
      : std::runtime_error(message), errorCode_(errorCode) {}

  // The Firebird status code (isc_...) of the first error, 0 for errors of this layer.
  long ErrorCode() const { return errorCode_; }

 private:
  long errorCode_;
};

}  // namespace harlune::database
