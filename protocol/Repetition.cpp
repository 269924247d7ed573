/*
 * Treats a command id as harmless to send twice exactly when FindCommand finds it.
 */
#include "protocol/Repetition.h"

#include "protocol/Protocol.h"

namespace harlune::protocol {

bool IsHarmlessWhenRepeated(int32_t id) { return FindCommand(id).has_value(); }

}  // namespace harlune::protocol
