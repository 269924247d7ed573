#pragma once
// One raised alarm (table HLAlarms).

#include <cstdint>
#include <string>

#include "console/model/DateTime.h"

namespace harlune::model {

struct THLAlarm {
  int32_t Id = -1;
  TDateTime AlarmDateTime = kZeroDateTime;
  bool HasBeenRead = false;
  int32_t JobId = -1;
  std::string Info;
};

}  // namespace harlune::model
