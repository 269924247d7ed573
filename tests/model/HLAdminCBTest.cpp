/*
 * Exercises reading and writing the console's settings file inside the data folder that
 * SettingsFolderFixture provides. The tests cover defaults, the exact keys and order of a first
 * write, owner-only modes, parsing rules, and how hand-written and foreign lines survive a
 * rewrite. They also cover protected passwords and their key file, errors for unreadable paths and
 * folders, and accessors used during file operations. KeysOf and StoredValue inspect the file on
 * disk directly, so the tests check what was written and not only what a later read returns.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

#include "SettingsFolderFixture.h"
#include "console/model/Base64.h"
#include "console/model/HLAdminCB.h"
#include "platform/system/IniFile.h"

using namespace harlune::model;
using harlune::platform::IniFile;

namespace {

// These are the 53 keys a first write puts under [General], in the order written. Other tests
// build their expected key lists from this one.
const std::vector<std::string> kKeysInOrder = {
    "AIDomainUser", "DefaultMaxCPUUsage", "DefaultMinDiskSpace", "DefaultMaxFileAge", "DefaultMaxFileSize",
    "DefaultMaxFolderSize", "DefaultMaxMemoryUseage", "DefaultMaxUptime", "FormTop", "FormLeft", "FormWidth",
    "FormHeight", "lvJobsCWJobName", "lvJobsCWJobType", "lvJobsCWFrequency", "lvJobsCWLastRun",
    "lvJobsCWNextRun", "lvJobsCWAssignedTo", "LastDeploymentUser", "LastSelectedFilter", "lvLogCWTime",
    "lvLogCWDetails", "lvAgentsCWAgentName", "lvAgentsCWKnownAs", "lvAgentsCWVersion", "lvAgentsCWLogging",
    "lvAlarmsCWGenerated", "lvAlarmsCWJob", "lvAlarmRulesCWJobName", "lvUsersCWLogin", "lvUsersCWName",
    "lvUsersCWEmail", "GraphHist", "GUILogEntryHist", "SplitBarFilterPos", "SplitBarHPos", "SplitBarVPos",
    "SplitDiskFreePos", "FirebirdHost", "FirebirdPort", "FirebirdDBLocation", "FirebirdUsername",
    "FirebirdPassword", "ShowTips", "ShowAlarmTabOnStartUp", "CheckAgentsHeartbeatsFreq", "SMTPAuth",
    "SMTPEmailTag", "SMTPMailFrom", "SMTPServer", "SMTPPort", "SMTPUser", "SMTPPassword"};

// The keys of the file's lines below "[General]", in order.
std::vector<std::string> KeysOf(const std::string& text) {
  std::vector<std::string> keys;
  std::istringstream in(text);
  std::string line;
  bool inGeneral = false;
  while (std::getline(in, line)) {
    // A section header resets the flag, so keys in other sections are skipped and keys in a later
    // [General] section are counted again.
    if (!line.empty() && line.front() == '[') {
      inGeneral = line == "[General]";
      continue;
    }
    // Only lines containing '=' count, so comments and blank lines drop out. The key is the text
    // before the first '=', with any spaces kept.
    if (inGeneral && line.find('=') != std::string::npos) keys.push_back(line.substr(0, line.find('=')));
  }
  return keys;
}

std::string StoredValue(const std::filesystem::path& file, const std::string& key) {
  // The file is read through IniFile rather than THLAdminCB, so the stored text is seen as
  // written, protected passwords included. "<missing>" tells an absent key from an empty one.
  return IniFile::Load(file).ReadString("General", key, "<missing>");
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // Masking with 07777 keeps only the permission bits, so the result compares directly with octal
  // modes such as 0600.
  return info.st_mode & 07777;
}

class SettingsFileTest : public harlune::test::SettingsFolderFixture {};

}  // namespace

TEST_F(SettingsFileTest, DefaultsBeforeAnyFile) {
  THLAdminCB settings;
  settings.ReadSettings();
  // A read with no file present creates the HarluneAdmin folder but writes no settings file, and
  // the fields keep their constructor defaults.
  EXPECT_TRUE(std::filesystem::is_directory(DataFolder() / "HarluneAdmin"));
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
  EXPECT_EQ(settings.FirebirdHost, "");
  EXPECT_EQ(settings.FirebirdPort, 3050);
  EXPECT_EQ(settings.FirebirdUsername, "SYSDBA");
  EXPECT_EQ(settings.FirebirdPassword, "masterkey");
  EXPECT_EQ(settings.SMTPMailFrom, "Harlune");
  EXPECT_EQ(settings.JobCommandTimeout, 60);
  EXPECT_EQ(settings.GetMaxActionAttempts(), 3);
  EXPECT_EQ(settings.GetDefaultMaxCPUUsage(), 99);
  EXPECT_EQ(settings.GetDefaultMinDiskSpace(), 10);
  EXPECT_EQ(settings.GetDefaultMaxUptime(), 90);
  EXPECT_TRUE(settings.ShowTips);
  EXPECT_TRUE(settings.ShowAlarmTabOnStartUp);
  EXPECT_FALSE(settings.SMTPAuth);
}

TEST_F(SettingsFileTest, FirstWriteHasExactly53KeysInOrderAndOnlyItsOwnerCanReadIt) {
  THLAdminCB settings;
  settings.WriteSettings();
  const std::string text = ReadSettingsFile();
  EXPECT_EQ(text.rfind("[General]\n", 0), 0u);
  EXPECT_EQ(KeysOf(text), kKeysInOrder);
  EXPECT_EQ(kKeysInOrder.size(), 53u);
  // The file gets mode 0600 and its folder 0700. The key folder and the settings.key file checked
  // below get the same modes.
  EXPECT_EQ(ModeOf(SettingsFile()), 0600u);
  EXPECT_EQ(ModeOf(DataFolder() / "HarluneAdmin"), 0700u);
  // Booleans are written as 1 and 0. An empty password is written empty, while a non-empty one
  // gets the "enc1:" prefix and never appears in plain form.
  EXPECT_EQ(StoredValue(SettingsFile(), "ShowTips"), "1");
  EXPECT_EQ(StoredValue(SettingsFile(), "SMTPAuth"), "0");
  EXPECT_EQ(StoredValue(SettingsFile(), "SMTPMailFrom"), "Harlune");
  EXPECT_EQ(StoredValue(SettingsFile(), "FirebirdHost"), "");
  EXPECT_EQ(StoredValue(SettingsFile(), "SMTPPassword"), "");
  const std::string storedPassword = StoredValue(SettingsFile(), "FirebirdPassword");
  EXPECT_EQ(storedPassword.rfind("enc1:", 0), 0u);
  EXPECT_EQ(text.find("masterkey"), std::string::npos);
  EXPECT_EQ(ModeOf(DataFolder() / "HarluneAdmin" / "keys"), 0700u);
  EXPECT_EQ(ModeOf(DataFolder() / "HarluneAdmin" / "keys" / "settings.key"), 0600u);
}

TEST_F(SettingsFileTest, EveryKeyedValueRoundTrips) {
  THLAdminCB written;
  // These values stress the line format: a backslash, a negative number, and a password containing
  // '=', quotes, ';' and '#'. None of these may be taken as a separator or a comment mark.
  written.AIDomainUser = "CORP\\admin";
  written.FormTop = -5;
  written.lvUsersCWEmail = 321;
  written.CheckAgentsHeartbeatsFreq = 15;
  written.FirebirdHost = "db.example.com";
  written.FirebirdDBLocation = "/var/lib/harlune/";
  written.FirebirdPassword = "fb pw = \"x\" ; #";
  written.ShowTips = false;
  written.SMTPAuth = true;
  written.SetSMTPServer("mail.example.com");
  written.SetSMTPPort("465");
  written.SetSMTPUser("alice");
  written.SetSMTPPassword("m@il=pw");
  written.SetSMTPEmailTag("[Harlune]");
  written.SetDefaultMaxMemoryUseage(80);
  written.WriteSettings();

  THLAdminCB read;
  read.ReadSettings();
  EXPECT_EQ(read.AIDomainUser, "CORP\\admin");
  EXPECT_EQ(read.FormTop, -5);
  EXPECT_EQ(read.lvUsersCWEmail, 321);
  EXPECT_EQ(read.CheckAgentsHeartbeatsFreq, 15);
  EXPECT_EQ(read.FirebirdHost, "db.example.com");
  EXPECT_EQ(read.FirebirdDBLocation, "/var/lib/harlune/");
  EXPECT_EQ(read.FirebirdPassword, "fb pw = \"x\" ; #");
  EXPECT_FALSE(read.ShowTips);
  EXPECT_TRUE(read.SMTPAuth);
  EXPECT_EQ(read.GetSMTPServer(), "mail.example.com");
  EXPECT_EQ(read.GetSMTPPort(), "465");
  EXPECT_EQ(read.GetSMTPUser(), "alice");
  EXPECT_EQ(read.GetSMTPPassword(), "m@il=pw");
  EXPECT_EQ(read.GetSMTPEmailTag(), "[Harlune]");
  EXPECT_EQ(read.GetDefaultMaxMemoryUseage(), 80);
  // The memory default is stored as plain digits under its own key.
  EXPECT_EQ(StoredValue(SettingsFile(), "DefaultMaxMemoryUseage"), "80");
}

TEST_F(SettingsFileTest, ValueFormsFollowTheReadingRules) {
  using Field = std::function<std::string(const THLAdminCB&)>;
  // Each Field reads one member back as text, so a single table can mix numbers, booleans and
  // strings.
  const Field port = [](const THLAdminCB& s) { return std::to_string(s.FirebirdPort); };
  const Field tips = [](const THLAdminCB& s) { return std::string(s.ShowTips ? "true" : "false"); };
  const Field auth = [](const THLAdminCB& s) { return std::string(s.SMTPAuth ? "true" : "false"); };
  const Field host = [](const THLAdminCB& s) { return s.FirebirdHost; };
  const Field memory = [](const THLAdminCB& s) { return std::to_string(s.GetDefaultMaxMemoryUseage()); };
  const struct {
    const char* line;
    Field field;
    const char* expected;
  } cases[] = {
      {"FirebirdPort=abc", port, "3050"},
      {"FirebirdPort=12abc", port, "3050"},
      {"FirebirdPort=", port, "3050"},
      {"FirebirdPort=99999999999", port, "3050"},
      {"FirebirdPort=3051", port, "3051"},
      {"FirebirdPort= 3052 ", port, "3052"},
      {"FirebirdPort=-7", port, "-7"},
      {"firebirdport=3053", port, "3053"},
      {"ShowTips=0", tips, "false"},
      {"ShowTips=no", tips, "false"},
      {"ShowTips=yes", tips, "false"},
      {"ShowTips=1", tips, "true"},
      {"ShowTips=", tips, "true"},
      {"SMTPAuth=1", auth, "true"},
      {"SMTPAuth=10", auth, "true"},
      {"SMTPAuth=true", auth, "false"},
      {"SMTPAuth=", auth, "false"},
      {"FirebirdHost=", host, ""},
      {"FirebirdHost=10.0.0.5", host, "10.0.0.5"},
      {"Unrelated=1", host, ""},
      {"DefaultMaxMemoryUseage=80", memory, "80"},
      // A value is kept as written, trailing blanks included; blanks around a hand-spaced "=" are
      // the line's spacing, not the value's.
      {"FirebirdHost= 25 ", host, " 25 "},
      {"FirebirdHost = dbserver", host, "dbserver"},
      {"FirebirdHost\t=\tdbserver  ", host, "dbserver  "},
      {"  FirebirdHost=dbserver", host, "dbserver"},
      {"FirebirdHost=dbserver\r", host, "dbserver"},
      {"FirebirdHost =", host, ""},
      {"; FirebirdHost=commented out", host, ""},
      {"# FirebirdHost=commented out", host, ""},
      {"FirebirdPort = 3054", port, "3054"},
      {"ShowTips = 0", tips, "false"},
  };
  // Each case writes a one-line [General] section and reads it into a fresh object, so any field
  // the line does not set shows its default. A number must be whole digits within range, with
  // blanks allowed around it, or the default 3050 stays; a negative number is accepted. Keys match
  // without regard to case. A boolean is true only for a nonzero number: other text reads false,
  // and an empty value keeps the default. Lines starting with ';' or '#' are comments.
  for (const auto& c : cases) {
    WriteSettingsFile(std::string("[General]\n") + c.line + "\n");
    THLAdminCB settings;
    settings.ReadSettings();
    EXPECT_EQ(c.field(settings), c.expected) << c.line;
  }
}

TEST_F(SettingsFileTest, BlanksAtTheEndsOfAValueSurviveAWrite) {
  THLAdminCB written;
  // A write puts no blanks around '=', so the leading blank of " 25 " reads back as part of the
  // value and not as spacing.
  written.SetSMTPPort(" 25 ");
  written.AIDomainUser = "domain\\user ";
  written.WriteSettings();
  THLAdminCB read;
  read.ReadSettings();
  EXPECT_EQ(read.GetSMTPPort(), " 25 ");
  EXPECT_EQ(read.AIDomainUser, "domain\\user ");
}

TEST_F(SettingsFileTest, CommentsBlankLinesAndLinesBeforeTheFirstSectionAreKept) {
  // Comments, blank lines, text before the first section and the [Other] section must all survive.
  // The one known key is rewritten in compact "key=value" form, and the remaining keys are added
  // so that [General] holds all 53.
  WriteSettingsFile("# written by hand\n; keep this\n\n[General]\n; the database server\nFirebirdHost = db1\n\n"
                    "[Other]\n# colour of the day\nColour=blue\n");
  THLAdminCB settings;
  settings.ReadSettings();
  EXPECT_EQ(settings.FirebirdHost, "db1");
  settings.WriteSettings();
  const std::string text = ReadSettingsFile();
  EXPECT_EQ(text.rfind("# written by hand\n; keep this\n\n[General]\n; the database server\nFirebirdHost=db1\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("\n\n[Other]\n# colour of the day\nColour=blue\n"), std::string::npos) << text;
  EXPECT_EQ(KeysOf(text).size(), 53u);
}

TEST_F(SettingsFileTest, ASettingsPathThatCannotBeReadIsReportedToTheCaller) {
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    bool asRootToo;
  } cases[] = {
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, true},
      {"a named pipe", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
      {"a file without read permission",
       [](const std::filesystem::path& p) {
         std::ofstream(p) << "[General]\nFormTop=5\n";
         std::filesystem::permissions(p, std::filesystem::perms::none);
       },
       false},
  };
  // Each case puts something at the settings path that exists but cannot be read as a file. Both
  // operations must then throw a runtime_error that starts with "Unable to read" and the path. A
  // write reports the same, since it keeps the lines of the existing file.
  for (const auto& c : cases) {
    if (!c.asRootToo && ::geteuid() == 0) continue;  // root reads every file
    std::filesystem::remove_all(SettingsFile());
    std::filesystem::create_directories(SettingsFile().parent_path());
    c.make(SettingsFile());
    THLAdminCB settings;
    settings.FormTop = 33;
    // Pointers to member functions let the same checks run for ReadSettings and WriteSettings.
    for (const auto& operation : {&THLAdminCB::ReadSettings, &THLAdminCB::WriteSettings}) {
      try {
        (settings.*operation)();
        ADD_FAILURE() << c.what << " was taken for a settings file";
      } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Unable to read " + SettingsFile().string() + " ", 0), 0u)
            << c.what << ": " << error.what();
      }
    }
    // FormTop still holds 33, so a failed read leaves the fields as they were.
    EXPECT_EQ(settings.FormTop, 33) << c.what;
  }
}

TEST_F(SettingsFileTest, KeysAndSectionsItDoesNotKnowAreKept) {
  // Unknown keys and sections stay in place: [Other] stays first, and Extra stays before FormTop.
  // The other known keys are appended, in their usual order, after the keys already in the
  // section.
  WriteSettingsFile("[Other]\nColour=blue\n\n[General]\nExtra=keep me\nFormTop=77\n");
  THLAdminCB settings;
  settings.ReadSettings();
  EXPECT_EQ(settings.FormTop, 77);
  settings.WriteSettings();
  const std::string text = ReadSettingsFile();
  EXPECT_EQ(text.rfind("[Other]\nColour=blue\n", 0), 0u) << text;
  std::vector<std::string> expected = {"Extra", "FormTop"};
  for (const std::string& key : kKeysInOrder) {
    if (key != "FormTop") expected.push_back(key);
  }
  EXPECT_EQ(KeysOf(text), expected);
}

TEST_F(SettingsFileTest, OlderPasswordFormsAreReadAndRewrittenProtected) {
  // Older files held the database password as plain text and the mail password as Base64. Both
  // forms are still read, and the next write replaces each with the "enc1:" form, which reads back
  // to the same password.
  WriteSettingsFile("[General]\nFirebirdPassword=plainFbPw\nSMTPPassword=" + Base64EncodeString("mailPw!") + "\n");
  THLAdminCB settings;
  settings.ReadSettings();
  EXPECT_EQ(settings.FirebirdPassword, "plainFbPw");
  EXPECT_EQ(settings.GetSMTPPassword(), "mailPw!");
  settings.WriteSettings();
  const std::string text = ReadSettingsFile();
  EXPECT_EQ(text.find("plainFbPw"), std::string::npos);
  EXPECT_EQ(text.find(Base64EncodeString("mailPw!")), std::string::npos);
  EXPECT_EQ(StoredValue(SettingsFile(), "FirebirdPassword").rfind("enc1:", 0), 0u);
  EXPECT_EQ(StoredValue(SettingsFile(), "SMTPPassword").rfind("enc1:", 0), 0u);
  THLAdminCB again;
  again.ReadSettings();
  EXPECT_EQ(again.FirebirdPassword, "plainFbPw");
  EXPECT_EQ(again.GetSMTPPassword(), "mailPw!");
}

TEST_F(SettingsFileTest, ATamperedProtectedPasswordIsNeverUsed) {
  THLAdminCB written;
  written.FirebirdPassword = "realFbPw";
  written.SetSMTPPassword("realMailPw");
  written.WriteSettings();
  // One character near the end of each stored value is changed, and the file is saved again with
  // mode 0600, so the text no longer reads back as a password.
  for (const std::string key : {"FirebirdPassword", "SMTPPassword"}) {
    IniFile ini = IniFile::Load(SettingsFile());
    std::string value = ini.ReadString("General", key, "");
    value[value.size() - 3] = value[value.size() - 3] == 'A' ? 'B' : 'A';
    ini.WriteString("General", key, value);
    ini.Save(SettingsFile(), 0600);
  }
  THLAdminCB read;
  read.ReadSettings();
  EXPECT_EQ(read.FirebirdPassword, "masterkey");  // the value it had: the stored text is not a password
  EXPECT_EQ(read.GetSMTPPassword(), "");
  // UnreadablePasswords names each key whose stored text could not be read, so the caller can
  // report them. The fields keep the values they had before the read.
  EXPECT_EQ(read.UnreadablePasswords(), (std::vector<std::string>{"FirebirdPassword", "SMTPPassword"}));
}

TEST_F(SettingsFileTest, AProtectedPasswordOfAnotherKeyIsNeverUsed) {
  THLAdminCB written;
  written.FirebirdPassword = "realFbPw";
  written.WriteSettings();
  // With the key file gone the stored text cannot be read. The default stays, the key is reported,
  // and the read does not create a new key file.
  std::filesystem::remove(DataFolder() / "HarluneAdmin" / "keys" / "settings.key");
  THLAdminCB read;
  read.ReadSettings();
  EXPECT_EQ(read.FirebirdPassword, "masterkey");
  EXPECT_EQ(read.UnreadablePasswords(), std::vector<std::string>{"FirebirdPassword"});
  EXPECT_FALSE(std::filesystem::exists(DataFolder() / "HarluneAdmin" / "keys" / "settings.key"));
}

TEST_F(SettingsFileTest, AKeyFileOthersCanReadIsRefused) {
  THLAdminCB settings;
  settings.WriteSettings();
  const auto keyFile = DataFolder() / "HarluneAdmin" / "keys" / "settings.key";
  // A key file that others can read is refused on read with an error naming the owner-only rule,
  // and the write below is refused as well.
  ASSERT_EQ(::chmod(keyFile.c_str(), 0644), 0);
  try {
    settings.ReadSettings();
    FAIL() << "a key file readable by others was used";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("readable by its owner only"), std::string::npos) << e.what();
  }
  EXPECT_THROW(settings.WriteSettings(), std::runtime_error);
  EXPECT_EQ(settings.GetSMTPPort(), "");  // the lock was released
}

TEST_F(SettingsFileTest, AFolderThatCannotBeMadeGivesTheSystemsReason) {
  // A plain file stands where a folder would have to be created under XDG_DATA_HOME. Read and
  // write must both report the folder's path and the system's reason, and the object must stay
  // usable for accessors afterwards.
  const auto blocker = DataFolder() / "plainfile";
  std::ofstream(blocker) << "x";
  const auto dataHome = blocker / "data";
  ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  const std::string expected = "Unable to create directory " + (dataHome / "HarluneAdmin").string() + "/ Not a directory";
  THLAdminCB settings;
  for (const auto& action : {std::function<void()>([&] { settings.ReadSettings(); }),
                             std::function<void()>([&] { settings.WriteSettings(); })}) {
    try {
      action();
      FAIL() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
  }
  settings.SetSMTPServer("still usable");
  EXPECT_EQ(settings.GetSMTPServer(), "still usable");
}

TEST_F(SettingsFileTest, ValuesWithoutKeysStartFromTheirDefaults) {
  // JobCommandTimeout and MaxActionAttempts are never written to the file, so every new object
  // starts from 60 and 3 whatever an earlier object held.
  THLAdminCB first;
  first.JobCommandTimeout = 120;
  first.MaxActionAttempts = 9;
  first.WriteSettings();
  const std::string text = ReadSettingsFile();
  EXPECT_EQ(text.find("JobCommandTimeout"), std::string::npos);
  EXPECT_EQ(text.find("MaxActionAttempts"), std::string::npos);
  THLAdminCB next;
  next.ReadSettings();
  EXPECT_EQ(next.JobCommandTimeout, 60);
  EXPECT_EQ(next.GetMaxActionAttempts(), 3);
}

TEST_F(SettingsFileTest, ALineBreakInATextIsRefusedBeforeAnythingIsWritten) {
  THLAdminCB settings;
  settings.WriteSettings();
  const std::string before = ReadSettingsFile();
  // The line break would add a line that reads as another key, so the write throws and the file on
  // disk stays byte for byte as before.
  settings.SetSMTPEmailTag("tag\nFirebirdHost=elsewhere");
  EXPECT_THROW(settings.WriteSettings(), std::runtime_error);
  EXPECT_EQ(ReadSettingsFile(), before);
}

TEST_F(SettingsFileTest, AccessorsMayRunWhileTheFileIsReadAndWritten) {
  THLAdminCB settings;
  // Every value the file can hold from here on is one the mailer may see after a read.
  settings.SetSMTPServer("host");
  settings.WriteSettings();
  // The thread sets and reads accessors while the main thread writes and reads the file twenty
  // times. The server it sees must always start with "host" and the CPU default must stay 99, so
  // no read may expose a half-loaded value.
  std::thread mailer([&] {
    for (int i = 0; i < 2000; ++i) {
      settings.SetSMTPServer("host" + std::to_string(i % 10));
      EXPECT_EQ(settings.GetSMTPServer().rfind("host", 0), 0u);
      EXPECT_EQ(settings.GetDefaultMaxCPUUsage(), 99);
    }
  });
  for (int i = 0; i < 20; ++i) {
    settings.WriteSettings();
    settings.ReadSettings();
  }
  mailer.join();
}
