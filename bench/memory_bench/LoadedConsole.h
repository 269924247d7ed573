#pragma once
// The console that takes the load: the master console core with a view that draws the selected
// job's charts through the chart loader, as the window does, or the real main window (Qt Widgets,
// under the platform the run gives Qt, offscreen in the benchmarks).

#include <memory>
#include <string>

#include "console/core/AdminCore.h"

namespace harlune::bench {

class TLoadedConsole {
 public:
  virtual ~TLoadedConsole() = default;
  virtual core::TAdminCore& Core() = 0;
  // Why the console cannot go on (its chart loader failed); empty while it can.
  virtual std::string Failure() const { return {}; }
  // Closes the console and waits until it has, its charts' connection included.
  virtual void Close() = 0;
};

// Started: the start-up has run, this console is the master and sends its jobs.
std::unique_ptr<TLoadedConsole> StartCoreConsole(core::TAdminCoreOptions options);
std::unique_ptr<TLoadedConsole> StartWindowConsole(core::TAdminCoreOptions options);

}  // namespace harlune::bench
