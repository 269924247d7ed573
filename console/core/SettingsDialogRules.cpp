/*
 * Carries the settings dialog's values between the settings block and a widget-free field struct.
 * On open, whole numbers are clamped to their bounds and a blank folder gets the default. On OK,
 * the fields are checked, an existing database file may be offered for overwrite, and trimmed,
 * clamped values are written back. Deleting the old file goes through the engine's file lock, so a
 * database another program has open is refused rather than removed. Folders carry a trailing '/',
 * so the database file name is simply appended.
 */
#include "console/core/SettingsDialogRules.h"

#include <stdexcept>
#include <system_error>

#include "console/model/DatabaseInUse.h"
#include "platform/database/EngineFileLock.h"
#include "platform/system/ComputerName.h"

namespace harlune::core {

namespace fs = std::filesystem;

std::string DefaultDatabaseLocation() { return (model::THLAdminCB::SettingsFolder() / "database").string() + "/"; }

TSettingsFields SettingsFieldsFrom(const model::THLAdminCB& settings) {
  TSettingsFields fields;
  fields.Host = settings.FirebirdHost;
  // A stored port of 0 shows as 1 and is written back as 1 on OK.
  fields.Port = kPortBounds.Clamp(settings.FirebirdPort);
  fields.DatabaseLocation = settings.FirebirdDBLocation;
  // A folder of only blanks counts as blank, so the default is shown instead of spaces.
  if (TrimField(fields.DatabaseLocation).empty()) fields.DatabaseLocation = DefaultDatabaseLocation();
  fields.DatabaseUserName = settings.FirebirdUsername;
  fields.DatabasePassword = settings.FirebirdPassword;
  fields.GUILogHistory = kGUILogHistoryBounds.Clamp(settings.GUILogEntryHist);
  fields.ShowAlarmTabOnStartUp = settings.ShowAlarmTabOnStartUp;
  fields.AgentTimeout = kAgentTimeoutBounds.Clamp(settings.JobCommandTimeout);
  fields.SMTPServer = settings.GetSMTPServer();
  fields.SMTPPort = settings.GetSMTPPort();
  fields.MailFrom = settings.GetSMTPMailFrom();
  fields.SMTPAuth = settings.SMTPAuth;
  fields.SMTPUser = settings.GetSMTPUser();
  fields.SMTPPassword = settings.GetSMTPPassword();
  fields.EmailTag = settings.GetSMTPEmailTag();
  fields.DefaultMaxCPUUsage = kUsageBounds.Clamp(settings.GetDefaultMaxCPUUsage());
  fields.DefaultMinDiskSpace = kAlarmDefaultBounds.Clamp(settings.GetDefaultMinDiskSpace());
  fields.DefaultMaxFileAge = kAlarmDefaultBounds.Clamp(settings.GetDefaultMaxFileAge());
  fields.DefaultMaxFileSize = kAlarmDefaultBounds.Clamp(settings.GetDefaultMaxFileSize());
  fields.DefaultMaxFolderSize = kAlarmDefaultBounds.Clamp(settings.GetDefaultMaxFolderSize());
  fields.DefaultMaxMemUsage = kUsageBounds.Clamp(settings.GetDefaultMaxMemoryUseage());
  fields.DefaultMaxUptime = kAlarmDefaultBounds.Clamp(settings.GetDefaultMaxUptime());
  return fields;
}

std::string WithTrailingDelimiter(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool IsLocalDatabaseHost(const std::string& host) {
  const std::string name = LowerAsciiLetters(TrimField(host));
  if (name.empty() || name == "localhost" || name == "::1" || name.starts_with("127.")) return true;
  const std::string thisComputer = platform::GetThisComputerName();
  // A dotted name is never taken as this PC, even when ComputerNameFromHostName maps it to this
  // computer's name; an empty own name matches nothing.
  return !thisComputer.empty() && platform::ComputerNameFromHostName(name) == thisComputer &&
         name.find('.') == std::string::npos;
}

TCheckResult CheckSettingsFields(const TSettingsFields& fields) {
  // The checks stop at the first failure, and only the folder failure names a widget to focus.
  if (TrimField(fields.DatabaseLocation).empty()) {
    return TCheckFailure{"Please enter the location of the Harlune database", "edtDatabaseLocation"};
  }
  if (TrimField(fields.DatabaseUserName).empty()) return TCheckFailure{"Please enter the database username", ""};
  if (TrimField(fields.DatabasePassword).empty()) return TCheckFailure{"Please enter the password", ""};
  return std::nullopt;
}

std::optional<fs::path> OverwriteQuestionFile(const TSettingsFields& fields, bool firstStart, bool createNew) {
  const std::string host = TrimField(fields.Host);
  if (!firstStart || !createNew || (host != "127.0.0.1" && !host.empty())) return std::nullopt;
  const fs::path file = WithTrailingDelimiter(TrimField(fields.DatabaseLocation)) + kDatabaseFileName;
  std::error_code error;
  // An error while testing counts as no file, so the question is skipped rather than the OK
  // failing.
  if (!fs::exists(file, error)) return std::nullopt;
  return file;
}

std::optional<std::string> OverwriteRefusal(const fs::path& file) {
  // Any state but InUse, Missing included, allows the overwrite; the lock here is a temporary used
  // for this test only, and DeleteExistingDatabase takes its own.
  if (database::EngineFileLock::TryTake(file).GetState() != database::EngineFileLock::State::InUse) return std::nullopt;
  return model::DatabaseInUseMessage(file.string());
}

void DeleteExistingDatabase(const fs::path& file) {
  const auto fail = [&file](const std::string& reason) {
    return std::runtime_error("Unable to delete the file \"" + file.string() + "\" - " + reason);
  };
  // Held from the check to the removal: no program can open the file in between.
  const database::EngineFileLock lock = database::EngineFileLock::TryTake(file);
  switch (lock.GetState()) {
    case database::EngineFileLock::State::Missing:
      throw fail("The file does not exist");
    case database::EngineFileLock::State::InUse:
      throw fail(model::DatabaseInUseMessage(file.string()));
    case database::EngineFileLock::State::Held:
      break;
  }
  std::error_code error;
  // remove can give false with no error when the file is gone by then; that case reports the same
  // reason as Missing.
  if (!fs::remove(file, error) || error) throw fail(error ? error.message() : "The file does not exist");
}

void ApplySettingsFields(const TSettingsFields& fields, model::THLAdminCB& settings) {
  settings.FirebirdHost = TrimField(fields.Host);
  settings.FirebirdPort = kPortBounds.Clamp(fields.Port);
  // The folder is created from the trimmed text without the added '/', while the block keeps the
  // form with it.
  const std::string folder = TrimField(fields.DatabaseLocation);
  settings.FirebirdDBLocation = WithTrailingDelimiter(folder);
  if (IsLocalDatabaseHost(settings.FirebirdHost)) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
      // create_directory makes one level only, so a missing parent fails here and throws, leaving
      // every later field unwritten.
      fs::create_directory(folder, error);
      if (error) throw std::runtime_error("Unable to create directory " + folder + " " + error.message());
    }
  }
  settings.FirebirdUsername = TrimField(fields.DatabaseUserName);
  settings.FirebirdPassword = TrimField(fields.DatabasePassword);
  settings.GUILogEntryHist = kGUILogHistoryBounds.Clamp(fields.GUILogHistory);
  settings.ShowAlarmTabOnStartUp = fields.ShowAlarmTabOnStartUp;
  settings.JobCommandTimeout = kAgentTimeoutBounds.Clamp(fields.AgentTimeout);
  settings.SetSMTPServer(TrimField(fields.SMTPServer));
  // The SMTP port stays text and is only trimmed, never bounded.
  settings.SetSMTPPort(TrimField(fields.SMTPPort));
  settings.SetSMTPMailFrom(TrimField(fields.MailFrom));
  settings.SMTPAuth = fields.SMTPAuth;
  settings.SetSMTPUser(TrimField(fields.SMTPUser));
  settings.SetSMTPPassword(TrimField(fields.SMTPPassword));
  settings.SetSMTPEmailTag(TrimField(fields.EmailTag));
  settings.SetDefaultMaxCPUUsage(kUsageBounds.Clamp(fields.DefaultMaxCPUUsage));
  settings.SetDefaultMinDiskSpace(kAlarmDefaultBounds.Clamp(fields.DefaultMinDiskSpace));
  settings.SetDefaultMaxFileAge(kAlarmDefaultBounds.Clamp(fields.DefaultMaxFileAge));
  settings.SetDefaultMaxFileSize(kAlarmDefaultBounds.Clamp(fields.DefaultMaxFileSize));
  settings.SetDefaultMaxFolderSize(kAlarmDefaultBounds.Clamp(fields.DefaultMaxFolderSize));
  settings.SetDefaultMaxMemoryUseage(kUsageBounds.Clamp(fields.DefaultMaxMemUsage));
  settings.SetDefaultMaxUptime(kAlarmDefaultBounds.Clamp(fields.DefaultMaxUptime));
}

std::string SendTestEmail(const TSettingsFields& fields, const std::string& address, const TMailSender& send) {
  bool sent = false;
  try {
    // User, password, server and port go untrimmed, unlike the sender; the test text serves as
    // both subject and body.
    sent = send(fields.SMTPUser, fields.SMTPPassword, TrimField(fields.MailFrom), address, kTestEmailText,
                fields.SMTPServer, fields.SMTPPort, kTestEmailText);
  } catch (const std::exception&) {
    sent = false;  // a broken conversation is a failed test mail like a refused one
  }
  return sent ? kTestEmailSentText : kTestEmailFailedText;
}

}  // namespace harlune::core
