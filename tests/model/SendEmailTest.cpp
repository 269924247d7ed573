/*
 * Tests the e-mail sending code at three levels: the pure helpers that split a message into lines
 * and map a port text to a security mode, argument checks, and whole conversations with a scripted
 * SMTP server run as a child process. The fixture makes one self-signed certificate per suite with
 * openssl, so the TLS cases can either trust it through caFile or leave it untrusted. Options,
 * Send and SendError wrap SendEmail with short timeouts and fixed addresses. Each conversation
 * test then checks the server's event lines with WaitFor and Saw. WaitFor reads new lines from the
 * child, while Saw only searches lines already read.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "tests/fixtures/SmtpServerProcess.h"
#include "tests/fixtures/TempFolder.h"
#include "console/model/SendEmail.h"

using namespace harlune::model;
using harlune::platform::SmtpError;
using harlune::platform::SmtpOptions;
using harlune::test::SmtpServerProcess;

namespace {

constexpr const char* kUser = "alice";
// SendError checks that this text never appears in any error message.
constexpr const char* kPassword = "s3cret-pw";  // the test server's account
constexpr const char* kSender = "Harlune";
constexpr const char* kRecipient = "bob@example.com";

// Forks a child that runs args[0], looked up on PATH, then waits for it. The helper fails unless
// the child exits normally with status 0. A failed exec exits with 127, and a child killed by a
// signal fails WIFEXITED, so both fail the assertion. ASSERT in a void helper only returns from
// the helper, so the caller goes on.
void RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  // argv points into the strings' own buffers, so args must stay alive until execvp. The trailing
  // nullptr ends the list as execvp requires.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[0] << " failed";
}

class SendEmailTest : public ::testing::Test {
 protected:
  // A self-signed certificate for 127.0.0.1, made once for all TLS cases.
  static void SetUpTestSuite() {
    // The folder lives for the whole suite and is removed with both files when TearDownTestSuite
    // resets certs_.
    certs_ = std::make_unique<harlune::testing::TempFolder>();
    RunProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", KeyFile(), "-out", CertFile(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
         "subjectAltName=IP:127.0.0.1", "-batch"});
  }
  static void TearDownTestSuite() { certs_.reset(); }
  // CertFile and KeyFile dereference certs_, so they are only usable between SetUpTestSuite and
  // TearDownTestSuite.
  static std::string CertFile() { return (certs_->path() / "cert.pem").string(); }
  static std::string KeyFile() { return (certs_->path() / "key.pem").string(); }

  static SmtpOptions Options(const SmtpServerProcess& server, bool plain) {
    SmtpOptions options;
    options.connectTimeout = std::chrono::seconds(5);
    // The one-second reply timeout lets the silent-server case fail well inside its 15-second
    // bound, which the 20-second total timeout alone would not.
    options.replyTimeout = std::chrono::seconds(1);
    options.totalTimeout = std::chrono::seconds(20);
    // Only the plain cases mark the server's port as plain. The SmtpPort cases show that a port
    // text other than 25 or 587 maps to implicit TLS.
    if (plain) options.plainPort = server.Port();
    return options;
  }

  // Sends with a fixed sender, recipient, subject and host. The body has a leading CRLF, quotes, a
  // line that starts with a dot and a bare LF, and kExpectedContent is what it must turn into. A
  // refusal returns false, while a dropped or silent server throws SmtpError.
  static bool Send(const SmtpServerProcess& server, bool plain, const std::string& user = kUser,
                   const std::string& password = kPassword, const std::string& caFile = {}) {
    SmtpOptions options = Options(server, plain);
    // An empty caFile adds no trust anchor, so the self-signed certificate is refused.
    options.caFile = caFile;
    return SendEmail(user, password, kSender, kRecipient, "Job failed", "127.0.0.1", server.Port(),
                     "\r\nThe job \"Disk C\" failed at 10:15:00.\r\n.Dot line\nLast line", options);
  }

  // The error that sending raises; it must never show the password.
  static std::string SendError(const SmtpServerProcess& server, bool plain, const std::string& caFile = {}) {
    // Returns "no error" whenever Send returns, whether true or false, so callers that look for an
    // error text then fail.
    try {
      Send(server, plain, kUser, kPassword, caFile);
    } catch (const SmtpError& e) {
      EXPECT_EQ(std::string(e.what()).find(kPassword), std::string::npos);
      return e.what();
    }
    return "no error";
  }

  static inline std::unique_ptr<harlune::testing::TempFolder> certs_;
};

// Traced from Send's body: the leading CRLF gives the empty line after the Subject header, just as
// "\r\nafter a break" does in the MessageLines cases. The bare LF before "Last line" becomes CRLF,
// every line ends with CRLF, and the dot line arrives with its single dot.
const char* const kExpectedContent =
    "Subject: Job failed\r\n\r\nThe job \"Disk C\" failed at 10:15:00.\r\n.Dot line\r\nLast line\r\n";

}  // namespace

// CR, LF and CRLF each end a line. A trailing break adds no empty line, and an empty body leaves
// only the subject line. Each character of a CRLF inside the subject becomes a space, so
// "Two\r\nlines" gives two spaces.
TEST(MessageLines, SubjectLineThenTheBodysLines) {
  const struct {
    const char* subject;
    const char* body;
    std::vector<std::string> lines;
  } cases[] = {
      {"Hi", "one line", {"Subject: Hi", "one line"}},
      {"Hi", "", {"Subject: Hi"}},
      {"Hi", "\r\nafter a break", {"Subject: Hi", "", "after a break"}},
      {"Hi", "a\rb\nc\r\nd\r\n", {"Subject: Hi", "a", "b", "c", "d"}},
      {"Hi", "a\n\nb", {"Subject: Hi", "a", "", "b"}},
      {"Two\r\nlines", "x", {"Subject: Two  lines", "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildMessageLines(c.subject, c.body), c.lines) << c.body;
}

// Whitespace around the text is ignored, and only exactly 25 and 587 are special. "2 5", "250",
// "5870" and the empty text all fall back to implicit TLS. IsPlainSmtpPort is true exactly for the
// StartTlsWhenOffered ports.
TEST(SmtpPort, Port25StartsPlainPort587DemandsStartTlsTheRestSpeakTls) {
  using harlune::platform::SmtpSecurity;
  const struct {
    const char* port;
    SmtpSecurity security;
  } cases[] = {{"25", SmtpSecurity::StartTlsWhenOffered},  {" 25 ", SmtpSecurity::StartTlsWhenOffered},
               {"\t25", SmtpSecurity::StartTlsWhenOffered}, {"587", SmtpSecurity::StartTlsRequired},
               {" 587 ", SmtpSecurity::StartTlsRequired},  {"465", SmtpSecurity::ImplicitTls},
               {"", SmtpSecurity::ImplicitTls},            {"250", SmtpSecurity::ImplicitTls},
               {"2 5", SmtpSecurity::ImplicitTls},         {"5870", SmtpSecurity::ImplicitTls}};
  for (const auto& c : cases) {
    EXPECT_EQ(harlune::platform::SmtpSecurityOf(c.port), c.security) << c.port;
    EXPECT_EQ(harlune::platform::IsPlainSmtpPort(c.port), c.security == SmtpSecurity::StartTlsWhenOffered) << c.port;
  }
}

TEST_F(SendEmailTest, PlainConversationWithLogin) {
  SmtpServerProcess server("accept");
  EXPECT_TRUE(Send(server, true));
  // Reading up to QUIT collects every earlier event, so the Saw checks below see the whole
  // conversation.
  ASSERT_TRUE(server.WaitFor("QUIT"));
  EXPECT_TRUE(server.Saw("EHLO "));
  EXPECT_TRUE(server.Saw("AUTH alice accepted"));
  // The SIZE offered in MAIL must equal the byte length of the content that DATA then carries.
  EXPECT_TRUE(server.Saw("MAIL Harlune SIZE=" + std::to_string(std::string(kExpectedContent).size())));
  EXPECT_TRUE(server.Saw("RCPT bob@example.com"));
  std::string content;
  for (const std::string& e : server.Events()) {
    // The DATA event carries the content in hex after "DATA ". If several such events appear, the
    // last one wins.
    if (e.rfind("DATA ", 0) == 0) content = harlune::test::DecodeHex(e.substr(5));
  }
  EXPECT_EQ(content, kExpectedContent);
}

TEST_F(SendEmailTest, NoLoginWithoutUserOrPassword) {
  SmtpServerProcess server("accept");
  // With an empty user and password the client skips AUTH and still delivers.
  EXPECT_TRUE(Send(server, true, "", ""));
  ASSERT_TRUE(server.WaitFor("QUIT"));
  EXPECT_FALSE(server.Saw("AUTH"));
  EXPECT_TRUE(server.Saw("DATA "));
}

TEST_F(SendEmailTest, RefusedRecipientGivesFalseAndStillQuits) {
  SmtpServerProcess server("refuse-rcpt");
  // A refused recipient is a false result, not an exception, and the client still ends the session
  // with QUIT.
  EXPECT_FALSE(Send(server, true));
  EXPECT_TRUE(server.WaitFor("QUIT"));
  EXPECT_TRUE(server.Saw("RCPT bob@example.com"));
  EXPECT_FALSE(server.Saw("DATA "));
}

TEST_F(SendEmailTest, RefusedLoginGivesFalseAndSendsNothing) {
  SmtpServerProcess server("refuse-login");
  EXPECT_FALSE(Send(server, true));
  EXPECT_TRUE(server.WaitFor("AUTH alice refused"));
  // MAIL is waited for for one second, and its absence shows that nothing is sent after a refused
  // login.
  EXPECT_FALSE(server.WaitFor("MAIL", std::chrono::seconds(1)));
}

TEST_F(SendEmailTest, DroppedConnectionRaises) {
  SmtpServerProcess server("drop");
  const std::string error = SendError(server, true);
  EXPECT_NE(error.find("Unable to send the e-mail through 127.0.0.1"), std::string::npos) << error;
  EXPECT_TRUE(server.WaitFor("DROPPED"));
}

TEST_F(SendEmailTest, SilentServerTimesOut) {
  SmtpServerProcess server("silent");
  const auto start = std::chrono::steady_clock::now();
  const std::string error = SendError(server, true);
  EXPECT_NE(error.find("Unable to send the e-mail through 127.0.0.1"), std::string::npos) << error;
  // A client that only stopped at the 20-second total timeout would exceed this bound, so the
  // reply timeout must end the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));  // bounded, not a speed test
  EXPECT_TRUE(server.WaitFor("CONNECTED"));
}

TEST_F(SendEmailTest, ImplicitTlsWithATrustedCertificate) {
  // Given a certificate, the server speaks TLS from the first byte. Passing the same certificate
  // as caFile makes the client trust it.
  SmtpServerProcess server("accept", CertFile(), KeyFile());
  EXPECT_TRUE(Send(server, false, kUser, kPassword, CertFile()));
  ASSERT_TRUE(server.WaitFor("QUIT"));
  EXPECT_TRUE(server.Saw("AUTH alice accepted"));
  EXPECT_TRUE(server.Saw("DATA "));
}

TEST_F(SendEmailTest, ImplicitTlsRefusesAnUntrustedCertificate) {
  SmtpServerProcess server("accept", CertFile(), KeyFile());
  const std::string error = SendError(server, false);
  // Without caFile the self-signed certificate fails verification, and the error text says so.
  EXPECT_NE(error.find("certificate"), std::string::npos) << error;
  EXPECT_FALSE(server.Saw("AUTH"));
}

TEST_F(SendEmailTest, TlsRefusedRecipientGivesFalse) {
  SmtpServerProcess server("refuse-rcpt", CertFile(), KeyFile());
  EXPECT_FALSE(Send(server, false, kUser, kPassword, CertFile()));
  EXPECT_TRUE(server.WaitFor("QUIT"));
}

// A server that offers STARTTLS: on the submission port the client must take it, on the plain port
// it takes it when offered; either way the login travels only inside TLS.
TEST_F(SendEmailTest, StartTlsOnThePlainAndTheSubmissionPort) {
  // When submission is false the port is marked plain, so STARTTLS is taken because it is offered.
  // When it is true the port is marked as the submission port, so STARTTLS is demanded.
  for (const bool submission : {false, true}) {
    SmtpServerProcess server("accept", CertFile(), KeyFile(), /*starttls=*/true);
    SmtpOptions options = Options(server, !submission);
    if (submission) options.submissionPort = server.Port();
    options.caFile = CertFile();
    EXPECT_TRUE(SendEmail(kUser, kPassword, kSender, kRecipient, "s", "127.0.0.1", server.Port(), "b", options))
        << submission;
    ASSERT_TRUE(server.WaitFor("QUIT")) << submission;
    const auto& events = server.Events();
    const auto starttls = std::find(events.begin(), events.end(), "STARTTLS");
    const auto auth = std::find(events.begin(), events.end(), "AUTH alice accepted");
    ASSERT_NE(starttls, events.end()) << submission;
    // The STARTTLS event must come before the accepted login, so the password only crosses the
    // encrypted connection.
    EXPECT_LT(starttls, auth) << submission;
    EXPECT_TRUE(server.Saw("DATA ")) << submission;
  }
}

TEST_F(SendEmailTest, TheSubmissionPortWithoutStartTlsSendsNothing) {
  SmtpServerProcess server("accept");
  SmtpOptions options = Options(server, false);
  // The server offers no STARTTLS here, so on a submission port SendEmail must throw rather than
  // go on in clear text.
  options.submissionPort = server.Port();
  try {
    SendEmail(kUser, kPassword, kSender, kRecipient, "s", "127.0.0.1", server.Port(), "b", options);
    ADD_FAILURE() << "sent without TLS";
  } catch (const SmtpError& error) {
    EXPECT_NE(std::string(error.what()).find("STARTTLS"), std::string::npos) << error.what();
  }
  // This wait for AUTH also reads every event the server sends within that second, so the MAIL
  // check below sees them.
  EXPECT_FALSE(server.WaitFor("AUTH", std::chrono::seconds(1)));
  EXPECT_FALSE(server.Saw("MAIL"));
}

// A refusal brings the server's reply back, with the password blanked out should it echo it.
TEST_F(SendEmailTest, ARefusalCarriesTheServersReply) {
  const struct {
    const char* mode;
    const char* reply;
  } cases[] = {
      {"refuse-login", "535 5.7.8 Authentication credentials invalid"},
      {"refuse-login-echo", "535 5.7.8 Wrong password ***"},
      {"refuse-mail", "530 5.7.0 Must issue a STARTTLS command first"},
      {"refuse-rcpt", "550 5.1.1 No such user here"},
  };
  for (const auto& c : cases) {
    SmtpServerProcess server(c.mode);
    // SendEmail fills the optional report with the server's refusing reply. In the echo case the
    // password's place shows as ***.
    harlune::platform::SmtpReport refusal;
    EXPECT_FALSE(SendEmail(kUser, kPassword, kSender, kRecipient, "s", "127.0.0.1", server.Port(), "b",
                           Options(server, true), &refusal))
        << c.mode;
    EXPECT_EQ(refusal.reply, c.reply) << c.mode;
  }
}

// Each case has one text that is empty, malformed or carries CR/LF that could add SMTP commands: a
// host with a slash or @, a non-numeric port or one above 65535, or an injected line in sender or
// recipient. SendEmail must throw SmtpError for each. No options are passed, so the defaults
// apply.
TEST(SendEmailArguments, TextsThatWouldChangeTheRequestAreRefused) {
  const struct {
    const char* host;
    const char* port;
    const char* sender;
    const char* recipient;
  } cases[] = {
      {"", "25", "Harlune", "bob@example.com"},
      {"mail.example.com/x", "25", "Harlune", "bob@example.com"},
      {"user@mail.example.com", "25", "Harlune", "bob@example.com"},
      {"mail.example.com", "2x5", "Harlune", "bob@example.com"},
      {"mail.example.com", "70000", "Harlune", "bob@example.com"},
      {"mail.example.com", "25", "Harlune\r\nRCPT TO:<eve@example.com>", "bob@example.com"},
      {"mail.example.com", "25", "Harlune", "bob@example.com\r\nDATA"},
      {"mail.example.com", "25", "Harlune", ""},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(SendEmail("u", "p", c.sender, c.recipient, "s", c.host, c.port, "b"), SmtpError)
        << c.host << " " << c.port << " " << c.sender << " " << c.recipient;
  }
}
