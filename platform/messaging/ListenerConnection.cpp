#include "platform/messaging/ListenerConnection.h"

#include "platform/messaging/PrintableText.h"
#include "protocol/Protocol.h"

namespace harlune::messaging {

namespace {

Answer RunHandler(ListenerServer& server, const HandlerEntry& entry, Frame request) {
  CommandMessage message{request.commandId, std::move(request.document), {}};
  try {
    entry.handler(message);
  } catch (const std::exception& e) {
    server.Log("Handler of command " + std::to_string(request.commandId) + " failed: " + e.what());
  } catch (...) {
    server.Log("Handler of command " + std::to_string(request.commandId) + " failed");
  }
  // The sender keeps its own "Parameter" group, so the answer leaves it out.
  message.document.RemoveGroup(protocol::kParameterGroup);
  Frame reply{FrameKind::Answer, request.requestId, request.commandId, server.Options().profileId,
              std::move(message.document)};
  std::vector<uint8_t> bytes = EncodeFrame(reply);
  if (bytes.size() - kFrameHeaderBytes > server.Options().maxFrameBytes) {
    server.Log("Answer to command " + std::to_string(request.commandId) +
               " exceeds the frame size limit; sent without its document");
    reply.document = Document();
    bytes = EncodeFrame(reply);
  }
  return {std::move(bytes), std::move(message.afterAnswer)};
}

}  // namespace

ListenerConnection::ListenerConnection(ListenerServer& server, asio::ip::tcp::socket socket)
    : FrameChannel(std::move(socket), server.Options().maxFrameBytes),
      server_(server),
      peer_(PeerText()),
      idleTimer_(Socket().get_executor()) {}

void ListenerConnection::Begin() {
  if (IsClosed()) return;
  lastActivity_ = Clock::now();
  ArmIdleTimer();
  StartReading();
}

void ListenerConnection::Shutdown() {
  idleTimer_.cancel();
  Close();
  server_.Forget(Self());
}

void ListenerConnection::Finish() {
  idleTimer_.cancel();
  server_.Forget(Self());
}

bool ListenerConnection::CanDeliver() { return inFlight_ < server_.Options().maxRequestsInFlight; }

void ListenerConnection::OnFrame(Frame frame) {
  lastActivity_ = Clock::now();
  if (frame.kind != FrameKind::Request) {
    server_.Log("ListenerConnection from " + peer_ + " closed: it sent a frame that is not a request");
    Shutdown();
    return;
  }
  if (frame.profileId != server_.Options().profileId) {
    Reject(frame, FrameKind::WrongProfile, "wrong profile id \"" + PrintableText(frame.profileId) + "\"");
    return;
  }
  const HandlerEntry* entry = server_.FindHandler(frame.commandId);
  if (entry == nullptr) {
    Reject(frame, FrameKind::UnknownCommand, "unknown command id");
    return;
  }
  ++inFlight_;
  if (entry->dispatch == Dispatch::Inline) {
    Deliver(RunHandler(server_, *entry, std::move(frame)));
    return;
  }
  auto work = [self = Self(), entry, frame = std::move(frame)]() mutable {
    ServingThreadMark mark(self->server_.Id());
    Answer answer = RunHandler(self->server_, *entry, std::move(frame));
    asio::post(self->Socket().get_executor(),
               [self, answer = std::move(answer)]() mutable { self->Deliver(std::move(answer)); });
  };
  if (entry->executor) {
    entry->executor(std::move(work));
  } else {
    asio::post(server_.Pool(), std::move(work));
  }
}

void ListenerConnection::Reject(const Frame& request, FrameKind kind, const std::string& why) {
  server_.Log("Request for command " + std::to_string(request.commandId) + " from " + peer_ +
              " rejected: " + why);
  Write(EncodeFrame(Frame{kind, request.requestId, request.commandId, server_.Options().profileId, {}}));
}

void ListenerConnection::Deliver(Answer answer) {
  --inFlight_;
  lastActivity_ = Clock::now();
  FrameChannel::WriteDone done;
  if (answer.afterAnswer)
    done = [after = std::move(answer.afterAnswer), &server = server_](bool) {
      try {
        after();
      } catch (const std::exception& e) {
        server.Log(std::string("After-answer step failed: ") + e.what());
      }
    };
  Write(std::move(answer.bytes), std::move(done));
  ResumeReading();
}

void ListenerConnection::OnEnd(ChannelEnd end, const std::string& description) {
  if (end != ChannelEnd::Closed) server_.Log("ListenerConnection from " + peer_ + " closed: " + description);
  Finish();
}

void ListenerConnection::ArmIdleTimer() {
  idleTimer_.expires_at(lastActivity_ + std::chrono::milliseconds(server_.Options().idleTimeoutMs));
  idleTimer_.async_wait([self = Self()](const asio::error_code& ec) {
    if (!ec && !self->IsClosed()) self->OnIdleTimer();
  });
}

void ListenerConnection::OnIdleTimer() {
  const auto now = Clock::now();
  if (inFlight_ > 0 && !MidFrame()) {
    lastActivity_ = now;  // the peer waits for answers: not idle
  } else if (now >= lastActivity_ + std::chrono::milliseconds(server_.Options().idleTimeoutMs)) {
    server_.Log("ListenerConnection from " + peer_ +
                " closed: " + (MidFrame() ? "frame left unfinished" : "nothing received") + " for " +
                std::to_string(server_.Options().idleTimeoutMs) + " ms");
    Shutdown();
    return;
  }
  ArmIdleTimer();
}

}  // namespace harlune::messaging
