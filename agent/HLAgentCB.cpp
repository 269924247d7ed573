/*
 * Loads and stores the agent's logging flag in an INI file in the agent folder; WriteSettings
 * loads the whole file before writing, so the file's other entries are kept.
 */
#include "agent/HLAgentCB.h"

#include <filesystem>

#include "platform/system/AgentFolder.h"
#include "platform/system/IniFile.h"

namespace harlune::agent {

namespace {

constexpr mode_t kSettingsFileMode = 0640;

std::filesystem::path SettingsPath() { return platform::AgentFolder() / kSettingsFileName; }

}  // namespace

void THLAgentCB::ReadSettings() {
  const auto value = platform::IniFile::Load(SettingsPath()).Find(kSettingsSection, kLoggingEnabledKey);
  if (!value) return;
  const auto first = value->find_first_not_of(" \t");
  if (first == std::string::npos) return;
  // Only the first character after any blanks and tabs counts, so " 1" and "10" switch logging on,
  // while "0" and "yes" switch it off.
  LoggingEnabled = (*value)[first] == '1';
}

void THLAgentCB::WriteSettings() const {
  const std::filesystem::path path = SettingsPath();
  platform::IniFile ini = platform::IniFile::Load(path);
  ini.WriteString(kSettingsSection, kLoggingEnabledKey, LoggingEnabled ? "1" : "0");
  ini.Save(path, kSettingsFileMode);
}

}  // namespace harlune::agent
