#pragma once
// The start of a database benchmark: the process pinned to the client's CPUs (the embedded engine
// runs inside it, so all of it), a scratch folder, and a console interface on a new embedded
// database there with forced writes on, the engine's default.

#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/common/CpuPinning.h"
#include "console/model/DBInterface.h"

namespace harlune::bench {

struct TPinnedEmbeddedConsole {
  explicit TPinnedEmbeddedConsole(const std::string& prefix)
      : Cpus(Pinned(PlanCpus())), Folder(prefix), Path(PrepareEmbeddedConsole(Folder)), DB("HarluneAdmin") {
    DB.CreateOrUpgradeDatabase(true);
    DB.Connect();
  }

  // "Embedded Firebird, forced writes on, database <path>, on CPUs 0,1"
  void PrintHeading() const {
    std::printf("Embedded Firebird, forced writes on, database %s, on %s\n", Path.c_str(),
                DescribeCpus(Cpus.Client).c_str());
  }

  TCpuPlan Cpus;
  ScratchFolder Folder;
  std::string Path;
  model::TDBInterface DB;

 private:
  static TCpuPlan Pinned(TCpuPlan plan) {
    PinCurrentThread(plan.Client);
    return plan;
  }
};

}  // namespace harlune::bench
