#pragma once

#include "console/model/HLAdminPC.h"
#include "console/model/HLList.h"

namespace harlune::model {

using THLAdminPCList = THLList<THLAdminPC>;

}  // namespace harlune::model
