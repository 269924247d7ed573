/*
 * Fills the small record dialogs from their records, checks their fields on OK, and copies the
 * fields back. Each check trims its fields and reports the first empty required one with the
 * control to focus. Otherwise it asks CheckTextsFit whether the trimmed texts fit the form. The
 * apply functions store those same trimmed texts, so what was checked is what is saved.
 */
#include "console/core/RecordDialogRules.h"

#include "console/core/FieldColumns.h"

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
      // Any other mode gets the properties caption.
      return "Agent Properties";
  }
}

TAgentFields AgentFieldsFrom(const model::THLAgent& agent) {
  return {agent.AgentName, agent.KnownAs, agent.MACAddress};
}

TCheckResult CheckAgentFields(const TAgentFields& fields) {
  // Only Known as is required; the agent name and the MAC address may be empty.
  if (TrimField(fields.KnownAs).empty())
    return TCheckFailure{"Please enter how this Agent is to be know as", "edtKnownAs"};
  return CheckTextsFit(kAgentDialogForm, {{"edtAgentName", TrimField(fields.AgentName)},
                                          {"edtKnownAs", TrimField(fields.KnownAs)},
                                          {"edtMACAddress", TrimField(fields.MACAddress)}});
}

void ApplyAgentFields(const TAgentFields& fields, model::THLAgent& agent) {
  agent.AgentName = TrimField(fields.AgentName);
  agent.KnownAs = TrimField(fields.KnownAs);
  agent.MACAddress = TrimField(fields.MACAddress);
}

TCheckResult CheckFilterText(const std::string& filter) {
  const std::string text = TrimField(filter);
  // The filter text is required; blanks alone count as empty.
  if (text.empty()) return TCheckFailure{"Please make sure you enter a filter...", "edtFilter"};
  return CheckTextsFit(kFilterDialogForm, {{"edtFilter", text}});
}

void ApplyFilterText(const std::string& filter, model::THLFilter& record) { record.FilterStr = TrimField(filter); }

// The brace order follows TAgentFields' sibling TAdminPCFields: name, master flag, read/write
// flag.
TAdminPCFields AdminPCFieldsFrom(const model::THLAdminPC& pc) { return {pc.PCName, pc.IsMaster, pc.CanReadWrite}; }

TCheckResult CheckAdminPCFields(const TAdminPCFields& fields) {
  const std::string name = TrimField(fields.PCName);
  // The PC name is the one required field of this dialog.
  if (name.empty()) return TCheckFailure{"Please make sure you enter a PC Name...", "edtPCName"};
  return CheckTextsFit(kAdminPCDialogForm, {{"edtPCName", name}});
}

void ApplyAdminPCFields(const TAdminPCFields& fields, model::THLAdminPC& pc) {
  pc.CanReadWrite = fields.CanReadWrite;
  pc.IsMaster = fields.IsMaster;
  // The two flags are copied as they are; only the name is trimmed.
  pc.PCName = TrimField(fields.PCName);
}

TCheckResult CheckDatabaseWizardChoice(bool createNewChosen, bool connectChosen) {
  if (createNewChosen || connectChosen) return std::nullopt;
  // This failure names no control, unlike the field checks, since it concerns a choice between two
  // options.
  return TCheckFailure{"Please select whether you wish to create a new, or connect to an existing database", ""};
}

}  // namespace harlune::core
