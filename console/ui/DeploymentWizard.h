#pragma once
// The agent deployment wizard: asks what to do and collects the target PC and the remote
// credentials. The checks and page changes are TDeployWizardRules'; this is their window.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "console/core/DeploymentRulesWizard.h"
#include "console/ui/MessageBoxes.h"

namespace harlune::ui {

// What a completed wizard hands back to its caller.
struct TDeployWizardResult {
  bool Completed = false;
  int32_t Kind = core::dkNone;
  std::string PCName;  // upper case
  std::string UserName;
  std::string Password;
};

class TfrmAgentDeploymentWizard : public QDialog {
 public:
  TfrmAgentDeploymentWizard(QWidget* owner, IMessageBoxes& boxes, core::TDeployWizardEnvironment& environment,
                            const std::string& folder, const std::string& thisComputerName, int32_t kind,
                            const std::string& pcName, const std::string& domainUser);
  ~TfrmAgentDeploymentWizard() override;

  // Shows the wizard modally; the outputs are filled only when it was completed.
  TDeployWizardResult Execute();

  // The controls, under the names the rest of the console and its tests use.
  QLabel* lblTitle;
  QLabel* lblTitleDesc;
  QStackedWidget* nbMain;
  QRadioButton* rbLocalinstallation;
  QRadioButton* rbRemoteInstalltion;
  QRadioButton* rbAgentAlreadyInstalled;
  QLineEdit* edtPCName;
  QLineEdit* edtUsername;
  QLineEdit* edtPassword;
  QLabel* lblChecking;  // on the remote page while its host's ping is checked
  QLineEdit* edtPCNameAlreadyInstalled;
  QCheckBox* chkAgentINstalledLocally;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  void actNextExecute();
  void actBackExecute();
  // Cancel, Escape: also ends a ping check under way; the wizard closes at once.
  void reject() override;
  bool PingCheckUnderWay() const { return PingStop != nullptr; }

  // Shows an error raised by a step (a failed or unstartable installer); the wizard stays on its
  // page. Without a handler of the caller's the wizard shows it in an error box of its own.
  void SetErrorHandler(std::function<void(const std::exception&)> handler) { ShowError = std::move(handler); }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void OpenHelp();
  core::TDeployWizardInput Input() const;
  void UpdateButtons();
  void FocusControl(const std::string& name);
  void OpenWebPage(core::TDeployWebPage page);
  void ShowStep(const core::TDeployWizardStep& step);
  // The remote page's ping runs on a thread of its own; its outcome comes back to PingChecked
  // through the event loop, so the wizard answers clicks meanwhile.
  void StartPingCheck(const std::string& host);
  void PingChecked(const std::shared_ptr<std::atomic<bool>>& stop, bool answered,
                   const std::optional<std::string>& failure);
  void StopPingCheck();
  void ShowPingCheck(bool underWay);

  IMessageBoxes& Boxes;
  core::TDeployWizardEnvironment& Environment;
  core::TDeployWizardRules Rules;
  std::function<void(const std::exception&)> ShowError;
  std::shared_ptr<std::atomic<bool>> PingStop;  // set while a ping check is under way
};

}  // namespace harlune::ui
