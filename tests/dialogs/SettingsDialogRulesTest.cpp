// The settings dialog's rules: bounds, the checks, the trailing delimiter, the overwrite question
// of a first start, the copy-back and folder creation, and the test e-mail.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "console/core/SettingsDialogRules.h"
#include "console/model/DatabaseInUse.h"
#include "platform/database/Connection.h"
#include "platform/system/ComputerName.h"
#include "tests/fixtures/OtherProgram.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::core {
namespace {

namespace fs = std::filesystem;

// The fixture points the XDG data folder at a temporary folder for each test and removes the
// variable afterwards. A second temporary folder serves as the database folder.
class SettingsDialogRules : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_DATA_HOME", (data_.path() / "data").c_str(), 1); }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }

  // Default settings turned into fields, with the location set to the existing temporary folder,
  // so the checks and the copy-back succeed.
  TSettingsFields Valid() {
    model::THLAdminCB settings;
    TSettingsFields fields = SettingsFieldsFrom(settings);
    fields.DatabaseLocation = folder_.folder();
    return fields;
  }
  // A small file under the database file name is enough for the checks that only look for the
  // file.
  void PutDatabaseFile() { std::ofstream(folder_ / kDatabaseFileName) << "db"; }

  testing::TempFolder data_;
  testing::TempFolder folder_;
};

// Reading clamps each value to its nearest bound: port 0 becomes 1, history 5000 becomes 1000,
// timeout 1 becomes 3, disk space 0 becomes 1, uptime 1000 becomes 999. In-range values such as
// 99, 80 and 4 pass through.
TEST_F(SettingsDialogRules, ValuesOutsideTheBoundsAreHeldAtTheNearest) {
  model::THLAdminCB settings;
  settings.FirebirdPort = 0;
  settings.GUILogEntryHist = 5000;
  settings.JobCommandTimeout = 1;
  settings.SetDefaultMaxCPUUsage(99);
  settings.SetDefaultMaxMemoryUseage(80);
  settings.SetDefaultMinDiskSpace(0);
  settings.SetDefaultMaxUptime(1000);
  settings.SetDefaultMaxFileAge(4);
  const TSettingsFields fields = SettingsFieldsFrom(settings);
  EXPECT_EQ(fields.Port, 1);
  EXPECT_EQ(fields.GUILogHistory, 1000);
  EXPECT_EQ(fields.AgentTimeout, 3);
  EXPECT_EQ(fields.DefaultMaxCPUUsage, 99);
  EXPECT_EQ(fields.DefaultMaxMemUsage, 80);
  EXPECT_EQ(fields.DefaultMinDiskSpace, 1);
  EXPECT_EQ(fields.DefaultMaxUptime, 999);
  EXPECT_EQ(fields.DefaultMaxFileAge, 4);

  // Writing back clamps as well: CPU 2 becomes 5 and folder size 5000 becomes 999. The port,
  // already read as 1, is stored as 1.
  TSettingsFields edited = fields;
  edited.DatabaseLocation = folder_.folder();
  edited.DefaultMaxCPUUsage = 2;
  edited.DefaultMaxFolderSize = 5000;
  ApplySettingsFields(edited, settings);
  EXPECT_EQ(settings.GetDefaultMaxCPUUsage(), 5);
  EXPECT_EQ(settings.GetDefaultMaxFolderSize(), 999);
  EXPECT_EQ(settings.FirebirdPort, 1);
}

// A folder of only blanks counts as unset, so the default location is proposed.
TEST_F(SettingsDialogRules, BlankFolderProposesTheEmbeddedDefault) {
  model::THLAdminCB settings;
  settings.FirebirdDBLocation = "   ";
  EXPECT_EQ(SettingsFieldsFrom(settings).DatabaseLocation, DefaultDatabaseLocation());
  // The default is the settings folder's "database" subfolder, with a trailing "/".
  EXPECT_EQ(DefaultDatabaseLocation(), (model::THLAdminCB::SettingsFolder() / "database").string() + "/");
}

// The cases follow the order of the checks, and the first failing check wins. The blank-folder
// case with host "srv" shows the folder is checked before the user. User and password failures
// carry an empty focus.
TEST_F(SettingsDialogRules, ChecksInTheirOrder) {
  struct Case {
    const char* what;
    std::string host, location, user, password;
    const char* message;  // empty: passes
    const char* focus;
  };
  const Case cases[] = {
      {"empty host selects the embedded engine", "", "/db/", "SYSDBA", "pw", "", ""},
      {"blank folder", "", "   ", "SYSDBA", "pw", "Please enter the location of the Harlune database",
       "edtDatabaseLocation"},
      {"blank folder before blank user", "srv", "", "", "", "Please enter the location of the Harlune database",
       "edtDatabaseLocation"},
      {"blank user", "srv", "/db/", " ", "", "Please enter the database username", ""},
      {"blank password", "srv", "/db/", "SYSDBA", " ", "Please enter the password", ""},
  };
  for (const Case& c : cases) {
    TSettingsFields fields;
    fields.Host = c.host;
    fields.DatabaseLocation = c.location;
    fields.DatabaseUserName = c.user;
    fields.DatabasePassword = c.password;
    const TCheckResult result = CheckSettingsFields(fields);
    // An empty message means the case must pass.
    if (*c.message == '\0') {
      EXPECT_FALSE(result.has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(result.has_value()) << c.what;
    EXPECT_EQ(result->Message, c.message) << c.what;
    EXPECT_EQ(result->Focus, c.focus) << c.what;
  }
}

// "/" is appended only when it is missing, and an empty path becomes "/".
TEST_F(SettingsDialogRules, TrailingDelimiterIsAddedOnce) {
  EXPECT_EQ(WithTrailingDelimiter("/srv/db"), "/srv/db/");
  EXPECT_EQ(WithTrailingDelimiter("/srv/db/"), "/srv/db/");
  EXPECT_EQ(WithTrailingDelimiter(""), "/");

  model::THLAdminCB settings;
  TSettingsFields fields = Valid();
  // The padding is trimmed before the delimiter is added, so the stored location equals the folder
  // with its delimiter.
  fields.DatabaseLocation = "  " + folder_.path().string() + "  ";
  ApplySettingsFields(fields, settings);
  EXPECT_EQ(settings.FirebirdDBLocation, folder_.folder());
}

TEST_F(SettingsDialogRules, OverwriteQuestionOnlyOnAFirstStartCreatingALocalDatabase) {
  PutDatabaseFile();
  struct Case {
    const char* host;
    bool firstStart, createNew, asked;
  };
  const Case cases[] = {
      {"127.0.0.1", true, true, true},   {"", true, true, true},
      {" 127.0.0.1 ", true, true, true}, {"127.0.0.1", false, true, false},
      {"127.0.0.1", true, false, false}, {"localhost", true, true, false},
      {"dbserver", true, true, false},   {"", false, false, false},
  };
  for (const Case& c : cases) {
    TSettingsFields fields = Valid();
    fields.Host = c.host;
    // The returned file must still be the database file inside the folder, even though the
    // location lacks its delimiter.
    fields.DatabaseLocation = folder_.path().string();  // without its delimiter
    const auto file = OverwriteQuestionFile(fields, c.firstStart, c.createNew);
    EXPECT_EQ(file.has_value(), c.asked) << "'" << c.host << "' " << c.firstStart << c.createNew;
    if (file) {
      EXPECT_EQ(*file, folder_ / kDatabaseFileName);
    }
  }
  fs::remove(folder_ / kDatabaseFileName);
  EXPECT_FALSE(OverwriteQuestionFile(Valid(), true, true)) << "no file, no question";
}

// Deleting a file that is gone must throw runtime_error. Only the message's prefix with the quoted
// path is checked, not the reason after it.
TEST_F(SettingsDialogRules, DeletingTheExistingDatabase) {
  PutDatabaseFile();
  DeleteExistingDatabase(folder_ / kDatabaseFileName);
  EXPECT_FALSE(fs::exists(folder_ / kDatabaseFileName));
  try {
    DeleteExistingDatabase(folder_ / kDatabaseFileName);
    FAIL() << "deleting a missing file must fail";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what())
                  .rfind("Unable to delete the file \"" + (folder_ / kDatabaseFileName).string() + "\" - ", 0),
              0u)
        << error.what();
  }
}

// While another process holds the database attached, OverwriteRefusal returns the in-use message
// and deletion throws with that same message. Once the process has gone, deletion succeeds.
TEST_F(SettingsDialogRules, ADatabaseThatAnotherProgramHasOpenIsNeitherOfferedForOverwriteNorDeleted) {
  const fs::path file = folder_ / kDatabaseFileName;
  // A real database file created with an empty host, with no program attached at first.
  database::Connection::CreateDatabase({"", file.string(), "SYSDBA", "masterkey"}, database::Connection::Writes::Buffered);
  EXPECT_FALSE(OverwriteRefusal(file)) << "a file no program has open may be overwritten";
  {
    testing::OtherProgram other({"hold", file.string()});
    // Waits until the other program reports that it is attached, so the checks below do not race
    // its start.
    ASSERT_EQ(other.ReadLine(), "attached");
    EXPECT_EQ(OverwriteRefusal(file), model::DatabaseInUseMessage(file.string()));
    try {
      DeleteExistingDatabase(file);
      FAIL() << "a file another program has open was deleted";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), "Unable to delete the file \"" + file.string() + "\" - " +
                                  model::DatabaseInUseMessage(file.string()));
    }
    EXPECT_TRUE(fs::exists(file));
  }
  // The block above has ended and destroyed the other program's object, and the delete is now
  // expected to succeed.
  DeleteExistingDatabase(file);
  EXPECT_FALSE(fs::exists(file));
}

// Local hosts are an empty or blank host, "localhost" in any case, every 127.x address and ::1.
// Private network addresses and other names count as remote.
TEST_F(SettingsDialogRules, LocalHosts) {
  for (const char* host : {"", " ", "localhost", "LOCALHOST", "127.0.0.1", "127.1.2.3", "::1"}) {
    EXPECT_TRUE(IsLocalDatabaseHost(host)) << host;
  }
  for (const char* host : {"dbserver", "10.0.0.5", "192.168.0.1", "db.example.org"}) {
    EXPECT_FALSE(IsLocalDatabaseHost(host)) << host;
  }
  const std::string self = platform::GetThisComputerName();
  // Skipped when this computer's name cannot be read; otherwise its lowered name must also count
  // as local.
  if (!self.empty()) {
    EXPECT_TRUE(IsLocalDatabaseHost(LowerAsciiLetters(self)));
  }
}

// The folder is created only for a local host. A remote location is stored with its delimiter, but
// nothing is made on this machine.
TEST_F(SettingsDialogRules, CopyBackCreatesALocalFolderOnly) {
  const fs::path local = folder_ / "local";
  model::THLAdminCB settings;
  TSettingsFields fields = Valid();
  fields.Host = "";
  fields.DatabaseLocation = local.string();
  ApplySettingsFields(fields, settings);
  EXPECT_TRUE(fs::is_directory(local));

  const fs::path remote = folder_ / "remote";
  fields.Host = "dbserver";
  fields.DatabaseLocation = remote.string();
  ApplySettingsFields(fields, settings);
  EXPECT_FALSE(fs::exists(remote)) << "a folder on another server is not made here";
  EXPECT_EQ(settings.FirebirdHost, "dbserver");
  EXPECT_EQ(settings.FirebirdDBLocation, remote.string() + "/");
}

// Host, port and location are copied before the folder is created. The parent is missing, so
// creation throws, and every later field keeps its default, for example username SYSDBA and
// history 300.
TEST_F(SettingsDialogRules, FolderThatCannotBeCreatedStopsTheCopyAfterTheFolder) {
  model::THLAdminCB settings;
  TSettingsFields fields = Valid();
  fields.Host = " 127.0.0.1 ";
  fields.Port = 3051;
  const std::string folder = (folder_ / "missing" / "db").string();
  fields.DatabaseLocation = folder;
  fields.DatabaseUserName = "someone";
  fields.GUILogHistory = 500;
  try {
    ApplySettingsFields(fields, settings);
    FAIL() << "a folder two levels deep is not created";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()).rfind("Unable to create directory " + folder + " ", 0), 0u) << error.what();
  }
  EXPECT_EQ(settings.FirebirdHost, "127.0.0.1");
  EXPECT_EQ(settings.FirebirdPort, 3051);
  EXPECT_EQ(settings.FirebirdDBLocation, folder + "/");
  EXPECT_EQ(settings.FirebirdUsername, "SYSDBA") << "nothing after the folder is copied";
  EXPECT_EQ(settings.GUILogEntryHist, 300);
}

// Every text is stored trimmed, and the booleans and numbers are copied as given.
TEST_F(SettingsDialogRules, CopyBackTrimsTextsAndSetsEveryField) {
  model::THLAdminCB settings;
  TSettingsFields fields = Valid();
  fields.DatabaseUserName = " admin ";
  fields.DatabasePassword = " pw ";
  fields.GUILogHistory = 400;
  fields.ShowAlarmTabOnStartUp = false;
  fields.AgentTimeout = 120;
  fields.SMTPServer = " mail.example.org ";
  fields.SMTPPort = " 25 ";
  fields.MailFrom = " Harlune ";
  fields.SMTPAuth = true;
  fields.SMTPUser = " u ";
  fields.SMTPPassword = " p ";
  fields.EmailTag = " tag ";
  fields.DefaultMaxUptime = 30;
  ApplySettingsFields(fields, settings);
  EXPECT_EQ(settings.FirebirdUsername, "admin");
  EXPECT_EQ(settings.FirebirdPassword, "pw");
  EXPECT_EQ(settings.GUILogEntryHist, 400);
  EXPECT_FALSE(settings.ShowAlarmTabOnStartUp);
  EXPECT_EQ(settings.JobCommandTimeout, 120);
  EXPECT_EQ(settings.GetSMTPServer(), "mail.example.org");
  EXPECT_EQ(settings.GetSMTPPort(), "25");
  EXPECT_EQ(settings.GetSMTPMailFrom(), "Harlune");
  EXPECT_TRUE(settings.SMTPAuth);
  EXPECT_EQ(settings.GetSMTPUser(), "u");
  EXPECT_EQ(settings.GetSMTPPassword(), "p");
  EXPECT_EQ(settings.GetSMTPEmailTag(), "tag");
  EXPECT_EQ(settings.GetDefaultMaxUptime(), 30);
}

// Only the sender address is trimmed. User, password, server and port reach the sender exactly as
// typed, and the subject and body are the same fixed text.
TEST_F(SettingsDialogRules, TestEmailUsesTheFieldsAsTheyStand) {
  TSettingsFields fields;
  fields.SMTPUser = " user ";
  fields.SMTPPassword = " pw ";
  fields.MailFrom = " from@example.org ";
  fields.SMTPServer = " 127.0.0.1 ";
  fields.SMTPPort = "2525";
  std::vector<std::string> got;
  // Records the arguments in call order and reports success.
  const TMailSender recorder = [&](const std::string& user, const std::string& password, const std::string& sender,
                                   const std::string& recipient, const std::string& subject, const std::string& host,
                                   const std::string& port, const std::string& body) {
    got = {user, password, sender, recipient, subject, host, port, body};
    return true;
  };
  EXPECT_EQ(SendTestEmail(fields, "to@example.org", recorder), "Test Email sent");
  EXPECT_EQ(
      got, (std::vector<std::string>{" user ", " pw ", "from@example.org", "to@example.org",
                                     "Test message from Harlune", " 127.0.0.1 ", "2525", "Test message from Harlune"}));

  // A false return and a thrown exception both give the same failure text; the exception does not
  // escape SendTestEmail.
  const TMailSender refused = [](auto&&...) { return false; };
  EXPECT_EQ(SendTestEmail(fields, "to@example.org", refused), "Unable to send Test email. Please check your settings.");
  const TMailSender broken = [](auto&&...) -> bool { throw std::runtime_error("no connection"); };
  EXPECT_EQ(SendTestEmail(fields, "to@example.org", broken), "Unable to send Test email. Please check your settings.");
}

}  // namespace
}  // namespace harlune::core
