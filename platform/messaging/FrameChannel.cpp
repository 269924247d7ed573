#include "platform/messaging/FrameChannel.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace harlune::messaging {

namespace {
// A connection's first read buffer holds any command or answer but the largest, and is small
// enough for the allocator's per-thread cache; a frame beyond it grows the buffer.
constexpr std::size_t kReadChunk = 1024;
constexpr std::size_t kMinReadRoom = 256;
constexpr std::size_t kKeptBufferBytes = 64 * 1024;  // a larger buffer shrinks once drained
}  // namespace

FrameChannel::FrameChannel(asio::ip::tcp::socket socket, std::size_t maxBodyBytes)
    : socket_(std::move(socket)),
      maxBodyBytes_(maxBodyBytes),
      buffer_(std::make_unique_for_overwrite<uint8_t[]>(kReadChunk)),
      bufferBytes_(kReadChunk) {
  asio::error_code ignored;
  socket_.non_blocking(true, ignored);  // for the direct writes; the reads need it anyway
}

std::string FrameChannel::PeerText() const {
  asio::error_code ec;
  const auto endpoint = socket_.remote_endpoint(ec);
  if (ec) return "unknown peer";
  return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

std::size_t FrameChannel::GrownBufferBytes() const { return bufferBytes_ - kReadChunk; }

void FrameChannel::ResizeBuffer(std::size_t bytes) {
  auto resized = std::make_unique_for_overwrite<uint8_t[]>(bytes);
  std::memcpy(resized.get(), buffer_.get(), end_);
  buffer_ = std::move(resized);
  bufferBytes_ = bytes;
}

void FrameChannel::StartReading() { ReadMore(); }

void FrameChannel::ResumeReading() {
  if (paused_) DeliverBuffered();
}

void FrameChannel::DeliverBuffered() {
  paused_ = false;
  while (!closed_) {
    const std::size_t available = end_ - begin_;
    if (available < kFrameHeaderBytes) break;
    const uint32_t bodyBytes = DecodeFrameLength(
        std::span<const uint8_t, kFrameHeaderBytes>(buffer_.get() + begin_, kFrameHeaderBytes));
    if (bodyBytes > maxBodyBytes_) {
      End(ChannelEnd::TooLarge, "frame of " + std::to_string(bodyBytes) + " bytes exceeds the limit of " +
                                    std::to_string(maxBodyBytes_) + " bytes");
      return;
    }
    if (available - kFrameHeaderBytes < bodyBytes) break;
    if (!CanDeliver()) {
      paused_ = true;
      return;
    }
    Frame frame;
    try {
      frame =
          DecodeFrameBody(std::span<const uint8_t>(buffer_.get() + begin_ + kFrameHeaderBytes, bodyBytes));
    } catch (const FrameError& e) {
      End(ChannelEnd::Malformed, e.what());
      return;
    }
    begin_ += kFrameHeaderBytes + bodyBytes;
    OnFrame(std::move(frame));
  }
  ReadMore();
}

void FrameChannel::ReadMore() {
  if (reading_ || closed_ || paused_) return;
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
  // The buffer grows with the bytes that have arrived (doubling when little room is left),
  // never with a length the peer only announced: a peer that announces a large frame and
  // sends little costs little.
  if (bufferBytes_ - end_ < kMinReadRoom) {
    const std::size_t grown = std::max(bufferBytes_ * 2, end_ + kReadChunk);
    if (!ReserveBuffer(grown - bufferBytes_)) {
      End(ChannelEnd::TooLarge,
          "frame of " + std::to_string(end_) + " bytes so far left unread: the read buffers are full");
      return;
    }
    ResizeBuffer(grown);
  }

  reading_ = true;
  socket_.async_read_some(asio::buffer(buffer_.get() + end_, bufferBytes_ - end_),
                          [self = shared_from_this()](const asio::error_code& ec, std::size_t bytes) {
                            self->reading_ = false;
                            if (self->closed_) return;
                            if (ec == asio::error::eof) {
                              if (self->MidFrame())
                                self->End(ChannelEnd::Truncated,
                                          "connection closed inside a frame (truncated frame)");
                              else
                                self->End(ChannelEnd::Closed, "connection closed by the peer");
                              return;
                            }
                            if (ec) {
                              self->End(ChannelEnd::Failed, "connection failed: " + ec.message());
                              return;
                            }
                            self->end_ += bytes;
                            self->DeliverBuffered();
                          });
}

void FrameChannel::Write(std::vector<uint8_t> frame, WriteDone done) {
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
    frame.erase(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(ec ? 0 : written));
  }
  unsentBytes_ += frame.size();
  queued_.push_back({std::move(frame), std::move(done)});
  if (writing_.empty()) WriteBatch();
}

void FrameChannel::WriteBatch() {
  writing_.swap(queued_);
  batch_.clear();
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
    WriteDone done = std::move(w.done);
    w.done = nullptr;
    done(written);
  }
}

void FrameChannel::End(ChannelEnd end, const std::string& description) {
  if (closed_) return;
  OnEnd(end, description);
  Close();
}

void FrameChannel::Close() {
  if (closed_) return;
  closed_ = true;
  asio::error_code ignored;
  socket_.close(ignored);  // sends what the kernel still holds; nothing queued here goes out
  // The bytes of a write under way stay alive until its handler has run.
  ReportWrites(writing_, false);
  std::vector<QueuedWrite> queued = std::move(queued_);
  queued_.clear();
  ReportWrites(queued, false);
}

}  // namespace harlune::messaging
