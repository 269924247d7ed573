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
constexpr std::size_t kHeldBufferBytes = kKeptBufferBytes;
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

uint32_t FrameReader::BodyBytesAt(std::size_t at) const {
  return DecodeFrameLength(std::span<const uint8_t, kFrameHeaderBytes>(buffer_.get() + at, kFrameHeaderBytes));
}

bool FrameReader::EndsInsideFrame() const {
  std::size_t at = begin_;
  while (end_ - at >= kFrameHeaderBytes) {
    const std::size_t frameBytes = kFrameHeaderBytes + std::size_t{BodyBytesAt(at)};
    if (end_ - at < frameBytes) return true;
    at += frameBytes;
  }
  return at != end_;
}

// A frame taken out from behind the held one closes the gap it leaves, so the buffer keeps
// holding the frames still to come in their order.
void FrameReader::PassHeldFrames(std::size_t from) {
  std::size_t at = from;
  while (!IsClosed() && end_ - at >= kFrameHeaderBytes) {
    const uint32_t bodyBytes = BodyBytesAt(at);
    if (bodyBytes > maxBodyBytes_ || end_ - at - kFrameHeaderBytes < bodyBytes) return;  // dealt with at the front
    const std::size_t frameBytes = kFrameHeaderBytes + bodyBytes;
    const std::span<const uint8_t> body(buffer_.get() + at + kFrameHeaderBytes, bodyBytes);
    if (!CanPass(body)) {
      at += frameBytes;
      continue;
    }
    Frame frame;
    try {
      frame = DecodeFrameBody(body);
    } catch (const FrameError& e) {
      End(ChannelEnd::Malformed, e.what());
      return;
    }
    std::memmove(buffer_.get() + at, buffer_.get() + at + frameBytes, end_ - at - frameBytes);
    end_ -= frameBytes;
    OnFrame(std::move(frame));
  }
}

FrameReader::Delivery FrameReader::DeliverFrames() {
  while (!IsClosed()) {
    const std::size_t available = end_ - begin_;
    if (available < kFrameHeaderBytes) return Delivery::NeedsBytes;
    const uint32_t bodyBytes = BodyBytesAt(begin_);
    if (bodyBytes > maxBodyBytes_) {
      End(ChannelEnd::TooLarge, "frame of " + std::to_string(bodyBytes) + " bytes exceeds the limit of " +
                                    std::to_string(maxBodyBytes_) + " bytes");
      return Delivery::Ended;
    }
    if (available - kFrameHeaderBytes < bodyBytes) return Delivery::NeedsBytes;
    const std::span<const uint8_t> body(buffer_.get() + begin_ + kFrameHeaderBytes, bodyBytes);
    if (!CanDeliver(body)) {
      PassHeldFrames(begin_ + kFrameHeaderBytes + bodyBytes);
      return IsClosed() ? Delivery::Ended : Delivery::Paused;
    }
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

std::span<uint8_t> FrameReader::ReadRoom(bool held) {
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
    if (held && bufferBytes_ >= kHeldBufferBytes) return {buffer_.get() + end_, bufferBytes_ - end_};
    std::size_t grown = std::max(bufferBytes_ * 2, end_ + kReadChunk);
    if (held) grown = std::min(grown, std::max(kHeldBufferBytes, bufferBytes_));
    if (end_ >= kFrameHeaderBytes) {
      const std::size_t frameBytes = kFrameHeaderBytes + std::size_t{BodyBytesAt(0)};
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
  if (EndsInsideFrame())
    End(ChannelEnd::Truncated, "connection closed inside a frame (truncated frame)");
  else
    End(ChannelEnd::Closed, "connection closed by the peer");
}

}  // namespace harlune::messaging
