// The records the window reads, stores and deletes through the core: each goes to the database
// interface, and each store or delete reloads the list that shows it.

#include <stdexcept>

#include "console/core/AdminCore.h"
#include "console/core/JobFilter.h"
#include "console/core/UserDialogRules.h"

namespace harlune::core {

namespace {

// Default-constructs a record and fills it through the given member getter; what comes back for an
// Id the getter does not find depends on that getter.
template <class Record>
Record ReadRecord(model::TDBInterface& db, void (model::TDBInterface::*get)(int32_t, Record&), int32_t id) {
  Record record;
  (db.*get)(id, record);
  return record;
}

}  // namespace

model::THLJob TAdminCore::ReadJob(int32_t jobId) {
  return ReadRecord(*DBInterface, &model::TDBInterface::GetJob, jobId);
}

// Unlike the other stores this reloads no list; the jobs list shows the change at its next
// refresh.
void TAdminCore::UpdateJob(const model::THLJob& job) { DBInterface->UpdateJob(job); }

void TAdminCore::DeleteJob(int32_t jobId) {
  DBInterface->DeleteJob(jobId);  // the job leaves the cache at once
  // RefreshJobs returns without reloading while any job is marked running, which is why the
  // filtered list is checked below.
  RefreshJobs();
  // While a job awaits its answer the jobs are not reloaded, which would leave the deleted job
  // listed, and selected; the list shows the cache without it instead.
  if (FilteredJobs.FindById(jobId) != nullptr) {
    ApplyFilterText();
    View.DisplayJobsFromFilter();
  }
  // Rules and alarms are reloaded after the job lists whether or not the reload above happened.
  RefreshAlarmRules();
  RefreshAlarms();
}

model::THLAlarmRule TAdminCore::ReadAlarmRule(int32_t ruleId) {
  return ReadRecord(*DBInterface, &model::TDBInterface::GetAlarmRule, ruleId);
}

void TAdminCore::UpdateAlarmRule(const model::THLAlarmRule& rule) {
  DBInterface->UpdateAlarmRule(rule);
  RefreshAlarmRules();
}

void TAdminCore::DeleteAlarmRule(int32_t ruleId) {
  DBInterface->DeleteAlarmRule(ruleId);
  RefreshAlarmRules();
}

void TAdminCore::DeleteAlarms(const std::vector<int32_t>& alarmIds) {
  // Each Id is deleted on its own, with one reload at the end; an empty list still reloads.
  for (int32_t alarmId : alarmIds) DBInterface->DeleteAlarm(alarmId);
  RefreshAlarms();
}

model::THLAgent TAdminCore::ReadAgent(int32_t agentId) {
  return ReadRecord(*DBInterface, &model::TDBInterface::GetAgent, agentId);
}

void TAdminCore::UpdateAgent(const model::THLAgent& agent) {
  DBInterface->UpdateAgent(agent);
  RefreshAgents();
}

std::string TAdminCore::AgentName(int32_t agentId) { return DBInterface->GetAgentName(agentId); }

model::THLUser TAdminCore::ReadUser(int32_t userId) {
  return ReadRecord(*DBInterface, &model::TDBInterface::GetUser, userId);
}

bool TAdminCore::LoginInUse(const std::string& login, int32_t userId) {
  model::THLUserList users;
  DBInterface->GetUsersByName(login, users);
  // In use when any user with that login has another Id: editing user 7 whose login only user 7
  // holds gives false, while a new user whose Id matches no stored one conflicts with any match.
  return users.FindFirst([userId](const model::THLUser& user) { return user.Id != userId; }) != nullptr;
}

void TAdminCore::CheckLoginFree(const model::THLUser& user) {
  // The dialog has asked already; another console may have taken the login since.
  if (LoginInUse(user.UserName, user.Id)) throw std::runtime_error(LoginInUseText(user.UserName));
}

void TAdminCore::AddUser(const model::THLUser& user) {
  // The check throws before anything is written, so a taken login leaves the database and the list
  // as they were.
  CheckLoginFree(user);
  DBInterface->AddUser(user);
  RefreshUsers();
}

void TAdminCore::UpdateUser(const model::THLUser& user) {
  // The same check as for adding: a login kept unchanged is not a conflict, since the user's own
  // row is excluded by Id.
  CheckLoginFree(user);
  DBInterface->UpdateUser(user);
  RefreshUsers();
}

void TAdminCore::DeleteUser(int32_t userId) {
  // Deleting needs no login check, only the reload.
  DBInterface->DeleteUser(userId);
  RefreshUsers();
}

model::THLFilter TAdminCore::ReadFilter(int32_t filterId) {
  return ReadRecord(*DBInterface, &model::TDBInterface::GetFilter, filterId);
}

void TAdminCore::AddFilter(const model::THLFilter& filter) {
  DBInterface->AddFilter(filter);
  RefreshFilters();
}

void TAdminCore::UpdateFilter(const model::THLFilter& filter) {
  DBInterface->UpdateFilter(filter);
  RefreshFilters();
}

void TAdminCore::DeleteFilter(int32_t filterId) {
  DBInterface->DeleteFilter(filterId);
  RefreshFilters();
}

model::THLAdminPC TAdminCore::ReadAdminPC(int32_t pcId) {
  return ReadRecord(*DBInterface, &model::TDBInterface::GetAdminPC, pcId);
}

void TAdminCore::UpdateAdminPC(const model::THLAdminPC& pc) {
  DBInterface->UpdateAdminPC(pc);
  RefreshAdminPCs();
}

std::string TAdminCore::JobName(int32_t jobId) { return DBInterface->GetJobName(jobId); }

int32_t TAdminCore::JobType(int32_t jobId) { return DBInterface->GetJobType(jobId); }

model::THLFilter TAdminCore::CachedFilter(int32_t filterId) {
  // Unlike ReadFilter, this reads through GetFilterFromList.
  return ReadRecord(*DBInterface, &model::TDBInterface::GetFilterFromList, filterId);
}

// Toggling reloads no list.
void TAdminCore::ToggleJobSelected(int32_t jobId) { DBInterface->ToggleJobSelected(jobId); }

void TAdminCore::ToggleUserSelected(int32_t userId) { DBInterface->ToggleUserSelected(userId); }

// Rebuilds FilteredJobs from the cached jobs with the current filter text, without loading from
// the database.
void TAdminCore::ApplyFilterText() { FilterJobs(DBInterface->JobList, FilterText, FilteredJobs); }

// Passes false where the start-up passes true after the wizard asked for a new database.
void TAdminCore::UpgradeDatabase() { DBInterface->CreateOrUpgradeDatabase(false); }

}  // namespace harlune::core
