#pragma once
// The console the main-window benchmark and its pictures run: the sample user, agent and jobs,
// and the real main window logged in over the prepared database.

#include <memory>
#include <string>

#include "console/model/DBInterface.h"
#include "console/ui/MainWindow.h"
#include "tests/fixtures/AdminCoreDoubles.h"

namespace harlune::bench {

void AddUserAndAgent(model::TDBInterface& db);
model::THLJob NewJob(const std::string& name, int32_t type, bool selected);
// Shown, logged in, the refresh timer stopped, 1280 by 860 pixels (or, asked so, at the size and
// place the settings file holds, as a user's console starts).
enum class TStartSize { Benchmark, AsStored };
std::unique_ptr<ui::TfrmMain> StartWindow(testing::ScriptedPrompts& prompts, TStartSize size = TStartSize::Benchmark);

}  // namespace harlune::bench
