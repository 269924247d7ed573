#pragma once
// One TCP connection that carries frames over Asio: a read loop that hands over every complete
// frame, and a write queue that sends queued frames in batches. Used by the sender's peer
// connections. Every member function runs on the one thread of the socket's I/O context.

#include <asio.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/messaging/FrameReader.h"

namespace harlune::messaging {

class FrameChannel : public FrameReader, public std::enable_shared_from_this<FrameChannel> {
 public:
  using WriteDone = std::function<void(bool written)>;

  FrameChannel(asio::ip::tcp::socket socket, std::size_t maxBodyBytes);

  asio::ip::tcp::socket& Socket() { return socket_; }
  // Starts the read loop; frames go to OnFrame while CanDeliver() holds. Reading pauses while
  // it does not, and resumes when a write completes or ResumeReading is called.
  void StartReading();
  // Continues delivering after CanDeliver() returned false.
  void ResumeReading();
  // Queues one encoded frame; done (may be empty) learns whether it reached the socket.
  void Write(std::vector<uint8_t> frame, WriteDone done = {});
  void Close() override;
  // Closes at once with a reset: what the kernel still holds for the peer is dropped.
  void Abort();
  bool IsClosed() const override { return closed_; }
  // Bytes handed to Write since the connection opened: the stream offset after the last frame.
  uint64_t BytesWritten() const { return bytesWritten_; }
  // The stream offset up to which the peer's system has acknowledged what was written (what
  // still waits here or in the kernel's send queue is not).
  uint64_t BytesAcknowledged();
  // The kernel is sending bytes again that the peer's system did not acknowledge in time (lost
  // traffic, not a peer that only stopped reading: its zero window is probed, not retransmitted).
  bool Retransmitting();
  // Bytes read from the peer since the connection opened, and when the last of them came.
  uint64_t BytesReceived() const { return bytesReceived_; }
  std::chrono::steady_clock::time_point LastReceived() const { return lastReceived_; }
  // Bytes of queued requests not yet handed to the socket.
  std::size_t UnsentBytes() const { return unsentBytes_; }

 private:
  struct QueuedWrite {
    std::vector<uint8_t> bytes;
    WriteDone done;
  };

  void DeliverBuffered();
  void ReadMore();
  void WriteBatch();
  static void ReportWrites(std::vector<QueuedWrite>& writes, bool written);

  asio::ip::tcp::socket socket_;
  bool reading_ = false;  // a read is under way
  bool paused_ = false;
  bool closed_ = false;
  std::size_t unsentBytes_ = 0;
  uint64_t bytesWritten_ = 0;
  uint64_t bytesReceived_ = 0;
  std::chrono::steady_clock::time_point lastReceived_ = std::chrono::steady_clock::now();
  std::vector<QueuedWrite> queued_;
  std::vector<QueuedWrite> writing_;
  std::vector<asio::const_buffer> batch_;
};

}  // namespace harlune::messaging
