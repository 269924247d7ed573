#pragma once
// The read side of a connection that carries frames, whatever runs its socket: the bytes read
// and not yet taken as frames, in a buffer that grows with the bytes that arrive (never with
// a length a peer only announced) within the budget the owner grants, and the hand-over of
// every whole frame. FrameChannel (over Asio) and PolledChannel (over the listener's own
// poll loop) read into it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/messaging/Frame.h"

namespace harlune::messaging {

enum class ChannelEnd {
  Closed,     // the peer closed the connection between frames
  Truncated,  // the peer closed the connection inside a frame
  TooLarge,   // a frame's length exceeds the size limit, or its bytes the room for them
  Malformed,  // a frame could not be decoded
  Failed,     // a socket error
};

class FrameReader {
 public:
  explicit FrameReader(std::size_t maxBodyBytes);
  virtual ~FrameReader() = default;
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  virtual bool IsClosed() const = 0;
  // Closes the socket; queued writes report false. No OnEnd follows an own Close.
  virtual void Close() = 0;
  // Bytes wait in the buffer: part of a frame, or whole frames held back.
  bool MidFrame() const { return end_ > begin_; }
  // The last bytes in the buffer are part of a frame whose rest has not arrived.
  bool EndsInsideFrame() const;

 protected:
  enum class Delivery { NeedsBytes, Paused, Ended };

  // Hands every whole frame in the buffer to OnFrame while CanDeliver holds and the channel
  // stays open; a frame over the limit or one that does not decode ends the channel. When
  // CanDeliver holds a frame back, the whole frames behind it that CanPass lets go ahead are
  // taken out of the buffer and handed over; the others keep their order.
  Delivery DeliverFrames();
  // Room for the next read: the unread bytes moved to the front, a large drained buffer
  // shrunk, a nearly full one grown within the budget. Empty when the budget refuses, after
  // the channel has ended. While a frame is held back (held), the buffer grows no further
  // than kHeldBufferBytes, and empty room then only means that it is full.
  std::span<uint8_t> ReadRoom(bool held = false);
  void Received(std::size_t bytes) { end_ += bytes; }
  // What the read buffer holds beyond its first chunk.
  std::size_t GrownBufferBytes() const;
  // What a read that found the connection closed by the peer means here.
  void EndOnPeerClose();

  // Asked before each whole frame is decoded, with its body: false holds it (and the frames
  // behind it) in the buffer until DeliverFrames is called again.
  virtual bool CanDeliver(std::span<const uint8_t> /*body*/) { return true; }
  // A whole frame behind one that CanDeliver holds back: whether it may go ahead of it.
  virtual bool CanPass(std::span<const uint8_t> /*body*/) { return false; }
  // Before the read buffer grows by bytes: false refuses, and the channel ends. ReleaseBuffer
  // gives them back when it shrinks again.
  virtual bool ReserveBuffer(std::size_t) { return true; }
  virtual void ReleaseBuffer(std::size_t) {}
  virtual void OnFrame(Frame frame) = 0;
  // Once, when the channel ends for a reason it found itself; the socket is closed after it.
  // description says what happened, for a log line, and lives for the call only.
  virtual void OnEnd(ChannelEnd end, std::string_view description) = 0;
  // Ends the channel for a reason it found itself: OnEnd, then Close.
  void End(ChannelEnd end, std::string_view description);

 private:
  // Replaces the read buffer by one of the given size holding its bytes [0, end_).
  void ResizeBuffer(std::size_t bytes);
  // The body length announced at the given offset of the buffer.
  uint32_t BodyBytesAt(std::size_t at) const;
  void PassHeldFrames(std::size_t from);

  std::size_t maxBodyBytes_;
  // Left uninitialised: only the bytes the socket wrote into it are ever read.
  std::unique_ptr<uint8_t[]> buffer_;
  std::size_t bufferBytes_;
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
};

}  // namespace harlune::messaging
