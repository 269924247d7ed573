#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "agent/CheckHandlers.h"
#include "agent/WebsiteCheck.h"
#include "platform/net/HttpGet.h"
#include "tests/checks/CheckTestSupport.h"
#include "tests/checks/PrivateNamespaces.h"
#include "tests/checks/TinyHttpServer.h"

namespace harlune::agent::testing {
namespace {

namespace key = protocol::key;
using std::chrono::milliseconds;
using harlune::testing::TinyHttpServer;

std::string RefusedUrl() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);  // nothing listens there now
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
}

messaging::CommandMessage WebsiteMessage(const std::string& url) {
  return MessageWith(protocol::cmd::TestWebsite, key::Website, url);
}

TEST(Website, AnswersByStatusCode) {
  TinyHttpServer server;
  const struct {
    std::string url;
    int64_t replied;
    std::string responseLine;
  } cases[] = {
      {server.Url("/200"), 0, "Website response code: 200 - response string: OK"},
      {server.Url("/204"), 0, "Website response code: 204 - response string: No Content"},
      {server.Url("/cut"), 0, "Website response code: 200 - response string: OK"},  // the status counts
      {server.Url("/301"), 1, "Website response code: 301 - response string: Moved Permanently"},
      {server.Url("/404"), 1, "Website response code: 404 - response string: Not Found"},
      {server.Url("/500"), 1, "Website response code: 500 - response string: Internal Server Error"},
  };
  for (const auto& item : cases) {
    RecordingAgent agent;
    auto message = WebsiteMessage(item.url);
    TestWebsite(agent, message, milliseconds(10000));
    EXPECT_EQ(ResultOf(message, key::WebsiteReplied), item.replied) << item.url;
    EXPECT_EQ(agent.Lines(), (std::vector<std::string>{"Checking website: " + item.url, item.responseLine}));
  }
  EXPECT_EQ(server.Requests(), 6);  // the redirect was not followed
}

TEST(Website, UnreachableSilentAndForeignAddressesAnswerNo) {
  TinyHttpServer server;
  const std::string cases[] = {RefusedUrl(), server.Url("/silent"), "file:///etc/hostname",
                               "ftp://127.0.0.1/", "", "not a url at all"};
  for (const auto& url : cases) {
    RecordingAgent agent;
    auto message = WebsiteMessage(url);
    TestWebsite(agent, message, milliseconds(500));
    EXPECT_EQ(ResultOf(message, key::WebsiteReplied), 1) << url;
    ASSERT_EQ(agent.Lines().size(), 2U);
    EXPECT_TRUE(agent.Lines()[1].starts_with("Website response code: 0 - response string: ")) << agent.Lines()[1];
  }
}

TEST(Website, CredentialsInTheAddressAreNotLogged) {
  TinyHttpServer server;
  RecordingAgent agent;
  auto message = WebsiteMessage("http://admin:s3cret@127.0.0.1:" + server.Url("/200").substr(17));
  TestWebsite(agent, message, milliseconds(10000));
  EXPECT_EQ(ResultOf(message, key::WebsiteReplied), 0);
  EXPECT_EQ(agent.Lines().front(), "Checking website: " + server.Url("/200"));
  for (const auto& line : agent.Lines()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

// The hosts file knows the test server only by the ASCII form of "bücher.harlune.test", so an
// address with the name as typed reaches it only when the host was converted. The test program,
// like the service, runs without a locale.
TEST(Website, HostNamesWithNonAsciiLettersAreReachedThroughTheirAsciiForm) {
  TinyHttpServer server;
  const std::string port = server.Url("").substr(std::string("http://127.0.0.1:").size());
  const std::string why = InPrivateNamespaces("127.0.0.1 localhost xn--bcher-kva.harlune.test\n", OwnNetwork::No, [&] {
    const struct {
      std::string url;
      int64_t replied;
      std::string responseLine;
      std::string logged;  // the address as the log shows it, when not the address itself
    } cases[] = {
        {"http://b\xC3\xBC" "cher.harlune.test:" + port + "/200", 0, "Website response code: 200 - response string: OK", ""},
        {"http://B\xC3\x9C" "CHER.harlune.test:" + port + "/204", 0,
         "Website response code: 204 - response string: No Content", ""},
        {"http://bu\xCC\x88" "cher.harlune.test:" + port + "/200", 0,  // u and a combining diaeresis
         "Website response code: 200 - response string: OK", ""},
        {"http://xn--bcher-kva.harlune.test:" + port + "/200", 0, "Website response code: 200 - response string: OK", ""},
        {"http://b\xC3\xBC" "cher.harlune.test:" + port + "/404", 1,
         "Website response code: 404 - response string: Not Found", ""},
        {"http://admin:s3cret@b\xC3\xBC" "cher.harlune.test:" + port + "/200", 0,
         "Website response code: 200 - response string: OK",
         "http://b\xC3\xBC" "cher.harlune.test:" + port + "/200"},
        {"http://b\xFF" "cher.harlune.test:" + port + "/200", 1,
         "Website response code: 0 - response string: Failed to convert b\xFF" "cher.harlune.test to ACE; "
         "string encoding error",
         ""},
    };
    for (const auto& item : cases) {
      RecordingAgent agent;
      auto message = WebsiteMessage(item.url);
      TestWebsite(agent, message, milliseconds(10000));
      EXPECT_EQ(ResultOf(message, key::WebsiteReplied), item.replied) << item.url;
      EXPECT_EQ(agent.Lines(), (std::vector<std::string>{
                                   "Checking website: " + (item.logged.empty() ? item.url : item.logged),
                                   item.responseLine}));
    }
  });
  if (!why.empty()) GTEST_SKIP() << why;
  EXPECT_EQ(server.Requests(), 6);
}

TEST(UrlWithoutCredentials, RemovesUserAndPasswordOnly) {
  const struct {
    std::string url;
    std::string logged;
  } cases[] = {
      {"http://user:pw@host/path", "http://host/path"},
      {"https://user@host:8443/a?b=c@d", "https://host:8443/a?b=c@d"},
      {"http://u:p@ss@host/", "http://host/"},
      // A password with "/", "?" or "#" typed unencoded: no parser finds the host, the log
      // hides up to the last "@" all the same.
      {"http://user:pa/ss@host/", "http://host/"},
      {"http://user:pa#ss@host/x", "http://host/x"},
      {"http://user:pa?ss@host", "http://host"},
      {"http://user:12/34@host/", "http://host/"},
      {"user:pw@host/x", "host/x"},
      {"http://host/mail@example.com", "http://host/mail@example.com"},
      {"http://host", "http://host"},
      {"", ""},
  };
  for (const auto& item : cases) EXPECT_EQ(platform::UrlWithoutCredentials(item.url), item.logged) << item.url;
}

}  // namespace
}  // namespace harlune::agent::testing
