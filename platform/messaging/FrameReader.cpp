#include "platform/messaging/FrameReader.h"

#include <algorithm>
#include <cstring>

namespace harlune::messaging {

namespace {
// A connection's first read buffer holds any command or answer but the largest, and is small
// enough for the allocator's per-thread cache; a frame beyond it grows the buffer.
constexpr std::size_t kReadChunk = 1024;
constexpr std::size_t kMinReadRoom = 256;
constexpr std::size_t kKeptBufferBytes = 64 * 1024;  // a larger buffer shrinks once drained
}  // namespace

FrameReader::FrameReader(std::size_t maxBodyBytes)
    : maxBodyBytes_(maxBodyBytes),
      buffer_(std::make_unique_for_overwrite<uint8_t[]>(kReadChunk)),
      bufferBytes_(kReadChunk) {}

std::size_t FrameReader::GrownBufferBytes() const { return bufferBytes_ - kReadChunk; }

void FrameReader::ResizeBuffer(std::size_t bytes) {
  auto resized = std::make_unique_for_overwrite<uint8_t[]>(bytes);
  std::memcpy(resized.get(), buffer_.get(), end_);
  buffer_ = std::move(resized);
  bufferBytes_ = bytes;
}

FrameReader::Delivery FrameReader::DeliverFrames() {
  while (!IsClosed()) {
    const std::size_t available = end_ - begin_;
    if (available < kFrameHeaderBytes) return Delivery::NeedsBytes;
    const uint32_t bodyBytes = DecodeFrameLength(
        std::span<const uint8_t, kFrameHeaderBytes>(buffer_.get() + begin_, kFrameHeaderBytes));
    if (bodyBytes > maxBodyBytes_) {
      End(ChannelEnd::TooLarge, "frame of " + std::to_string(bodyBytes) + " bytes exceeds the limit of " +
                                    std::to_string(maxBodyBytes_) + " bytes");
      return Delivery::Ended;
    }
    if (available - kFrameHeaderBytes < bodyBytes) return Delivery::NeedsBytes;
    const std::span<const uint8_t> body(buffer_.get() + begin_ + kFrameHeaderBytes, bodyBytes);
    if (!CanDeliver(body)) return Delivery::Paused;
    Frame frame;
    try {
      frame = DecodeFrameBody(body);
    } catch (const FrameError& e) {
      End(ChannelEnd::Malformed, e.what());
      return Delivery::Ended;
    }
    begin_ += kFrameHeaderBytes + bodyBytes;
    OnFrame(std::move(frame));
  }
  return Delivery::Ended;
}

std::span<uint8_t> FrameReader::ReadRoom() {
  const std::size_t available = end_ - begin_;
  if (available == 0) {
    begin_ = end_ = 0;
    if (bufferBytes_ > kKeptBufferBytes) {
      ReleaseBuffer(bufferBytes_ - kReadChunk);
      ResizeBuffer(kReadChunk);
    }
  } else if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, available);
    begin_ = 0;
    end_ = available;
  }
  // Doubling when little room is left: a peer that announces a large frame and sends little
  // costs little. The last step takes no more than the frame needs.
  if (bufferBytes_ - end_ < kMinReadRoom) {
    std::size_t grown = std::max(bufferBytes_ * 2, end_ + kReadChunk);
    if (end_ >= kFrameHeaderBytes) {
      const std::size_t frameBytes =
          kFrameHeaderBytes + DecodeFrameLength(std::span<const uint8_t, kFrameHeaderBytes>(buffer_.get(), kFrameHeaderBytes));
      if (frameBytes > bufferBytes_) grown = std::min(grown, frameBytes + kMinReadRoom);
    }
    if (!ReserveBuffer(grown - bufferBytes_)) {
      End(ChannelEnd::TooLarge,
          "frame of " + std::to_string(end_) + " bytes so far left unread: the read buffers are full");
      return {};
    }
    ResizeBuffer(grown);
  }
  return {buffer_.get() + end_, bufferBytes_ - end_};
}

void FrameReader::End(ChannelEnd end, std::string_view description) {
  if (IsClosed()) return;
  OnEnd(end, description);
  Close();
}

void FrameReader::EndOnPeerClose() {
  if (MidFrame())
    End(ChannelEnd::Truncated, "connection closed inside a frame (truncated frame)");
  else
    End(ChannelEnd::Closed, "connection closed by the peer");
}

}  // namespace harlune::messaging
