#pragma once
// An ini file held in memory: sections and keys keep their order, names match without regard
// to case, and everything read is written back as it was: comment lines, blank lines, lines
// before the first section, and keys and sections nobody asked for. Only the entries written
// through WriteString take the form "key=value".
//
// A UTF-8 byte-order mark at the start of the file (as some editors write) is not part of the
// first line, and is written back when the file is saved.
//
// A value is the text after the "=" as written, trailing blanks included. A line spaced by hand
// around its "=" ("Key = value", a blank before the "=") has the blanks right after the "=" taken
// as part of that spacing, not of the value.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace harlune::platform {

class IniFile {
 public:
  // The largest file Load reads; a settings file is a few kilobytes.
  static constexpr std::size_t kMaxFileSize = 1 << 20;

  // Reads the file; a missing file gives an empty ini. Raises "Unable to read <path> <reason>"
  // when the path exists but cannot be read: a folder, a file that is not a plain file, a file
  // without read permission or one larger than kMaxFileSize.
  static IniFile Load(const std::filesystem::path& path);

  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  void WriteString(std::string_view section, std::string_view key, std::string value);

  std::string Text() const;
  // Writes through a temporary file in the same folder and renames it over the target,
  // so a reader never sees half a file. Raises with the system's message on failure.
  void Save(const std::filesystem::path& path, mode_t mode) const;

 private:
  struct Line {
    std::string text;  // the line as read; empty for an entry written through WriteString
    bool isEntry = false;
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::string header;  // the header line as read, or empty for a section added by WriteString
    std::vector<Line> lines;
  };
  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;
  static IniFile Parse(std::string_view text);

  bool byteOrderMark_ = false;
  std::vector<std::string> prelude_;  // lines before the first section, kept as they are
  std::vector<Section> sections_;
};

}  // namespace harlune::platform
