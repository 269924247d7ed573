/*
 * Opens the file and tries the engine's exclusive flock without waiting, and the outcome picks the
 * state. Only a held lock keeps the descriptor, because closing it would release the lock.
 */
#include "platform/database/EngineFileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <utility>

#include "platform/database/DatabaseError.h"
#include "platform/system/SystemError.h"

namespace harlune::database {

EngineFileLock EngineFileLock::TryTake(const std::filesystem::path& file) {
  // Read-only is enough for the lock, and never changes the file.
  platform::FileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (descriptor.get() < 0) {
    const int error = errno;
    // A missing file is an answer, not an error; the descriptor moved in is the failed one.
    if (error == ENOENT) return EngineFileLock(State::Missing, std::move(descriptor));
    throw DatabaseError("Unable to check whether another program has " + file.string() + " open: " +
                        platform::SystemErrorText(error));
  }
  while (::flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    // A signal interrupted the call before it decided, so it is tried again.
    if (error == EINTR) continue;
    // The opened descriptor closes when this function returns, which leaves the other program's
    // lock in place.
    if (error == EWOULDBLOCK) return EngineFileLock(State::InUse, platform::FileDescriptor(-1));
    throw DatabaseError("Unable to check whether another program has " + file.string() + " open: " +
                        platform::SystemErrorText(error));
  }
  return EngineFileLock(State::Held, std::move(descriptor));
}

}  // namespace harlune::database
