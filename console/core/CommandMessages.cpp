/*
 * Turns a cached job or an agent action into a command message: the command id is set, then each
 * value is written as an int or a string under its key in the Parameter group of the message's
 * document.
 */
#include "console/core/CommandMessages.h"

#include "protocol/Protocol.h"

namespace harlune::core {

namespace key = protocol::key;
constexpr auto kParameter = protocol::kParameterGroup;

messaging::CommandMessage BuildJobCommand(const model::THLJob& job) {
  messaging::CommandMessage message;
  // The job type serves as the command id unchanged, with no offset.
  message.commandId = job.JobType;
  messaging::Document& doc = message.document;
  doc.SetInt(kParameter, key::JobType, job.JobType);
  doc.SetInt(kParameter, key::AgentId, job.AgentId);
  doc.SetInt(kParameter, key::Attempts, job.PingAttempts);
  doc.SetInt(kParameter, key::DiskDrive, job.DiskDriveI);
  // The single Filename field is written under four keys: file to check for, file age, file size
  // and process. Every key is written whatever the job type.
  doc.SetString(kParameter, key::FileToCheckFor, job.Filename);
  doc.SetString(kParameter, key::FileToCheckAgeOf, job.Filename);
  doc.SetString(kParameter, key::FileToCheckSizeFor, job.Filename);
  doc.SetString(kParameter, key::Folder, job.Folder);
  doc.SetInt(kParameter, key::JobId, job.Id);
  doc.SetString(kParameter, key::HotfixToCheck, job.HotfixNum);
  doc.SetString(kParameter, key::IPAddress, job.IPAddress);
  doc.SetString(kParameter, key::ProcessToCheck, job.Filename);
  doc.SetString(kParameter, key::ServiceToCheck, job.HLService);
  doc.SetString(kParameter, key::Website, job.Website);
  return message;
}

messaging::CommandMessage BuildActionCommand(const model::THLAction& action) {
  messaging::CommandMessage message;
  message.commandId = protocol::ActionCommandId(action.ActionType);
  messaging::Document& doc = message.document;
  doc.SetInt(kParameter, key::ActionType, action.ActionType);
  doc.SetInt(kParameter, key::AgentId, action.AgentId);
  doc.SetInt(kParameter, key::DepType, action.DepType);
  doc.SetString(kParameter, key::DepUserName, action.DepUserName);
  doc.SetString(kParameter, key::DepPassword, action.DepPassword);
  return message;
}

}  // namespace harlune::core
