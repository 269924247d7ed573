#pragma once
// The alarm rules of the measuring checks: which rule field holds the limit of each job type,
// the range the alarm rule dialog offers for it, and the description a rule with that limit gets.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/core/SpinBounds.h"
#include "console/model/HLAlarmRule.h"

namespace harlune::core {

inline constexpr std::string_view kWebsiteRuleDesc = "Raise an Alarm if the website is not responding.";

struct TAlarmRuleLimit {
  int32_t JobType;
  int32_t model::THLAlarmRule::*Field;
  TSpinBounds Bounds;  // of the alarm rule dialog's spin edit
};

// The limit of types 4, 6, 7, 8, 9, 10 and 11; nullptr for every other type.
const TAlarmRuleLimit* FindAlarmRuleLimit(int32_t jobType);

// Where the rule was written: a default rule, or one edited in the alarm rule dialog (which
// words the processor limit differently).
enum class TRuleDescKind { Default, Edited };

// The description of a rule of a measuring type with that limit; empty for any other type.
std::string LimitRuleDesc(int32_t jobType, int32_t limit, TRuleDescKind kind);

}  // namespace harlune::core
