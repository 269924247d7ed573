/*
 * Builds a listener's I/O threads and worker pool, and splits the connection cap, read-buffer
 * budget and request budget evenly among the I/O threads. Start resolves the address and probes
 * the endpoint to fix its port, then opens every thread's listening socket on it before any thread
 * runs. Stop closes all connections on their own threads, lets pooled handlers finish, and only
 * then lets the I/O threads end. A thread-local mark records which server the current thread is
 * serving.
 */
#include "platform/messaging/ListenerServer.h"

#include <sys/resource.h>

#include <algorithm>
#include <stdexcept>

namespace harlune::messaging {

namespace {

// Which server the current thread serves, if any; each thread has its own copy, so marks on
// different threads never interfere.
thread_local const void* tlsServingFor = nullptr;

// A share of the descriptors stays free for the log, the checks' tools and sockets, so the
// connections never use up the process's limit.
std::size_t ConnectionCap(std::size_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
  const auto descriptors = static_cast<std::size_t>(limit.rlim_cur);
  // Example: a limit of 1024 reserves max(64, 128) = 128, leaving a cap of 896; a limit of 40
  // reserves 64, more than the limit, so the cap falls to 1.
  const std::size_t reserved = std::max<std::size_t>(64, descriptors / 8);
  return std::min(wanted, descriptors > reserved ? descriptors - reserved : 1);
}

// Fails when another program listens on the endpoint (the I/O threads' listening sockets share
// their port with one another, never with someone else); returns the endpoint with its port
// chosen.
asio::ip::tcp::endpoint ClaimEndpoint(asio::io_context& io, asio::ip::tcp::endpoint endpoint) {
  // The probe's bind raises std::system_error when the endpoint cannot be taken; for port 0,
  // local_endpoint gives the port the kernel picked. The probe socket closes on return.
  asio::ip::tcp::acceptor probe(io);
  probe.open(endpoint.protocol());
  probe.set_option(asio::socket_base::reuse_address(true));
  probe.bind(endpoint);
  endpoint.port(probe.local_endpoint().port());
  return endpoint;
}

}  // namespace

// Marks nest: the previous mark is saved here and restored by the destructor.
ServingThreadMark::ServingThreadMark(const void* server) : previous_(tlsServingFor) {
  tlsServingFor = server;
}

ServingThreadMark::~ServingThreadMark() { tlsServingFor = previous_; }

bool ServingThreadMark::IsServing(const void* server) { return tlsServingFor == server; }

ListenerServer::ListenerServer(const ListenerOptions& options, const HandlerTable& handlers,
                               std::function<void(const std::string&)> log)
    : options_(options),
      handlers_(handlers),
      log_(std::move(log)),
      connectionLog_(log_),
      pool_(std::max<std::size_t>(options.workerThreads, 1)) {
  const std::size_t threads = std::max<std::size_t>(options.ioThreads, 1);
  // Integer division: with a cap of 10 and 4 threads each thread gets 2, so 2 of the cap go
  // unused; ListenerIoThread raises a share of 0 to 1.
  const std::size_t connections = ConnectionCap(options.maxConnections) / threads;
  const std::size_t readBuffers = options.maxReadBufferBytes / threads;
  const std::size_t requests = options.maxRequestBytes / threads;
  for (std::size_t i = 0; i < threads; ++i)
    ioThreads_.push_back(std::make_unique<ListenerIoThread>(*this, connections, readBuffers, requests));
}

ListenerServer::~ListenerServer() { Stop(); }

void ListenerServer::Start(const std::string& address, const std::string& port) {
  try {
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    const auto results = resolver.resolve(
        address, port, asio::ip::tcp::resolver::passive | asio::ip::tcp::resolver::numeric_service);
    // Only the first resolved endpoint is used; every thread listens on it with the port the probe
    // fixed, so port 0 yields one port that all threads share.
    const asio::ip::tcp::endpoint endpoint = ClaimEndpoint(io, *results.begin());
    for (auto& thread : ioThreads_) thread->Listen(endpoint.data(), static_cast<socklen_t>(endpoint.size()));
    boundPort_ = endpoint.port();
  } catch (const std::system_error& e) {
    // Any failure, on the probe or on one thread's socket, surfaces as one runtime_error naming
    // the address and port.
    throw std::runtime_error("Unable to listen on " + address + ":" + port + ": " + e.code().message());
  }
  // Threads run only after every listening socket opened, so a Start that throws runs no thread.
  for (auto& thread : ioThreads_) thread->Run();
  running_ = true;
}

void ListenerServer::Stop() {
  // Stop runs once; the destructor's call after an explicit Stop returns at once.
  if (stopped_) return;
  stopped_ = true;
  // CloseAll waits on each thread in turn, so no connection is left open when the pool joins; the
  // loops keep running meanwhile, so work posted by finishing handlers still runs.
  for (auto& thread : ioThreads_) thread->CloseAll();
  pool_.join();  // handlers under way finish; their answers meet closed connections
  for (auto& thread : ioThreads_) thread->Join();
  running_ = false;
}

void ListenerServer::RunOnWorker(const HandlerEntry& entry, std::function<void()> work) {
  // An entry with its own executor runs the work there, and the pool never sees it.
  if (entry.executor) {
    entry.executor(std::move(work));
  } else {
    asio::post(pool_, std::move(work));
  }
}

const HandlerEntry* ListenerServer::FindHandler(int32_t commandId) const {
  auto it = handlers_.find(commandId);
  return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace harlune::messaging
