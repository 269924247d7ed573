/*
 * Runs the database create-or-upgrade on a thread started in the constructor.
 */
#include "console/core/DatabaseUpgradeRun.h"

#include "console/model/DBInterface.h"

namespace harlune::core {

TDatabaseUpgradeRun::TDatabaseUpgradeRun(model::TDBInterface& db, TEnded ended)
    : Thread([&db, ended = std::move(ended)] {
        std::exception_ptr error;
        try {
          // Catching everything hands any failure to ended.
          db.CreateOrUpgradeDatabase(false);
        } catch (...) {
          error = std::current_exception();
        }
        ended(error);
      }) {}

TDatabaseUpgradeRun::~TDatabaseUpgradeRun() {
  if (Thread.joinable()) Thread.join();
}

}  // namespace harlune::core
