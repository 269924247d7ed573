#pragma once
// The console's settings block: every setting in memory, read from and written to the settings
// file HarluneAdmin.cfg (section "General") in the folder HarluneAdmin under the user's data folder.
//
// Only the locked accessors, ReadSettings and WriteSettings take the block's lock; every other field
// is a plain field used by the thread that owns the block. The two passwords are held in plain text
// in memory only: the file holds them protected (see SettingsPasswords.h) and they are never logged.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/Protocol.h"

namespace harlune::model {

class THLAdminCB {
 public:
  THLAdminCB() = default;
  THLAdminCB(const THLAdminCB&) = delete;
  THLAdminCB& operator=(const THLAdminCB&) = delete;

  // The settings folder (with its trailing '/') and the settings file.
  static std::filesystem::path SettingsFolder();
  static std::filesystem::path SettingsFile();

  // Fills the keyed fields from the file; a missing file or key keeps the current value.
  // Raises when the folder cannot be created or the file cannot be read.
  void ReadSettings();
  // The keys of the protected passwords that the last ReadSettings found but could not open
  // (altered, or sealed with another user's key file); those fields kept the value they had.
  std::vector<std::string> UnreadablePasswords() const;
  // Writes every keyed field (53 keys) into the file, keeping keys and sections it does not name.
  // The file is replaced atomically and readable by its owner only.
  void WriteSettings();

  // Locked accessors (used by the notification thread while the main thread owns the block).
  int32_t GetDefaultMaxCPUUsage() const;
  void SetDefaultMaxCPUUsage(int32_t value);
  int32_t GetDefaultMinDiskSpace() const;
  void SetDefaultMinDiskSpace(int32_t value);
  int32_t GetDefaultMaxFileAge() const;
  void SetDefaultMaxFileAge(int32_t value);
  int32_t GetDefaultMaxFileSize() const;
  void SetDefaultMaxFileSize(int32_t value);
  int32_t GetDefaultMaxFolderSize() const;
  void SetDefaultMaxFolderSize(int32_t value);
  int32_t GetDefaultMaxMemoryUseage() const;
  void SetDefaultMaxMemoryUseage(int32_t value);
  int32_t GetDefaultMaxUptime() const;
  void SetDefaultMaxUptime(int32_t value);
  std::string GetSMTPEmailTag() const;
  void SetSMTPEmailTag(std::string value);
  std::string GetSMTPMailFrom() const;
  void SetSMTPMailFrom(std::string value);
  std::string GetSMTPPassword() const;
  void SetSMTPPassword(std::string value);
  std::string GetSMTPPort() const;
  void SetSMTPPort(std::string value);
  std::string GetSMTPServer() const;
  void SetSMTPServer(std::string value);
  std::string GetSMTPUser() const;
  void SetSMTPUser(std::string value);
  int32_t GetMaxActionAttempts() const;

  mutable std::mutex Lock;
  std::string AIDomainUser;
  int32_t JobCommandTimeout = protocol::kDefaultJobCommandTimeoutSeconds;  // seconds; no key
  int32_t DefaultMaxCPUUsage = 99;
  int32_t DefaultMinDiskSpace = 10;
  int32_t DefaultMaxFileAge = 99;
  int32_t DefaultMaxFileSize = 100;
  int32_t DefaultMaxFolderSize = 100;
  int32_t DefaultMaxMemoryUseage = 99;
  int32_t DefaultMaxUptime = 90;
  int32_t FormTop = 20;
  int32_t FormLeft = 20;
  int32_t FormWidth = 600;
  int32_t FormHeight = 450;
  std::string LastDeploymentUser;
  int32_t LastSelectedFilter = 0;
  int32_t lvAgentsCWAgentName = 150;
  int32_t lvAgentsCWKnownAs = 150;
  int32_t lvAgentsCWVersion = 150;
  int32_t lvAgentsCWLogging = 60;
  int32_t lvAlarmRulesCWJobName = 150;
  int32_t lvAlarmsCWGenerated = 150;
  int32_t lvAlarmsCWJob = 150;
  int32_t lvJobsCWJobName = 210;
  int32_t lvJobsCWJobType = 200;
  int32_t lvJobsCWFrequency = 150;
  int32_t lvJobsCWLastRun = 170;
  int32_t lvJobsCWNextRun = 120;
  int32_t lvJobsCWAssignedTo = 150;
  int32_t lvLogCWTime = 75;
  int32_t lvLogCWDetails = 400;
  int32_t lvUsersCWLogin = 130;
  int32_t lvUsersCWName = 100;
  int32_t lvUsersCWEmail = 150;
  int32_t GraphHist = 30;
  int32_t GUILogEntryHist = 300;
  int32_t MaxActionAttempts = 3;  // no key
  bool SMTPAuth = false;
  std::string SMTPEmailTag;
  std::string SMTPMailFrom = "Harlune";
  std::string SMTPPassword;
  std::string SMTPPort;
  std::string SMTPServer;
  std::string SMTPUser;
  int32_t SplitBarFilterPos = 150;
  int32_t SplitBarHPos = 150;
  int32_t SplitBarVPos = 330;
  int32_t SplitDiskFreePos = 200;
  std::string FirebirdHost;  // empty: the embedded engine on a local file
  int32_t FirebirdPort = 3050;
  std::string FirebirdDBLocation;
  std::string FirebirdUsername = "SYSDBA";
  std::string FirebirdPassword = "masterkey";  // the server's factory default; the file overrides it
  bool ShowTips = true;
  bool ShowAlarmTabOnStartUp = true;
  int32_t CheckAgentsHeartbeatsFreq = 5;

 private:
  std::vector<std::string> UnreadablePasswordKeys;
};

}  // namespace harlune::model
