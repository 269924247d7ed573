// The console's close time. Each round starts the real main window in a child process over a new
// embedded database, waits for its login, sends it a close request and measures the time until
// the process has ended. Two kinds of rounds alternate: the floor, where no mail run is under way,
// and the stuck mail run, where one pending notification holds the run in its first send to a
// mail server that accepts the connection and never greets. Printed are the medians and spreads
// of both, their ratio, the longest time the console's main thread did not turn round after the
// close request, and how many notification rows the next start still finds.
//   closing_bench [ROUNDS]   (default 5 of each kind)

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/closing_bench/ConsoleChild.h"
#include "console/model/DBInterface.h"

using namespace harlune;

namespace {

constexpr int kServerCpu = 1;
constexpr int kConsoleCpu = 2;

void PinTo(int cpu) {
  if (::sysconf(_SC_NPROCESSORS_ONLN) < 4) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  ::sched_setaffinity(0, sizeof set, &set);
}

// A mail server that takes connections and never says a word.
class SilentMailServer {
 public:
  SilentMailServer() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("the silent mail server cannot listen");
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentMailServer() {
    for (int fd : accepted_) ::close(fd);
    ::close(listener_);
  }
  SilentMailServer(const SilentMailServer&) = delete;
  SilentMailServer& operator=(const SilentMailServer&) = delete;
  uint16_t Port() const { return port_; }
  // Takes the next connection and holds it; false when none came in time.
  bool AcceptOne(int timeoutMs) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1) return false;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    accepted_.push_back(fd);
    return true;
  }

 private:
  int listener_;
  uint16_t port_ = 0;
  std::vector<int> accepted_;
};

// The rows the console starts from: a user who takes e-mail, the console's own agent, a job that
// is switched off (so no answer is awaited), and with a mail run one pending notification.
void FillDatabase(bool pendingMail) {
  model::TDBInterface db("HarluneAdmin");
  db.CreateOrUpgradeDatabase(true);
  db.Connect();
  model::THLUser user;
  user.UserName = "admin";
  user.UserPassword = "secret";
  user.SMTPEmail = "admin@example.com";
  user.Selected = true;
  user.CanReadWrite = true;
  db.AddUser(user);
  model::THLAgent agent;
  agent.AgentName = "BENCHPC";
  agent.KnownAs = "BENCHPC";
  db.AddAgent(agent);
  model::THLJob job;
  job.Name = "Switched off";
  job.JobType = 1;
  job.Agent = "BENCHPC";
  job.Selected = false;
  db.AddJob(job);
  if (!pendingMail) return;
  db.LoadUsers();
  model::THLNotification notification;
  notification.UserId = db.UserList.GetItem(0).Id;
  notification.JobId = db.GetJobIdByName(job.Name);
  db.AddNotification(notification);
}

int PendingRows() {
  model::TDBInterface db("HarluneAdmin");
  db.Connect();
  model::THLNotificationList rows;
  db.LoadNotifications(rows);
  return rows.Count();
}

void WriteMailSettings(uint16_t port) {
  model::THLAdminCB settings;
  settings.ReadSettings();
  settings.SMTPServer = "127.0.0.1";
  settings.SMTPPort = std::to_string(port);
  settings.SMTPMailFrom = "harlune@example.com";
  settings.ShowTips = false;
  settings.WriteSettings();
}

class ConsoleProcess {
 public:
  ConsoleProcess(const char* program, uint16_t plainPort) {
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string port = std::to_string(plainPort);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      PinTo(kConsoleCpu);
      ::dup2(toChild[0], STDIN_FILENO);
      ::dup2(fromChild[1], STDOUT_FILENO);
      ::execl(program, program, "--console", port.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
  }
  ~ConsoleProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(input_);
    ::close(output_);
  }
  ConsoleProcess(const ConsoleProcess&) = delete;
  ConsoleProcess& operator=(const ConsoleProcess&) = delete;

  // The next line the console printed; empty when it printed none in time.
  std::string ReadLine(int timeoutMs) {
    const auto deadline = bench::Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (buffer_.find('\n') == std::string::npos) {
      const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - bench::Clock::now()).count());
      pollfd p{output_, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, left) != 1) return {};
      char chunk[256];
      const ssize_t n = ::read(output_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    const std::size_t end = buffer_.find('\n');
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    return line;
  }
  void RequestClose() {
    if (::write(input_, "close\n", 6) != 6) throw std::runtime_error("the close request was not sent");
  }
  // Waits for the process to end; its exit status.
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

struct RoundFigures {
  double CloseMs = 0;
  double StallMs = 0;
  int RowsLeft = 0;
};

RoundFigures RunRound(const char* program, bool stuckMailRun) {
  bench::ScratchFolder folder("harlune-closing-bench");
  bench::PrepareEmbeddedConsole(folder);
  SilentMailServer mailServer;
  WriteMailSettings(mailServer.Port());
  FillDatabase(stuckMailRun);

  ConsoleProcess console(program, mailServer.Port());
  if (console.ReadLine(120'000) != "READY") throw std::runtime_error("the console did not log in");
  if (stuckMailRun && !mailServer.AcceptOne(60'000)) throw std::runtime_error("the mail run did not connect");

  const auto start = bench::Clock::now();
  console.RequestClose();
  const int status = console.Wait();
  RoundFigures figures;
  figures.CloseMs = bench::Ms(bench::Clock::now() - start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the console did not end cleanly");
  const std::string stall = console.ReadLine(1000);
  if (stall.rfind("STALL ", 0) == 0) figures.StallMs = std::atof(stall.c_str() + 6);
  figures.RowsLeft = PendingRows();  // also shows that the database is free again
  return figures;
}

struct Series {
  std::vector<double> Close, Stall;
  int RowsLeft = 0;
  void Add(const RoundFigures& f) {
    Close.push_back(f.CloseMs);
    Stall.push_back(f.StallMs);
    RowsLeft += f.RowsLeft;
  }
};

void Print(const char* what, const Series& s) {
  std::printf("%-34s close median %8.0f ms (min %6.0f, max %6.0f)  main-thread stall median %6.0f ms (max %6.0f)"
              "  rows kept %d\n",
              what, bench::Percentile(s.Close, 0.5), bench::Percentile(s.Close, 0.0), bench::Percentile(s.Close, 1.0),
              bench::Percentile(s.Stall, 0.5), bench::Percentile(s.Stall, 1.0), s.RowsLeft);
}

int RunRounds(const char* program, int rounds) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  PinTo(kServerCpu);
  Series floor;
  Series stuck;
  for (int i = 0; i < rounds; ++i) {
    floor.Add(RunRound(program, false));
    stuck.Add(RunRound(program, true));
  }
  std::printf("%d rounds of each kind, alternating; close = close request to process end\n", rounds);
  Print("no mail run (floor)", floor);
  Print("mail run stuck before the greeting", stuck);
  std::printf("stuck / floor close time: %.2fx\n",
              bench::Percentile(stuck.Close, 0.5) / bench::Percentile(floor.Close, 0.5));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--console") == 0) return bench::RunConsoleChild(argc, argv, argv[2]);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  return bench::RunReportingFailure("closing_bench", [&] { return RunRounds(argv[0], rounds); });
}
