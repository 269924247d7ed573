#pragma once
// A temporary folder for embedded Firebird databases of one test, removed afterwards.
//
// The embedded engine keeps its locks in FIREBIRD_LOCK, else in a folder shared by every embedded
// user of the PC, where one test process killed at the wrong moment could hold up all of them.
// Unless the run names a lock folder of its own, each test process gets one, root or not, set
// before the first database call of the process and removed when the process ends.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/fixtures/TempFolder.h"

namespace harlune::testing {

class FirebirdTestFolder {
 public:
  FirebirdTestFolder() : folder_("harlune-fb") { UseOwnLockFolder(); }
  FirebirdTestFolder(const FirebirdTestFolder&) = delete;
  FirebirdTestFolder& operator=(const FirebirdTestFolder&) = delete;

  const std::filesystem::path& Path() const { return folder_.path(); }
  // The folder with its trailing delimiter, as the settings hold a database location.
  std::string Location() const { return folder_.folder(); }
  std::string File(const std::string& name) const { return (folder_ / name).string(); }

 private:
  static void UseOwnLockFolder() {
    if (std::getenv("FIREBIRD_LOCK") != nullptr) return;
    static const TempFolder lock("harlune-fblock");
    setenv("FIREBIRD_LOCK", lock.path().c_str(), 1);
  }

  TempFolder folder_;
};

}  // namespace harlune::testing
