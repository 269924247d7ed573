/*
 * Answers a name from the hosts file alone, and only when nsswitch.conf names files as the first
 * source of hosts. Find first refreshes the nsswitch text and checks its hosts line, then
 * refreshes the hosts text and scans it line by line for the name. Each file's text is cached with
 * its device, inode, size and modification time, and is read again only when one of these changes.
 * A missing, non-regular or oversized file counts as absent with empty text.
 */
#include "platform/messaging/HostsFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace harlune::messaging {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool SameName(std::string_view a, std::string_view b) {
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The words of one line, up to a '#' that starts a comment.
std::vector<std::string_view> Words(std::string_view line) {
  // With no '#', find returns npos and substr keeps the whole line.
  line = line.substr(0, line.find('#'));
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

template <typename EachLine>
void ForEachLine(std::string_view text, EachLine each) {
  std::size_t at = 0;
  while (at < text.size()) {
    // A last line without '\n' ends at the text's end, and at then passes size, which ends the
    // loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    each(text.substr(at, end - at));
    at = end + 1;
  }
}

}  // namespace

std::vector<asio::ip::address> AddressesInHostsText(std::string_view text, std::string_view name) {
  std::vector<asio::ip::address> addresses;
  if (name.empty()) return addresses;
  ForEachLine(text, [&](std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    // A line needs an address and at least one name; only words after the first are compared with
    // the name.
    if (words.size() < 2) return;
    if (std::none_of(words.begin() + 1, words.end(), [&](std::string_view word) { return SameName(word, name); }))
      return;
    asio::error_code invalid;
    const asio::ip::address address = asio::ip::make_address(std::string(words[0]), invalid);
    // Unparseable addresses are skipped, and an address listed for the name on several lines is
    // kept once, at its first place.
    if (invalid || std::find(addresses.begin(), addresses.end(), address) != addresses.end()) return;
    addresses.push_back(address);
  });
  return addresses;
}

bool HostsFileComesFirst(std::string_view nsswitchText) {
  bool first = false;
  ForEachLine(nsswitchText, [&](std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) return;
    // "hosts:" and its first source may also be written "hosts: files" or "hosts:files".
    std::string_view database = words[0];
    std::string_view source = words.size() > 1 ? words[1] : std::string_view{};
    const std::size_t colon = database.find(':');
    if (colon == std::string_view::npos) return;
    if (colon + 1 < database.size()) source = database.substr(colon + 1);
    // Each hosts line overwrites the result, so the last one in the file decides.
    if (database.substr(0, colon) == "hosts") first = source == "files";
  });
  return first;
}

HostsFile::HostsFile(std::string hostsPath, std::string nsswitchPath) {
  hosts_.path = std::move(hostsPath);
  nsswitch_.path = std::move(nsswitchPath);
}

void HostsFile::Refresh(Cached& file) {
  struct stat now {};
  if (::stat(file.path.c_str(), &now) != 0 || !S_ISREG(now.st_mode) ||
      static_cast<std::size_t>(now.st_size) > kMaxFileBytes) {
    file.present = false;
    file.text.clear();
    return;
  }
  if (file.present && file.device == now.st_dev && file.inode == now.st_ino && file.size == now.st_size &&
      file.modified.tv_sec == now.st_mtim.tv_sec && file.modified.tv_nsec == now.st_mtim.tv_nsec)
    return;
  std::string text(static_cast<std::size_t>(now.st_size), '\0');
  std::ifstream in(file.path, std::ios::binary);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // gcount is what was actually read, so a file that shrank after stat leaves no trailing zero
  // bytes.
  text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  // A file that stat found but that could not be opened counts as absent.
  file.present = in.is_open();
  file.device = now.st_dev;
  file.inode = now.st_ino;
  file.size = now.st_size;
  file.modified = now.st_mtim;
  file.text = file.present ? std::move(text) : std::string();
}

std::optional<std::vector<asio::ip::address>> HostsFile::Find(std::string_view name) {
  Refresh(nsswitch_);
  if (!nsswitch_.present || !HostsFileComesFirst(nsswitch_.text)) return std::nullopt;
  Refresh(hosts_);
  std::vector<asio::ip::address> addresses = AddressesInHostsText(hosts_.text, name);
  // An empty result becomes nullopt, so the caller takes the ordinary lookup.
  if (addresses.empty()) return std::nullopt;
  return addresses;
}

}  // namespace harlune::messaging
