// TDBInterface: the agents (HLAgents) and the agent cache. Agents are never deleted.

#include "console/model/AsciiCase.h"
#include "console/model/DBInterface.h"
#include "console/model/RecordFieldMaps.h"

namespace harlune::model {
namespace {

// upperName must already be folded; each agent's name is folded here, so 'Server-a' matches a
// search for 'SERVER-A'.
const THLAgent* FindAgentNamed(const THLAgentList& agents, const std::string& upperName) {
  return agents.FindFirst([&](const THLAgent& agent) { return UpperAsciiLetters(agent.AgentName) == upperName; });
}

}  // namespace

// The function-local static is built once, on the first call, and the same map is shared by every
// agent operation below.
const TFieldMap<THLAgent>& AgentFields() {
  static const TFieldMap<THLAgent> fields("HLAgents", {
      {"Id", &THLAgent::Id, kRead},
      {"AgentName", &THLAgent::AgentName, kEvery},
      {"Deleted", TFixedFlag{false}, kInsert},
      {"KnownAs", &THLAgent::KnownAs, kEvery},
      {"MACAddress", &THLAgent::MACAddress, kEvery},
  });
  return fields;
}

void TDBInterface::AddAgent(const THLAgent& agent) {
  RunChange(AgentFields().InsertSql(), [&](database::Query& query) { AgentFields().SetInsertParams(query, agent); });
}

void TDBInterface::LoadAgents() {
  // Deleted agents are left out of the cache, which is sorted by KnownAs.
  LoadList(AgentFields().SelectSql() + " WHERE Deleted = 'F' ORDER BY KnownAs ASC", AgentFields(), AgentList);
}

void TDBInterface::GetAgent(int32_t id, THLAgent& agent) {
  // A deleted agent or an unknown Id reads no row, so agent keeps the values it had.
  RunRead(AgentFields().SelectSql() + " WHERE Id = " + std::to_string(id) + " AND Deleted = 'F'", {},
          AgentFields().Into(agent));
}

void TDBInterface::UpdateAgent(const THLAgent& agent) {
  RunChange(AgentFields().UpdateSql(agent.Id),
            [&](database::Query& query) { AgentFields().SetUpdateParams(query, agent); });
}

bool TDBInterface::AgentExists(std::string_view name) {
  // The lock covers the lookup, the reload and the second lookup, so no other thread's load can
  // replace the cache between them; LoadAgents takes the same recursive lock again.
  const std::lock_guard guard(Lock);
  const std::string upperName = UpperAsciiLetters(name);
  if (FindAgentNamed(AgentList, upperName) != nullptr) {
    return true;
  }
  // A miss reloads the cache once to pick up agents added since the last load; a second miss is
  // final.
  LoadAgents();
  return FindAgentNamed(AgentList, upperName) != nullptr;
}

std::string TDBInterface::GetAgentName(int32_t id) {
  const std::lock_guard guard(Lock);
  const THLAgent* agent = AgentList.FindById(id);
  if (agent == nullptr) {
    LoadAgents();
    agent = AgentList.FindById(id);
  }
  // The name is copied while the lock is still held, since another thread's load may replace the
  // cache once the lock is released.
  return agent != nullptr ? agent->AgentName : "Unknown";
}

}  // namespace harlune::model
