#pragma once
// The start-up's schema upgrade on a thread of its own, so that the main window goes on painting
// (and says what it waits for) while the database is upgraded. The thread works only through the
// database interface's CreateOrUpgradeDatabase, which holds the interface's lock throughout; the
// main thread leaves the interface alone until the run has ended.

#include <exception>
#include <functional>
#include <thread>

namespace harlune::model {
class TDBInterface;
}

namespace harlune::core {

class TDatabaseUpgradeRun {
 public:
  // Called on the run's thread once the upgrade has ended: with nullptr when it succeeded, else
  // with what it raised.
  using TEnded = std::function<void(std::exception_ptr error)>;

  TDatabaseUpgradeRun(model::TDBInterface& db, TEnded ended);
  // Waits for the upgrade to end: the interface must not go while the thread works on it.
  ~TDatabaseUpgradeRun();
  TDatabaseUpgradeRun(const TDatabaseUpgradeRun&) = delete;
  TDatabaseUpgradeRun& operator=(const TDatabaseUpgradeRun&) = delete;

 private:
  std::thread Thread;
};

}  // namespace harlune::core
