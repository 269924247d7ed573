/*
 * Runs a FrameReader's reads and a batched write queue over an Asio socket. ReadMore keeps at most
 * one asynchronous read in flight into the room ReadRoom gives. Each completion records the bytes
 * and calls DeliverBuffered, which reads more, stays paused until ResumeReading, or stops. Writes
 * go straight to the socket when nothing is under way and no completion is wanted; otherwise they
 * wait in queued_, and WriteBatch moves them to writing_ and sends them with one gathered
 * async_write. Close reports every pending write as not written.
 */
#include "platform/messaging/FrameChannel.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <span>

namespace harlune::messaging {

FrameChannel::FrameChannel(asio::ip::tcp::socket socket, std::size_t maxBodyBytes)
    : FrameReader(maxBodyBytes), socket_(std::move(socket)) {
  asio::error_code ignored;
  // Non-blocking, so the direct write_some in Write returns what fits instead of blocking.
  socket_.non_blocking(true, ignored);  // for the direct writes; the reads need it anyway
}

void FrameChannel::StartReading() { ReadMore(); }

void FrameChannel::ResumeReading() {
  if (paused_) DeliverBuffered();
}

void FrameChannel::DeliverBuffered() {
  paused_ = false;
  // paused_ is cleared first, so ReadMore is not stopped by the earlier pause.
  switch (DeliverFrames()) {
    case Delivery::Paused:
      paused_ = true;
      return;
    case Delivery::NeedsBytes:
      ReadMore();
      return;
    case Delivery::Ended:
      return;
  }
}

void FrameChannel::ReadMore() {
  // One read at a time; while paused, no read is made, so held-back frames do not grow the buffer.
  if (reading_ || closed_ || paused_) return;
  const std::span<uint8_t> room = ReadRoom();
  // Empty room means the budget refused and ReadRoom has already ended the channel.
  if (room.empty()) return;
  reading_ = true;
  socket_.async_read_some(asio::buffer(room.data(), room.size()),
                          [self = shared_from_this()](const asio::error_code& ec, std::size_t bytes) {
                            self->reading_ = false;
                            if (self->closed_) return;
                            // EndOnPeerClose tells a close between frames from one inside a frame.
                            if (ec == asio::error::eof) {
                              self->EndOnPeerClose();
                              return;
                            }
                            if (ec) {
                              self->End(ChannelEnd::Failed, "connection failed: " + ec.message());
                              return;
                            }
                            self->bytesReceived_ += bytes;
                            self->lastReceived_ = std::chrono::steady_clock::now();
                            self->Received(bytes);
                            self->DeliverBuffered();
                          });
}

uint64_t FrameChannel::BytesAcknowledged() {
  int inKernel = 0;
  if (closed_ || ::ioctl(socket_.native_handle(), SIOCOUTQ, &inKernel) != 0) return 0;
  // Bytes still queued here plus those SIOCOUTQ reports in the kernel: with 1000 written, 100
  // queued and 300 in the kernel, 600 are acknowledged.
  const uint64_t pending = unsentBytes_ + static_cast<uint64_t>(std::max(inKernel, 0));
  return bytesWritten_ > pending ? bytesWritten_ - pending : 0;
}

bool FrameChannel::Retransmitting() {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (closed_ || ::getsockopt(socket_.native_handle(), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
  return info.tcpi_retransmits > 0;
}

void FrameChannel::Write(std::vector<uint8_t> frame, WriteDone done) {
  bytesWritten_ += frame.size();
  if (closed_) {
    if (done) done(false);
    return;
  }
  if (writing_.empty() && !done) {
    // Nothing is under way: the socket takes a small frame at once, and no completion has to
    // come back through the I/O context. What it does not take (or an error) goes the
    // asynchronous way, which reports it.
    asio::error_code ec;
    const std::size_t written = socket_.write_some(asio::buffer(frame), ec);
    if (!ec && written == frame.size()) return;
    // On an error nothing is dropped, so the asynchronous write resends the whole frame and
    // reports the error.
    frame.erase(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(ec ? 0 : written));
  }
  unsentBytes_ += frame.size();
  queued_.push_back({std::move(frame), std::move(done)});
  // With a batch in flight, its completion picks up queued_.
  if (writing_.empty()) WriteBatch();
}

void FrameChannel::WriteBatch() {
  writing_.swap(queued_);
  batch_.clear();
  // These buffers point into writing_, whose byte vectors stay in place until the handler runs.
  for (const auto& w : writing_) batch_.push_back(asio::buffer(w.bytes));
  asio::async_write(socket_, batch_, [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
    if (self->closed_) {
      self->writing_.clear();  // Close has reported them
      return;
    }
    if (ec) {
      self->End(ChannelEnd::Failed, "connection failed: " + ec.message());
      return;
    }
    // A done callback may call Write; with writing_ empty, that Write starts the next batch
    // itself, so it is checked again below before starting another.
    std::vector<QueuedWrite> written = std::move(self->writing_);
    self->writing_.clear();
    for (const auto& w : written) self->unsentBytes_ -= w.bytes.size();
    ReportWrites(written, true);
    if (self->writing_.empty() && !self->queued_.empty() && !self->closed_) self->WriteBatch();
    self->ResumeReading();  // a backlog that held reading back may have drained
  });
}

void FrameChannel::ReportWrites(std::vector<QueuedWrite>& writes, bool written) {
  for (auto& w : writes) {
    if (!w.done) continue;
    // Moved out and nulled, so each callback runs at most once.
    WriteDone done = std::move(w.done);
    w.done = nullptr;
    done(written);
  }
}

void FrameChannel::Abort() {
  asio::error_code ignored;
  // A zero linger makes the close send a reset instead of the remaining bytes.
  socket_.set_option(asio::socket_base::linger(true, 0), ignored);
  Close();
}

void FrameChannel::Close() {
  if (closed_) return;
  closed_ = true;
  asio::error_code ignored;
  socket_.close(ignored);  // sends what the kernel still holds; nothing queued here goes out
  // The bytes of a write under way stay alive until its handler has run.
  ReportWrites(writing_, false);
  // Reporting from a local copy leaves queued_ empty while the callbacks run.
  std::vector<QueuedWrite> queued = std::move(queued_);
  queued_.clear();
  ReportWrites(queued, false);
}

}  // namespace harlune::messaging
