#pragma once
// The real main window over a real database with three agents: this PC ("OTHERPC"), a remote PC
// ("REMOTEPC") and the seeded "CONSOLEPC". The deployment wizard is scripted; the deployment
// starter is recorded unless a test keeps the window's own.

#include <QCoreApplication>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/core/DeploymentRules.h"
#include "console/core/LogList.h"
#include "console/ui/DeployWizardEnvironment.h"
#include "tests/mainwindow/MainWindowFixture.h"

namespace harlune::testing {

struct TStartedDeployment {
  std::string Host;
  std::string UserName;
  std::string Password;
  int32_t Kind = 0;
  bool operator==(const TStartedDeployment&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TStartedDeployment& started) {
  return out << started.Host << "/" << started.UserName << "/" << started.Kind;
}

class DeployActionsFixture : public MainWindowFixture {
 protected:
  static constexpr const char* kThisPC = "OTHERPC";
  static constexpr const char* kRemotePC = "REMOTEPC";

  void SetUp() override {
    MainWindowFixture::SetUp();
    auto db = console_->NewInterface();
    db->Connect();
    for (const char* name : {kThisPC, kRemotePC}) {
      model::THLAgent agent;
      agent.AgentName = name;
      agent.KnownAs = name;
      db->AddAgent(agent);
    }
  }

  // recordStarts: the options bring a starter that only records; otherwise the window's own
  // starter runs real deployment threads.
  void Start(bool recordStarts) {
    StartWindow([this, recordStarts](core::TAdminCoreOptions& options) {
      if (!recordStarts) return;
      options.StartDeploymentThread = [this](const std::string& host, const std::string& user,
                                             const std::string& password, int32_t kind) {
        started_.push_back({host, user, password, kind});
      };
    });
    ui::TMainActionDialogs dialogs;
    dialogs.Confirm = [](const std::string&, const std::string&) { return false; };
    dialogs.Inform = [this](const std::string&, const std::string& text) { informed_.push_back(text); };
    dialogs.CanGetLocalRootRights = [this] { return rootRights_; };
    if (!realUpgradeCheck_) {
      dialogs.CheckUpgradeRights = [this](const core::TDeploymentOrder& order, std::function<void()> passed) {
        checkedUpgrades_.push_back({order.Host, order.UserName, order.Password, order.Kind});
        if (upgradeRightsHold_) passed();
      };
    }
    dialogs.About = [] {};
    dialogs.DeployWizard = [this](int32_t kind, const std::string& pcName) {
      wizardCalls_.push_back({kind, pcName});
      runTimerDuringWizard_.push_back(Core().tmrRunJobs.isActive());
      if (wizardThrows_) throw std::runtime_error("wizard failed");
      return wizardResult_;
    };
    Window().SetActionDialogs(std::move(dialogs));
    // A pass over the jobs or the actions holds the run timer until it ends.
    for (int i = 0; i < 3000 && (Core().JobPassUnderway() || Core().ActionPassUnderway()); ++i) QTest::qWait(10);
    ASSERT_FALSE(Core().JobPassUnderway() || Core().ActionPassUnderway());
  }

  void TearDown() override {
    Core().SetRunTimerOn(false);
    MainWindowFixture::TearDown();
  }

  QAction* Action(core::TMainAction action) { return Window().Actions().Action(action); }

  // Shows the agents page and selects the rows with these captions, as clicks would.
  void SelectAgents(const std::vector<std::string>& names) {
    Window().ShowPageMode(core::PageAgents);
    QTreeWidget* list = Window().AgentListView();
    list->clearSelection();
    // In the order given, which need not be the order of the rows.
    for (const std::string& name : names) {
      for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->text(0).toStdString() != name) continue;
        list->setCurrentItem(item, 0, QItemSelectionModel::Select);
        item->setSelected(true);
      }
    }
    ASSERT_EQ(list->selectedItems().size(), static_cast<qsizetype>(names.size()));
  }

  // The queued shut-down-for-upgrade actions, in queue order.
  std::vector<const model::THLAction*> QueuedUpgrades() {
    std::vector<const model::THLAction*> found;
    for (int32_t i = 0; i < Core().ActionQueue.Count(); ++i) {
      const model::THLAction& action = Core().ActionQueue.At(i);
      if (action.ActionType == protocol::action::ShutdownForUpgrade) found.push_back(&action);
    }
    return found;
  }

  // The texts of the log's deployment lines.
  std::vector<std::string> DeployLines() {
    std::vector<std::string> lines;
    const core::TLogList& log = Core().LogList();
    for (int i = 0; i < log.Count(); ++i) {
      if (log.Line(i).SubItemImageIndex == core::kDeploySubItemImage) lines.push_back(log.Line(i).Text);
    }
    return lines;
  }

  bool LogHolds(const std::string& text) {
    const core::TLogList& log = Core().LogList();
    for (int i = 0; i < log.Count(); ++i)
      if (log.Line(i).Text == text) return true;
    return false;
  }

  // Processes events until the log holds the line; bounded, generous for loaded machines.
  bool WaitForLogLine(const std::string& text) {
    for (int i = 0; i < 6000 && !LogHolds(text); ++i) QTest::qWait(10);
    return LogHolds(text);
  }

  int AgentRowsNamed(const std::string& name) {
    int rows = 0;
    QTreeWidget* list = Window().AgentListView();
    for (int i = 0; i < list->topLevelItemCount(); ++i) rows += list->topLevelItem(i)->text(0).toStdString() == name;
    return rows;
  }

  // The stored agents of that name, read through an interface of the test's own.
  int StoredAgentsNamed(const std::string& name) {
    auto db = console_->NewInterface();
    db->Connect();
    db->LoadAgents();
    int count = 0;
    for (int32_t i = 0; i < db->AgentList.Count(); ++i) count += db->AgentList.GetItem(i).AgentName == name;
    return count;
  }

  void AddAgentNamedInDatabase(const std::string& name) {
    auto db = console_->NewInterface();
    db->Connect();
    ui::AddAgentNamed(*db, name);
  }

  // Runs work while the console has no database interface, as before its start-up opened one.
  void WithoutDatabase(const std::function<void()>& work) {
    auto db = Core().ReplaceDatabase(nullptr);
    work();
    Core().ReplaceDatabase(std::move(db));
  }

  int32_t AgentId(const std::string& name) {
    const model::THLAgentList& agents = Db().AgentList;
    for (int32_t i = 0; i < agents.Count(); ++i)
      if (agents.GetItem(i).AgentName == name) return agents.GetItem(i).Id;
    return core::kNoSelection;
  }

  struct TWizardCall {
    int32_t Kind;
    std::string PCName;
    bool operator==(const TWizardCall&) const = default;
  };

  std::vector<TStartedDeployment> started_;
  std::vector<TWizardCall> wizardCalls_;
  std::vector<bool> runTimerDuringWizard_;
  ui::TDeployWizardResult wizardResult_;
  bool wizardThrows_ = false;
  bool rootRights_ = true;
  // The upgrade check: recorded, passing or not, unless the window's own runs.
  bool realUpgradeCheck_ = false;
  bool upgradeRightsHold_ = true;
  std::vector<TStartedDeployment> checkedUpgrades_;
  std::vector<std::string> informed_;
};

}  // namespace harlune::testing
