#pragma once
// The console's main window as far as it is built: the real-time log list and the status bar over
// the console core. The core runs its start-up on the first activation and decides when the window
// may close.

#include <QLabel>
#include <QMainWindow>
#include <QTreeView>

#include <array>
#include <memory>

#include "console/core/AdminCore.h"
#include "console/ui/AdminPromptBoxes.h"

namespace harlune::ui {

class TfrmMain : public QMainWindow, public core::IAdminView {
  Q_OBJECT

 public:
  explicit TfrmMain(core::TAdminCoreOptions options, QWidget* parent = nullptr);
  ~TfrmMain() override;

  core::TAdminCore& Core() { return *AdminCore; }

  // IAdminView
  void ShowPage(core::TMainPage) override {}
  bool AgentsPageShown() const override { return false; }
  void ShowNoResultsGraph() override {}
  void RestoreLayout() override;
  void SaveLayout() override;
  void SetGraphRangeButtons(int32_t) override {}
  void SetStatusPanelText(int32_t panel, const std::string& text) override;
  void SetCaption(const std::string& caption) override;
  void SetListCheckBoxes(bool) override {}
  void DisplayJobsFromFilter() override {}
  void DisplayAgents() override {}
  void DisplayAlarmRules() override {}
  void DisplayAlarms() override {}
  void DisplayUsers() override {}
  void DisplayFilters() override {}
  void DisplayAdminPCs() override {}
  void UpdateJobsOKLabel() override {}
  void AddJobsToListView(const model::THLJob&) override {}
  void DrawResultsGraphs(int32_t) override {}
  void SelectJob(int32_t) override {}
  void SelectFilter(int32_t) override {}
  void CloseWindow() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TAdminPromptBoxes Prompts;
  std::array<QLabel*, 4> StatusPanels{};
  QTreeView* lvLog = nullptr;
  std::unique_ptr<core::TAdminCore> AdminCore;
};

}  // namespace harlune::ui
