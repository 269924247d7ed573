/*
 * Drives one framed TCP connection from PollLoop readiness events: OnReady drains queued answers
 * first, then does at most one recv and hands complete frames over through DeliverBuffered. Write
 * sends at once when nothing waits and queues the rest for SendQueued's gathered sendmsg calls.
 * After each change UpdateInterest derives the epoll interest from the pause state and the queue,
 * and write callbacks are posted to the loop.
 */
#include "platform/messaging/PolledChannel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>

namespace harlune::messaging {

namespace {

std::string ErrorText(int error) { return std::system_category().message(error); }

// EINTR counts as would-block too: the attempt is dropped and the level-triggered loop reports the
// socket again.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Most iovecs handed to one sendmsg, and the fewest sent entries before PopSent compacts the
// queue.
constexpr std::size_t kWritesPerCall = 64;

}  // namespace

PolledChannel::PolledChannel(PollLoop& loop, int fd, std::size_t maxBodyBytes)
    : FrameReader(maxBodyBytes), loop_(loop), fd_(fd) {}

PolledChannel::~PolledChannel() {
  // Close has already unwatched and closed the descriptor, so it is not closed twice.
  if (!closed_) {
    if (watched_) loop_.Unwatch(fd_);
    ::close(fd_);
  }
}

std::string PolledChannel::PeerText() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (closed_ || getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "unknown peer";
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
  }
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(v6.sin6_port));
  }
  return "unknown peer";
}

void PolledChannel::StartReading() {
  interest_ = EPOLLIN;
  loop_.Watch(fd_, interest_, *this);
  watched_ = true;
}

void PolledChannel::ResumeReading() {
  if (paused_) DeliverBuffered();
}

void PolledChannel::StopReading() {
  readingStopped_ = true;
  UpdateInterest();
}

bool PolledChannel::WantsToRead() {
  if (readingStopped_) return false;
  return !paused_ || (!heldFull_ && ReadsBehindHeldFrame());
}

// Reading is watched while frames may be delivered; writing while answers wait unsent.
void PolledChannel::UpdateInterest() {
  if (closed_ || !watched_) return;
  // For example, paused with no reading behind the held frame and answers queued, wanted is
  // EPOLLOUT alone.
  const uint32_t wanted = (WantsToRead() ? uint32_t{EPOLLIN} : 0u) | (NothingQueued() ? 0u : uint32_t{EPOLLOUT});
  if (wanted == interest_) return;
  interest_ = wanted;
  loop_.Change(fd_, interest_, *this);
}

void PolledChannel::OnReady(uint32_t events) {
  if (closed_) return;
  if (events & EPOLLERR) {
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the pending error; if it reads 0, ECONNRESET is named instead so the text
    // never reads as success.
    getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
    End(ChannelEnd::Failed, "connection failed: " + ErrorText(error != 0 ? error : ECONNRESET));
    return;
  }
  // Writing comes first so the queue drains even while reading is off; SendQueued can end the
  // channel, hence the check after it.
  if (events & EPOLLOUT) SendQueued();
  if (closed_) return;
  if (!WantsToRead()) {
    // Not watched for reading; a hang-up is reported all the same, and would be again and again.
    if (events & EPOLLHUP) End(ChannelEnd::Failed, "connection failed: " + ErrorText(ECONNRESET));
    return;
  }
  // A hang-up alone also reads, so recv finds the end, an error or the bytes still buffered, and
  // the usual paths follow.
  if (events & (EPOLLIN | EPOLLHUP)) ReadOnce();
}

void PolledChannel::ReadOnce() {
  const std::span<uint8_t> room = ReadRoom(paused_);
  // Empty room while paused means the bounded room behind the held frame is used up: heldFull_
  // turns reading off until DeliverBuffered runs again.
  if (room.empty()) {
    if (!closed_ && paused_) {
      heldFull_ = true;
      UpdateInterest();
    }
    return;
  }
  const ssize_t got = ::recv(fd_, room.data(), room.size(), 0);
  if (got == 0) {
    OnPeerFinished();
    return;
  }
  if (got < 0) {
    if (!WouldBlock(errno)) End(ChannelEnd::Failed, "connection failed: " + ErrorText(errno));
    return;
  }
  Received(static_cast<std::size_t>(got));
  DeliverBuffered();
}

// Not again from inside a frame it hands over: the loop under way goes on by itself.
void PolledChannel::DeliverBuffered() {
  if (delivering_) return;
  delivering_ = true;
  const Delivery delivery = DeliverFrames();
  delivering_ = false;
  // heldFull_ is cleared even while still paused: delivery may have freed room, and the next
  // ReadOnce sets it again if not.
  paused_ = delivery == Delivery::Paused;
  heldFull_ = false;
  UpdateInterest();
}

void PolledChannel::Write(std::vector<uint8_t> frame, WriteDone done) {
  if (closed_) {
    // Even on a closed channel done hears back, with false, on a later turn.
    if (done) ReportLater(std::move(done), false);
    return;
  }
  // Only an empty queue allows sending at once; otherwise this frame would overtake the queued
  // ones.
  if (NothingQueued()) {
    const ssize_t sent = ::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent == static_cast<ssize_t>(frame.size())) {
      if (done) ReportLater(std::move(done), true);
      OnWritten();
      return;
    }
    if (sent < 0 && !WouldBlock(errno)) {
      const int error = errno;
      if (done) ReportLater(std::move(done), false);
      End(ChannelEnd::Failed, "connection failed: " + ErrorText(error));
      return;
    }
    frontSent_ = sent > 0 ? static_cast<std::size_t>(sent) : 0;
  }
  // Only bytes not yet taken count: a 1000-byte frame of which send took 300 adds 700, while a
  // frame behind a non-empty queue adds all of it.
  unsentBytes_ += frame.size() - (NothingQueued() ? frontSent_ : 0);
  queued_.push_back({std::move(frame), std::move(done)});
  UpdateInterest();
}

void PolledChannel::SendQueued() {
  bool wroteWhole = false;
  while (!NothingQueued()) {
    iovec parts[kWritesPerCall];
    std::size_t count = 0;
    for (auto it = queued_.begin() + static_cast<std::ptrdiff_t>(head_);
         it != queued_.end() && count < kWritesPerCall; ++it, ++count) {
      const std::size_t skip = count == 0 ? frontSent_ : 0;
      parts[count] = {it->bytes.data() + skip, it->bytes.size() - skip};
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    // MSG_NOSIGNAL turns a broken pipe into EPIPE instead of SIGPIPE.
    const ssize_t sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (WouldBlock(errno)) break;
      End(ChannelEnd::Failed, "connection failed: " + ErrorText(errno));
      return;
    }
    auto left = static_cast<std::size_t>(sent);
    unsentBytes_ -= left;
    // The sent count is spread from the front: with entries of 100 and 50 bytes, frontSent_ 40 and
    // 90 sent, the first finishes (60) and the second is left with frontSent_ 30.
    while (left > 0) {
      QueuedWrite& front = queued_[head_];
      const std::size_t rest = front.bytes.size() - frontSent_;
      if (left < rest) {
        frontSent_ += left;
        break;
      }
      left -= rest;
      frontSent_ = 0;
      if (front.done) ReportLater(std::move(front.done), true);
      PopSent();
      wroteWhole = true;
    }
    // Otherwise every gathered entry went out whole and more remain beyond the batch, so another
    // sendmsg follows.
    if (!NothingQueued() && frontSent_ > 0) break;  // the socket took what it could
  }
  UpdateInterest();
  ResumeReading();  // a backlog that held reading back may have drained
  if (wroteWhole && !closed_) OnWritten();
}

// A peer that reads slowly but never lets the queue drain must not leave an ever longer run of
// sent entries before the head: once they are half of it, they go.
void PolledChannel::PopSent() {
  queued_[head_].bytes = {};
  if (++head_ == queued_.size()) {
    queued_.clear();
    head_ = 0;
  } else if (head_ >= kWritesPerCall && head_ * 2 >= queued_.size()) {
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

void PolledChannel::ReportLater(WriteDone done, bool written) {
  // Posting makes done run after the current call has returned, never from inside Write,
  // SendQueued or Close.
  loop_.Post([done = std::move(done), written] { done(written); });
}

void PolledChannel::Close() {
  if (closed_) return;
  closed_ = true;
  if (watched_) loop_.Unwatch(fd_);
  ::close(fd_);  // sends what the kernel still holds; nothing queued here goes out
  for (std::size_t i = head_; i < queued_.size(); ++i)
    if (queued_[i].done) ReportLater(std::move(queued_[i].done), false);
  queued_.clear();
  head_ = 0;
  unsentBytes_ = 0;
}

}  // namespace harlune::messaging
