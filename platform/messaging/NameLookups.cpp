#include "platform/messaging/NameLookups.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace harlune::messaging {

namespace {

NameLookups::Endpoints Resolve(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  NameLookups::Endpoints endpoints;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return endpoints;
  for (const addrinfo* info = found; info != nullptr && endpoints.size() < NameLookups::kMaxEndpoints;
       info = info->ai_next) {
    if ((info->ai_family != AF_INET && info->ai_family != AF_INET6) ||
        info->ai_addrlen > sizeof(sockaddr_storage))
      continue;
    asio::ip::tcp::endpoint endpoint;
    std::memcpy(endpoint.data(), info->ai_addr, info->ai_addrlen);
    endpoint.resize(info->ai_addrlen);
    endpoints.push_back(endpoint);
  }
  ::freeaddrinfo(found);
  return endpoints;
}

}  // namespace

struct NameLookups::State {
  struct Lookup {
    uint64_t id = 0;
    std::string host;
    std::string port;
    Done done;
  };

  std::mutex mutex;
  asio::io_context* io = nullptr;  // null once the owner is gone
  std::size_t maxThreads = 1;
  std::size_t threads = 0;
  uint64_t nextId = 1;
  std::deque<Lookup> queued;
  std::unordered_map<uint64_t, Done> running;  // lookups under way that are still wanted
};

NameLookups::NameLookups(asio::io_context& io, std::size_t maxThreads) : state_(std::make_shared<State>()) {
  state_->io = &io;
  state_->maxThreads = std::max<std::size_t>(1, maxThreads);
}

NameLookups::~NameLookups() {
  std::deque<State::Lookup> queued;
  std::unordered_map<uint64_t, Done> running;
  {
    std::lock_guard lock(state_->mutex);
    state_->io = nullptr;
    queued.swap(state_->queued);
    running.swap(state_->running);
  }
}

uint64_t NameLookups::Start(const std::string& host, const std::string& port, Done done) {
  std::lock_guard lock(state_->mutex);
  const uint64_t id = state_->nextId++;
  state_->queued.push_back({id, host, port, std::move(done)});
  if (state_->threads < state_->maxThreads) {
    try {
      std::thread([state = state_] { Work(state); }).detach();
      ++state_->threads;
    } catch (const std::system_error&) {
      // No thread now: the lookup waits for one that is running, or for the next Start.
    }
  }
  return id;
}

void NameLookups::Cancel(uint64_t lookup) {
  Done dropped;
  std::lock_guard lock(state_->mutex);
  for (auto it = state_->queued.begin(); it != state_->queued.end(); ++it) {
    if (it->id != lookup) continue;
    dropped = std::move(it->done);
    state_->queued.erase(it);
    return;
  }
  if (auto it = state_->running.find(lookup); it != state_->running.end()) {
    dropped = std::move(it->second);
    state_->running.erase(it);
  }
}

void NameLookups::Work(const std::shared_ptr<State>& state) {
  for (;;) {
    State::Lookup lookup;
    {
      std::lock_guard lock(state->mutex);
      if (state->io == nullptr || state->queued.empty()) {
        --state->threads;
        return;
      }
      lookup = std::move(state->queued.front());
      state->queued.pop_front();
      state->running.emplace(lookup.id, std::move(lookup.done));
    }
    Endpoints endpoints = Resolve(lookup.host, lookup.port);
    std::lock_guard lock(state->mutex);
    auto it = state->running.find(lookup.id);
    if (it == state->running.end()) continue;  // cancelled meanwhile
    Done done = std::move(it->second);
    state->running.erase(it);
    if (state->io != nullptr)
      asio::post(*state->io, [done = std::move(done), endpoints = std::move(endpoints)]() mutable {
        done(std::move(endpoints));
      });
  }
}

}  // namespace harlune::messaging
