// Checks of other targets on an agent whose drive H is a mount that never answers (a FUSE mount
// whose server never replies, in the agent process's own mount namespace), beside the same
// checks on an agent whose drive H answers. Before each batch both agents get the same disk
// checks of drive H and folder checks of a folder on it. The agents are processes of their own
// (forked before this program starts any thread), pinned to cores of their own, the client on a
// third; the batches alternate between the two agents, and the figures are the medians of the
// rounds with their spread.

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/checks_bench/BenchSupport.h"
#include "bench/checks_bench/DaemonProcess.h"
#include "platform/messaging/Sender.h"
#include "protocol/Protocol.h"
#include "tests/fixtures/CheckMessages.h"
#include "tests/fixtures/HungMount.h"

namespace harlune::bench {

namespace {

namespace cmd = protocol::cmd;
namespace key = protocol::key;
using harlune::testing::CheckWithText;
using harlune::testing::DiskCheck;

constexpr int kRounds = 9;
constexpr int kPerBatch = 20;
constexpr int kDiskChecksOfDriveH = 4;
constexpr int kFolderChecksOnDriveH = 16;
constexpr int64_t kDriveC = 3;
constexpr int64_t kDriveH = 8;

// In the agent's child: drive letters under a /mnt of its own, drive H hung or a plain mount.
std::function<std::string()> DrivesOfTheAgent(bool hung) {
  return [hung]() -> std::string {
    if (!harlune::testing::EnterPrivateMountNamespace()) return "no private mount namespace";
    try {
      // They live as long as the process: its end aborts the hung mount.
      new harlune::testing::ScratchMount("/mnt");
      if (hung) {
        new harlune::testing::HungMount("/mnt/h");
      } else {
        std::filesystem::create_directories("/mnt/h/share");
        new harlune::testing::ScratchMount("/mnt/h");
      }
    } catch (const std::exception& error) {
      return error.what();
    }
    return {};
  };
}

struct Measured {
  const char* name;
  std::function<messaging::CommandMessage()> make;
  std::vector<double> healthy;  // median of each round
  std::vector<double> hung;
};

// Sends the checks of drive H without waiting; counts and times their answers.
class DriveHChecks {
 public:
  explicit DriveHChecks(messaging::Sender& sender) : sender_(sender) {}
  void Send(const std::string& port) {
    auto send = [&](messaging::CommandMessage message) {
      ++sent_;
      const auto start = Clock::now();
      sender_.Send("127.0.0.1", port, std::move(message), std::chrono::seconds(200),
                   [this, start](messaging::Completion completion) {
                     if (completion.status != messaging::SendStatus::Answered) return;
                     std::lock_guard guard(lock_);
                     times_.push_back(MillisecondsSince(start));
                   });
    };
    for (int i = 0; i < kDiskChecksOfDriveH; ++i) send(DiskCheck(kDriveH));
    for (int i = 0; i < kFolderChecksOnDriveH; ++i) send(CheckWithText(cmd::CaptureFolderSize, key::Folder, "/mnt/h/share"));
  }
  int Sent() const { return sent_; }
  std::vector<double> Times() {
    std::lock_guard guard(lock_);
    return times_;
  }

 private:
  messaging::Sender& sender_;
  int sent_ = 0;
  std::mutex lock_;
  std::vector<double> times_;
};

}  // namespace

void RunHungTargetFigures() {
  std::printf("== Other checks while checks hang on one target (drive H: a mount that never answers)\n");
  if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
    std::printf("   skipped: needs root and /dev/fuse\n");
    return;
  }
  std::printf("   before each batch %d disk checks of drive H and %d folder checks of /mnt/h/share, on both agents\n",
              kDiskChecksOfDriveH, kFolderChecksOnDriveH);
  std::printf("   (agents in processes of their own, %d alternating rounds of %d commands each; medians of the rounds)\n",
              kRounds, kPerBatch);
  ScratchFolder healthyState("harlune-bench-healthy");
  ScratchFolder hungState("harlune-bench-hung");
  ScratchFolder tree("harlune-bench-tree");
  for (int i = 0; i < 100; ++i) std::ofstream(tree.path() / ("f" + std::to_string(i))) << std::string(10000, 'x');
  const std::string file = (tree.path() / "f0").string();
  const DaemonProcess healthy(healthyState, 1, DrivesOfTheAgent(false));
  const DaemonProcess hung(hungState, 2, DrivesOfTheAgent(true));
  PinToCore(3);

  messaging::Sender sender(messaging::SenderOptions{protocol::ProfileIdentifier(), {}, 1024 * 1024, {}});
  DriveHChecks healthyDriveH(sender), hungDriveH(sender);
  std::vector<Measured> measured = {
      {"9 memory", [] { return CheckWithText(cmd::CaptureMemoryUseage, key::JobId, "1"); }, {}, {}},
      {"2 file exists", [file] { return CheckWithText(cmd::CheckFileExists, key::FileToCheckFor, file); }, {}, {}},
      {"6 disk C", [] { return DiskCheck(kDriveC); }, {}, {}},
      {"4 folder (100 files)", [&tree] { return CheckWithText(cmd::CaptureFolderSize, key::Folder, tree.path().string()); }, {}, {}},
      {"16 process (ps)", [] { return CheckWithText(cmd::CheckProcessIsRunning, key::ProcessToCheck, "init"); }, {}, {}},
  };
  for (Measured& m : measured) {  // connections and caches warm
    RoundTrips(sender, healthy.Port(), m.make, 2);
    RoundTrips(sender, hung.Port(), m.make, 2);
  }
  const auto measureStart = Clock::now();
  for (int round = 0; round < kRounds; ++round) {
    for (Measured& m : measured) {
      for (int turn = 0; turn < 2; ++turn) {
        const bool hungTurn = (turn == 0) == (round % 2 == 0);
        (hungTurn ? hungDriveH : healthyDriveH).Send(hungTurn ? hung.Port() : healthy.Port());
        const double median = Percentile(RoundTrips(sender, hungTurn ? hung.Port() : healthy.Port(), m.make, kPerBatch), 0.5);
        (hungTurn ? m.hung : m.healthy).push_back(median);
      }
    }
  }
  const double measureMs = MillisecondsSince(measureStart);
  for (const Measured& m : measured) {
    const double floor = Percentile(m.healthy, 0.5);
    const double loaded = Percentile(m.hung, 0.5);
    std::printf("%-22s nothing hung %7.3f ms (rounds %.3f..%.3f)   drive H hung %7.3f ms (rounds %.3f..%.3f)   ratio %.2fx\n",
                m.name, floor, Percentile(m.healthy, 0), Percentile(m.healthy, 1), loaded, Percentile(m.hung, 0),
                Percentile(m.hung, 1), loaded / floor);
  }
  const auto waitStart = Clock::now();
  while (hungDriveH.Times().size() < static_cast<std::size_t>(hungDriveH.Sent()) && MillisecondsSince(waitStart) < 20000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (auto [name, checks] : {std::pair{"drive H hung", &hungDriveH}, std::pair{"nothing hung", &healthyDriveH}}) {
    const std::vector<double> times = checks->Times();
    std::printf("   checks of drive H, %s: %zu of %d answered; answer time median %.3f ms, max %.1f ms\n", name,
                times.size(), checks->Sent(), Percentile(times, 0.5), Percentile(times, 1));
  }
  std::printf("   (measuring took %.1f s; the first call to drive H that hangs is given up after 5 s,"
              " the checks after it answer at once)\n",
              measureMs / 1000);
}

}  // namespace harlune::bench
