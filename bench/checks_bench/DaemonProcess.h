#pragma once
// An agent daemon in a child process of its own, pinned to a core, on 127.0.0.1 and a free port,
// until it is killed. Fork it before this program starts any thread.

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include <future>
#include <vector>

#include "agent/HarluneAgentDaemon.h"
#include "bench/checks_bench/BenchSupport.h"
#include "platform/messaging/Sender.h"

namespace harlune::bench {

inline void PinToCore(unsigned core) {
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores < 4) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core % cores, &set);
  ::sched_setaffinity(0, sizeof set, &set);
}

class DaemonProcess {
 public:
  // prepare runs in the child before the daemon starts (for instance to mount what it checks);
  // a text it returns is why the child cannot serve, raised here.
  DaemonProcess(const ScratchFolder& state, unsigned core, const std::function<std::string()>& prepare = {}) {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::close(ends[0]);
      PinToCore(core);
      ::setenv("STATE_DIRECTORY", state.path().c_str(), 1);
      const std::string unable = prepare ? prepare() : std::string();
      if (!unable.empty()) {
        std::fprintf(stderr, "agent process: %s\n", unable.c_str());
        ::_exit(1);
      }
      agent::THarluneAgentDaemon daemon("127.0.0.1", "0");
      const uint16_t port = daemon.DataModuleStart() ? daemon.ListeningPort() : 0;
      [[maybe_unused]] const auto written = ::write(ends[1], &port, sizeof port);
      for (;;) ::pause();
    }
    ::close(ends[1]);
    if (::read(ends[0], &port_, sizeof port_) != sizeof port_ || port_ == 0) port_ = 0;
    ::close(ends[0]);
    if (port_ == 0) {
      ::waitpid(pid_, nullptr, 0);
      throw std::runtime_error("the agent process did not start");
    }
  }
  ~DaemonProcess() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  DaemonProcess(const DaemonProcess&) = delete;
  DaemonProcess& operator=(const DaemonProcess&) = delete;
  std::string Port() const { return std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

// Round trips in ms of count commands made by makeMessage, sent one after the other.
inline std::vector<double> RoundTrips(messaging::Sender& sender, const std::string& port,
                                      const std::function<messaging::CommandMessage()>& makeMessage, int count) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    std::promise<messaging::SendStatus> done;
    const auto start = Clock::now();
    sender.Send("127.0.0.1", port, makeMessage(), std::chrono::seconds(200),
                [&done](messaging::Completion completion) { done.set_value(completion.status); });
    if (done.get_future().get() != messaging::SendStatus::Answered) throw std::runtime_error("command not answered");
    times.push_back(MillisecondsSince(start));
  }
  return times;
}

}  // namespace harlune::bench
