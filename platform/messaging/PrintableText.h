#pragma once
// Text that came from the network, made safe for one log line: control characters become
// '?', and anything past maxChars is cut off with "...".

#include <cstddef>
#include <string>
#include <string_view>

namespace harlune::messaging {

std::string PrintableText(std::string_view text, std::size_t maxChars = 80);

}  // namespace harlune::messaging
