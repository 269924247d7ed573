/*
 * Builds the profile identifier from the build's domain and looks command ids up in the shared
 * table.
 */
#include "protocol/Protocol.h"

#include <algorithm>

namespace harlune::protocol {

std::string ProfileIdentifier() { return std::string("urn:") + kProfileDomain + ":harlune"; }

std::optional<CommandInfo> FindCommand(int32_t id) {
  // A linear search over kCommands; the first row with the id is returned as a copy.
  const auto* it = std::find_if(kCommands.begin(), kCommands.end(),
                                [id](const CommandInfo& c) { return c.id == id; });
  if (it == kCommands.end()) return std::nullopt;
  return *it;
}

}  // namespace harlune::protocol
