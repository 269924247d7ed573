#include "platform/messaging/ListenerConnection.h"

#include "platform/messaging/PrintableText.h"
#include "protocol/Protocol.h"

namespace harlune::messaging {

namespace {

// Beyond its document, what a request handed to a worker holds: the frame, the work and its
// place in a queue.
constexpr std::size_t kRequestOverheadBytes = 512;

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
  const std::string& profileId = server.Options().profileId;
  std::vector<uint8_t> bytes =
      EncodeFrame(FrameKind::Answer, request.requestId, request.commandId, profileId, message.document);
  if (bytes.size() - kFrameHeaderBytes > server.Options().maxFrameBytes) {
    server.Log("Answer to command " + std::to_string(request.commandId) +
               " exceeds the frame size limit; sent without its document");
    bytes = EncodeFrame(FrameKind::Answer, request.requestId, request.commandId, profileId, Document());
  }
  return {std::move(bytes), std::move(message.afterAnswer), &entry, {}};
}

}  // namespace

ListenerConnection::ListenerConnection(ListenerServer& server, ListenerIoThread& thread, int fd)
    : PolledChannel(thread.Loop(), fd, server.Options().maxFrameBytes), server_(server), thread_(thread) {}

ListenerConnection::~ListenerConnection() {
  if (GrownBufferBytes() > 0) thread_.ReleaseBuffer(GrownBufferBytes());
}

void ListenerConnection::Begin(ListenerIoThread::Connections::iterator slot) {
  slot_ = slot;
  listed_ = true;
  lastActivity_ = Clock::now();
  StartReading();
}

void ListenerConnection::Shutdown() {
  Close();
  Finish();
}

void ListenerConnection::Finish() {
  if (!listed_) return;
  listed_ = false;
  thread_.Forget(slot_);  // may drop the last owner: the caller holds one
}

void ListenerConnection::Touch() {
  lastActivity_ = Clock::now();
  if (listed_) thread_.Touch(slot_);
}

void ListenerConnection::CloseLogged(ConnectionLine kind, const std::string& why) {
  server_.LogConnection(kind, "ListenerConnection from " + PeerText() + " closed: " + why);
  Shutdown();
}

// Reading stops while the peer leaves too many answers unread, and resumes as they drain. A
// request for the workers also waits while the connection's or its thread's requests hold
// their share; one answered at once (or rejected) does not.
bool ListenerConnection::CanDeliver(std::span<const uint8_t> body) {
  const ListenerOptions& options = server_.Options();
  if (UnsentBytes() > options.maxUnsentBytes) return false;
  if (IsAnsweredAtOnce(body)) return true;
  if (inFlight_ >= options.maxRequestsInFlight || requestBytes_ >= thread_.ConnectionRequestShare()) return false;
  if (thread_.HasRequestRoom()) return true;
  if (!waitsForRoom_) {
    waitsForRoom_ = true;
    thread_.WaitForRequestRoom(weak_from_this());
  }
  return false;
}

bool ListenerConnection::IsAnsweredAtOnce(std::span<const uint8_t> body) const {
  const HandlerEntry* entry = server_.FindHandler(PeekCommandId(body));
  return entry == nullptr || entry->dispatch == Dispatch::Inline;
}

// Behind a request that waits for room, the heartbeat (and a request to be rejected) goes
// ahead, as long as the peer reads its answers.
bool ListenerConnection::CanPass(std::span<const uint8_t> body) {
  return ReadsBehindHeldFrame() && IsAnsweredAtOnce(body);
}

bool ListenerConnection::ReadsBehindHeldFrame() { return UnsentBytes() <= server_.Options().maxUnsentBytes; }

void ListenerConnection::OnRequestRoom() {
  waitsForRoom_ = false;
  ResumeReading();
}

void ListenerConnection::OnFrame(Frame frame) {
  Touch();
  if (frame.kind != FrameKind::Request) {
    CloseLogged(ConnectionLine::BadInput, "it sent a frame that is not a request");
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
  auto share = std::make_shared<RequestShare>(thread_, frame.document.MemoryBytes() + kRequestOverheadBytes);
  requestBytes_ += share->Bytes();
  auto work = [self = shared_from_this(), entry, frame = std::move(frame), share = std::move(share)]() mutable {
    ServingThreadMark mark(self->server_.Id());
    Answer answer = RunHandler(self->server_, *entry, std::move(frame));
    answer.share = std::move(share);
    self->Loop().Post([self, answer = std::move(answer)]() mutable { self->Deliver(std::move(answer)); });
  };
  server_.RunOnWorker(*entry, std::move(work));
}

void ListenerConnection::Reject(const Frame& request, FrameKind kind, const std::string& why) {
  server_.LogConnection(ConnectionLine::Rejected, "Request for command " + std::to_string(request.commandId) +
                                                      " from " + PeerText() + " rejected: " + why);
  Write(EncodeFrame(Frame{kind, request.requestId, request.commandId, server_.Options().profileId, {}}));
}

void ListenerConnection::Deliver(Answer answer) {
  --inFlight_;
  const std::size_t givenBack = answer.share ? answer.share->GiveBack() : 0;
  requestBytes_ -= givenBack;
  Touch();
  PolledChannel::WriteDone done;
  if (answer.afterAnswer) {
    // A worker runs it: the step may wait on a tool, and this thread serves other connections.
    done = [after = std::move(answer.afterAnswer), entry = answer.entry, &server = server_](bool) mutable {
      server.RunOnWorker(*entry, [after = std::move(after), &server] {
        ServingThreadMark mark(server.Id());
        try {
          after();
        } catch (const std::exception& e) {
          server.Log(std::string("After-answer step failed: ") + e.what());
        }
      });
    };
  }
  Write(std::move(answer.bytes), std::move(done));
  ResumeReading();
  if (givenBack > 0) thread_.WakeRequestWaiters();
}

void ListenerConnection::OnWritten() {
  Touch();
  CloseIfAnswered();
}

// Between frames: the answers still owed go out first. Inside one: the frame is cut short.
void ListenerConnection::OnPeerFinished() {
  if (EndsInsideFrame() || (inFlight_ == 0 && UnsentBytes() == 0 && !MidFrame())) {
    EndOnPeerClose();
    return;
  }
  peerFinished_ = true;
  StopReading();
}

void ListenerConnection::CloseIfAnswered() {
  if (peerFinished_ && inFlight_ == 0 && UnsentBytes() == 0 && !MidFrame()) Shutdown();
}

void ListenerConnection::OnEnd(ChannelEnd end, std::string_view description) {
  if (end != ChannelEnd::Closed)
    server_.LogConnection(ConnectionLine::BadInput,
                          "ListenerConnection from " + PeerText() + " closed: " + std::string(description));
  Finish();
}

void ListenerConnection::OnIdleLimit() {
  if (WaitsForAnswers()) {
    Touch();  // the peer waits for answers: not idle
    return;
  }
  const char* what = UnsentBytes() > 0 ? "answers left unread"
                     : MidFrame()      ? "frame left unfinished"
                                       : "nothing received";
  CloseLogged(ConnectionLine::Idle,
              std::string(what) + " for " + std::to_string(server_.Options().idleTimeoutMs) + " ms");
}

void ListenerConnection::CloseToMakeRoom(std::size_t maxConnections) {
  CloseLogged(ConnectionLine::MadeRoom, "the longest idle of " + std::to_string(maxConnections) +
                                            " connections, closed to make room for a new one");
}

}  // namespace harlune::messaging
