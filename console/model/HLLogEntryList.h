#pragma once

#include "console/model/HLLogEntry.h"
#include "console/model/HLList.h"

namespace harlune::model {

using THLLogEntryList = THLList<THLLogEntry>;

}  // namespace harlune::model
