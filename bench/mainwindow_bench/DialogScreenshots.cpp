/*
 * Saves a picture of each console dialog and wizard page over the running main window.
 * TDialogShots holds the window, the picture folder, and the window's settings block, database and
 * computer name. SaveAll runs one group of dialogs after another. Each group builds a dialog,
 * fills its record with sample values and hands its Execute to WhileShown, whose shoot callback
 * types into controls and saves the PNGs before the dialog is cancelled. All groups but the help
 * one share one scripted message-box object, so any box a dialog raises is recorded rather than
 * shown. The deployment wizard runs against a sample environment whose host ping waits on a shared
 * flag.
 */
#include "bench/mainwindow_bench/DialogScreenshots.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/mainwindow_bench/SampleJobs.h"
#include "console/core/AdminTexts.h"
#include "console/core/AlarmRuleDialogRules.h"
#include "console/core/DeploymentRulesWizard.h"
#include "console/core/DialogCheck.h"
#include "console/core/JobDialogRules.h"
#include "console/ui/AboutDialog.h"
#include "console/ui/AlarmRuleProperties.h"
#include "console/ui/BuildAddresses.h"
#include "console/ui/DatabaseWizard.h"
#include "console/ui/DeploymentWizard.h"
#include "console/ui/HelpKeyword.h"
#include "console/ui/JobProperties.h"
#include "console/ui/LoginDialog.h"
#include "console/ui/MessageBoxes.h"
#include "console/ui/RecordDialogs.h"
#include "console/ui/SettingsDialog.h"
#include "console/ui/TipsDialog.h"
#include "console/ui/UserPropertiesDialog.h"
#include "protocol/Protocol.h"

namespace harlune::bench {

namespace {

using core::DialogModeAdd;
using core::DialogModeCopy;
using core::DialogModeEdit;

// The deployment wizard's outside world for the pictures: every file is there, every host
// answers, no agent is known yet, and nothing is run, stored or opened.
class TSampleDeployEnvironment : public core::TDeployWizardEnvironment {
 public:
  // Fixed answers for the wizard's checks: no agent is known, every file is present, root rights
  // are available, and RunSetup returns a default-constructed run.
  bool AgentExists(const std::string&) override { return false; }
  void AddAgent(const std::string&) override {}
  bool FileExists(const std::string&) override { return true; }
  bool CanGetRootRights() override { return true; }
  core::TSetupRun RunSetup(const std::string&) override { return {}; }
  // Answers once the pictures have shown the check under way.
  core::THostPing HostPing() override {
    // The lambda copies the shared pointer, so the flag lives as long as the check that is handed
    // out. It polls every 10 ms until Answer or stop is set, then reports the host as reachable,
    // even when it was stopped.
    return [answer = Answer](const std::string&, const std::atomic<bool>& stop) {
      while (!*answer && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return true;
    };
  }
  // Shared with every ping check this environment hands out; SaveDeploymentWizard sets it only
  // after the picture of the running check is saved.
  std::shared_ptr<std::atomic<bool>> Answer = std::make_shared<std::atomic<bool>>(false);
  void SaveDomainUser(const std::string&) override {}
  void OpenProductSite() override {}
  void OpenToolDownloadPage() override {}
};

class TDialogShots {
 public:
  // Settings and DB are references into the window's core, so every dialog works on the same
  // settings block and database as the window; the computer name is copied.
  TDialogShots(ui::TfrmMain& window, const TPictureFolder& pictures)
      : Window(window), Pictures(pictures), Settings(*window.Core().Settings), DB(window.Core().Database()),
        ThisComputerName(window.Core().ThisComputerName) {}

  // Runs every group in turn. A group that raises stops the rest, and the error reaches the caller
  // of SaveDialogScreenshots.
  void SaveAll() {
    SaveJobDialogs();
    SaveAlarmRuleDialogs();
    SaveSettingsDialogs();
    SaveDatabaseWizard();
    SaveRecordDialogs();
    SaveUserDialogs();
    SaveLoginDialog();
    SaveTipsAndAbout();
    SaveDeploymentWizard();
    SaveHelpWithoutABrowser();
    // Boxes is shared by every group except the help one, so a box recorded anywhere fails the
    // whole run, and only the last box's text is reported.
    if (!Boxes.Shown().empty()) throw std::runtime_error("a dialog showed the message: " + Boxes.LastText());
  }

 private:
  // Shows the dialog through open and saves one picture of it as it opened.
  void SaveAsOpened(const QString& name, const std::function<void()>& open) {
    // WhileShown rejects the dialog after the save, so Execute returns as after Cancel.
    WhileShown(open, [&](QDialog& shown) { Pictures.Save(shown, name); });
  }

  void SaveJobDialogs() {
    // Each call builds a fresh dialog on the scripted boxes. The add-agent handler is replaced by
    // one that returns false without touching the database.
    const auto save = [&](int mode, model::THLJob job, const QString& name) {
      ui::TfrmJobProperties dialog(Boxes, &Window);
      dialog.SetAddAgentHandler([](model::THLAdminCB&, model::TDBInterface&, const std::string&) { return false; });
      SaveAsOpened(name, [&] { dialog.Execute(Settings, mode, DB, ThisComputerName, job); });
    };
    // As the console opens it for a new job, then as a user has filled it in for each type.
    save(DialogModeAdd, model::THLJob(), QStringLiteral("dialog-job-add"));
    // Each listed job type gives two pictures: one in edit mode of the sample job, and one in add
    // mode with the same values. Type value 1, for example, gives dialog-job-type-1 and
    // dialog-job-add-type-1. Resetting Id to a default THLJob's Id makes the second job look
    // unsaved.
    for (const core::TListItem& type : core::JobTypeItems()) {
      model::THLJob job = SampleJob(DB, type.Value);
      save(DialogModeEdit, job, QStringLiteral("dialog-job-type-%1").arg(type.Value));
      job.Id = model::THLJob().Id;
      save(DialogModeAdd, job, QStringLiteral("dialog-job-add-type-%1").arg(type.Value));
    }
    // Copy mode gets the ping sample with its Id kept.
    save(DialogModeCopy, SampleJob(DB, protocol::jobtype::Ping), QStringLiteral("dialog-job-copy"));
  }

  // The job dialog's Help with no browser: the box naming the address, over the dialog (the
  // whole screen, as the box is a window of its own).
  void SaveHelpWithoutABrowser() {
    // Uses real message boxes instead of the scripted ones, so the help box actually appears and
    // can be captured. SetUrlOpener returns the previous opener, which is put back on both the
    // normal path and the exception path.
    ui::TQtMessageBoxes boxes(&Window);
    // An opener that always returns false acts as a missing browser.
    const ui::TUrlOpener browser = ui::SetUrlOpener([](const QUrl&) { return false; });
    ui::TfrmJobProperties dialog(boxes, &Window);
    model::THLJob job = SampleJob(DB, protocol::jobtype::FileExists);
    try {
      WhileShown([&] { dialog.Execute(Settings, DialogModeEdit, DB, ThisComputerName, job); },
                 [&](QDialog& shown) {
                   // Nested WhileShown: once Help is clicked, the inner poll finds the box as the
                   // active modal dialog, saves the whole screen and rejects the box. The outer
                   // call then rejects the job dialog.
                   WhileShown([&] { Child<QPushButton>(shown, "btnHelp").click(); },
                              [&](QDialog&) { Pictures.SaveScreen(QStringLiteral("dialog-help-without-browser")); });
                 });
    } catch (...) {
      ui::SetUrlOpener(browser);
      throw;
    }
    ui::SetUrlOpener(browser);
  }

  void SaveAlarmRuleDialogs() {
    // One picture for each alarm rule sheet, named by the job type of that sheet. The rule is
    // loaded from the database by the sample job's Id.
    for (const core::TAlarmRuleSheetInfo& sheet : core::AlarmRuleSheets()) {
      const int32_t jobType = core::AlarmRuleSheetJobType(sheet);
      const model::THLJob job = SampleJob(DB, jobType);
      model::THLAlarmRule rule;
      DB.GetAlarmRuleForJob(job.Id, rule);
      ui::TfrmAlarmRule dialog(Boxes, &Window);
      SaveAsOpened(QStringLiteral("dialog-alarmrule-type-%1").arg(jobType),
                   [&] { dialog.Execute(DialogModeEdit, job, rule); });
    }
  }

  void SaveSettingsDialogs() {
    // A settings block of its own, separate from the window's Settings, so the pictures show
    // filled mail and database fields.
    model::THLAdminCB settings;
    settings.FirebirdHost = "dbserver.example.com";
    settings.FirebirdDBLocation = "/var/lib/harlune/";
    settings.SMTPServer = "mail.example.com";
    settings.SMTPPort = "587";
    settings.SMTPMailFrom = "harlune@example.com";
    settings.SMTPAuth = true;
    settings.SMTPUser = "harlune";
    settings.SMTPPassword = "secret";
    settings.SMTPEmailTag = "Sent by Harlune on the monitoring PC";
    {
      ui::TfrmAdminSettings dialog(Boxes, &Window);
      // The tabs are turned inside one open, one picture per tab index, so a tab widget of 3 pages
      // gives dialog-settings-page-0 to dialog-settings-page-2.
      WhileShown([&] { dialog.Execute(settings, false, false); },
                 [&](QDialog& shown) {
                   auto& pages = Child<QTabWidget>(shown, "pcSettings");
                   for (int page = 0; page < pages.count(); ++page) {
                     pages.setCurrentIndex(page);
                     Pictures.Save(shown, QStringLiteral("dialog-settings-page-%1").arg(page));
                   }
                 });
    }
    // The variant with both flags true gets a fresh dialog and a single picture as it opens.
    ui::TfrmAdminSettings firstStart(Boxes, &Window);
    SaveAsOpened(QStringLiteral("dialog-settings-first-start"), [&] { firstStart.Execute(settings, true, true); });
  }

  void SaveDatabaseWizard() {
    ui::TfrmDBWizard dialog(Boxes, &Window);
    // Execute reports the choice through createNew. The second picture is taken after rbCreateNew
    // is checked by hand, inside the same open.
    bool createNew = false;
    WhileShown([&] { dialog.Execute(createNew); },
               [&](QDialog& shown) {
                 Pictures.Save(shown, QStringLiteral("dialog-dbwizard-page-0"));
                 Child<QRadioButton>(shown, "rbCreateNew").setChecked(true);
                 Pictures.Save(shown, QStringLiteral("dialog-dbwizard-create-new"));
               });
  }

  void SaveRecordDialogs() {
    {
      // Each record dialog sits in its own block, so it is destroyed before the next one is built.
      model::THLAgent agent;
      agent.AgentName = "SERVER01";
      agent.KnownAs = "File server";
      agent.MACAddress = "00:1A:2B:3C:4D:5E";
      ui::TfrmAgentProperties dialog(Boxes, &Window);
      SaveAsOpened(QStringLiteral("dialog-agent"), [&] { dialog.Execute(DialogModeEdit, agent); });
    }
    {
      model::THLFilter filter;
      filter.FilterStr = "SERVER01";
      ui::TfrmFilterProperties dialog(Boxes, &Window);
      SaveAsOpened(QStringLiteral("dialog-filter"), [&] { dialog.Execute(DialogModeEdit, filter); });
    }
    model::THLAdminPC pc;
    pc.PCName = "OTHERPC";
    pc.IsMaster = true;
    pc.CanReadWrite = true;
    ui::TfrmAdminPCProperties dialog(Boxes, &Window);
    SaveAsOpened(QStringLiteral("dialog-consolepc"), [&] { dialog.Execute(DialogModeEdit, pc); });
  }

  void SaveUserDialogs() {
    // Add and edit each get their own user and dialog. Only in add mode are both password fields
    // filled, with matching text, before the picture.
    for (const int mode : {DialogModeAdd, DialogModeEdit}) {
      model::THLUser user;
      user.UserName = "jsmith";
      user.UserFullName = "Jane Smith";
      user.SMTPEmail = "jane.smith@example.com";
      user.CanReadWrite = true;
      ui::TfrmUserProperties dialog(Boxes, &Window);
      WhileShown([&] { dialog.Execute(mode, user); },
                 [&](QDialog& shown) {
                   if (mode == DialogModeAdd) {
                     Child<QLineEdit>(shown, "edtPassword").setText(QStringLiteral("secret"));
                     Child<QLineEdit>(shown, "edtPasswordConfirm").setText(QStringLiteral("secret"));
                   }
                   Pictures.Save(shown, mode == DialogModeAdd ? QStringLiteral("dialog-user-add")
                                                               : QStringLiteral("dialog-user-edit"));
                 });
    }
  }

  void SaveLoginDialog() {
    // The login dialog gets the database and an empty user. Login and password are typed in after
    // it opens, so the picture shows a filled form.
    ui::TfrmHLLogIn dialog(Boxes, &Window);
    model::THLUser user;
    WhileShown([&] { dialog.Execute(DB, user); },
               [&](QDialog& shown) {
                 Child<QLineEdit>(shown, "edtLogin").setText(QStringLiteral("admin"));
                 Child<QLineEdit>(shown, "edtPassword").setText(QStringLiteral("secret"));
                 Pictures.Save(shown, QStringLiteral("dialog-login"));
               });
  }

  void SaveTipsAndAbout() {
    {
      // The tips file comes from the HARLUNE_TIPS_FILE macro; showTips starts true.
      ui::TfrmTips dialog(&Window, HARLUNE_TIPS_FILE);
      bool showTips = true;
      SaveAsOpened(QStringLiteral("dialog-tips"), [&] { dialog.Execute(showTips); });
    }
    // The link handler does nothing, so a click on a link in the about box opens no browser.
    ui::TfrmGSAbout dialog(&Window, [](const QUrl&) {});
    SaveAsOpened(QStringLiteral("dialog-about"), [&] {
      dialog.Execute("Harlune Admin", std::string(core::text::kConsoleVersion), ui::ContactEmail, ui::CopyrightLine);
    });
  }

  // Through the wizard's own "Next", so that title, buttons and page agree as for a user.
  void SaveDeploymentWizard() {
    // One environment serves all three runs, so once the first run sets Answer it stays true for
    // the later ones.
    TSampleDeployEnvironment environment;
    // run builds a fresh wizard of the given deployment kind for each sequence and passes it to
    // shoot while Execute keeps it modal.
    const auto run = [&](int32_t kind, const std::function<void(ui::TfrmAgentDeploymentWizard&)>& shoot) {
      ui::TfrmAgentDeploymentWizard wizard(&Window, Boxes, environment, "/opt/harlune/", ThisComputerName, kind, "",
                                           "EXAMPLE\\admin");
      WhileShown([&] { wizard.Execute(); }, [&](QDialog&) { shoot(wizard); });
    };
    // next presses Next through the wizard's own action. It then requires that no box came up and
    // that the notebook shows the expected page, so a refused step becomes an error instead of a
    // wrong picture.
    const auto next = [&](ui::TfrmAgentDeploymentWizard& wizard, int page) {
      wizard.actNextExecute();
      if (!Boxes.Shown().empty()) throw std::runtime_error("the deployment wizard said: " + Boxes.LastText());
      if (wizard.nbMain->currentIndex() != page) {
        throw std::runtime_error("the deployment wizard did not turn to page " + std::to_string(page));
      }
    };
    const auto save = [&](ui::TfrmAgentDeploymentWizard& wizard, const QString& name) { Pictures.Save(wizard, name); };
    // The remote page's ping is answered through the event loop, after the picture of its check.
    const auto answered = [&](ui::TfrmAgentDeploymentWizard& wizard) {
      *environment.Answer = true;
      // Setting Answer lets the pinging thread return. Its result arrives through the event loop,
      // so events are processed in 50 ms slices for up to 30 s until the check is no longer under
      // way. The wizard must then stand on the all-complete page.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (wizard.PingCheckUnderWay() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      }
      if (wizard.PingCheckUnderWay()) throw std::runtime_error("the deployment wizard's ping was never answered");
      if (wizard.nbMain->currentIndex() != core::wpAllComplete) {
        throw std::runtime_error("the deployment wizard did not turn to page " + std::to_string(core::wpAllComplete));
      }
    };
    // Remote installation: the start page first, then the remote page filled in. The second Next
    // stays on the remote page while the ping runs, which is when the checking picture is taken.
    run(core::dkNone, [&](ui::TfrmAgentDeploymentWizard& wizard) {
      wizard.rbRemoteInstalltion->setChecked(true);
      save(wizard, QStringLiteral("dialog-deploy-page-%1").arg(core::wpStart));
      next(wizard, core::wpRemoteInstallation);
      wizard.edtPCName->setText(QStringLiteral("WORKSTATION07"));
      wizard.edtPassword->setText(QStringLiteral("secret"));
      save(wizard, QStringLiteral("dialog-deploy-page-%1").arg(core::wpRemoteInstallation));
      next(wizard, core::wpRemoteInstallation);
      save(wizard, QStringLiteral("dialog-deploy-checking"));
      answered(wizard);
      save(wizard, QStringLiteral("dialog-deploy-page-%1").arg(core::wpAllComplete));
    });
    // Already-installed path: one Next to its page, then a picture with a PC name filled in.
    run(core::dkNone, [&](ui::TfrmAgentDeploymentWizard& wizard) {
      wizard.rbAgentAlreadyInstalled->setChecked(true);
      next(wizard, core::wpAgentAlreadyInstalled);
      wizard.edtPCNameAlreadyInstalled->setText(QStringLiteral("LAPTOP12"));
      save(wizard, QStringLiteral("dialog-deploy-page-%1").arg(core::wpAgentAlreadyInstalled));
    });
    // The upgrade kind is shot as it opens, with only the password filled.
    run(core::dkRemoteUpgrade, [&](ui::TfrmAgentDeploymentWizard& wizard) {
      wizard.edtPassword->setText(QStringLiteral("secret"));
      save(wizard, QStringLiteral("dialog-deploy-upgrade"));
    });
  }

  // References into the main window and its core; the window must outlive this object.
  ui::TfrmMain& Window;
  const TPictureFolder& Pictures;
  model::THLAdminCB& Settings;
  model::TDBInterface& DB;
  std::string ThisComputerName;
  // No dialog here is confirmed, so no box is due; any that comes up is recorded, not shown.
  ui::TScriptedMessageBoxes Boxes;
};

}  // namespace

// The shots object lives only for this call.
void SaveDialogScreenshots(ui::TfrmMain& window, const TPictureFolder& pictures) {
  TDialogShots(window, pictures).SaveAll();
}

}  // namespace harlune::bench
