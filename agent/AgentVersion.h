#pragma once

#include <string_view>

namespace harlune::agent {

// The agent's version: in its start line and in the answer to the version command.
inline constexpr std::string_view kAgentVersion = "2.0.1";

}  // namespace harlune::agent
