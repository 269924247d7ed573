/*
 * Builds the notification e-mail's subject and body from the job name, the outcome and the time
 * text, with the name in double quotes.
 */
#include "console/core/NotificationMail.h"

namespace harlune::core {

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

std::string NotificationSubject(const std::string& jobName, bool success, const std::string& timeText) {
  if (success) return std::string(kProductWord) + " " + Quoted(jobName) + " SUCCESSFUL - " + timeText;
  return std::string(kProductWord) + " - " + Quoted(jobName) + " FAILED - " + timeText;
}

std::string NotificationBody(const std::string& jobName, bool success, const std::string& timeText) {
  // The body opens with a bare carriage return; a failure adds two more before its second
  // sentence.
  const std::string opening = "\r" + timeText + ": " + kProductWord + " reports that the Job: " + Quoted(jobName) + " ";
  if (success) return opening + "has been successful.";
  return opening + "has FAILED.\r\r Another email will be sent when this status changes";
}

}  // namespace harlune::core
