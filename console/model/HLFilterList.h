#pragma once

#include "console/model/HLFilter.h"
#include "console/model/HLList.h"

namespace harlune::model {

using THLFilterList = THLList<THLFilter>;

}  // namespace harlune::model
