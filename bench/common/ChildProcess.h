#pragma once
// A server of a benchmark in a child process of its own, on CPUs of its own: the child starts
// the server, reports one ready line to the parent (its port, say) and serves until the parent
// lets it go.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace harlune::bench {

class TChildProcess {
 public:
  // Forks; the child pins itself to `cpus`, runs `start` and sends the line it returns, then
  // waits until the parent closes its side, runs `stop` and exits. Fork before the parent
  // starts any thread. Throws the child's error text when `start` fails.
  TChildProcess(const std::vector<int>& cpus, const std::function<std::string()>& start,
                const std::function<void()>& stop);
  ~TChildProcess();  // lets the child go and waits for it
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  const std::string& ReadyLine() const { return Ready; }
  pid_t Pid() const { return Child; }

 private:
  void Release() noexcept;

  pid_t Child = -1;
  int Control = -1;  // the parent's end; closing it tells the child to stop
  std::string Ready;
};

}  // namespace harlune::bench
