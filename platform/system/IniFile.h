#pragma once
// An ini file held in memory: sections and keys keep their order, names match without regard
// to case, and everything read is written back, including sections and keys nobody asked for.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace harlune::platform {

class IniFile {
 public:
  // Reads the file; a missing file gives an empty ini. Raises when the file exists but cannot be read.
  static IniFile Load(const std::filesystem::path& path);

  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  void WriteString(std::string_view section, std::string_view key, std::string value);

  std::string Text() const;
  // Writes through a temporary file in the same folder and renames it over the target,
  // so a reader never sees half a file. Raises with the system's message on failure.
  void Save(const std::filesystem::path& path, mode_t mode) const;

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;

  std::vector<Section> sections_;
};

}  // namespace harlune::platform
