#pragma once
// The agent's one setting, kept in agent folder + "HarluneAgent.cfg".

namespace harlune::agent {

inline constexpr const char* kSettingsFileName = "HarluneAgent.cfg";
inline constexpr const char* kSettingsSection = "General";
inline constexpr const char* kLoggingEnabledKey = "LoggingEnabled";

class THLAgentCB {
 public:
  bool LoggingEnabled = false;

  // Reads "LoggingEnabled": a value beginning with "1" is on, any other value off; an absent
  // or empty value keeps the current one. Raises when the agent folder cannot be created or
  // the file cannot be read.
  void ReadSettings();
  // Stores "LoggingEnabled" as "1" or "0", keeping every other entry of the file.
  void WriteSettings() const;
};

}  // namespace harlune::agent
