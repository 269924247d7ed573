#pragma once
// The command messages the console sends: a job's check with all fourteen "Parameter" keys, and
// an agent action with its five.

#include "console/model/HLAction.h"
#include "console/model/HLJob.h"
#include "platform/messaging/CommandMessage.h"

namespace harlune::core {

// Command id = the job type.
messaging::CommandMessage BuildJobCommand(const model::THLJob& job);
// Command id = 100 + the action type. The credentials are written into the console's own copy;
// the messaging layer sends them as empty texts and hands them back with the completion.
messaging::CommandMessage BuildActionCommand(const model::THLAction& action);

}  // namespace harlune::core
