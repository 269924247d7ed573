#pragma once
// The OK tests and copy-back of the small record dialogs: agent, filter and console PC, and the
// database wizard's choice.

#include <string>

#include "console/core/DialogCheck.h"
#include "console/model/HLAdminPC.h"
#include "console/model/HLAgent.h"
#include "console/model/HLFilter.h"

namespace harlune::core {

// Agent dialog: "Agent name" (read-only), "Known as", "MAC Address".
struct TAgentFields {
  std::string AgentName;
  std::string KnownAs;
  std::string MACAddress;
};
std::string AgentDialogCaption(int mode);
TAgentFields AgentFieldsFrom(const model::THLAgent& agent);
TCheckResult CheckAgentFields(const TAgentFields& fields);
void ApplyAgentFields(const TAgentFields& fields, model::THLAgent& agent);

// Filter dialog: the one filter text.
TCheckResult CheckFilterText(const std::string& filter);
void ApplyFilterText(const std::string& filter, model::THLFilter& record);

// Console PC dialog: "PC Name", "Is Master", "Can read/write".
struct TAdminPCFields {
  std::string PCName;
  bool IsMaster = false;
  bool CanReadWrite = false;
};
TAdminPCFields AdminPCFieldsFrom(const model::THLAdminPC& pc);
TCheckResult CheckAdminPCFields(const TAdminPCFields& fields);
void ApplyAdminPCFields(const TAdminPCFields& fields, model::THLAdminPC& pc);

// Database wizard: one of the two options must be chosen.
TCheckResult CheckDatabaseWizardChoice(bool createNewChosen, bool connectChosen);

}  // namespace harlune::core
