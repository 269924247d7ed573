/*
 * Builds the heartbeat command that the benchmarks send and drives it through the messaging
 * sender. WaitForHeartbeat sends one heartbeat at a time and blocks on each until one is answered.
 * HeartbeatRunner chains its sends: each completion callback starts the next one, so exactly one
 * heartbeat is in flight on its sender. When the count runs out, it fulfils the batch promise that
 * Wait blocks on. Start must come before Wait, and each Start replaces the previous batch's
 * promise.
 */
#include "bench/agent_bench/HeartbeatLoad.h"

#include <future>
#include <thread>

#include "platform/messaging/Frame.h"
#include "protocol/Protocol.h"

namespace harlune::bench {

namespace {

namespace proto = harlune::protocol;
using Clock = std::chrono::steady_clock;
// Used only for runner sends. A send that ends without an answer within this time lands in
// failures_.
constexpr auto kHeartbeatTimeout = std::chrono::seconds(10);

messaging::SenderOptions BenchSenderOptions() {
  messaging::SenderOptions options;
  options.profileId = proto::ProfileIdentifier();
  return options;  // completions run on the sender's I/O thread: no hop to measure
}

}  // namespace

struct HeartbeatRunner::Batch {
  std::promise<void> done;
};

// Every key of kJobParameterKeys is first present as an empty string. Then five integer keys are
// set to 0, and JobType is set last to its real value, so the last two steps must keep this order.
messaging::CommandMessage HeartbeatCommand() {
  messaging::CommandMessage message;
  message.commandId = proto::cmd::AgentHeartBeat;
  for (std::string_view key : proto::kJobParameterKeys)
    message.document.SetString(proto::kParameterGroup, key, "");
  for (std::string_view key : {proto::key::JobType, proto::key::AgentId, proto::key::Attempts,
                               proto::key::DiskDrive, proto::key::JobId})
    message.document.SetInt(proto::kParameterGroup, key, 0);
  message.document.SetInt(proto::kParameterGroup, proto::key::JobType, proto::jobtype::AgentHeartBeat);
  return message;
}

std::size_t HeartbeatFrameBytes() {
  // Request id 1 is used here only so that a frame can be encoded; its byte size is what the echo
  // clients send.
  return messaging::EncodeFrame(messaging::Frame{messaging::FrameKind::Request, 1, proto::cmd::AgentHeartBeat,
                                                 proto::ProfileIdentifier(), HeartbeatCommand().document})
      .size();
}

bool WaitForHeartbeat(const std::string& host, const std::string& port, std::chrono::seconds limit,
                      const std::function<bool()>& alive) {
  messaging::Sender sender(BenchSenderOptions());
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline && alive()) {
    std::promise<messaging::SendStatus> done;
    sender.Send(host, port, HeartbeatCommand(), std::chrono::milliseconds(500),
                [&done](messaging::Completion completion) { done.set_value(completion.status); });
    // get() blocks until the callback runs on the sender's I/O thread, so each try lasts at most
    // the 500 ms send timeout.
    if (done.get_future().get() == messaging::SendStatus::Answered) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the agent is still starting
  }
  return false;
}

HeartbeatRunner::HeartbeatRunner(std::string host, std::string port)
    : host_(std::move(host)), port_(std::move(port)), sender_(BenchSenderOptions()) {}

HeartbeatRunner::~HeartbeatRunner() = default;

void HeartbeatRunner::Start(std::size_t count, std::vector<std::chrono::nanoseconds>* roundTrips) {
  // answered_ and failures_ are not reset here, so they add up over every batch the runner has
  // run.
  batch_ = std::make_unique<Batch>();
  remaining_ = count;
  roundTrips_ = roundTrips;
  SendNext();
}

void HeartbeatRunner::Wait() { batch_->done.get_future().wait(); }

void HeartbeatRunner::SendNext() {
  messaging::CommandMessage command = HeartbeatCommand();  // the console has its command ready too
  // The time is taken after the command is built, so the round trip covers only the send and its
  // answer.
  sentAt_ = Clock::now();
  sender_.Send(host_, port_, std::move(command), kHeartbeatTimeout,
               [this](messaging::Completion completion) { OnComplete(completion); });
}

void HeartbeatRunner::OnComplete(const messaging::Completion& completion) {
  // A heartbeat counts as answered only when the send was Answered and AgentReplied reads kYes.
  // Anything else counts as a failure, including the default that is read when the key is missing.
  if (roundTrips_ != nullptr) roundTrips_->push_back(Clock::now() - sentAt_);
  if (completion.status == messaging::SendStatus::Answered &&
      completion.document.ReadInt(proto::kResultGroup, proto::key::AgentReplied, proto::kMissingYesNo) ==
          proto::kYes)
    ++answered_;
  else
    ++failures_;
  // The next send starts inside this completion. For a count of 3, remaining_ goes 2, 1 and 0 over
  // three completions, and the third one sets the promise.
  if (--remaining_ > 0)
    SendNext();
  else
    batch_->done.set_value();
}

}  // namespace harlune::bench
