#pragma once
// Which commands an agent may get twice: a console that cannot tell whether a command went
// through (its connection was given up while the answer was owed) sends it again only when that
// is harmless.

#include <cstdint>

namespace harlune::protocol {

// Whether an agent that gets the command twice is left as after once. True of every command of
// the protocol: the checks only read (one more ping or web fetch changes nothing), 101 reads,
// 102 and 103 set the logging flag to the value they name, and a second 104 finds the service
// stopping already. An id outside the protocol is not taken to be harmless.
bool IsHarmlessWhenRepeated(int32_t id);

}  // namespace harlune::protocol
