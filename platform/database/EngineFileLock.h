#pragma once
// The lock by which the embedded engine keeps a database file to one program: while a program has
// the file open, the engine holds an exclusive flock on it, and a second program's engine is
// refused ("Database already opened with engine instance, incompatible with current"). Taking
// that same lock without waiting tells whether any program has the file open, and holding it keeps
// every engine out until it is released, so a file can be checked and then replaced or removed
// with no program slipping in between.

#include <filesystem>

#include "platform/system/FileDescriptor.h"

namespace harlune::database {

class EngineFileLock {
 public:
  enum class State { Held, InUse, Missing };

  // Never waits. Raises DatabaseError with the system's text when the file exists but cannot be
  // opened or locked for another reason (for instance no permission to read it).
  static EngineFileLock TryTake(const std::filesystem::path& file);

  State GetState() const { return state_; }
  bool Held() const { return state_ == State::Held; }

 private:
  EngineFileLock(State state, platform::FileDescriptor descriptor) : state_(state), descriptor_(std::move(descriptor)) {}

  State state_;
  platform::FileDescriptor descriptor_;  // the lock lives as long as this descriptor is open
};

}  // namespace harlune::database
