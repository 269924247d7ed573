/*
 * Copies at most maxChars bytes, turns bytes below 0x20 and DEL into '?', and appends "..." when
 * text was longer.
 */
#include "platform/messaging/PrintableText.h"

namespace harlune::messaging {

std::string PrintableText(std::string_view text, std::size_t maxChars) {
  const bool cut = text.size() > maxChars;
  std::string out(text.substr(0, maxChars));
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  if (cut) out += "...";
  return out;
}

}  // namespace harlune::messaging
