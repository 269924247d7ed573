#include "console/model/DatabaseFileCreation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "console/model/DatabaseInUse.h"
#include "platform/database/EngineFileLock.h"
#include "platform/database/Transaction.h"
#include "platform/system/FileDescriptor.h"
#include "platform/system/SystemError.h"

namespace harlune::model {
namespace {

namespace fs = std::filesystem;
using database::EngineFileLock;

std::runtime_error FileError(const std::string& what, const std::string& file, int error) {
  return std::runtime_error(what + " \"" + file + "\" - " + platform::SystemErrorText(error));
}

// A temporary file left by a creation that was cut off is removed; one that another program is
// making right now is not touched.
void RemoveLeftover(const std::string& temporary) {
  const EngineFileLock leftover = EngineFileLock::TryTake(temporary);
  if (leftover.GetState() == EngineFileLock::State::InUse) {
    throw std::runtime_error("Another program is creating a database at \"" + temporary + "\" right now");
  }
  if (leftover.Held() && ::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
    throw FileError("Unable to remove the unfinished database file", temporary, errno);
  }
}

// Gives the whole file its real name without ever replacing a file of that name, and makes the
// new name durable.
void Publish(const std::string& temporary, const std::string& target) {
  if (::link(temporary.c_str(), target.c_str()) != 0) {
    throw FileError("Unable to name the new database file", target, errno);
  }
  ::unlink(temporary.c_str());
  const platform::FileDescriptor folder(::open(fs::path(target).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
}

void CreateOnThisPC(const database::ConnectionParams& params, const TSchemaScript& script) {
  const std::string target = params.databasePath;
  switch (EngineFileLock::TryTake(target).GetState()) {
    case EngineFileLock::State::Missing:
      break;
    case EngineFileLock::State::InUse:
      throw std::runtime_error(DatabaseInUseMessage(target));
    case EngineFileLock::State::Held:
      throw std::runtime_error("The database file \"" + target + "\" already exists, so it was left as it is");
  }
  const std::string temporary = target + kCreatingSuffix;
  RemoveLeftover(temporary);
  database::ConnectionParams temporaryParams = params;
  temporaryParams.databasePath = temporary;
  database::Connection work(temporaryParams);
  work.Create();  // attached until the end: no other program opens the file meanwhile
  try {
    database::Transaction transaction(work);
    RunSchemaScript(transaction, script);
    Publish(temporary, target);
  } catch (...) {
    ::unlink(temporary.c_str());  // still attached, so the name is still this creation's file
    throw;
  }
}

void CreateOnServer(const database::ConnectionParams& params, const TSchemaScript& script) {
  database::Connection work(params);
  work.Create();
  try {
    database::Transaction transaction(work);
    RunSchemaScript(transaction, script);
  } catch (...) {
    try {
      work.Drop();
    } catch (const std::exception&) {
      // The first failure is the one to report.
    }
    throw;
  }
}

}  // namespace

void CreateWholeDatabase(const database::ConnectionParams& params, const TSchemaScript& script) {
  if (params.hostName.empty()) {
    CreateOnThisPC(params, script);
  } else {
    CreateOnServer(params, script);
  }
}

}  // namespace harlune::model
