// The quick pass of a name lookup: which addresses a hosts file gives a name, and whether the
// system's name service reads that file first.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/messaging/HostsFile.h"

namespace harlune::messaging {
namespace {

// Addresses as text, so results compare as plain strings in their order.
std::vector<std::string> Texts(const std::vector<asio::ip::address>& addresses) {
  std::vector<std::string> texts;
  for (const auto& address : addresses) texts.push_back(address.to_string());
  return texts;
}

TEST(HostsFile, EveryLineThatListsTheNameGivesItsAddressInTheFilesOrder) {
  // The text covers a commented-out line, a trailing comment, a scoped IPv6 address, an unparsable
  // address, a CRLF line end, a repeated address, an address with no names and a last line without
  // a newline.
  const std::string text =
      "127.0.0.1\tlocalhost\n"
      "# 10.0.0.9 pc1\n"
      "10.0.0.1 pc1 pc1.lan   # the first office PC\n"
      "::1 localhost ip6-localhost\n"
      "fe80::1%lo other\n"
      "not-an-address pc1\n"
      "10.0.0.2 PC1.lan Pc1\r\n"
      "10.0.0.1 pc1\n"
      "10.0.0.3\n"
      "2001:db8::7 pc1";
  struct Case {
    const char* name;
    std::vector<std::string> addresses;
  };
  const std::vector<Case> cases = {
      {"pc1", {"10.0.0.1", "10.0.0.2", "2001:db8::7"}},
      {"PC1.LAN", {"10.0.0.1", "10.0.0.2"}},
      {"localhost", {"127.0.0.1", "::1"}},
      {"ip6-localhost", {"::1"}},
      {"pc2", {}},
      {"10.0.0.3", {}},
      {"the", {}},  // words of a comment are no names
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(AddressesInHostsText(text, c.name)), c.addresses) << c.name;
}

TEST(HostsFile, OnlyAHostsLineThatNamesTheFileFirstLetsItAnswer) {
  struct Case {
    const char* text;
    bool first;
  };
  // Only the first source after "hosts:" counts, with any spacing around it, and commented lines
  // are skipped.
  const std::vector<Case> cases = {
      {"passwd: files\nhosts:          files dns\n", true},
      {"hosts: files mdns4_minimal [NOTFOUND=return] dns myhostname", true},
      {"hosts:files dns", true},
      {"  hosts:\tfiles", true},
      {"hosts: dns files", false},
      {"hosts: resolve [!UNAVAIL=return] files", false},
      {"# hosts: files dns\nhosts: dns", false},
      {"passwd: files", false},  // no hosts line: glibc asks the name servers first
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HostsFileComesFirst(c.text), c.first) << c.text;
}

TEST(HostsFile, AChangedFileIsReadAgain) {
  // The file names carry the process id, so parallel runs do not share them.
  const std::string hosts = ::testing::TempDir() + "/hl-hosts-" + std::to_string(::getpid());
  const std::string nsswitch = hosts + "-nsswitch";
  std::ofstream(nsswitch) << "hosts: files dns\n";
  std::ofstream(hosts) << "10.0.0.1 pc1\n";
  HostsFile file(hosts, nsswitch);
  ASSERT_TRUE(file.Find("pc1").has_value());
  EXPECT_EQ(Texts(*file.Find("pc1")), std::vector<std::string>{"10.0.0.1"});
  // A name missing from a file that answers gives no value, the same as a file that does not
  // answer.
  EXPECT_FALSE(file.Find("pc2").has_value());
  // The new text is longer than the old, so the file differs in size as well as content, and Find
  // must pick up the new pc1 line.
  std::ofstream(hosts) << "10.0.0.2 pc2 pc1\n# longer than before\n";
  EXPECT_EQ(Texts(*file.Find("pc1")), std::vector<std::string>{"10.0.0.2"});
  // With dns first, the file no longer answers, even for a name it lists.
  std::ofstream(nsswitch) << "hosts: dns [NOTFOUND=return] files\n";
  EXPECT_FALSE(file.Find("pc1").has_value());
  std::remove(hosts.c_str());
  std::remove(nsswitch.c_str());
  // With both files removed, a new HostsFile finds nothing.
  EXPECT_FALSE(HostsFile(hosts, nsswitch).Find("pc1").has_value());
}

}  // namespace
}  // namespace harlune::messaging
