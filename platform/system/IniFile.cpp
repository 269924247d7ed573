#include "platform/system/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/system/AtomicFile.h"
#include "platform/system/SystemError.h"

namespace harlune::platform {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

IniFile IniFile::Load(const std::filesystem::path& path) {
  IniFile ini;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT || !std::filesystem::exists(path)) return ini;
    throw std::runtime_error("Unable to read " + path.string() + " " + SystemErrorText(errno));
  }
  std::string line;
  Section* current = nullptr;
  while (std::getline(in, line)) {
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';' || text.front() == '#') continue;
    if (text.front() == '[' && text.back() == ']') {
      const std::string name(Trim(text.substr(1, text.size() - 2)));
      current = ini.FindSection(name);
      if (current == nullptr) current = &ini.sections_.emplace_back(Section{name, {}});
      continue;
    }
    const auto equals = text.find('=');
    if (equals == std::string_view::npos || current == nullptr) continue;
    current->entries.emplace_back(std::string(Trim(text.substr(0, equals))),
                                  std::string(text.substr(equals + 1)));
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

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return std::nullopt;
  for (const auto& [name, value] : s->entries) {
    if (SameName(name, key)) return value;
  }
  return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  return Find(section, key).value_or(std::string(fallback));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string value) {
  Section* s = FindSection(section);
  if (s == nullptr) s = &sections_.emplace_back(Section{std::string(section), {}});
  for (auto& [name, old] : s->entries) {
    if (SameName(name, key)) {
      old = std::move(value);
      return;
    }
  }
  s->entries.emplace_back(std::string(key), std::move(value));
}

std::string IniFile::Text() const {
  std::ostringstream out;
  bool first = true;
  for (const Section& s : sections_) {
    if (!first) out << "\n";
    first = false;
    out << '[' << s.name << "]\n";
    for (const auto& [name, value] : s.entries) out << name << '=' << value << '\n';
  }
  return out.str();
}

void IniFile::Save(const std::filesystem::path& path, mode_t mode) const {
  WriteFileAtomically(path, Text(), mode);
}

}  // namespace harlune::platform
