#pragma once
// The alarm-rule list's rows: the description and image of a rule by the type of its job.

#include <cstdint>
#include <string>

#include "console/model/HLAlarmRule.h"

namespace harlune::ui {

struct TAlarmRuleRow {
  std::string Description;  // empty for a type without one
  int32_t Image = -1;       // -1: no image
};

TAlarmRuleRow AlarmRuleRow(const model::THLAlarmRule& rule, int32_t jobType);

}  // namespace harlune::ui
