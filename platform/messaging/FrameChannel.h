#pragma once
// One TCP connection that carries frames: a buffered read loop that hands over every complete
// frame, and a write queue that sends queued frames in batches. Used by the listener's
// connections and the sender's peer connections. Every member function runs on the one
// thread of the socket's I/O context.

#include <asio.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/messaging/Frame.h"

namespace harlune::messaging {

enum class ChannelEnd {
  Closed,     // the peer closed the connection between frames
  Truncated,  // the peer closed the connection inside a frame
  TooLarge,   // a frame's length exceeds the size limit, or its bytes the room for them
  Malformed,  // a frame could not be decoded
  Failed,     // a socket error
};

class FrameChannel : public std::enable_shared_from_this<FrameChannel> {
 public:
  using WriteDone = std::function<void(bool written)>;

  FrameChannel(asio::ip::tcp::socket socket, std::size_t maxBodyBytes);
  virtual ~FrameChannel() = default;
  FrameChannel(const FrameChannel&) = delete;
  FrameChannel& operator=(const FrameChannel&) = delete;

  asio::ip::tcp::socket& Socket() { return socket_; }
  // Starts the read loop; frames go to OnFrame while CanDeliver() holds. Reading pauses while
  // it does not, and resumes when a write completes or ResumeReading is called.
  void StartReading();
  // Continues delivering after CanDeliver() returned false.
  void ResumeReading();
  // Queues one encoded frame; done (may be empty) learns whether it reached the socket.
  void Write(std::vector<uint8_t> frame, WriteDone done = {});
  // Closes the socket; queued writes report false. No OnEnd follows an own Close.
  void Close();
  bool IsClosed() const { return closed_; }
  // Part of a frame has arrived and the rest has not.
  bool MidFrame() const { return end_ > begin_; }
  // Bytes of queued answers or requests not yet handed to the socket.
  std::size_t UnsentBytes() const { return unsentBytes_; }
  // "address:port" of the peer, or "unknown peer" (asks the socket each time).
  std::string PeerText() const;

 protected:
  virtual bool CanDeliver() { return true; }
  // Before the read buffer grows by bytes: false refuses, and the channel ends. ReleaseBuffer
  // gives them back when it shrinks again.
  virtual bool ReserveBuffer(std::size_t) { return true; }
  virtual void ReleaseBuffer(std::size_t) {}
  // What the read buffer holds beyond its first chunk.
  std::size_t GrownBufferBytes() const;
  virtual void OnFrame(Frame frame) = 0;
  // Once, when the channel ends for a reason it found itself; the socket is closed after it.
  // description says what happened, for a log line.
  virtual void OnEnd(ChannelEnd end, const std::string& description) = 0;

 private:
  struct QueuedWrite {
    std::vector<uint8_t> bytes;
    WriteDone done;
  };

  void DeliverBuffered();
  void ReadMore();
  void WriteBatch();
  void End(ChannelEnd end, const std::string& description);
  static void ReportWrites(std::vector<QueuedWrite>& writes, bool written);

  asio::ip::tcp::socket socket_;
  std::size_t maxBodyBytes_;
  // Replaces the read buffer by one of the given size holding its bytes [0, end_).
  void ResizeBuffer(std::size_t bytes);

  // Left uninitialised: only the bytes the socket wrote into it are ever read.
  std::unique_ptr<uint8_t[]> buffer_;
  std::size_t bufferBytes_;
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
  bool reading_ = false;  // a read is under way
  bool paused_ = false;
  bool closed_ = false;
  std::size_t unsentBytes_ = 0;
  std::vector<QueuedWrite> queued_;
  std::vector<QueuedWrite> writing_;
  std::vector<asio::const_buffer> batch_;
};

}  // namespace harlune::messaging
