// TDBInterface: the agents (HLAgents) and the agent cache. Agents are never deleted.

#include <memory>

#include "console/model/AsciiCase.h"
#include "console/model/DBInterface.h"
#include "console/model/DBInterfaceRows.h"

namespace harlune::model {
namespace {

constexpr const char* kAgentColumns = "SELECT Id,AgentName,KnownAs,MACAddress FROM HLAgents";

void ReadAgent(const database::Query& query, THLAgent& agent) {
  TFieldCursor row(query);
  agent.Id = row.Int();
  agent.AgentName = row.Text();
  agent.KnownAs = row.Text();
  agent.MACAddress = row.Text();
}

const THLAgent* FindAgentNamed(const THLAgentList& agents, const std::string& upperName) {
  for (int32_t i = 0; i < agents.Count(); ++i) {
    if (UpperAsciiLetters(agents.GetItem(i).AgentName) == upperName) {
      return &agents.GetItem(i);
    }
  }
  return nullptr;
}

const THLAgent* FindAgentById(const THLAgentList& agents, int32_t id) {
  for (int32_t i = 0; i < agents.Count(); ++i) {
    if (agents.GetItem(i).Id == id) {
      return &agents.GetItem(i);
    }
  }
  return nullptr;
}

void SetAgentParams(database::Query& query, const THLAgent& agent) {
  query.SetText("AgentName", agent.AgentName);
  query.SetText("KnownAs", agent.KnownAs);
  query.SetText("MACAddress", agent.MACAddress);
}

}  // namespace

void TDBInterface::AddAgent(const THLAgent& agent) {
  RunChange("insert into HLAgents (AgentName,Deleted,KnownAs,MACAddress) values (:AgentName,:Deleted,:KnownAs,:MACAddress)",
            [&](database::Query& query) {
              SetAgentParams(query, agent);
              query.SetText("Deleted", BoolToTF(false));
            });
}

void TDBInterface::LoadAgents() {
  const std::lock_guard guard(Lock);
  AgentList.Clear();
  RunRead(std::string(kAgentColumns) + " WHERE Deleted = 'F' ORDER BY KnownAs ASC", {},
          [&](const database::Query& query) {
            auto agent = std::make_unique<THLAgent>();
            ReadAgent(query, *agent);
            AgentList.Add(std::move(agent));
          });
}

void TDBInterface::GetAgent(int32_t id, THLAgent& agent) {
  RunRead(std::string(kAgentColumns) + " WHERE Id = " + std::to_string(id) + " AND Deleted = 'F'", {},
          [&](const database::Query& query) {
            THLAgent read = agent;
            ReadAgent(query, read);
            agent = read;
          });
}

void TDBInterface::UpdateAgent(const THLAgent& agent) {
  RunChange("UPDATE HLAgents SET AgentName=:AgentName,KnownAs=:KnownAs,MACAddress=:MACAddress WHERE Id = " +
                std::to_string(agent.Id),
            [&](database::Query& query) { SetAgentParams(query, agent); });
}

bool TDBInterface::AgentExists(std::string_view name) {
  const std::lock_guard guard(Lock);
  const std::string upperName = UpperAsciiLetters(name);
  if (FindAgentNamed(AgentList, upperName) != nullptr) {
    return true;
  }
  LoadAgents();
  return FindAgentNamed(AgentList, upperName) != nullptr;
}

std::string TDBInterface::GetAgentName(int32_t id) {
  const std::lock_guard guard(Lock);
  const THLAgent* agent = FindAgentById(AgentList, id);
  if (agent == nullptr) {
    LoadAgents();
    agent = FindAgentById(AgentList, id);
  }
  return agent != nullptr ? agent->AgentName : "Unknown";
}

}  // namespace harlune::model
