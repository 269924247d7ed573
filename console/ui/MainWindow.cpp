#include "console/ui/MainWindow.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QStatusBar>
#include <QTimer>

namespace harlune::ui {

TfrmMain::TfrmMain(core::TAdminCoreOptions options, QWidget* parent)
    : QMainWindow(parent), Prompts(this) {
  AdminCore = std::make_unique<core::TAdminCore>(Prompts, *this, std::move(options));
  lvLog = new QTreeView(this);
  lvLog->setRootIsDecorated(false);
  lvLog->setUniformRowHeights(true);
  lvLog->setModel(&AdminCore->LogList());
  setCentralWidget(lvLog);
  connect(&AdminCore->LogList(), &core::TLogList::NewestLineAdded, lvLog, [this](int row) {
    lvLog->scrollTo(AdminCore->LogList().index(row, 0));
  });
  for (QLabel*& panel : StatusPanels) {
    panel = new QLabel(this);
    statusBar()->addWidget(panel, 1);
  }
  setWindowTitle(QStringLiteral("Harlune Admin"));
}

TfrmMain::~TfrmMain() {
  lvLog->setModel(nullptr);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The start-up opens its dialogs over the shown window.
  QTimer::singleShot(0, this, [this] { AdminCore->FormActivate(); });
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (AdminCore->FormCloseQuery()) {
    event->accept();
  } else {
    event->ignore();  // the closing wait closes the window when it is over
  }
}

void TfrmMain::CloseWindow() {
  QTimer::singleShot(0, this, [this] { close(); });
}

void TfrmMain::RestoreLayout() {
  const model::THLAdminCB& settings = *AdminCore->Settings;
  setGeometry(settings.FormLeft, settings.FormTop, settings.FormWidth, settings.FormHeight);
  lvLog->setColumnWidth(core::TLogList::TimeColumn, settings.lvLogCWTime);
  lvLog->setColumnWidth(core::TLogList::DetailsColumn, settings.lvLogCWDetails);
}

void TfrmMain::SaveLayout() {
  model::THLAdminCB& settings = *AdminCore->Settings;
  settings.FormLeft = geometry().left();
  settings.FormTop = geometry().top();
  settings.FormWidth = geometry().width();
  settings.FormHeight = geometry().height();
  settings.lvLogCWTime = lvLog->columnWidth(core::TLogList::TimeColumn);
  settings.lvLogCWDetails = lvLog->columnWidth(core::TLogList::DetailsColumn);
  settings.WriteSettings();
}

void TfrmMain::SetStatusPanelText(int32_t panel, const std::string& text) {
  if (panel >= 0 && panel < static_cast<int32_t>(StatusPanels.size())) {
    StatusPanels[static_cast<std::size_t>(panel)]->setText(QString::fromStdString(text));
  }
}

void TfrmMain::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

}  // namespace harlune::ui
