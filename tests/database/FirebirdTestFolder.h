#pragma once
// A temporary folder for embedded Firebird databases of one test, removed afterwards. A user other
// than root needs a lock folder of its own for the embedded engine; it is set before the first
// database call of the process.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/fixtures/TempFolder.h"

namespace harlune::testing {

class FirebirdTestFolder {
 public:
  FirebirdTestFolder() : folder_("harlune-fb") {
    if (geteuid() != 0 && std::getenv("FIREBIRD_LOCK") == nullptr) {
      const std::filesystem::path lock = folder_ / "lock";
      std::filesystem::create_directory(lock);
      setenv("FIREBIRD_LOCK", lock.c_str(), 1);
    }
  }
  FirebirdTestFolder(const FirebirdTestFolder&) = delete;
  FirebirdTestFolder& operator=(const FirebirdTestFolder&) = delete;

  const std::filesystem::path& Path() const { return folder_.path(); }
  // The folder with its trailing delimiter, as the settings hold a database location.
  std::string Location() const { return folder_.folder(); }
  std::string File(const std::string& name) const { return (folder_ / name).string(); }

 private:
  TempFolder folder_;
};

}  // namespace harlune::testing
