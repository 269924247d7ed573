#pragma once
// The quick pass of a name lookup: the addresses the hosts file gives a name, read without
// asking any name server, so that a name listed there is never queued behind lookups that wait
// on a slow one. Used only where the system's name service reads the hosts file first (as
// glibc's does with "hosts: files ..." in nsswitch.conf, the usual line); elsewhere the name
// goes the ordinary way. Both files are read again when they change, each up to kMaxFileBytes.

#include <asio/ip/address.hpp>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace harlune::messaging {

// The addresses of every line of a hosts file that lists name (in any letter case), in the
// order of the file, each once; lines that do not parse are skipped.
std::vector<asio::ip::address> AddressesInHostsText(std::string_view text, std::string_view name);

// Whether an nsswitch.conf text has the hosts file as the first source of host names.
bool HostsFileComesFirst(std::string_view nsswitchText);

class HostsFile {
 public:
  HostsFile(std::string hostsPath = "/etc/hosts", std::string nsswitchPath = "/etc/nsswitch.conf");

  // The addresses the hosts file gives name, or nothing when it gives none or is not read
  // first (the name must then be looked up the ordinary way).
  std::optional<std::vector<asio::ip::address>> Find(std::string_view name);

  static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

 private:
  // One file as last read, and what identified that version of it.
  struct Cached {
    std::string path;
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::string text;
  };
  static void Refresh(Cached& file);

  Cached hosts_;
  Cached nsswitch_;
};

}  // namespace harlune::messaging
