/*
 * Builds the four-page settings dialog and moves values between its widgets and a
 * core::TSettingsFields. Execute loads the fields into the widgets with ShowFields, runs the
 * dialog, and on acceptance writes Fields() back into the settings block. CheckFields and
 * ConfirmOk are hooks of TCheckedDialog: the first passes the widget values to the core rules, and
 * the second may ask to overwrite an existing database and then delete it before OK goes through.
 * The mail sender and the address prompt are injected and fall back to SMTP sending and an input
 * box. Each page stores its form layout in a dynamic property, so the helpers can reach it from
 * the page alone.
 */
#include "console/ui/SettingsDialog.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "console/model/SendEmail.h"
#include "console/ui/WholeNumberSpinBox.h"

namespace harlune::ui {

namespace {

// Tab indices in the order the constructor adds the pages; showEvent and HelpPage depend on that
// order, so a page added elsewhere in the order shifts them.
enum TPage { PageDatabase = 0, PageGeneral, PageEmail, PageAlarmDefaults };

// Default sender: forwards every argument unchanged to model::SendEmail.
bool SendThroughSmtp(const std::string& user, const std::string& password, const std::string& sender,
                     const std::string& recipient, const std::string& subject, const std::string& host,
                     const std::string& port, const std::string& body) {
  return model::SendEmail(user, password, sender, recipient, subject, host, port, body);
}

// Default prompt: Cancel gives no value, while OK on an empty box gives an empty string, which the
// caller still treats as an address.
std::optional<std::string> AskForAddress(QWidget* parent) {
  bool ok = false;
  const QString address = QInputDialog::getText(parent, QStringLiteral("Enter email address"),
                                                QStringLiteral("email address:"), QLineEdit::Normal, {}, &ok);
  if (!ok) return std::nullopt;
  return address.toStdString();
}

// Only pages made by AddPage carry the "form" property; for any other widget the lookup finds no
// object.
QFormLayout* PageForm(QWidget* page) { return static_cast<QFormLayout*>(page->property("form").value<QObject*>()); }

}  // namespace

// An empty std::function for the sender or the prompt is replaced by the defaults above, so Sender
// and Prompt can always be called.
TfrmAdminSettings::TfrmAdminSettings(IMessageBoxes& boxes, QWidget* parent, core::TMailSender sender,
                                     TAddressPrompt prompt)
    : TCheckedDialog(boxes, std::string(), parent),
      Sender(sender ? std::move(sender) : core::TMailSender(SendThroughSmtp)),
      Prompt(prompt ? std::move(prompt) : TAddressPrompt(AskForAddress)) {
  setWindowTitle(QStringLiteral("Settings"));
  setMinimumSize(515, 376);
  // The tab widget must exist before any AddPage call, because AddPage parents each page to it and
  // adds it as a tab.
  pcSettings = new QTabWidget(this);
  pcSettings->setObjectName(QStringLiteral("pcSettings"));
  Body()->addWidget(pcSettings);

  QWidget* database = AddPage(QStringLiteral("Database"), "tsDatabase", QStringLiteral("Database settings"),
                              QStringLiteral("Please enter the database settings below"));
  edtHost =
      AddLineEdit(database, PageForm(database), QStringLiteral("Hostname or IP Address (e.g. 192.168.0.1)"), "edtHost");
  // The placeholder shows only while the host is empty.
  edtHost->setPlaceholderText(QStringLiteral("empty: the database file on this PC"));
  sePort = AddSpin(database, QStringLiteral("Port (default 3050)"), "sePort", core::kPortBounds, {});
  auto* folderRow = new QHBoxLayout;
  edtDatabaseLocation = new QLineEdit(database);
  edtDatabaseLocation->setObjectName(QStringLiteral("edtDatabaseLocation"));
  auto* browse = new QToolButton(database);
  browse->setObjectName(QStringLiteral("btnBrowseDatabaseLocation"));
  browse->setText(QStringLiteral("..."));
  WideEnoughFor(edtDatabaseLocation, QStringLiteral("/var/lib/harlune/database/"));
  WholeTextAsToolTip(edtDatabaseLocation);
  folderRow->addWidget(edtDatabaseLocation, 1);
  folderRow->addWidget(browse);
  PageForm(database)->addRow(
      QStringLiteral("Harlune Database Location (relative to the server)\ne.g. /var/lib/harlune/"), folderRow);
  // Browsing starts at the folder already typed in; a cancelled folder dialog returns an empty
  // string, and the field then keeps its text.
  connect(browse, &QToolButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Harlune Database Location"),
                                                             edtDatabaseLocation->text());
    if (!folder.isEmpty()) edtDatabaseLocation->setText(folder);
  });
  // The database login comes from the settings file only; the fields are kept but not shown.
  edtDatabaseUserName = new QLineEdit(database);
  edtDatabaseUserName->setObjectName(QStringLiteral("edtDatabaseUserName"));
  edtDatabaseUserName->hide();
  edtPassword = new QLineEdit(database);
  edtPassword->setObjectName(QStringLiteral("edtPassword"));
  // The hidden password field is still masked, so the value never shows if the field is made
  // visible.
  edtPassword->setEchoMode(QLineEdit::Password);
  edtPassword->hide();

  QWidget* general = AddPage(QStringLiteral("General"), "tsGeneral", QStringLiteral("General settings"),
                             QStringLiteral("Please enter settings below"));
  seGUILogHistory = AddSpin(general, QStringLiteral("Realtime log display history entries"), "seGUILogHistory",
                            core::kGUILogHistoryBounds, {});
  chkShowAlarmTabsOnStartUp = AddCheckBox(general, PageForm(general), QStringLiteral("Show Alarms Tab On Start-Up"),
                                          "chkShowAlarmTabsOnStartUp");
  seAgentTimeout = AddSpin(general, QStringLiteral("Agent timeout"), "seAgentTimeout", core::kAgentTimeoutBounds,
                           QStringLiteral("seconds"));

  QWidget* email = AddPage(QStringLiteral("Email"), "tsEmail", QStringLiteral("Email settings"),
                           QStringLiteral("Please enter your email settings below"));
  edtSMTPServer = AddLineEdit(email, PageForm(email), QStringLiteral("SMTP Server"), "edtSMTPServer");
  edtSMTPPort = AddLineEdit(email, PageForm(email), QStringLiteral("Port"), "edtSMTPPort");
  // How the port secures the mail: the sending picks it by the port alone.
  auto* portHint = new QLabel(
      QStringLiteral("25: plain, STARTTLS when offered; 587: STARTTLS required; other ports: TLS from the start"),
      email);
  portHint->setObjectName(QStringLiteral("lblSMTPPortHint"));
  portHint->setWordWrap(true);
  // The hint also serves as the port field's tool tip, so both always show the same text.
  edtSMTPPort->setToolTip(portHint->text());
  PageForm(email)->addRow(QString(), portHint);
  edtMailFrom = AddLineEdit(email, PageForm(email), QStringLiteral("Mail from"), "edtMailFrom");
  chkSMTPAuth = AddCheckBox(email, PageForm(email), QStringLiteral("Use Authentication"), "chkSMTPAuth");
  edtSMTPUser = AddLineEdit(email, PageForm(email), QStringLiteral("User"), "edtSMTPUser");
  edtSMTPPassword = AddLineEdit(email, PageForm(email), QStringLiteral("Password"), "edtSMTPPassword");
  edtSMTPPassword->setEchoMode(QLineEdit::Password);
  edtEmailTag =
      AddLineEdit(email, PageForm(email), QStringLiteral("Email Tag (This is added to the bottom of all Email's sent)"),
                  "edtEmailTag");
  // The four free-text fields are widened to the same sample address so the column lines up; the
  // port and password fields keep their own width.
  for (QLineEdit* field : {edtSMTPServer, edtMailFrom, edtSMTPUser, edtEmailTag}) {
    WideEnoughFor(field, QString::fromLatin1(kOrdinaryEmailAddress));
  }
  // The long caption of the tag goes above its field, so the fields keep their width.
  PageForm(email)->setRowWrapPolicy(QFormLayout::WrapLongRows);
  auto* btnTest = new QPushButton(QStringLiteral("Send test email"), email);
  btnTest->setObjectName(QStringLiteral("btnTest"));
  // An empty label puts the button in the field column, under the fields.
  PageForm(email)->addRow(QString(), btnTest);
  // The test uses whatever the fields hold at the moment of the click, not the saved settings.
  connect(btnTest, &QPushButton::clicked, this, &TfrmAdminSettings::SendTestEmail);

  QWidget* defaults =
      AddPage(QStringLiteral("Alarm Rule Defaults"), "tsAlarmRuleDefaults", QStringLiteral("Alarm Rule Defaults"),
              QStringLiteral("Please choose your Alarm Rule Defaults below"));
  seDefaultMaxCPUUsage = AddSpin(defaults, QStringLiteral("Default Max CPU Usage"), "seDefaultMaxCPUUsage",
                                 core::kUsageBounds, QStringLiteral("%"));
  seDefaultMinDiskSpace = AddSpin(defaults, QStringLiteral("Default Min Disk Space"), "seDefaultMinDiskSpace",
                                  core::kAlarmDefaultBounds, QStringLiteral("Gb"));
  seDefaultMaxFileAge = AddSpin(defaults, QStringLiteral("Default Max File Age"), "seDefaultMaxFileAge",
                                core::kAlarmDefaultBounds, QStringLiteral("Day(s)"));
  seDefaultMaxFileSize = AddSpin(defaults, QStringLiteral("Default Max File Size"), "seDefaultMaxFileSize",
                                 core::kAlarmDefaultBounds, QStringLiteral("Mb"));
  seDefaultMaxFolderSize = AddSpin(defaults, QStringLiteral("Default Max Folder Size"), "seDefaultMaxFolderSize",
                                   core::kAlarmDefaultBounds, QStringLiteral("Mb"));
  seDefaultMaxMemUsage = AddSpin(defaults, QStringLiteral("Default Max Memory Usage"), "seDefaultMaxMemUsage",
                                 core::kUsageBounds, QStringLiteral("%"));
  seDefaultMaxUptime = AddSpin(defaults, QStringLiteral("Default Max Uptime"), "seDefaultMaxUptime",
                               core::kAlarmDefaultBounds, QStringLiteral("Day(s)"));
}

QWidget* TfrmAdminSettings::AddPage(const QString& name, const char* objectName, const QString& title,
                                    const QString& description) {
  auto* page = new QWidget(pcSettings);
  page->setObjectName(QString::fromLatin1(objectName));
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(MakeTitleBand(title, description, page));
  auto* form = new QFormLayout;
  layout->addLayout(form);
  layout->addStretch(1);
  // The form is stored as a QObject pointer so that PageForm can read it back; the page's own
  // layout owns the form, so the pointer stays valid for the page's lifetime.
  page->setProperty("form", QVariant::fromValue<QObject*>(form));
  // Pages become tabs in call order, which is what gives TPage its values.
  pcSettings->addTab(page, name);
  return page;
}

QSpinBox* TfrmAdminSettings::AddSpin(QWidget* page, const QString& label, const char* name,
                                     const core::TSpinBounds& bounds, const QString& unit) {
  QSpinBox* spin = MakeSpinEdit(page, name, bounds);
  // A unit such as "%" appears as the suffix " %"; an empty unit adds no suffix at all.
  if (!unit.isEmpty()) spin->setSuffix(QLatin1Char(' ') + unit);
  PageForm(page)->addRow(label, spin);
  return spin;
}

int TfrmAdminSettings::Execute(model::THLAdminCB& settings, bool firstStart, bool createNew) {
  // Both flags are set before exec so that showEvent and ConfirmOk see the values for this run.
  FirstStart = firstStart;
  CreateNew = createNew;
  // The widgets are refilled from the block on every run, so edits from a cancelled run do not
  // carry over.
  ShowFields(core::SettingsFieldsFrom(settings));
  const int result = exec();
  // On Cancel or close the block is left untouched.
  if (result == QDialog::Accepted) core::ApplySettingsFields(Fields(), settings);
  return result;
}

void TfrmAdminSettings::showEvent(QShowEvent* event) {
  TCheckedDialog::showEvent(event);
  // Page visibility is decided only on the first show of this dialog object, from the FirstStart
  // value of that run; later shows keep it.
  if (FirstActivation) {
    FirstActivation = false;
    // The database page is never hidden, so there is always one tab to show.
    for (int page : {PageGeneral, PageEmail, PageAlarmDefaults}) pcSettings->setTabVisible(page, !FirstStart);
  }
  // Every show opens on the database page, with the cursor in the folder field.
  pcSettings->setCurrentIndex(PageDatabase);
  edtDatabaseLocation->setFocus(Qt::OtherFocusReason);
}

void TfrmAdminSettings::ShowFields(const core::TSettingsFields& fields) {
  edtHost->setText(ToQt(fields.Host));
  sePort->setValue(fields.Port);
  edtDatabaseLocation->setText(ToQt(fields.DatabaseLocation));
  edtDatabaseUserName->setText(ToQt(fields.DatabaseUserName));
  edtPassword->setText(ToQt(fields.DatabasePassword));
  seGUILogHistory->setValue(fields.GUILogHistory);
  chkShowAlarmTabsOnStartUp->setChecked(fields.ShowAlarmTabOnStartUp);
  seAgentTimeout->setValue(fields.AgentTimeout);
  edtSMTPServer->setText(ToQt(fields.SMTPServer));
  edtSMTPPort->setText(ToQt(fields.SMTPPort));
  edtMailFrom->setText(ToQt(fields.MailFrom));
  chkSMTPAuth->setChecked(fields.SMTPAuth);
  edtSMTPUser->setText(ToQt(fields.SMTPUser));
  edtSMTPPassword->setText(ToQt(fields.SMTPPassword));
  edtEmailTag->setText(ToQt(fields.EmailTag));
  seDefaultMaxCPUUsage->setValue(fields.DefaultMaxCPUUsage);
  seDefaultMinDiskSpace->setValue(fields.DefaultMinDiskSpace);
  seDefaultMaxFileAge->setValue(fields.DefaultMaxFileAge);
  seDefaultMaxFileSize->setValue(fields.DefaultMaxFileSize);
  seDefaultMaxFolderSize->setValue(fields.DefaultMaxFolderSize);
  seDefaultMaxMemUsage->setValue(fields.DefaultMaxMemUsage);
  seDefaultMaxUptime->setValue(fields.DefaultMaxUptime);
}

core::TSettingsFields TfrmAdminSettings::Fields() const {
  core::TSettingsFields fields;
  fields.Host = FieldText(edtHost->text());
  fields.Port = sePort->value();
  fields.DatabaseLocation = FieldText(edtDatabaseLocation->text());
  fields.DatabaseUserName = FieldText(edtDatabaseUserName->text());
  fields.DatabasePassword = FieldText(edtPassword->text());
  fields.GUILogHistory = seGUILogHistory->value();
  fields.ShowAlarmTabOnStartUp = chkShowAlarmTabsOnStartUp->isChecked();
  fields.AgentTimeout = seAgentTimeout->value();
  fields.SMTPServer = FieldText(edtSMTPServer->text());
  fields.SMTPPort = FieldText(edtSMTPPort->text());
  fields.MailFrom = FieldText(edtMailFrom->text());
  fields.SMTPAuth = chkSMTPAuth->isChecked();
  fields.SMTPUser = FieldText(edtSMTPUser->text());
  fields.SMTPPassword = FieldText(edtSMTPPassword->text());
  fields.EmailTag = FieldText(edtEmailTag->text());
  fields.DefaultMaxCPUUsage = seDefaultMaxCPUUsage->value();
  fields.DefaultMinDiskSpace = seDefaultMinDiskSpace->value();
  fields.DefaultMaxFileAge = seDefaultMaxFileAge->value();
  fields.DefaultMaxFileSize = seDefaultMaxFileSize->value();
  fields.DefaultMaxFolderSize = seDefaultMaxFolderSize->value();
  fields.DefaultMaxMemUsage = seDefaultMaxMemUsage->value();
  fields.DefaultMaxUptime = seDefaultMaxUptime->value();
  return fields;
}

// The current widget values are checked, including the hidden database login fields.
core::TCheckResult TfrmAdminSettings::CheckFields() { return core::CheckSettingsFields(Fields()); }

bool TfrmAdminSettings::ConfirmOk() {
  // If no file comes back, there is nothing to ask about and OK goes ahead.
  const auto file = core::OverwriteQuestionFile(Fields(), FirstStart, CreateNew);
  if (!file) return true;
  // A refusal stops OK with an error message and sends the user back to the folder field, without
  // asking any question.
  if (const auto refusal = core::OverwriteRefusal(*file)) {
    Boxes.Error(core::kOverwriteCaption, *refusal);
    FocusControl("edtDatabaseLocation");
    return false;
  }
  // If the user declines, the dialog also stays open, with the focus on the folder field.
  if (!Boxes.Question(core::kOverwriteCaption, core::kOverwriteQuestion)) {
    FocusControl("edtDatabaseLocation");
    return false;
  }
  // The existing database is deleted only after the user has agreed, and before true is returned.
  core::DeleteExistingDatabase(*file);
  return true;
}

std::string TfrmAdminSettings::HelpPage() const {
  // The help page follows the visible tab; the default branch covers the database page and an
  // index of -1.
  switch (pcSettings->currentIndex()) {
    case PageGeneral:
      return "html/hs360.htm";
    case PageEmail:
      return "html/hs370.htm";
    case PageAlarmDefaults:
      return "html/help.html";
    default:
      return "html/hs50.htm";
  }
}

void TfrmAdminSettings::SendTestEmail() {
  // If the prompt is cancelled, nothing is sent; otherwise core::SendTestEmail gets the unsaved
  // field values and the address, and its returned text is shown.
  const std::optional<std::string> address = Prompt(this);
  if (!address) return;
  Boxes.Information(core::SendTestEmail(Fields(), *address, Sender));
}

}  // namespace harlune::ui
