// The agent deployment of the main window: the add-agent and upgrade-agent actions, the
// deployment thread's start and the progress lines that come back from it.
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "console/core/DeployToolTexts.h"
#include "console/core/DeploymentRunner.h"
#include "console/core/LocalRootRights.h"
#include "platform/system/Secret.h"
#include "console/ui/DeployWizardEnvironment.h"
#include "console/ui/MainWindow.h"
#include "protocol/Protocol.h"

namespace harlune::ui {

namespace {

using A = core::TMainAction;

// Overwrites the wizard's password when the action is done with it, also after an error.
class TWipedResult {
 public:
  explicit TWipedResult(TDeployWizardResult result) : Result(std::move(result)) {}
  ~TWipedResult() { platform::WipeSecret(Result.Password); }
  TWipedResult(const TWipedResult&) = delete;
  TWipedResult& operator=(const TWipedResult&) = delete;
  const TDeployWizardResult* operator->() const { return &Result; }

 private:
  TDeployWizardResult Result;
};

// An order whose password is overwritten when the last holder lets it go.
struct TWipedOrder {
  explicit TWipedOrder(core::TDeploymentOrder order) : Order(std::move(order)) {}
  ~TWipedOrder() { platform::WipeSecret(Order.Password); }
  TWipedOrder(const TWipedOrder&) = delete;
  TWipedOrder& operator=(const TWipedOrder&) = delete;
  core::TDeploymentOrder Order;
};

// The progress handler's view of the window: the agents of the database, the log list and the
// agent list.
class TWindowProgressTarget : public core::TDeployProgressTarget {
 public:
  explicit TWindowProgressTarget(core::TAdminCore& core) : Core(core) {
    if (!Core.DatabaseOpen()) throw std::runtime_error("Deployment progress arrived before the database was opened");
  }
  bool AgentExists(const std::string& name) override { return Core.Database().AgentExists(name); }
  void AddAgent(const std::string& name) override { AddAgentNamed(Core.Database(), name); }
  void AddDeployLogEntry(int kind, const std::string& line) override { Core.LogList().AddDeployLogEntry(kind, line); }
  void RefreshAgents() override { Core.RefreshAgents(); }

 private:
  core::TAdminCore& Core;
};

bool IncludesThisPC(const std::vector<model::THLAgent>& agents, const std::string& thisComputer) {
  return std::any_of(agents.begin(), agents.end(), [&](const model::THLAgent& agent) { return agent.AgentName == thisComputer; });
}

bool IsRemoteKind(int32_t kind) { return kind == core::dkRemoteInstallation || kind == core::dkRemoteUpgrade; }

}  // namespace

core::TAdminCoreOptions TfrmMain::WithDeploymentStarter(core::TAdminCoreOptions options) {
  DeploymentFolder = QCoreApplication::applicationDirPath().toStdString();
  if (!options.StartDeploymentThread) {
    options.StartDeploymentThread = [this](const std::string& host, const std::string& userName,
                                           const std::string& password, int32_t kind) {
      StartDeploymentThread(host, userName, password, kind);
    };
  }
  DeploymentStarter = options.StartDeploymentThread;
  return options;
}

void TfrmMain::StartDeploymentThread(const std::string& host, const std::string& userName, const std::string& password,
                                     int32_t kind) {
  core::TDeploymentOrder order{host, userName, password, kind};
  core::StartDeploymentThread(std::move(order), DeploymentFolder, core::PostDeployProgressTo(this));
}

bool TfrmMain::event(QEvent* event) {
  // A hint shows as its control's tool tip; in the status bar it would stand in place of the
  // gauge and the counts.
  if (event->type() == QEvent::StatusTip) return true;
  if (event->type() != core::TDeployProgressEvent::EventType()) return QMainWindow::event(event);
  // The record leaves the event here and is freed when the handler returns or raises.
  std::unique_ptr<core::TDeployProgressRec> rec = std::move(static_cast<core::TDeployProgressEvent*>(event)->Rec);
  try {
    TWindowProgressTarget target(*AdminCore);
    core::HandleDeployProgress(std::move(rec), target);
  } catch (const std::exception& error) {
    AdminCore->ShowException(error);
  }
  return true;
}

void TfrmMain::SetDeployDialogs() {
  ActionDialogs.DeployWizard = [this](int32_t kind, const std::string& pcName) {
    TQtMessageBoxes boxes(this);
    TDeployWizardEnvironmentImpl environment(*AdminCore->Settings, AdminCore->Database(), ActionDialogs.OpenUrl);
    TfrmAgentDeploymentWizard wizard(this, boxes, environment, (DeploymentFolder / "").string(),
                                     AdminCore->ThisComputerName, kind, pcName, AdminCore->Settings->AIDomainUser);
    wizard.SetErrorHandler([this](const std::exception& error) { AdminCore->ShowException(error); });
    return wizard.Execute();
  };
}

void TfrmMain::ConnectDeployActionHandlers() {
  MainActions->SetHandler(A::AddAgent, [this] { actAddAgentExecute(); });
  MainActions->SetHandler(A::UpgradeAgent, [this] { actUpgradeAgentExecute(); });
}

bool TfrmMain::RunAddAgentWizard(const std::function<void()>& whenCompleted) {
  const TWipedResult result(ActionDialogs.DeployWizard(core::dkNone, ""));
  if (!result->Completed) return false;
  if (whenCompleted) whenCompleted();
  if (IsRemoteKind(result->Kind)) DeploymentStarter(result->PCName, result->UserName, result->Password, result->Kind);
  return true;
}

TfrmJobProperties::TAddAgentHandler TfrmMain::JobDialogAddAgentHandler() {
  // The job dialog is given the window's own settings block, database and computer name.
  return [this](model::THLAdminCB&, model::TDBInterface&, const std::string&) { return RunAddAgentWizard({}); };
}

void TfrmMain::actAddAgentExecute() {
  RunAction(TTimerPause::Run, [this] { RunAddAgentWizard([this] { AdminCore->RefreshAgents(); }); });
}

void TfrmMain::actUpgradeAgentExecute() {
  RunAction(TTimerPause::Run, [this] {
    const std::vector<model::THLAgent> agents = SelectedAgentRows();
    if (agents.empty()) return;
    const std::string& thisComputer = AdminCore->ThisComputerName;
    // Said before anything is stopped: the agent of this PC is only told to shut down when the
    // installer can then run with root rights.
    const bool rootRights =
        ActionDialogs.CanGetLocalRootRights ? ActionDialogs.CanGetLocalRootRights() : core::CanGetLocalRootRights();
    if (!rootRights && IncludesThisPC(agents, thisComputer)) {
      ActionDialogs.Inform("Harlune Agent - Deployment Wizard", core::kRootRightsNeededText);
      return;
    }
    if (agents.size() == 1 && agents.front().AgentName == thisComputer) {
      UpgradeOnceRightsHold(core::dkLocalUpgrade, agents.front(), "", "");
      return;
    }
    const TWipedResult result(ActionDialogs.DeployWizard(core::dkRemoteUpgrade, ""));
    if (!result->Completed) return;
    for (const model::THLAgent& agent : agents) {
      const int32_t kind = agent.AgentName == thisComputer ? core::dkLocalUpgrade : core::dkRemoteUpgrade;
      UpgradeOnceRightsHold(kind, agent, result->UserName, result->Password);
    }
  });
}

void TfrmMain::UpgradeOnceRightsHold(int32_t kind, const model::THLAgent& agent, const std::string& userName,
                                     const std::string& password) {
  // The agent is only asked to shut down when the installer will be able to run after it.
  const auto held = std::make_shared<TWipedOrder>(core::TDeploymentOrder{agent.AgentName, userName, password, kind});
  QPointer<TfrmMain> window(this);
  std::function<void()> passed = [window, held, id = agent.Id] {
    if (window.isNull()) return;
    const core::TDeploymentOrder& order = held->Order;
    window->AdminCore->QueueDeployAction(order.Kind, order.Host, protocol::action::ShutdownForUpgrade, id,
                                         order.Password, order.UserName);
  };
  if (ActionDialogs.CheckUpgradeRights) {
    ActionDialogs.CheckUpgradeRights(held->Order, std::move(passed));
    return;
  }
  core::StartUpgradeCheckThread(held->Order, DeploymentFolder, core::PostDeployProgressTo(this),
                                [window, passed = std::move(passed)] {
                                  if (!window.isNull()) QMetaObject::invokeMethod(window.data(), passed, Qt::QueuedConnection);
                                });
}

}  // namespace harlune::ui
