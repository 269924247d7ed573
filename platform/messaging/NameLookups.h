#pragma once
// Host name lookups beside each other on a bounded set of threads of their own, so that a slow
// name server delays only the sends to the names it is asked about. A name the hosts file lists
// is answered from it at once, with no thread (HostsFile). One lookup of a name serves every
// send that waits for it: a name whose lookup is queued or under way is not looked up again
// beside it. Names whose last lookup was slow hold at most maxThreads - kKeptForOtherNames
// threads at once (a lookup under way for longer than kSlowAfter counts among them), so that
// the other names always find a thread.
//
// getaddrinfo cannot be cancelled: a lookup nobody wants any more runs to its end and its result
// is dropped, and the owner never waits for a thread. At most maxThreads lookups run at once (a
// thread ends when no lookup it may take is queued); the others wait in order. Results go back
// through the owner's I/O context. Start and Cancel are called on that context's thread.

#include <asio.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/messaging/HostsFile.h"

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

  // Looks host up for a TCP port given as its number; returns the number of this request.
  uint64_t Start(const std::string& host, const std::string& port, Done done);
  // Nobody wants the result for this request any more.
  void Cancel(uint64_t lookup);

  // At most this many addresses of one name are kept.
  static constexpr std::size_t kMaxEndpoints = 16;
  static constexpr std::size_t kKeptForOtherNames = 4;
  static constexpr auto kSlowAfter = std::chrono::seconds(1);

 private:
  struct State;
  static void Work(const std::shared_ptr<State>& state);
  std::shared_ptr<State> state_;
  asio::io_context& io_;
  HostsFile hostsFile_;
};

}  // namespace harlune::messaging
