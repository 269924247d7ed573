#pragma once
// The settings dialog over the console's settings block: database, general, e-mail and alarm
// rule defaults. On a first start only the database page is shown. The caller writes the
// settings file after an OK.

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <functional>
#include <optional>
#include <string>

#include "console/core/SettingsDialogRules.h"
#include "console/ui/CheckedDialog.h"

namespace harlune::ui {

class TfrmAdminSettings : public TCheckedDialog {
  Q_OBJECT
 public:
  // Asks for the test e-mail's recipient; empty when cancelled.
  using TAddressPrompt = std::function<std::optional<std::string>(QWidget* parent)>;

  // sender and prompt default to SendEmail and an input box.
  explicit TfrmAdminSettings(IMessageBoxes& boxes, QWidget* parent = nullptr, core::TMailSender sender = {},
                             TAddressPrompt prompt = {});

  // Returns the modal result; on OK the block holds the edited values. Raises when the database
  // folder cannot be created (the block then holds the new host, port and folder only).
  int Execute(model::THLAdminCB& settings, bool firstStart, bool createNew);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  core::TCheckResult CheckFields() override;
  bool ConfirmOk() override;
  std::string HelpPage() const override;

  core::TSettingsFields Fields() const;
  void ShowFields(const core::TSettingsFields& fields);
  void SendTestEmail();

  QWidget* AddPage(const QString& name, const char* objectName, const QString& title, const QString& description);
  QSpinBox* AddSpin(QWidget* page, const QString& label, const char* name, const core::TSpinBounds& bounds,
                    const QString& unit);

  core::TMailSender Sender;
  TAddressPrompt Prompt;
  bool FirstStart = false;
  bool CreateNew = false;
  bool FirstActivation = true;

  QTabWidget* pcSettings;
  QLineEdit* edtHost;
  QSpinBox* sePort;
  QLineEdit* edtDatabaseLocation;
  QLineEdit* edtDatabaseUserName;
  QLineEdit* edtPassword;
  QSpinBox* seGUILogHistory;
  QCheckBox* chkShowAlarmTabsOnStartUp;
  QSpinBox* seAgentTimeout;
  QLineEdit* edtSMTPServer;
  QLineEdit* edtSMTPPort;
  QLineEdit* edtMailFrom;
  QCheckBox* chkSMTPAuth;
  QLineEdit* edtSMTPUser;
  QLineEdit* edtSMTPPassword;
  QLineEdit* edtEmailTag;
  QSpinBox* seDefaultMaxCPUUsage;
  QSpinBox* seDefaultMinDiskSpace;
  QSpinBox* seDefaultMaxFileAge;
  QSpinBox* seDefaultMaxFileSize;
  QSpinBox* seDefaultMaxFolderSize;
  QSpinBox* seDefaultMaxMemUsage;
  QSpinBox* seDefaultMaxUptime;
};

}  // namespace harlune::ui
