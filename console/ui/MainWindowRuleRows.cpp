/*
 * Gives an alarm rule its list description and image from the descriptor of its job's type. It
 * uses the type's fixed text when there is one, else the rule's limit described as edited.
 */
#include "console/ui/MainWindowRuleRows.h"

#include "console/core/JobTypeDescriptors.h"

namespace harlune::ui {

TAlarmRuleRow AlarmRuleRow(const model::THLAlarmRule& rule, int32_t jobType) {
  const core::TJobTypeDescriptor* type = core::FindJobTypeDescriptor(jobType);
  // An unknown type, or one without a rule row, gets an empty description and image -1.
  if (type == nullptr || !type->RuleRow) return {};
  const core::TJobTypeRuleRow& row = *type->RuleRow;
  if (!row.Text.empty()) return {std::string(row.Text), row.Image};
  return {core::LimitRuleDesc(*type->Limit, rule.*type->Alarm->RuleField, core::TRuleDescKind::Edited), row.Image};
}

}  // namespace harlune::ui
