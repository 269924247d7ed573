#pragma once
// A temporary folder for embedded Firebird databases of one test, removed afterwards. A user other
// than root needs a lock folder of its own for the embedded engine; it is set before the first
// database call of the process.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace harlune::testing {

class FirebirdTestFolder {
 public:
  FirebirdTestFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "harlune-fb-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("Unable to create a temporary folder");
    }
    path_ = pattern;
    if (geteuid() != 0 && std::getenv("FIREBIRD_LOCK") == nullptr) {
      const std::filesystem::path lock = path_ / "lock";
      std::filesystem::create_directory(lock);
      setenv("FIREBIRD_LOCK", lock.c_str(), 1);
    }
  }
  ~FirebirdTestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  FirebirdTestFolder(const FirebirdTestFolder&) = delete;
  FirebirdTestFolder& operator=(const FirebirdTestFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder with its trailing delimiter, as the settings hold a database location.
  std::string Location() const { return path_.string() + "/"; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace harlune::testing
