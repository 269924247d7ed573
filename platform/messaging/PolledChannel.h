#pragma once
// One accepted TCP connection that carries frames, on a listener I/O thread's own poll loop:
// reads when the socket is readable (one read a round, so one busy peer never holds up the
// others), writes each answer at once and keeps what the socket did not take until it is
// writable again. Every member function runs on the loop's thread.

#include <cstddef>
#include <cstdint>
#include <deque>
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

  // Starts watching the socket; frames go to OnFrame while CanDeliver() holds. Reading pauses
  // while it does not, and resumes when queued answers drain or ResumeReading is called.
  void StartReading();
  void ResumeReading();
  // Sends one encoded frame; done (may be empty) learns, on a later turn of the loop, whether
  // it reached the socket.
  void Write(std::vector<uint8_t> frame, WriteDone done = {});
  // Closes the socket; queued writes report false. No OnEnd follows an own Close.
  void Close();
  bool IsClosed() const override { return closed_; }
  // Bytes of queued answers not yet handed to the socket.
  std::size_t UnsentBytes() const { return unsentBytes_; }
  // "address:port" of the peer, or "unknown peer" (asks the socket each time).
  std::string PeerText() const;

 protected:
  PollLoop& Loop() { return loop_; }
  // Once, when the channel ends for a reason it found itself; the socket is closed after it.
  virtual void OnEnd(ChannelEnd end, std::string_view description) = 0;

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
  void End(ChannelEnd end, std::string_view description) override;
  void ReportLater(WriteDone done, bool written);

  PollLoop& loop_;
  int fd_;
  bool watched_ = false;
  bool paused_ = false;
  bool closed_ = false;
  uint32_t interest_ = 0;
  std::size_t unsentBytes_ = 0;
  std::size_t frontSent_ = 0;  // bytes of queued_.front() already sent
  std::deque<QueuedWrite> queued_;
};

}  // namespace harlune::messaging
