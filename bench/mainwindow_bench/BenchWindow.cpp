/*
 * Builds the fixture the main-window benchmark and its pictures share. AddUserAndAgent puts one
 * read-write user and the agent SERVER01 into the database. NewJob makes jobs that name that agent
 * and the local address. StartWindow opens the real main window, waits until its start-up has
 * logged in, and stops the job-refresh timer so that no refresh runs unless a caller asks for it.
 */
#include "bench/mainwindow_bench/BenchWindow.h"

#include <QTest>

#include <stdexcept>

namespace harlune::bench {

void AddUserAndAgent(model::TDBInterface& db) {
  model::THLUser user;
  user.UserName = "admin";
  user.UserFullName = "Administrator";
  user.UserPassword = "secret";
  user.SMTPEmail = "admin@example.com";
  user.CanReadWrite = true;
  db.AddUser(user);
  model::THLAgent agent;
  agent.AgentName = "SERVER01";
  agent.KnownAs = "File server";
  db.AddAgent(agent);
}

model::THLJob NewJob(const std::string& name, int32_t type, bool selected) {
  model::THLJob job;
  job.Name = name;
  job.JobType = type;
  job.Selected = selected;
  job.Agent = "SERVER01";
  job.IPAddress = "127.0.0.1";
  // A selected job is also marked as having last succeeded, and an unselected one as having last
  // failed.
  job.LastResultSuccess = selected;
  return job;
}

std::unique_ptr<ui::TfrmMain> StartWindow(testing::ScriptedPrompts& prompts, TStartSize size) {
  core::TAdminCoreOptions options;
  options.ThisComputerName = "OTHERPC";
  options.AgentPort = "1";  // no agent answers: the refresh timer is stopped below, runs fail fast
  options.ListenerAddress = "127.0.0.1";
  options.ListenerPort = "0";
  auto window = std::make_unique<ui::TfrmMain>(prompts, std::move(options));
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) throw std::runtime_error("the window was not shown");
  // Polls in 10 ms steps for up to 3000 tries, which is about 30 s, before giving up.
  for (int i = 0; i < 3000 && !window->Core().LoggedIn; ++i) QTest::qWait(10);
  if (!window->Core().LoggedIn) throw std::runtime_error("the start-up did not log in");
  window->Core().tmrRefreshJobs.stop();
  // With AsStored the window keeps the size and place it opened at.
  if (size == TStartSize::Benchmark) window->resize(1280, 860);
  QTest::qWait(50);
  return window;
}

}  // namespace harlune::bench
