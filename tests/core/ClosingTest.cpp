// The closing wait and a notification run under way: the database interface outlives the run.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/core/CoreFixture.h"

namespace harlune::testing {
namespace {

// A TCP port on 127.0.0.1 that takes connections into its backlog and never says a word, like a
// mail server that hangs.
class SilentServer {
 public:
  SilentServer() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 8) != 0) {
      throw std::runtime_error("cannot listen");
    }
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { close(fd_); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  uint16_t Port() const { return port_; }

 private:
  int fd_;
  uint16_t port_ = 0;
};

class ClosingTest : public CoreFixture {};

TEST_F(ClosingTest, ClosingWaitsForTheNotificationRunBeforeTheDatabaseGoes) {
  SilentServer mailServer;
  {
    model::THLAdminCB settings;
    settings.ReadSettings();
    settings.SMTPServer = "127.0.0.1";
    settings.SMTPPort = std::to_string(mailServer.Port());
    settings.WriteSettings();
  }
  Seed([](model::TDBInterface& db) {
    AddUserAndAgent(db);
    db.LoadUsers();
    model::THLUser& user = db.UserList.GetItem(0);
    user.SMTPEmail = "admin@example.com";
    db.UpdateUser(user);
    model::THLNotification notification;
    notification.UserId = user.Id;
    db.AddNotification(notification);
  });
  core::TAdminCoreOptions options = Options();
  options.Smtp.plainPort = std::to_string(mailServer.Port());
  options.Smtp.replyTimeout = std::chrono::seconds(2);
  core_ = std::make_unique<core::TAdminCore>(prompts_, view_, options);
  core_->FormActivate();
  ASSERT_TRUE(core_->NotificationRunUnderway()) << "the master's start-up starts a mail run";

  bool runEndedFirst = false;
  QObject::connect(core_.get(), &core::TAdminCore::Closed, [&] { runEndedFirst = !core_->NotificationRunUnderway(); });
  core_->Close();
  ASSERT_TRUE(ProcessUntil([this] { return view_.CloseCalls == 1; }, std::chrono::seconds(30)));
  EXPECT_TRUE(runEndedFirst);
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLNotifications"), "1") << "a failed send keeps its row";
}

}  // namespace
}  // namespace harlune::testing
