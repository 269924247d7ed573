#pragma once
// Host name lookups beside each other on a bounded set of threads of their own, so that a slow
// name server delays only the sends to the names it is asked about. getaddrinfo cannot be
// cancelled: a lookup nobody wants any more runs to its end and its result is dropped, and the
// owner never waits for a thread. At most maxThreads lookups run at once (a thread ends when no
// lookup is queued); the others wait in order. Results go back through the owner's I/O context.

#include <asio.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace harlune::messaging {

class NameLookups {
 public:
  using Endpoints = std::vector<asio::ip::tcp::endpoint>;
  // Runs on the I/O context's thread; no endpoints when the name could not be resolved.
  using Done = std::function<void(Endpoints)>;

  NameLookups(asio::io_context& io, std::size_t maxThreads);
  // Drops every queued lookup and the results of those under way; waits for none of them.
  ~NameLookups();
  NameLookups(const NameLookups&) = delete;
  NameLookups& operator=(const NameLookups&) = delete;

  // Queues the lookup of host (a TCP service given as a port number); returns its number.
  uint64_t Start(const std::string& host, const std::string& port, Done done);
  // Nobody wants the lookup any more: dropped from the queue, or its result dropped.
  void Cancel(uint64_t lookup);

  // At most this many addresses of one name are kept.
  static constexpr std::size_t kMaxEndpoints = 16;

 private:
  struct State;
  static void Work(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
};

}  // namespace harlune::messaging
