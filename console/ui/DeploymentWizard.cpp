/*
 * Shows the agent deployment wizard as four stacked pages: start choice, remote credentials,
 * completion and already installed. The page flow lives in the Rules object. Next reads the fields
 * into an input, Rules.Next decides the step, and ShowStep applies it by showing its message,
 * opening its web page, switching to Rules.Page and focusing a field. When a step asks for a ping,
 * the ping runs on a detached thread, and its answer comes back to the GUI thread tagged with a
 * stop flag, so a stopped or replaced check is ignored. The password copies in inputs and in Rules
 * are wiped after use.
 */
#include "console/ui/DeploymentWizard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <QPointer>

#include <exception>
#include <stdexcept>
#include <thread>

#include "console/core/DeployToolTexts.h"
#include "console/core/DeploymentRunner.h"
#include "platform/system/Secret.h"
#include "console/ui/HelpKeyword.h"

namespace harlune::ui {

namespace {

constexpr const char* kHelpPage = "html/hs60.htm";

QPlainTextEdit* ReadOnlyText(const QString& text, QWidget* parent) {
  auto* memo = new QPlainTextEdit(text, parent);
  memo->setReadOnly(true);
  return memo;
}

// The explanation label gets its parent from the layout's widget when it is added.
QWidget* ChoiceWithText(QRadioButton* button, const QString& text, QVBoxLayout* layout) {
  layout->addWidget(button);
  auto* explanation = new QLabel(text);
  explanation->setWordWrap(true);
  layout->addWidget(explanation);
  return explanation;
}

QLineEdit* LabelledEdit(const QString& caption, QVBoxLayout* layout) {
  layout->addWidget(new QLabel(caption));
  auto* edit = new QLineEdit;
  layout->addWidget(edit);
  return edit;
}

}  // namespace

TfrmAgentDeploymentWizard::TfrmAgentDeploymentWizard(QWidget* owner, IMessageBoxes& boxes,
                                                     core::TDeployWizardEnvironment& environment,
                                                     const std::string& folder, const std::string& thisComputerName,
                                                     int32_t kind, const std::string& pcName,
                                                     const std::string& domainUser)
    : QDialog(owner),
      Boxes(boxes),
      Environment(environment),
      Rules(folder, thisComputerName, kind, pcName),
      ShowError([this](const std::exception& error) { Boxes.Error("Error", error.what()); }) {
  setObjectName("frmAgentDeploymentWizard");
  setWindowTitle("Harlune Agent - Deployment Wizard");
  // Adds the title bar's help button and removes the close button. The wizard is then left through
  // Cancel or Esc, both of which reach reject and stop a running ping.
  setWindowFlags((windowFlags() | Qt::WindowContextHelpButtonHint) & ~Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  lblTitle = new QLabel("Harlune Agent setup Wizard v2.0.1");
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  lblTitleDesc = new QLabel;
  layout->addWidget(lblTitle);
  layout->addWidget(lblTitleDesc);
  nbMain = new QStackedWidget;
  layout->addWidget(nbMain, 1);

  auto* start = new QWidget;
  auto* startLayout = new QVBoxLayout(start);
  startLayout->addWidget(ReadOnlyText("Welcome to the Harlune Agent Deployment Wizard.\nThis wizard will guide you through "
                                      "the installation, either on this, or a remote PC of Harlune Agents.",
                                      start));
  rbLocalinstallation = new QRadioButton("Local installation");
  rbRemoteInstalltion = new QRadioButton("Remote Installtion");
  rbAgentAlreadyInstalled = new QRadioButton("Agent already installed");
  ChoiceWithText(rbLocalinstallation, "Choose this option to install or upgrade a Harlune Agent, locally on this computer.", startLayout);
  ChoiceWithText(rbRemoteInstalltion, "Choose this option to install or upgrade a Harlune Agent, on a remote computer.", startLayout);
  ChoiceWithText(rbAgentAlreadyInstalled,
                 "Choose this option if Harlune Agent, has already been manualy installed on either this, or a remote "
                 "computer",
                 startLayout);
  // The stack indices are start 0, remote 1, complete 2 and installed 3; Rules.Page is used as an
  // index into this order.
  nbMain->addWidget(start);

  auto* remote = new QWidget;
  auto* remoteLayout = new QVBoxLayout(remote);
  remoteLayout->addWidget(ReadOnlyText(QString("Please enter the domain login credentials, to install Harlune Agent to a "
                                               "remote PC\n\n") +
                                           core::kRemoteInstallNoteText,
                                       remote));
  edtPCName = LabelledEdit("PC Name to deploy to:", remoteLayout);
  edtUsername = LabelledEdit("Domain Username e.g. domain\\user", remoteLayout);
  edtPassword = LabelledEdit("Password (not stored...)", remoteLayout);
  edtPassword->setEchoMode(QLineEdit::Password);
  lblChecking = new QLabel;
  lblChecking->setObjectName("lblChecking");
  lblChecking->hide();
  remoteLayout->addWidget(lblChecking);
  nbMain->addWidget(remote);

  auto* complete = new QWidget;
  auto* completeLayout = new QVBoxLayout(complete);
  completeLayout->addWidget(ReadOnlyText("Your Agent installation will be queued, when you close this wizard.", complete));
  nbMain->addWidget(complete);

  auto* installed = new QWidget;
  auto* installedLayout = new QVBoxLayout(installed);
  installedLayout->addWidget(ReadOnlyText("Please enter the name of the remote computer that is already running the Harlune "
                                          "Agent service, or select \"Agent installed on this PC\"",
                                          installed));
  edtPCNameAlreadyInstalled = LabelledEdit("Remote PC Name:", installedLayout);
  installedLayout->addWidget(new QLabel("Or..."));
  chkAgentINstalledLocally = new QCheckBox("Agent installed on this PC");
  installedLayout->addWidget(chkAgentINstalledLocally);
  nbMain->addWidget(installed);

  auto* buttons = new QHBoxLayout;
  btnHelp = new QPushButton("Help");
  btnBack = new QPushButton("Back");
  btnNext = new QPushButton("Next");
  btnCancel = new QPushButton("Cancel");
  btnNext->setDefault(true);
  btnHelp->setObjectName("btnHelp");
  btnBack->setObjectName("btnBack");
  btnNext->setObjectName("btnNext");
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnHelp);
  buttons->addStretch(1);
  for (auto* button : {btnBack, btnNext, btnCancel}) buttons->addWidget(button);
  layout->addLayout(buttons);

  connect(btnNext, &QPushButton::clicked, this, &TfrmAgentDeploymentWizard::actNextExecute);
  connect(btnBack, &QPushButton::clicked, this, &TfrmAgentDeploymentWizard::actBackExecute);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmAgentDeploymentWizard::reject);
  connect(btnHelp, &QPushButton::clicked, this, &TfrmAgentDeploymentWizard::OpenHelp);
  // The title bar's help button asks the application for "What's This?" mode; while the wizard
  // is in front it opens the wizard's help page instead, as its Help button does.
  qApp->installEventFilter(this);
  for (auto* button : {rbLocalinstallation, rbRemoteInstalltion, rbAgentAlreadyInstalled}) {
    // Each change of choice re-evaluates whether Next is enabled.
    connect(button, &QRadioButton::toggled, this, &TfrmAgentDeploymentWizard::UpdateButtons);
  }

  edtPCName->setObjectName("edtPCName");
  edtUsername->setObjectName("edtUsername");
  edtPassword->setObjectName("edtPassword");
  edtPCNameAlreadyInstalled->setObjectName("edtPCNameAlreadyInstalled");
  edtUsername->setText(QString::fromStdString(domainUser));
  // A remote upgrade does not ask for the PC name, so the field says so and is disabled, and
  // typing starts in the password.
  if (kind == core::dkRemoteUpgrade) {
    edtPCName->setText("Not required");
    edtPCName->setEnabled(false);
    edtPassword->setFocus();
  }
  // Sets the first page, the title description and the button states before the dialog is shown.
  UpdateButtons();
}

void TfrmAgentDeploymentWizard::OpenHelp() { OpenHelpPage(kHelpPage, ErrorBoxOf(Boxes)); }

bool TfrmAgentDeploymentWizard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::EnterWhatsThisMode && QApplication::activeModalWidget() == this) {
    // The help page opens on the next pass of the event loop. Returning true keeps What's This
    // mode from starting.
    QTimer::singleShot(0, this, &TfrmAgentDeploymentWizard::OpenHelp);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

TfrmAgentDeploymentWizard::~TfrmAgentDeploymentWizard() {
  // Tells a running ping thread to stop trying. Its late answer is dropped because the guarded
  // wizard pointer it carries becomes null.
  StopPingCheck();
  edtPassword->clear();
  // When the wizard goes, the password field is cleared and the password held in Rules is wiped.
  platform::WipeSecret(Rules.Password);
}

TDeployWizardResult TfrmAgentDeploymentWizard::Execute() {
  // The modal result is not used; only Rules.Completed decides what is returned.
  exec();
  TDeployWizardResult result;
  // A wizard left before completion returns a default-constructed result.
  if (!Rules.Completed) return result;
  result = {true, Rules.Kind, Rules.ResultPCName(), Rules.UserName, Rules.Password};
  // The result keeps its own copy of the password, and the copy in Rules is wiped at once.
  platform::WipeSecret(Rules.Password);
  return result;
}

core::TDeployWizardInput TfrmAgentDeploymentWizard::Input() const {
  core::TDeployWizardInput input;
  // Radio buttons with the same parent are auto-exclusive, so at most one of these checks matches.
  // With none checked, Choice keeps its default.
  if (rbLocalinstallation->isChecked()) input.Choice = core::TDeployChoice::LocalInstallation;
  if (rbRemoteInstalltion->isChecked()) input.Choice = core::TDeployChoice::RemoteInstallation;
  if (rbAgentAlreadyInstalled->isChecked()) input.Choice = core::TDeployChoice::AgentAlreadyInstalled;
  input.PCName = edtPCName->text().toStdString();
  input.UserName = edtUsername->text().toStdString();
  input.Password = edtPassword->text().toStdString();
  input.PCNameAlreadyInstalled = edtPCNameAlreadyInstalled->text().toStdString();
  input.AgentInstalledLocally = chkAgentINstalledLocally->isChecked();
  return input;
}

void TfrmAgentDeploymentWizard::actNextExecute() {
  // Next does nothing while a ping is under way; its button is disabled then as well.
  if (PingCheckUnderWay()) return;
  auto input = Input();
  core::TDeployWizardStep step;
  try {
    step = Rules.Next(input, Environment);
  } catch (const std::exception& error) {
    // The input's password copy is wiped on both paths before anything else happens.
    platform::WipeSecret(input.Password);
    ShowError(error);
    return;
  }
  platform::WipeSecret(input.Password);
  // A step that names a host needs a ping first. The step is shown only when the answer arrives in
  // PingChecked.
  if (!step.PingHost.empty()) {
    StartPingCheck(step.PingHost);
    return;
  }
  ShowStep(step);
}

void TfrmAgentDeploymentWizard::StartPingCheck(const std::string& host) {
  // Each check gets a new flag. The flag's identity tells PingChecked which check an answer
  // belongs to.
  PingStop = std::make_shared<std::atomic<bool>>(false);
  lblChecking->setText(QString::fromStdString("Checking that " + host + " answers ping..."));
  ShowPingCheck(true);
  QPointer<TfrmAgentDeploymentWizard> wizard(this);
  // The thread gets copies of the ping function, the host, the flag and a guarded pointer, never
  // the wizard itself, so it can safely run past the wizard's end.
  std::thread([ping = Environment.HostPing(), host, stop = PingStop, wizard] {
    bool answered = false;
    std::optional<std::string> failure;
    try {
      answered = ping(host, *stop);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    // Delivered by the application, which outlives the wizard; a closed wizard gets nothing.
    QMetaObject::invokeMethod(
        qApp, [wizard, stop, answered, failure] {
          if (!wizard.isNull()) wizard->PingChecked(stop, answered, failure);
        },
        Qt::QueuedConnection);
  }).detach();
}

void TfrmAgentDeploymentWizard::PingChecked(const std::shared_ptr<std::atomic<bool>>& stop, bool answered,
                                            const std::optional<std::string>& failure) {
  // Compared by pointer: after StopPingCheck or a newer check, PingStop no longer equals this
  // flag, so the old answer is dropped.
  if (stop != PingStop) return;  // a check that was stopped
  // Clearing the flag ends the under-way state before the buttons are updated and the step is
  // shown.
  PingStop.reset();
  ShowPingCheck(false);
  core::TDeployWizardStep step;
  try {
    // A failure inside the ping thread is rethrown here so it takes the same path as an error from
    // Rules.
    if (failure) throw std::runtime_error(*failure);
    step = Rules.PingAnswered(answered, Environment);
  } catch (const std::exception& error) {
    // Rules leaves its waiting-for-ping state, so Next can be tried again.
    Rules.CancelPing();
    ShowError(error);
    return;
  }
  ShowStep(step);
}

void TfrmAgentDeploymentWizard::StopPingCheck() {
  if (!PingCheckUnderWay()) return;
  *PingStop = true;
  PingStop.reset();
  Rules.CancelPing();
  ShowPingCheck(false);
}

void TfrmAgentDeploymentWizard::ShowPingCheck(bool underWay) {
  lblChecking->setVisible(underWay);
  // The remote page's edits are locked during a check, so the values being checked cannot change.
  for (auto* edit : {edtPCName, edtUsername, edtPassword}) edit->setEnabled(!underWay);
  UpdateButtons();
}

void TfrmAgentDeploymentWizard::reject() {
  StopPingCheck();
  QDialog::reject();
}

void TfrmAgentDeploymentWizard::ShowStep(const core::TDeployWizardStep& step) {
  // A completed Rules closes the wizard with accept; the step's message and page are skipped.
  if (Rules.Completed) {
    accept();
    return;
  }
  if (!step.Message.empty()) Boxes.Information(step.Message);
  // A page value that matches neither site opens nothing.
  OpenWebPage(step.OpenAfter);
  nbMain->setCurrentIndex(Rules.Page);
  FocusControl(step.Focus);
  UpdateButtons();
}

void TfrmAgentDeploymentWizard::OpenWebPage(core::TDeployWebPage page) {
  try {
    if (page == core::TDeployWebPage::ProductSite) Environment.OpenProductSite();
    if (page == core::TDeployWebPage::ToolDownloadPage) Environment.OpenToolDownloadPage();
  } catch (const std::exception& error) {
    // A browser that fails to open only shows an error, and the step still goes on to its page.
    ShowError(error);
  }
}

void TfrmAgentDeploymentWizard::actBackExecute() {
  // Going back needs no check; the page and the buttons follow Rules.
  Rules.Back();
  nbMain->setCurrentIndex(Rules.Page);
  UpdateButtons();
}

void TfrmAgentDeploymentWizard::UpdateButtons() {
  // The page is set here too, so every button update keeps the stack on Rules.Page.
  nbMain->setCurrentIndex(Rules.Page);
  lblTitleDesc->setText(QString::fromStdString(Rules.TitleDescription()));
  btnNext->setText(QString::fromStdString(Rules.NextCaption()));
  // Next is enabled only when no ping is running and Rules accepts the fields' current input.
  btnNext->setEnabled(!PingCheckUnderWay() && Rules.NextEnabled(Input()));
  btnBack->setEnabled(!PingCheckUnderWay() && Rules.BackEnabled());
}

void TfrmAgentDeploymentWizard::FocusControl(const std::string& name) {
  for (auto* edit : {edtPCName, edtUsername, edtPassword, edtPCNameAlreadyInstalled}) {
    // Only these four edits can get the focus by name; any other name is ignored.
    if (name == edit->objectName().toStdString()) edit->setFocus();
  }
}

}  // namespace harlune::ui
