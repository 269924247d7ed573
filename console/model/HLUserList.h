#pragma once

#include "console/model/HLUser.h"
#include "console/model/HLList.h"

namespace harlune::model {

using THLUserList = THLList<THLUser>;

}  // namespace harlune::model
