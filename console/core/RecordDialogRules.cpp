#include "console/core/RecordDialogRules.h"

namespace harlune::core {

std::string AgentDialogCaption(int mode) {
  switch (mode) {
    case DialogModeAdd:
      return "Add Agent";
    case DialogModeEdit:
      return "Edit Agent";
    case DialogModeCopy:
      return "Copy Agent";
    default:
      return "Agent Properties";
  }
}

TAgentFields AgentFieldsFrom(const model::THLAgent& agent) {
  return {agent.AgentName, agent.KnownAs, agent.MACAddress};
}

TCheckResult CheckAgentFields(const TAgentFields& fields) {
  if (TrimField(fields.KnownAs).empty())
    return TCheckFailure{"Please enter how this Agent is to be know as", "edtKnownAs"};
  return std::nullopt;
}

void ApplyAgentFields(const TAgentFields& fields, model::THLAgent& agent) {
  agent.AgentName = TrimField(fields.AgentName);
  agent.KnownAs = TrimField(fields.KnownAs);
  agent.MACAddress = TrimField(fields.MACAddress);
}

TCheckResult CheckFilterText(const std::string& filter) {
  if (TrimField(filter).empty()) return TCheckFailure{"Please make sure you enter a filter...", "edtFilter"};
  return std::nullopt;
}

void ApplyFilterText(const std::string& filter, model::THLFilter& record) { record.FilterStr = TrimField(filter); }

TAdminPCFields AdminPCFieldsFrom(const model::THLAdminPC& pc) { return {pc.PCName, pc.IsMaster, pc.CanReadWrite}; }

TCheckResult CheckAdminPCFields(const TAdminPCFields& fields) {
  if (TrimField(fields.PCName).empty()) return TCheckFailure{"Please make sure you enter a PC Name...", "edtPCName"};
  return std::nullopt;
}

void ApplyAdminPCFields(const TAdminPCFields& fields, model::THLAdminPC& pc) {
  pc.CanReadWrite = fields.CanReadWrite;
  pc.IsMaster = fields.IsMaster;
  pc.PCName = TrimField(fields.PCName);
}

TCheckResult CheckDatabaseWizardChoice(bool createNewChosen, bool connectChosen) {
  if (createNewChosen || connectChosen) return std::nullopt;
  return TCheckFailure{"Please select whether you wish to create a new, or connect to an existing database", ""};
}

}  // namespace harlune::core
