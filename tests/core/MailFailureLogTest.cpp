// A master whose mail server refuses or fails: each failed notification run logs why in one line
// (the server's reply or the TLS error, never the password), the same failure again is only
// counted, and the count is logged once mail goes out again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "console/core/AdminTexts.h"
#include "tests/core/CoreFixture.h"
#include "tests/fixtures/SmtpServerProcess.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::testing {
namespace {

constexpr const char* kMailPassword = "s3cret-pw";  // the test server's account

class MailFailureLogTest : public CoreFixture {
 protected:
  void WriteMailSettings(const std::string& port) {
    model::THLAdminCB settings;
    settings.ReadSettings();
    settings.SMTPServer = "127.0.0.1";
    settings.SMTPPort = port;
    settings.SMTPUser = "alice";
    settings.SMTPPassword = kMailPassword;
    settings.SMTPMailFrom = "harlune@example.com";
    settings.WriteSettings();
  }
  // A user who takes mail and one notification row waiting for a run.
  static void AddPendingMail(model::TDBInterface& db) {
    db.LoadUsers();
    model::THLUser& user = db.UserList.GetItem(0);
    user.SMTPEmail = "admin@example.com";
    user.Selected = true;
    db.UpdateUser(user);
    model::THLNotification notification;
    notification.UserId = user.Id;
    db.AddNotification(notification);
  }
  std::vector<std::string> MailLines() {
    std::vector<std::string> lines;
    for (const std::string& text : LogTexts())
      if (text.find("e-mail") != std::string::npos || text.find("E-mail") != std::string::npos) lines.push_back(text);
    return lines;
  }
  // Waits until the run under way has ended and the console has taken its outcome.
  void AwaitRun() {
    ASSERT_TRUE(ProcessUntil([this] { return !core_->NotificationRunUnderway(); }, std::chrono::seconds(60)));
    ProcessUntil([] { return false; }, std::chrono::milliseconds(300));  // the outcome is posted before the end
  }
  void RunMail() {
    core_->StartNotificationThread();
    AwaitRun();
  }
  static std::string MakeCertificate(const TempFolder& folder, const std::string& name) {
    const std::string base = (folder / name).string();
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
                                base + ".key -out " + base + ".pem -days 2 -subj /CN=127.0.0.1 -addext " +
                                "subjectAltName=IP:127.0.0.1 -batch >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl failed");
    return base;
  }
};

TEST_F(MailFailureLogTest, EachFailureIsSaidOnceThenCounted) {
  TempFolder certs;
  const std::string trusted = MakeCertificate(certs, "trusted");
  const std::string untrusted = MakeCertificate(certs, "untrusted");
  struct Case {
    const char* what;
    const char* mode;
    bool tls;  // TLS from the first byte with a certificate the console does not trust
    const char* said;
  } cases[] = {
      {"wrong password", "refuse-login", false, "535 5.7.8 Authentication credentials invalid"},
      {"STARTTLS demanded", "refuse-mail", false, "530 5.7.0 Must issue a STARTTLS command first"},
      {"TLS handshake refused", "accept", true, "certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::SmtpServerProcess failing(c.mode, c.tls ? untrusted + ".pem" : "", c.tls ? untrusted + ".key" : "");
    // Where the mail goes once it works again: TLS from the first byte, with a trusted certificate.
    test::SmtpServerProcess accepting("accept", trusted + ".pem", trusted + ".key");
    WriteMailSettings(failing.Port());
    Seed([](model::TDBInterface& db) {
      AddUserAndAgent(db);
      AddPendingMail(db);
    });
    core::TAdminCoreOptions options = Options();
    if (!c.tls) options.Smtp.plainPort = failing.Port();
    options.Smtp.caFile = trusted + ".pem";
    options.Smtp.replyTimeout = std::chrono::seconds(5);
    core_ = std::make_unique<core::TAdminCore>(prompts_, view_, options);
    core_->FormActivate();  // the master's start-up runs the mail once
    AwaitRun();
    RunMail();
    std::vector<std::string> lines = MailLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("E-mail notifications could not be sent: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find(kMailPassword), std::string::npos) << lines[0];
    EXPECT_EQ(Single("SELECT COUNT(*) FROM HLNotifications"), "1");

    // The mail goes out again: the repeat is counted once.
    core_->Settings->SetSMTPPort(accepting.Port());
    RunMail();
    lines = MailLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], core::text::MailFailedAgain(1));
    EXPECT_EQ(Single("SELECT COUNT(*) FROM HLNotifications"), "0");

    core_.reset();
    console_.reset();  // a fresh database for the next case
    console_ = std::make_unique<ConsoleDatabase>();
    console_->NewInterface()->CreateOrUpgradeDatabase(true);
  }
}

// A server that takes the connection and never greets: libcurl's words for the time-out carry the
// milliseconds it waited, which differ from run to run; the failure is the same one all the same.
TEST_F(MailFailureLogTest, ASilentServerIsOneFailureWhateverFiguresItsTextCarries) {
  auto silent = std::make_unique<test::SmtpServerProcess>("silent");
  WriteMailSettings(silent->Port());
  Seed([](model::TDBInterface& db) {
    AddUserAndAgent(db);
    AddPendingMail(db);
  });
  core::TAdminCoreOptions options = Options();
  options.Smtp.plainPort = silent->Port();
  options.Smtp.connectTimeout = std::chrono::milliseconds(300);  // the greeting is part of the connection
  core_ = std::make_unique<core::TAdminCore>(prompts_, view_, options);
  core_->FormActivate();  // the first of four runs
  AwaitRun();
  for (int run = 2; run <= 4; ++run) RunMail();
  std::vector<std::string> lines = MailLines();
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("timed out after "), std::string::npos) << lines[0];
  EXPECT_EQ(Single("SELECT COUNT(*) FROM HLNotifications"), "1");

  // Another kind of failure (the server gone: nothing listens on its port) is said at once, after
  // the count of the one it takes the place of.
  silent.reset();
  RunMail();
  lines = MailLines();
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1], core::text::MailFailedAgain(3));
  EXPECT_NE(lines[2].find("onnect"), std::string::npos) << lines[2];
}

}  // namespace
}  // namespace harlune::testing
