/*
 * Makes a unique folder under the system temporary folder with mkdtemp when constructed and
 * removes it with all its contents when destroyed. Copying is deleted, so exactly one object
 * removes each folder.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace harlune::test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "harlune-model-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside pattern's own buffer, so pattern then holds the created
    // path. The folder gets owner-only rights.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("Unable to make a temporary folder");
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    // The owner first regains full rights on the folder itself, in case a test removed them.
    // Errors are ignored, since a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace harlune::test
