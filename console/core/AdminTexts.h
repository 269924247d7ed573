#pragma once
// The console core's own texts: captions, boxes and log lines.

#include <cstdint>
#include <string>
#include <string_view>

namespace harlune::core::text {

inline constexpr std::string_view kConsoleVersion = "2.0.1";
inline constexpr std::string_view kCaption = "Harlune Admin - ";
inline constexpr std::string_view kMasterCaption = " - *** MASTER ***";
inline constexpr std::string_view kErrorPrefix = "An error occurred within Harlune Admin\r\r";
// The same error as a log line, whose list shows no line breaks: the prefix, a separator, the message.
inline constexpr std::string_view kErrorLinePrefix = "An error occurred within Harlune Admin: ";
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
inline constexpr std::string_view kWaitingForDatabaseUpgrade = "waiting for the database upgrade to finish";
// What the main window says while the start-up upgrades an older database.
inline constexpr std::string_view kUpgradingDatabase =
    "The database is being upgraded to the current version.\nThis can take a while; please wait.";
// The caption while the closing waits: what it waits for, once known.
inline std::string ClosingCaption(std::string_view caption, std::string_view waitingFor) {
  return std::string(caption) + " - Closing" + (waitingFor.empty() ? std::string("...") : ": " + std::string(waitingFor));
}
// The first answer of a job that the database could not take, then the count of those after it.
inline std::string AnswerNotStored(std::string_view jobName, int32_t jobId, std::string_view reason) {
  return "The answer of the job " + Quoted(jobName) + " (Id " + std::to_string(jobId) +
         ") could not be stored: " + std::string(reason) +
         ". The job waits its interval (at least a minute) before it runs again; further answers that cannot be "
         "stored are counted";
}
inline std::string AnswersNotStoredAgain(int count) {
  return std::to_string(count) + " more answer(s) could not be stored before the database took answers again";
}
inline constexpr std::string_view kResultRowNotStored = "the result row was refused";
// A notification run whose mails did not go out, and the count of such runs after it.
inline std::string MailNotSent(std::string_view reason) {
  return "E-mail notifications could not be sent: " + std::string(reason) +
         ". They stay queued and are tried again at the next refresh; the same failure again is only counted";
}
inline std::string MailFailedAgain(int count) {
  return "The same e-mail failure came back at " + std::to_string(count) + " more notification run(s)";
}
// A job pass that could not send every due job before the next pass was due.
inline std::string JobsRunLate(int count) {
  return std::to_string(count) + " due job(s) ran late: they could not all be sent within one run tick";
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
// A command that came back unanswered: the agent's name and why, in words that follow it; when
// the messaging layer gives none, the words for its status.
inline constexpr std::string_view kNotAnsweredInTime = "did not answer in time";
inline constexpr std::string_view kNotDelivered = "could not be reached, or what came back was not an agent's answer";
inline std::string AgentNotAnswered(std::string_view name, std::string_view why) {
  return AgentLine(name, " " + std::string(why));
}
// An answer that holds something no agent sends: which key was wrong, and what became of it.
inline std::string UnusableAnswer(std::string_view name, std::string_view jobName, std::string_view fault,
                                  bool heartbeat) {
  return AgentLine(name, " answered the job " + Quoted(jobName) + " with something no agent sends: " +
                             std::string(fault) +
                             (heartbeat ? "; it counts as a failed heartbeat" : "; nothing is stored"));
}
// What was wrong with one key of such an answer.
inline std::string KeyMissing(std::string_view key) { return Quoted(key) + " is missing"; }
inline std::string KeyNotANumber(std::string_view key, bool boolean) {
  return Quoted(key) + (boolean ? " is a Boolean, not a number" : " is a text, not a number");
}
inline std::string KeyOutOfRange(std::string_view key, int64_t value, std::string_view range) {
  return Quoted(key) + " is " + std::to_string(value) + ", " + std::string(range);
}
inline constexpr std::string_view kNotYesOrNo = "not 0 or 1";
inline constexpr std::string_view kNotAPercentage = "not a percentage from 0 to 100";
inline constexpr std::string_view kNotAWholeNumber = "not a whole number from 0 to 2147483647";
inline std::string NotUpToDiskSize(std::string_view sizeKey, int64_t size) {
  return "not a whole number from 0 to the disk's size (" + Quoted(sizeKey) + " " + std::to_string(size) + ")";
}
// The count of a condensed failure of one agent, when it ends or another takes its place.
inline std::string AgentFailedAgain(std::string_view name, int count) {
  return AgentLine(name, ": the same failure came back " + std::to_string(count) + " more time(s)");
}
inline std::string HeartbeatAlarm(std::string_view agentName) {
  return "Agent " + Quoted(agentName) + " has not responded to hearbeat. Please check the Agent is running?";
}

}  // namespace harlune::core::text
