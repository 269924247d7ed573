/*
 * Reads, edits and writes ini text without losing its layout. Load opens the file without
 * blocking, reads at most kMaxFileSize bytes and hands the text to Parse. Parse splits it into
 * prelude lines and sections whose lines are either kept text or entries with key and value. Find,
 * ReadString and WriteString match names ignoring case. Text puts every line back, rebuilding only
 * entries whose text was cleared, and Save writes the result atomically.
 */
#include "platform/system/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <stdexcept>

#include "platform/system/AtomicFile.h"
#include "platform/system/FileDescriptor.h"
#include "platform/system/SystemError.h"

namespace harlune::platform {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Lengths must match too, so "Log" never matches "Logs"; case is folded per byte.
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // A non-blank was found, so find_last_not_of succeeds; "  a b\t" trims to "a b".
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::runtime_error ReadError(const std::filesystem::path& path, const std::string& reason) {
  return std::runtime_error("Unable to read " + path.string() + " " + reason);
}

std::string ReadWholeFile(const std::filesystem::path& path, int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw ReadError(path, SystemErrorText(errno));
  // A folder opens read-only without error, so it is caught here and reported as EISDIR.
  if (S_ISDIR(info.st_mode)) throw ReadError(path, SystemErrorText(EISDIR));
  if (!S_ISREG(info.st_mode)) throw ReadError(path, "(not a plain file)");
  // The fstat size is only a first check; the loop counts again because the file can grow while it
  // is read.
  if (static_cast<std::size_t>(info.st_size) > IniFile::kMaxFileSize) {
    throw ReadError(path, "(larger than " + std::to_string(IniFile::kMaxFileSize) + " bytes)");
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ReadError(path, SystemErrorText(errno));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > IniFile::kMaxFileSize) {
      throw ReadError(path, "(larger than " + std::to_string(IniFile::kMaxFileSize) + " bytes)");
    }
  }
  return text;
}

}  // namespace

IniFile IniFile::Load(const std::filesystem::path& path) {
  // Non-blocking, so a named pipe in the file's place cannot hold the caller.
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    // A missing file gives an empty ini, so a first Save creates it.
    if (errno == ENOENT) return {};
    throw ReadError(path, SystemErrorText(errno));
  }
  return Parse(ReadWholeFile(path, fd.get()));
}

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  // Only a mark at the very start counts; it is remembered so that Text writes it back.
  ini.byteOrderMark_ = text.starts_with(kByteOrderMark);
  if (ini.byteOrderMark_) text.remove_prefix(kByteOrderMark.size());
  Section* current = nullptr;
  const auto keep = [&](std::string line) {
    if (current == nullptr) {
      ini.prelude_.push_back(std::move(line));
    } else {
      current->lines.push_back({std::move(line), false, {}, {}});
    }
  };
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still read; "a\r\nb" yields "a" and "b" once the '\r' is
    // dropped.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view trimmed = Trim(line);
    // Blank and comment lines are kept as written, in the prelude or in the current section.
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
      keep(std::string(line));
      continue;
    }
    if (trimmed.front() == '[' && trimmed.back() == ']') {
      // "[ Main ]" names section "Main" while its text is kept for writing back; current always
      // points at the newest section, so growth of sections_ never leaves it dangling.
      current = &ini.sections_.emplace_back(
          Section{std::string(Trim(trimmed.substr(1, trimmed.size() - 2))), std::string(line), {}});
      continue;
    }
    const auto equals = line.find('=');
    // A line without '=' or one before any section stays text and never becomes an entry.
    if (equals == std::string_view::npos || current == nullptr) {
      keep(std::string(line));
      continue;
    }
    const std::string_view before = line.substr(0, equals);
    std::string_view value = line.substr(equals + 1);
    // With a blank before '=', the blanks after it are spacing: "Key = v " gives value "v ", while
    // "Key= v" keeps " v"; min turns an all-blank value into empty.
    if (!before.empty() && kBlanks.find(before.back()) != std::string_view::npos) {
      value.remove_prefix(std::min(value.find_first_not_of(kBlanks), value.size()));
    }
    current->lines.push_back({std::string(line), true, std::string(Trim(before)), std::string(value)});
  }
  return ini;
}

IniFile::Section* IniFile::FindSection(std::string_view name) {
  auto it = std::find_if(sections_.begin(), sections_.end(),
                         [name](const Section& s) { return SameName(s.name, name); });
  return it == sections_.end() ? nullptr : &*it;
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  return const_cast<IniFile*>(this)->FindSection(name);
}

// Every section of that name is searched in order, and the first matching entry wins.
std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  for (const Section& s : sections_) {
    if (!SameName(s.name, section)) continue;
    for (const Line& line : s.lines) {
      if (line.isEntry && SameName(line.key, key)) return line.value;
    }
  }
  return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  return Find(section, key).value_or(std::string(fallback));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string value) {
  for (Section& s : sections_) {
    if (!SameName(s.name, section)) continue;
    for (Line& line : s.lines) {
      if (line.isEntry && SameName(line.key, key)) {
        // Clearing the text makes Text rebuild this entry as key=value while it keeps its place.
        line.text.clear();
        line.value = std::move(value);
        return;
      }
    }
  }
  Section* s = FindSection(section);
  // A new section goes at the end with an empty header, which Text writes as "[name]".
  if (s == nullptr) s = &sections_.emplace_back(Section{std::string(section), {}, {}});
  // A new key goes after the section's last entry, before the comments and blank lines that
  // close the section.
  const auto last = std::find_if(s->lines.rbegin(), s->lines.rend(), [](const Line& l) { return l.isEntry; });
  // base() points just after the last entry; with no entry it is the section's start, so the key
  // goes before every comment.
  s->lines.insert(last.base(), Line{{}, true, std::string(key), std::move(value)});
}

std::string IniFile::Text() const {
  std::ostringstream out;
  if (byteOrderMark_) out << kByteOrderMark;
  bool empty = true;
  for (const std::string& line : prelude_) {
    out << line << '\n';
    empty = false;
  }
  for (const Section& s : sections_) {
    if (s.header.empty()) {
      // An added section gets a blank line before it unless nothing has been written yet.
      if (!empty) out << '\n';
      out << '[' << s.name << "]\n";
    } else {
      out << s.header << '\n';
    }
    empty = false;
    for (const Line& line : s.lines) {
      // Only entries with cleared text are rebuilt; every other line is written as read, spacing
      // and comments included.
      if (line.isEntry && line.text.empty()) {
        out << line.key << '=' << line.value << '\n';
      } else {
        out << line.text << '\n';
      }
    }
  }
  return out.str();
}

void IniFile::Save(const std::filesystem::path& path, mode_t mode) const {
  WriteFileAtomically(path, Text(), mode);
}

}  // namespace harlune::platform
