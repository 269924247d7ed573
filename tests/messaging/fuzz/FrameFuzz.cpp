// libFuzzer target for the frame and document decoder: any input either raises FrameError or
// decodes to a frame that survives an encode and decode unchanged.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/messaging/Frame.h"

using harlune::messaging::DecodeFrame;
using harlune::messaging::DecodeFrameBody;
using harlune::messaging::EncodeFrame;
using harlune::messaging::Frame;
using harlune::messaging::FrameError;

namespace {
constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

void CheckRoundTrip(const Frame& frame) {
  if (DecodeFrame(EncodeFrame(frame), kMaxBodyBytes) != frame) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  try {
    CheckRoundTrip(DecodeFrame(bytes, kMaxBodyBytes));
  } catch (const FrameError&) {
  }
  try {
    CheckRoundTrip(DecodeFrameBody(bytes));
  } catch (const FrameError&) {
  }
  return 0;
}
