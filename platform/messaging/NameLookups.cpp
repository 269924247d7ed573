/*
 * Resolves host names on detached threads started on demand, shares one lookup among every request
 * for the same name, and posts results back to the owner's I/O context. Start answers hosts-file
 * names at once. Otherwise it adds the request as a waiter on the name's Lookup, queues the name
 * when it is new, and starts a thread when under the limit and Next finds a name to take. Each
 * thread takes names through Next, resolves them outside the lock, hands the result to all
 * waiters, and ends when nothing it may take is left. All shared state sits in State behind one
 * mutex; the threads hold it through shared_ptr, and a null io tells them to drop results and
 * stop.
 */
#include "platform/messaging/NameLookups.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace harlune::messaging {

namespace {

using Clock = std::chrono::steady_clock;

// Names remembered as slow; past this many the memory starts afresh.
constexpr std::size_t kMaxSlowNames = 4096;

// The addresses of host, with port 0.
NameLookups::Endpoints Resolve(const std::string& host) {
  // getaddrinfo is given no service, so every address comes back with port 0. Only IPv4 and IPv6
  // entries that fit sockaddr_storage are copied, up to kMaxEndpoints; on failure the list is
  // empty.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  NameLookups::Endpoints endpoints;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return endpoints;
  for (const addrinfo* info = found; info != nullptr && endpoints.size() < NameLookups::kMaxEndpoints;
       info = info->ai_next) {
    if ((info->ai_family != AF_INET && info->ai_family != AF_INET6) ||
        info->ai_addrlen > sizeof(sockaddr_storage))
      continue;
    asio::ip::tcp::endpoint endpoint;
    // The raw socket address is copied straight into the endpoint's storage and its length set,
    // with no conversion per address family.
    std::memcpy(endpoint.data(), info->ai_addr, info->ai_addrlen);
    endpoint.resize(info->ai_addrlen);
    endpoints.push_back(endpoint);
  }
  ::freeaddrinfo(found);
  return endpoints;
}

NameLookups::Endpoints WithPort(NameLookups::Endpoints endpoints, unsigned short port) {
  // Takes the list by value, so each waiter gets its own copy carrying its own port.
  for (auto& endpoint : endpoints) endpoint.port(port);
  return endpoints;
}

}  // namespace

struct NameLookups::State {
  struct Waiter {
    // The request number returned by Start, by which Cancel finds this waiter.
    uint64_t id = 0;
    unsigned short port = 0;
    Done done;
  };
  // The lookup of one name, queued or under way, and the requests waiting for it.
  struct Lookup {
    std::vector<Waiter> waiters;
    bool knownSlow = false;  // the name's last lookup was slow
    bool running = false;
    // Set when a thread takes the lookup; IsSlow uses it to count a long-running lookup as slow
    // before it ends.
    Clock::time_point started;
  };

  std::mutex mutex;
  asio::io_context* io = nullptr;  // null once the owner is gone
  std::size_t maxThreads = 1;
  std::size_t threads = 0;
  uint64_t nextId = 1;
  std::unordered_map<std::string, Lookup> lookups;
  std::deque<std::string> queued;  // names whose lookups wait for a thread, in order
  std::unordered_map<uint64_t, std::string> nameOf;  // request number -> name
  std::unordered_set<std::string> slowNames;

  // Example: maxThreads 10 leaves 6 threads for slow names; with maxThreads 4 or fewer, one slow
  // lookup may still run.
  std::size_t SlowLimit() const {
    return maxThreads > kKeptForOtherNames ? maxThreads - kKeptForOtherNames : 1;
  }

  bool IsSlow(const Lookup& lookup, Clock::time_point now) const {
    return lookup.knownSlow || now - lookup.started >= kSlowAfter;
  }

  // The queued name a free thread may take: the first not known as slow, else the first slow
  // one while slow lookups leave room; end when there is none.
  std::deque<std::string>::iterator Next() {
    // lookups.at cannot throw here: Start adds a queued name's Lookup together with its queue
    // entry, and Cancel and the destructor remove both together.
    const auto pick = std::find_if(queued.begin(), queued.end(),
                                   [&](const std::string& name) { return !lookups.at(name).knownSlow; });
    if (pick != queued.end() || queued.empty()) return pick;
    const auto now = Clock::now();
    // Counts running lookups that are known slow or have run past kSlowAfter. This is linear in
    // the lookups map and happens only when every queued name is slow.
    const auto slowRunning = std::count_if(lookups.begin(), lookups.end(), [&](const auto& entry) {
      return entry.second.running && IsSlow(entry.second, now);
    });
    // Once the slow limit is reached, no slow name is taken, and a thread that gets end from here
    // stops.
    return static_cast<std::size_t>(slowRunning) < SlowLimit() ? queued.begin() : queued.end();
  }

  std::optional<std::string> TakeNext() {
    const auto pick = Next();
    if (pick == queued.end()) return std::nullopt;
    std::string name = std::move(*pick);
    queued.erase(pick);
    Lookup& lookup = lookups.at(name);
    lookup.running = true;
    lookup.started = Clock::now();
    return name;
  }

  void Remember(const std::string& name, bool slow) {
    if (!slow) {
      slowNames.erase(name);
      return;
    }
    // Past kMaxSlowNames the whole set is emptied rather than one name evicted, which keeps its
    // size bounded.
    if (slowNames.size() >= kMaxSlowNames) slowNames.clear();
    slowNames.insert(name);
  }
};

NameLookups::NameLookups(asio::io_context& io, std::size_t maxThreads)
    : state_(std::make_shared<State>()), io_(io) {
  state_->io = &io;
  state_->maxThreads = std::max<std::size_t>(1, maxThreads);
}

NameLookups::~NameLookups() {
  // The lookups, with their Done callbacks, move into a local declared before the lock, so they
  // are destroyed after the mutex is released.
  std::unordered_map<std::string, State::Lookup> dropped;
  std::lock_guard lock(state_->mutex);
  // A null io makes running threads drop their results and take no more names; they keep State
  // alive through their own shared_ptr.
  state_->io = nullptr;
  dropped.swap(state_->lookups);
  state_->queued.clear();
  state_->nameOf.clear();
}

uint64_t NameLookups::Start(const std::string& host, const std::string& port, Done done) {
  // std::stoul raises std::invalid_argument or std::out_of_range on a port that is not a number;
  // the value is then narrowed to unsigned short.
  const auto portNumber = static_cast<unsigned short>(std::stoul(port));
  if (auto listed = hostsFile_.Find(host)) {
    Endpoints endpoints;
    for (const auto& address : *listed)
      if (endpoints.size() < kMaxEndpoints) endpoints.emplace_back(address, portNumber);
    // Even a hosts-file answer goes through the I/O context, so done never runs inside Start. Its
    // id is never entered in nameOf, so Cancel on it does nothing.
    asio::post(io_, [done = std::move(done), endpoints = std::move(endpoints)]() mutable {
      done(std::move(endpoints));
    });
    std::lock_guard lock(state_->mutex);
    return state_->nextId++;
  }
  std::lock_guard lock(state_->mutex);
  const uint64_t id = state_->nextId++;
  // A request for a name already queued or running only adds a waiter and starts no second lookup.
  auto [it, fresh] = state_->lookups.try_emplace(host);
  it->second.waiters.push_back({id, portNumber, std::move(done)});
  state_->nameOf.emplace(id, host);
  if (fresh) {
    it->second.knownSlow = state_->slowNames.contains(host);
    state_->queued.push_back(host);
  }
  // A thread starts only below maxThreads and when Next finds a name to take; a queue holding only
  // slow names past their limit waits for a running thread.
  if (state_->threads < state_->maxThreads && state_->Next() != state_->queued.end()) {
    try {
      std::thread([state = state_] { Work(state); }).detach();
      // Start still holds the mutex, so the new thread cannot lower the count before it is raised
      // here.
      ++state_->threads;
    } catch (const std::system_error&) {
      // No thread now: the lookup waits for one that is running, or for the next Start.
    }
  }
  return id;
}

void NameLookups::Cancel(uint64_t lookup) {
  // Declared before the lock, so the cancelled callback is destroyed after the mutex is released.
  Done dropped;
  std::lock_guard lock(state_->mutex);
  const auto named = state_->nameOf.find(lookup);
  if (named == state_->nameOf.end()) return;
  const std::string name = std::move(named->second);
  state_->nameOf.erase(named);
  const auto it = state_->lookups.find(name);
  if (it == state_->lookups.end()) return;
  auto& waiters = it->second.waiters;
  const auto waiter =
      std::find_if(waiters.begin(), waiters.end(), [&](const State::Waiter& w) { return w.id == lookup; });
  if (waiter == waiters.end()) return;
  dropped = std::move(waiter->done);
  waiters.erase(waiter);
  // A lookup under way runs on, and a later request for the name waits for it; a queued one
  // that nobody wants any more goes.
  if (waiters.empty() && !it->second.running) {
    // A Lookup that is not running has not been taken by TakeNext, so its name is still in queued
    // and find returns a valid position.
    state_->queued.erase(std::find(state_->queued.begin(), state_->queued.end(), name));
    state_->lookups.erase(it);
  }
}

void NameLookups::Work(const std::shared_ptr<State>& state) {
  for (;;) {
    std::string name;
    {
      std::lock_guard lock(state->mutex);
      std::optional<std::string> next;
      // Once the owner is gone, threads take no more names and end.
      if (state->io != nullptr) next = state->TakeNext();
      if (!next) {
        --state->threads;
        return;
      }
      name = std::move(*next);
    }
    const Clock::time_point started = Clock::now();
    // Resolved without the lock, so Start, Cancel and other threads go on during a slow
    // getaddrinfo.
    Endpoints endpoints = Resolve(name);
    // Only the time this lookup took decides whether the name counts as slow for its next lookup.
    const bool slow = Clock::now() - started >= kSlowAfter;
    std::vector<State::Waiter> waiters;
    {
      std::lock_guard lock(state->mutex);
      auto it = state->lookups.find(name);
      // The destructor swapped the lookups out, so the result is dropped; the next turn finds io
      // null and ends.
      if (it == state->lookups.end()) continue;  // the owner has gone
      waiters = std::move(it->second.waiters);
      state->lookups.erase(it);
      // The requests answered now leave nameOf, so a later Cancel of them finds nothing.
      for (const State::Waiter& waiter : waiters) state->nameOf.erase(waiter.id);
      state->Remember(name, slow);
      // When every waiter has cancelled, the result is dropped, but the name is still remembered
      // as slow or not.
      if (state->io != nullptr && !waiters.empty())
        asio::post(*state->io, [waiters = std::move(waiters), endpoints = std::move(endpoints)]() mutable {
          for (State::Waiter& waiter : waiters) waiter.done(WithPort(endpoints, waiter.port));
        });
    }
  }
}

}  // namespace harlune::messaging
