// Replays the decoder corpus: "valid-*" frames decode and survive a round trip, "broken-*"
// frames are rejected, and any other file (a fuzzer's find) does one or the other.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/messaging/Frame.h"

namespace harlune::messaging {
namespace {

constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FrameCorpus, EveryFileDecodesOrIsRejected) {
  std::size_t valid = 0;
  std::size_t broken = 0;
  for (const auto& entry : std::filesystem::directory_iterator(HARLUNE_FRAME_CORPUS_DIR)) {
    const std::string name = entry.path().filename().string();
    const std::vector<uint8_t> bytes = ReadBytes(entry.path());
    std::optional<Frame> frame;
    try {
      frame = DecodeFrame(bytes, kMaxBodyBytes);
    } catch (const FrameError&) {
    }
    if (frame) {
      EXPECT_EQ(DecodeFrame(EncodeFrame(*frame), kMaxBodyBytes), *frame) << name;
    }
    if (name.starts_with("valid-")) {
      EXPECT_TRUE(frame.has_value()) << name;
      ++valid;
    } else if (name.starts_with("broken-")) {
      EXPECT_FALSE(frame.has_value()) << name;
      ++broken;
    }
  }
  EXPECT_GE(valid, 4u);
  EXPECT_GE(broken, 6u);
}

}  // namespace
}  // namespace harlune::messaging
