/*
 * Loads and saves the settings block to an INI-style file, working from one table of 53 keys that
 * names each key, the member it fills and how its text is converted. ReadSettings and
 * WriteSettings each hold the block's lock for the whole call, make sure the settings folder
 * exists, and then walk the table in order. Reading leaves a member unchanged when its key is
 * absent or cannot be parsed, and it records the password keys that could not be opened. Writing
 * first rejects text values that contain line breaks, then loads the existing file so that keys
 * outside the table survive, sets every key and saves the file with mode 0600. The accessors at
 * the end copy one member in or out under the same lock.
 */
#include "console/model/HLAdminCB.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

#include "console/model/SettingsPasswords.h"
#include "platform/system/DataProtection.h"
#include "platform/system/IniFile.h"
#include "platform/system/SystemError.h"
#include "platform/system/UserFolders.h"

namespace harlune::model {

namespace {

// Every key in the table is read from and written to this one section, and sections loaded from
// the file are passed through unchanged.
constexpr std::string_view kSection = "General";
constexpr mode_t kSettingsFileMode = 0600;
// Only the last folder is made with this mode, and the umask still applies; parent folders get the
// defaults of create_directories.
constexpr mode_t kSettingsFolderMode = 0700;

// Each key kind holds a pointer to the member it fills, and the alternative chosen in SettingKey
// decides the conversion used in ReadKey and WrittenValue.
struct IntegerKey {
  int32_t THLAdminCB::*field;
};
struct FlagKey {
  bool THLAdminCB::*field;
};
struct TextKey {
  std::string THLAdminCB::*field;
};
// legacyForm is used only when reading, where it is passed to ReadStoredPassword; writing always
// goes through ProtectPassword.
struct PasswordKey {
  std::string THLAdminCB::*field;
  LegacyPasswordForm legacyForm;
};

// The name is the key as spelt in the file, and it is also what lands in UnreadablePasswordKeys.
struct SettingKey {
  std::string_view name;
  std::variant<IntegerKey, FlagKey, TextKey, PasswordKey> kind;
};

using B = THLAdminCB;

// Every key of the settings file, in the order written.
const std::array<SettingKey, 53> kSettingKeys{{
    {"AIDomainUser", TextKey{&B::AIDomainUser}},
    {"DefaultMaxCPUUsage", IntegerKey{&B::DefaultMaxCPUUsage}},
    {"DefaultMinDiskSpace", IntegerKey{&B::DefaultMinDiskSpace}},
    {"DefaultMaxFileAge", IntegerKey{&B::DefaultMaxFileAge}},
    {"DefaultMaxFileSize", IntegerKey{&B::DefaultMaxFileSize}},
    {"DefaultMaxFolderSize", IntegerKey{&B::DefaultMaxFolderSize}},
    {"DefaultMaxMemoryUseage", IntegerKey{&B::DefaultMaxMemoryUseage}},
    {"DefaultMaxUptime", IntegerKey{&B::DefaultMaxUptime}},
    {"FormTop", IntegerKey{&B::FormTop}},
    {"FormLeft", IntegerKey{&B::FormLeft}},
    {"FormWidth", IntegerKey{&B::FormWidth}},
    {"FormHeight", IntegerKey{&B::FormHeight}},
    {"lvJobsCWJobName", IntegerKey{&B::lvJobsCWJobName}},
    {"lvJobsCWJobType", IntegerKey{&B::lvJobsCWJobType}},
    {"lvJobsCWFrequency", IntegerKey{&B::lvJobsCWFrequency}},
    {"lvJobsCWLastRun", IntegerKey{&B::lvJobsCWLastRun}},
    {"lvJobsCWNextRun", IntegerKey{&B::lvJobsCWNextRun}},
    {"lvJobsCWAssignedTo", IntegerKey{&B::lvJobsCWAssignedTo}},
    {"LastDeploymentUser", TextKey{&B::LastDeploymentUser}},
    {"LastSelectedFilter", IntegerKey{&B::LastSelectedFilter}},
    {"lvLogCWTime", IntegerKey{&B::lvLogCWTime}},
    {"lvLogCWDetails", IntegerKey{&B::lvLogCWDetails}},
    {"lvAgentsCWAgentName", IntegerKey{&B::lvAgentsCWAgentName}},
    {"lvAgentsCWKnownAs", IntegerKey{&B::lvAgentsCWKnownAs}},
    {"lvAgentsCWVersion", IntegerKey{&B::lvAgentsCWVersion}},
    {"lvAgentsCWLogging", IntegerKey{&B::lvAgentsCWLogging}},
    {"lvAlarmsCWGenerated", IntegerKey{&B::lvAlarmsCWGenerated}},
    {"lvAlarmsCWJob", IntegerKey{&B::lvAlarmsCWJob}},
    {"lvAlarmRulesCWJobName", IntegerKey{&B::lvAlarmRulesCWJobName}},
    {"lvUsersCWLogin", IntegerKey{&B::lvUsersCWLogin}},
    {"lvUsersCWName", IntegerKey{&B::lvUsersCWName}},
    {"lvUsersCWEmail", IntegerKey{&B::lvUsersCWEmail}},
    {"GraphHist", IntegerKey{&B::GraphHist}},
    {"GUILogEntryHist", IntegerKey{&B::GUILogEntryHist}},
    {"SplitBarFilterPos", IntegerKey{&B::SplitBarFilterPos}},
    {"SplitBarHPos", IntegerKey{&B::SplitBarHPos}},
    {"SplitBarVPos", IntegerKey{&B::SplitBarVPos}},
    {"SplitDiskFreePos", IntegerKey{&B::SplitDiskFreePos}},
    {"FirebirdHost", TextKey{&B::FirebirdHost}},
    {"FirebirdPort", IntegerKey{&B::FirebirdPort}},
    {"FirebirdDBLocation", TextKey{&B::FirebirdDBLocation}},
    {"FirebirdUsername", TextKey{&B::FirebirdUsername}},
    {"FirebirdPassword", PasswordKey{&B::FirebirdPassword, LegacyPasswordForm::Plain}},
    {"ShowTips", FlagKey{&B::ShowTips}},
    {"ShowAlarmTabOnStartUp", FlagKey{&B::ShowAlarmTabOnStartUp}},
    {"CheckAgentsHeartbeatsFreq", IntegerKey{&B::CheckAgentsHeartbeatsFreq}},
    {"SMTPAuth", FlagKey{&B::SMTPAuth}},
    {"SMTPEmailTag", TextKey{&B::SMTPEmailTag}},
    {"SMTPMailFrom", TextKey{&B::SMTPMailFrom}},
    {"SMTPServer", TextKey{&B::SMTPServer}},
    {"SMTPPort", TextKey{&B::SMTPPort}},
    {"SMTPUser", TextKey{&B::SMTPUser}},
    {"SMTPPassword", PasswordKey{&B::SMTPPassword, LegacyPasswordForm::Base64}},
}};

// Joins the lambdas into one visitor, so std::visit calls the lambda whose parameter matches the
// alternative the variant holds.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Only spaces and tabs are trimmed, so "  42\t" gives "42", while a blank or empty text gives an
// empty view.
std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole decimal number in range, or nothing.
std::optional<int32_t> ParseInteger(std::string_view text) {
  text = TrimBlanks(text);
  // std::from_chars does not accept a leading '+', so one is dropped here first, which turns "+7"
  // into 7.
  if (text.starts_with('+')) text.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "" gives nothing, "12px" gives nothing because characters are left over, and "3000000000"
  // gives nothing because from_chars reports it out of range.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A new protection object is built on each call, and it is tied to the key file in this user's
// settings folder.
platform::DataProtection SettingsProtection() {
  return platform::DataProtection(THLAdminCB::SettingsFolder() / "keys" / "settings.key");
}

void EnsureSettingsFolder() {
  const std::filesystem::path folder = THLAdminCB::SettingsFolder();
  std::error_code error;
  // An error while checking is not raised here; the code simply goes on to try creating the
  // folder.
  if (std::filesystem::is_directory(folder, error)) return;
  // SettingsFolder ends in '/', so the first parent_path only strips that slash. For example,
  // ".../data/HarluneAdmin/" becomes ".../data", and only that user data folder chain is created
  // here.
  std::filesystem::create_directories(folder.parent_path().parent_path(), error);
  // EEXIST is tolerated in case something else already holds the name, and the check below then
  // decides whether that thing is a directory.
  if (!error && ::mkdir(folder.c_str(), kSettingsFolderMode) != 0 && errno != EEXIST) {
    error = std::error_code(errno, std::system_category());
  }
  std::error_code ignored;
  // A plain file named HarluneAdmin makes mkdir fail with EEXIST, and this check then turns that
  // case into not_a_directory.
  if (!error && !std::filesystem::is_directory(folder, ignored)) {
    error = std::make_error_code(std::errc::not_a_directory);
  }
  // Only the first error met is reported.
  if (error) {
    throw std::runtime_error("Unable to create directory " + folder.string() + " " +
                             platform::SystemErrorText(error.value()));
  }
}

// A key missing from the file leaves the member untouched. A password that ReadStoredPassword
// cannot open also keeps the member's old value, and its key name is added to unreadablePasswords.
void ReadKey(THLAdminCB& block, const platform::IniFile& ini, const platform::DataProtection& protection,
             const SettingKey& key, std::vector<std::string>& unreadablePasswords) {
  const std::optional<std::string> stored = ini.Find(kSection, key.name);
  if (!stored) return;
  std::visit(Overloaded{
                 [&](const IntegerKey& k) {
                   // A value that is not a whole number in range, such as "abc", leaves the old
                   // integer in place.
                   if (const auto value = ParseInteger(*stored)) block.*k.field = *value;
                 },
                 [&](const FlagKey& k) {
                   const std::string_view text = TrimBlanks(*stored);
                   // Only the first non-blank character counts, so "1" and "1yes" give true, "0"
                   // and "true" give false, and a blank value keeps the old flag.
                   if (!text.empty()) block.*k.field = text.front() == '1';
                 },
                 [&](const TextKey& k) { block.*k.field = *stored; },
                 [&](const PasswordKey& k) {
                   if (auto password = ReadStoredPassword(protection, *stored, k.legacyForm)) {
                     block.*k.field = std::move(*password);
                   } else {
                     unreadablePasswords.emplace_back(key.name);
                   }
                 },
             },
             key.kind);
}

// Integers are written in decimal and flags as "1" or "0". Passwords are always passed through
// ProtectPassword, whatever legacy form they were read in.
std::string WrittenValue(const THLAdminCB& block, const platform::DataProtection& protection,
                         const SettingKey& key) {
  return std::visit(Overloaded{
                        [&](const IntegerKey& k) { return std::to_string(block.*k.field); },
                        [&](const FlagKey& k) { return std::string(block.*k.field ? "1" : "0"); },
                        [&](const TextKey& k) { return block.*k.field; },
                        [&](const PasswordKey& k) { return ProtectPassword(protection, block.*k.field); },
                    },
                    key.kind);
}

// A line break inside a value would end its line and let the rest pass for further keys.
void CheckWritable(const THLAdminCB& block) {
  // Only text keys are checked, since integers and flags are built by this file as digits or
  // "1"/"0". Because the check runs before anything else, a rejected value leaves both the folder
  // and the file untouched.
  for (const SettingKey& key : kSettingKeys) {
    if (const auto* text = std::get_if<TextKey>(&key.kind)) {
      if ((block.*text->field).find_first_of("\r\n") != std::string::npos) {
        throw std::runtime_error("The setting " + std::string(key.name) + " cannot hold a line break");
      }
    }
  }
}

// Both Locked helpers take the non-recursive Lock, so they must not be called while it is already
// held, for example from inside ReadSettings.
template <typename T>
T Locked(const THLAdminCB& block, T THLAdminCB::*field) {
  const std::lock_guard guard(block.Lock);
  return block.*field;
}

template <typename T>
void Locked(THLAdminCB& block, T THLAdminCB::*field, T value) {
  const std::lock_guard guard(block.Lock);
  block.*field = std::move(value);
}

}  // namespace

// The empty last element adds the trailing '/' that EnsureSettingsFolder relies on when it takes
// two parent paths.
std::filesystem::path THLAdminCB::SettingsFolder() { return platform::UserDataFolder() / "HarluneAdmin" / ""; }

std::filesystem::path THLAdminCB::SettingsFile() { return SettingsFolder() / "HarluneAdmin.cfg"; }

void THLAdminCB::ReadSettings() {
  // Holding the lock through the whole read means the locked accessors on another thread see
  // either all of the old values or all of the new ones.
  const std::lock_guard guard(Lock);
  EnsureSettingsFolder();
  const platform::IniFile ini = platform::IniFile::Load(SettingsFile());
  const platform::DataProtection protection = SettingsProtection();
  std::vector<std::string> unreadable;
  for (const SettingKey& key : kSettingKeys) ReadKey(*this, ini, protection, key, unreadable);
  // The list is replaced on each read, so it ends up empty when every password opened; the
  // assignment comes after the loop.
  UnreadablePasswordKeys = std::move(unreadable);
}

// Returns a copy taken under the lock, so the caller's vector does not change when a later read
// happens.
std::vector<std::string> THLAdminCB::UnreadablePasswords() const {
  const std::lock_guard guard(Lock);
  return UnreadablePasswordKeys;
}

void THLAdminCB::WriteSettings() {
  const std::lock_guard guard(Lock);
  CheckWritable(*this);
  EnsureSettingsFolder();
  const std::filesystem::path file = SettingsFile();
  // The existing file is loaded first so that keys and sections the table does not name are kept
  // when it is saved.
  platform::IniFile ini = platform::IniFile::Load(file);
  const platform::DataProtection protection = SettingsProtection();
  // All 53 keys are written in table order on each save, even those whose value did not change.
  for (const SettingKey& key : kSettingKeys) ini.WriteString(kSection, key.name, WrittenValue(*this, protection, key));
  ini.Save(file, kSettingsFileMode);
}

// Each accessor holds the lock only for its one copy, so reading two fields in a row can see a
// setter or ReadSettings land between them.
int32_t THLAdminCB::GetDefaultMaxCPUUsage() const { return Locked(*this, &B::DefaultMaxCPUUsage); }
void THLAdminCB::SetDefaultMaxCPUUsage(int32_t value) { Locked(*this, &B::DefaultMaxCPUUsage, value); }
int32_t THLAdminCB::GetDefaultMinDiskSpace() const { return Locked(*this, &B::DefaultMinDiskSpace); }
void THLAdminCB::SetDefaultMinDiskSpace(int32_t value) { Locked(*this, &B::DefaultMinDiskSpace, value); }
int32_t THLAdminCB::GetDefaultMaxFileAge() const { return Locked(*this, &B::DefaultMaxFileAge); }
void THLAdminCB::SetDefaultMaxFileAge(int32_t value) { Locked(*this, &B::DefaultMaxFileAge, value); }
int32_t THLAdminCB::GetDefaultMaxFileSize() const { return Locked(*this, &B::DefaultMaxFileSize); }
void THLAdminCB::SetDefaultMaxFileSize(int32_t value) { Locked(*this, &B::DefaultMaxFileSize, value); }
int32_t THLAdminCB::GetDefaultMaxFolderSize() const { return Locked(*this, &B::DefaultMaxFolderSize); }
void THLAdminCB::SetDefaultMaxFolderSize(int32_t value) { Locked(*this, &B::DefaultMaxFolderSize, value); }
int32_t THLAdminCB::GetDefaultMaxMemoryUseage() const { return Locked(*this, &B::DefaultMaxMemoryUseage); }
void THLAdminCB::SetDefaultMaxMemoryUseage(int32_t value) { Locked(*this, &B::DefaultMaxMemoryUseage, value); }
int32_t THLAdminCB::GetDefaultMaxUptime() const { return Locked(*this, &B::DefaultMaxUptime); }
void THLAdminCB::SetDefaultMaxUptime(int32_t value) { Locked(*this, &B::DefaultMaxUptime, value); }
std::string THLAdminCB::GetSMTPEmailTag() const { return Locked(*this, &B::SMTPEmailTag); }
void THLAdminCB::SetSMTPEmailTag(std::string value) { Locked(*this, &B::SMTPEmailTag, std::move(value)); }
std::string THLAdminCB::GetSMTPMailFrom() const { return Locked(*this, &B::SMTPMailFrom); }
void THLAdminCB::SetSMTPMailFrom(std::string value) { Locked(*this, &B::SMTPMailFrom, std::move(value)); }
std::string THLAdminCB::GetSMTPPassword() const { return Locked(*this, &B::SMTPPassword); }
void THLAdminCB::SetSMTPPassword(std::string value) { Locked(*this, &B::SMTPPassword, std::move(value)); }
std::string THLAdminCB::GetSMTPPort() const { return Locked(*this, &B::SMTPPort); }
void THLAdminCB::SetSMTPPort(std::string value) { Locked(*this, &B::SMTPPort, std::move(value)); }
std::string THLAdminCB::GetSMTPServer() const { return Locked(*this, &B::SMTPServer); }
void THLAdminCB::SetSMTPServer(std::string value) { Locked(*this, &B::SMTPServer, std::move(value)); }
std::string THLAdminCB::GetSMTPUser() const { return Locked(*this, &B::SMTPUser); }
void THLAdminCB::SetSMTPUser(std::string value) { Locked(*this, &B::SMTPUser, std::move(value)); }
// There is no setter or settings key for this field, so it keeps its initial value of 3 unless the
// field is assigned directly.
int32_t THLAdminCB::GetMaxActionAttempts() const { return Locked(*this, &B::MaxActionAttempts); }

}  // namespace harlune::model
