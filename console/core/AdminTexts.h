#pragma once
// The console core's own texts: captions, boxes and log lines.

#include <string>
#include <string_view>

namespace harlune::core::text {

inline constexpr std::string_view kConsoleVersion = "2.0.1";
inline constexpr std::string_view kCaption = "Harlune Admin - ";
inline constexpr std::string_view kMasterCaption = " - *** MASTER ***";
inline constexpr std::string_view kErrorPrefix = "An error occurred within Harlune Admin\r\r";
inline constexpr std::string_view kNoLocation =
    "Harlune Admin needs to know where the database location is on the server.\r\rPlease re-run Harlune "
    "Admin and specify the database location\rThank you for trying Harlune";
inline constexpr std::string_view kConnectErrorCaption = "Error connecting to database";
inline constexpr std::string_view kConnectError =
    "There was an issue connecting to the existing Harlune database.\r\rPlease make sure that a database has "
    "already been created, and, if not, re-run this wizard and select \"Create database\"\r\rThank you";
inline constexpr std::string_view kFirstRun =
    "First time run detected.\r\rPlease enter the Admin user details in the following screen.";
inline constexpr std::string_view kDefaultJobName = "Check Space on My C Drive";
inline constexpr std::string_view kShuttingDown = "Shutting down, waiting for threads to finish...";
inline constexpr std::string_view kOpenAddressCaption = "Unable to open the web page";
inline std::string UnableToOpenAddress(std::string_view address) {
  return "No web browser could be started to open\r\r" + std::string(address);
}
inline constexpr std::string_view kGetAgentInfo = "Get Agent Info";  // a version request's caption

inline std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

inline std::string WaitingForJob(std::string_view name) {
  return "waiting for Job " + Quoted(name) + " to return from Agent";
}
inline std::string WaitingForAction(std::string_view caption) {
  return "waiting for Action " + Quoted(caption) + " to return from Agent";
}
// A protected password of the settings file that does not open; never the value itself.
inline std::string UnreadablePassword(std::string_view key) {
  return "The setting " + std::string(key) +
         " of the settings file could not be decrypted (it was altered, or the key file that protected it is "
         "lost), so the default is used; enter it again in the settings";
}
inline std::string ClosingGaveUp() { return "Stopped waiting for Agents: closing now"; }
inline constexpr std::string_view kWaitingForMailRun = "waiting for the e-mail notifications to stop";
// The caption while the closing waits: what it waits for, once known.
inline std::string ClosingCaption(std::string_view caption, std::string_view waitingFor) {
  return std::string(caption) + " - Closing" + (waitingFor.empty() ? std::string("...") : ": " + std::string(waitingFor));
}
inline std::string SkippingJob(std::string_view name) {
  return "Skipping Job: " + Quoted(name) + " as Agent not currently responding.";
}
inline std::string SendingAction(std::string_view caption, std::string_view agentName) {
  return "Sending Action: " + Quoted(caption) + " to " + std::string(agentName);
}
inline std::string AgentLine(std::string_view name, std::string_view what) {
  return "Agent " + std::string(name) + std::string(what);
}
inline constexpr std::string_view kReportedVersion = " reported version ";
inline constexpr std::string_view kStartedLogging = " has started logging";
inline constexpr std::string_view kStoppedLogging = " has stopped logging";
inline constexpr std::string_view kShutDownForUpgrade = " has shut down for upgrade";
inline constexpr std::string_view kDidNotAnswer = " did not answer";
inline std::string HeartbeatAlarm(std::string_view agentName) {
  return "Agent " + Quoted(agentName) + " has not responded to hearbeat. Please check the Agent is running?";
}

}  // namespace harlune::core::text
