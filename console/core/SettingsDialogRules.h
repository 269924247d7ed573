#pragma once
// The settings dialog without its widgets: the fields and their bounds, filling them from the
// settings block, the OK checks, the overwrite question of a first start, the copy-back and the
// test e-mail.
//
// An empty database host selects the embedded engine on a local file and is accepted. The
// database folder is created only when the database is on this PC (an empty host or a local host
// name): a folder on another server cannot be made from here.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "console/core/DialogCheck.h"
#include "console/core/SpinBounds.h"
#include "console/model/DatabaseSchema.h"
#include "console/model/HLAdminCB.h"

namespace harlune::core {

struct TSettingsFields {
  std::string Host;
  int32_t Port = 3050;
  std::string DatabaseLocation;
  std::string DatabaseUserName;
  std::string DatabasePassword;
  int32_t GUILogHistory = 300;
  bool ShowAlarmTabOnStartUp = true;
  int32_t AgentTimeout = 60;
  std::string SMTPServer;
  std::string SMTPPort;
  std::string MailFrom;
  bool SMTPAuth = false;
  std::string SMTPUser;
  std::string SMTPPassword;
  std::string EmailTag;
  int32_t DefaultMaxCPUUsage = 99;
  int32_t DefaultMinDiskSpace = 10;
  int32_t DefaultMaxFileAge = 99;
  int32_t DefaultMaxFileSize = 100;
  int32_t DefaultMaxFolderSize = 100;
  int32_t DefaultMaxMemUsage = 99;
  int32_t DefaultMaxUptime = 90;
};

// The bounds of the whole-number fields; a value outside them is held at the nearest bound.
inline constexpr TSpinBounds kPortBounds{1, 20000, 3050};
inline constexpr TSpinBounds kGUILogHistoryBounds{100, 1000, 300};
inline constexpr TSpinBounds kAgentTimeoutBounds{3, 180, 60};
inline constexpr TSpinBounds kUsageBounds{5, 100, 99};         // processor and memory, percent
inline constexpr TSpinBounds kAlarmDefaultBounds{1, 999, 10};  // disk space, file age and size, folder size, uptime

// The database file that the overwrite question is about is the one the database layer opens.
using model::kDatabaseFileName;
inline constexpr const char* kOverwriteCaption = "Overite Existing Database";
inline constexpr const char* kOverwriteQuestion = "A Harlune database already exists in this location.\r\rOverite it?";
inline constexpr const char* kTestEmailText = "Test message from Harlune";
inline constexpr const char* kTestEmailSentText = "Test Email sent";
inline constexpr const char* kTestEmailFailedText = "Unable to send Test email. Please check your settings.";

// The embedded database's default folder, with its trailing '/': "database/" in the settings folder.
std::string DefaultDatabaseLocation();

// The fields from the block (mail texts and alarm defaults through its locked getters), each whole
// number held within its bounds, and the default folder proposed when the folder is blank.
TSettingsFields SettingsFieldsFrom(const model::THLAdminCB& settings);

// The folder with a '/' at its end when it has none.
std::string WithTrailingDelimiter(std::string folder);

// True for an empty host (the embedded engine), "localhost", a 127.x.x.x address, "::1" and this
// PC's own name.
bool IsLocalDatabaseHost(const std::string& host);

// The OK checks before the overwrite question, in their order.
TCheckResult CheckSettingsFields(const TSettingsFields& fields);

// The database file that the overwrite question is about: only on a first start that creates a
// new database on this PC ("127.0.0.1" or the embedded engine), when the file exists.
std::optional<std::filesystem::path> OverwriteQuestionFile(const TSettingsFields& fields, bool firstStart,
                                                           bool createNew);

// Why the file may not be overwritten, asked before the question: another program has it open
// (found by the engine's own lock on it). Nothing when it may.
std::optional<std::string> OverwriteRefusal(const std::filesystem::path& file);

// Deletes the database file after a Yes, holding the engine's lock on it from the check to the
// removal; raises "Unable to delete the file "..." - " + reason, also when another program has it
// open (an open file could be deleted on this system, and that program would lose its work).
void DeleteExistingDatabase(const std::filesystem::path& file);

// Copies the fields back into the block in the dialog's order, creating the database folder (one
// level) when the database is on this PC. Raises "Unable to create directory " + folder + " " +
// reason when it cannot be created; the block then holds the host, port and folder only.
void ApplySettingsFields(const TSettingsFields& fields, model::THLAdminCB& settings);

// Sends the test e-mail from the dialog's current fields and gives the text to show.
using TMailSender = std::function<bool(const std::string& user, const std::string& password, const std::string& sender,
                                       const std::string& recipient, const std::string& subject,
                                       const std::string& host, const std::string& port, const std::string& body)>;
std::string SendTestEmail(const TSettingsFields& fields, const std::string& address, const TMailSender& send);

}  // namespace harlune::core
