#pragma once
// One accepted TCP connection that carries frames, on a listener I/O thread's own poll loop:
// reads when the socket is readable (one read a round, so one busy peer never holds up the
// others), writes each answer at once and keeps what the socket did not take until it is
// writable again. Every member function runs on the loop's thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/messaging/FrameReader.h"
#include "platform/messaging/PollLoop.h"

namespace harlune::messaging {

class PolledChannel : public FrameReader, public PollLoop::Watcher {
 public:
  using WriteDone = std::function<void(bool written)>;

  // Takes the descriptor (non-blocking).
  PolledChannel(PollLoop& loop, int fd, std::size_t maxBodyBytes);
  ~PolledChannel() override;

  // The loop watches the socket from here on. While CanDeliver() refuses, the socket is
  // watched for reading only while ReadsBehindHeldFrame() allows it and the bounded room
  // behind the held frame lasts; queued answers that drain, or ResumeReading, take it up again.
  void StartReading();
  void ResumeReading();
  // For good: the socket is no longer watched for reading (the peer has closed its side).
  void StopReading();
  // The socket takes the frame at once if it can; done (may be empty) learns on a later turn
  // of the loop whether all of it went out.
  void Write(std::vector<uint8_t> frame, WriteDone done = {});
  std::size_t UnsentBytes() const { return unsentBytes_; }  // of the answers the socket has not taken
  void Close() override;
  bool IsClosed() const override { return closed_; }
  // "address:port" of the peer, or "unknown peer" (asks the socket each time).
  std::string PeerText() const;

 protected:
  PollLoop& Loop() { return loop_; }
  // After one or more frames went out whole; the channel may be closed from here.
  virtual void OnWritten() {}
  // The peer closed its side (a read found the end): by default the channel ends.
  virtual void OnPeerFinished() { EndOnPeerClose(); }
  // While a frame is held back: whether to read on, for frames that may pass it.
  virtual bool ReadsBehindHeldFrame() { return false; }

 private:
  struct QueuedWrite {
    std::vector<uint8_t> bytes;
    WriteDone done;
  };

  void OnReady(uint32_t events) override;
  void DeliverBuffered();
  void ReadOnce();
  void SendQueued();
  void UpdateInterest();
  bool WantsToRead();
  void ReportLater(WriteDone done, bool written);
  bool NothingQueued() const { return head_ == queued_.size(); }
  // Drops the front answer, sent whole.
  void PopSent();

  PollLoop& loop_;
  int fd_;
  bool watched_ = false;
  bool paused_ = false;
  bool heldFull_ = false;  // no room is left behind the held frame
  bool delivering_ = false;
  bool readingStopped_ = false;
  bool closed_ = false;
  uint32_t interest_ = 0;
  std::size_t unsentBytes_ = 0;
  // Answers not yet sent whole are queued_[head_, end); the front one has frontSent_ bytes
  // out. An array, not a deque: most connections never queue, and a deque allocates at once.
  std::vector<QueuedWrite> queued_;
  std::size_t head_ = 0;
  std::size_t frontSent_ = 0;
};

}  // namespace harlune::messaging
