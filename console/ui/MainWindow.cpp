#include "console/ui/MainWindow.h"

#include <QApplication>
#include <QChartView>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "console/core/ListTexts.h"

namespace harlune::ui {

namespace {

constexpr int kChartPaneMinimumHeight = 260;
// Narrower than this the pie of the disk page and its labels cannot be read.
constexpr int kPiePaneMinimumWidth = 150;
// The filter list's caption wraps to this many lines at most (its longer filter texts end in "…").
constexpr int kFilterCaptionLines = 4;

QTreeWidget* NewList(QWidget* parent, std::span<const core::TListColumn> columns, bool multiSelect) {
  auto* list = new QTreeWidget(parent);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setContextMenuPolicy(Qt::ActionsContextMenu);
  QStringList captions;
  for (const core::TListColumn& column : columns) captions << QString::fromUtf8(column.Caption.data(), column.Caption.size());
  list->setHeaderLabels(captions);
  for (std::size_t i = 0; i < columns.size(); ++i) list->setColumnWidth(static_cast<int>(i), columns[i].Width);
  list->header()->setStretchLastSection(!columns.empty() && columns.back().AutoSize);
  return list;
}

}  // namespace

TfrmMain::TfrmMain(core::TAdminCoreOptions options, QWidget* parent)
    : QMainWindow(parent), OwnPrompts(std::make_unique<TAdminPromptBoxes>(this)), Prompts(OwnPrompts.get()),
      ChartDatabaseProgram(options.ProgramFileName), ChartClock(core::LocalClockOf(options.Clock)) {
  AdminCore = std::make_unique<core::TAdminCore>(*OwnPrompts, *this, WithDeploymentStarter(std::move(options)));
  BuildWindow();
}

TfrmMain::TfrmMain(core::IAdminPrompts& prompts, core::TAdminCoreOptions options, QWidget* parent)
    : QMainWindow(parent), Prompts(&prompts), ChartDatabaseProgram(options.ProgramFileName),
      ChartClock(core::LocalClockOf(options.Clock)) {
  AdminCore = std::make_unique<core::TAdminCore>(prompts, *this, WithDeploymentStarter(std::move(options)));
  BuildWindow();
}

TfrmMain::~TfrmMain() {
  ResultChartLoader.reset();  // its thread ends before the window it reports to
  // The views go before the models and the core they show.
  lvLog->setModel(nullptr);
  lvJobs->setModel(nullptr);
  lvLiveView->setModel(nullptr);
}

void TfrmMain::BuildWindow() {
  setWindowTitle(QStringLiteral("Harlune Admin"));
  // The window shows the application icon, so the alarm icons set on the application reach it.
  const QIcon icon = ApplicationIcon();
  QApplication::setWindowIcon(icon);
  Tray = std::make_unique<TSystemTrayNotifier>(icon, AdminCore->LogList());

  // The main menu above the ribbon, both in the window's menu place.
  auto* menuPlace = new QWidget(this);
  auto* menuLayout = new QVBoxLayout(menuPlace);
  menuLayout->setContentsMargins(0, 0, 0, 0);
  menuLayout->setSpacing(0);
  MainMenuBar = new QMenuBar(menuPlace);
  SpkTBMain = new TRibbon(menuPlace);
  for (std::string_view caption : core::RibbonTabCaptions()) {
    SpkTBMain->AddTab(QString::fromUtf8(caption.data(), caption.size()));
  }
  menuLayout->addWidget(MainMenuBar);
  menuLayout->addWidget(SpkTBMain);
  setMenuWidget(menuPlace);

  BuildPages();
  BuildLists();
  BuildCharts();

  psFilter = new QSplitter(Qt::Horizontal);
  auto* filterPane = new QWidget;
  auto* filterLayout = new QVBoxLayout(filterPane);
  filterLayout->setContentsMargins(0, 0, 0, 0);
  filterLayout->setSpacing(0);
  tbFilter = new QToolBar(filterPane);
  // Images only, so all four buttons fit the default pane; each shows its hint as its tool tip.
  tbFilter->setToolButtonStyle(Qt::ToolButtonIconOnly);
  filterLayout->addWidget(tbFilter);
  filterLayout->addWidget(lblFilterCaption);
  filterLayout->addWidget(lvFilters, 1);
  psFilter->addWidget(filterPane);
  psFilter->addWidget(pcMain);
  psFilter->setStretchFactor(1, 1);

  lvLog = new QTreeView;
  lvLog->setRootIsDecorated(false);
  lvLog->setUniformRowHeights(true);
  LogProxy = new TImageListProxyModel(SmallImages, this);
  LogProxy->setSourceModel(&AdminCore->LogList());
  lvLog->setModel(LogProxy);
  // The log's pane always holds a whole time and as much of a line's text as of its caption; the
  // window is never narrower than that beside the charts.
  lvLog->ensurePolished();
  lvLog->setMinimumWidth(LogTimeTextNeeds() +
                         lvLog->fontMetrics().horizontalAdvance(
                             AdminCore->LogList().headerData(core::TLogList::DetailsColumn, Qt::Horizontal).toString()));
  connect(&AdminCore->LogList(), &core::TLogList::NewestLineAdded, lvLog, [this](int row) {
    FitLogColumns(row);
    const QModelIndex last = LogProxy->index(row, 0);
    lvLog->scrollTo(last);
    lvLog->setCurrentIndex(last);
  });

  auto* chartArea = new QWidget;
  auto* chartLayout = new QVBoxLayout(chartArea);
  chartLayout->setContentsMargins(0, 0, 0, 0);
  chartLayout->addWidget(tbGraph);
  chartLayout->addWidget(nbGraph, 1);

  psHorizontal = new QSplitter(Qt::Horizontal);
  psHorizontal->addWidget(lvLog);
  psHorizontal->addWidget(chartArea);
  psHorizontal->setStretchFactor(1, 1);

  // The charts keep a height they can be read at and take their share of a taller window; a saved
  // splitter position still places the bar within that.
  chartArea->setMinimumHeight(kChartPaneMinimumHeight);
  psVertical = new QSplitter(Qt::Vertical, this);
  psVertical->addWidget(psFilter);
  psVertical->addWidget(psHorizontal);
  psVertical->setChildrenCollapsible(false);
  psVertical->installEventFilter(this);
  psVertical->setStretchFactor(0, 1);
  psVertical->setStretchFactor(1, 1);
  setCentralWidget(psVertical);
  // The stored positions are the sizes of the filter pane, the log, the lists and the disk page's pie.
  StoredSplitters = {new TStoredSplitter(*psFilter, core::TMeasuredPane::First),
                     new TStoredSplitter(*psHorizontal, core::TMeasuredPane::First),
                     new TStoredSplitter(*psVertical, core::TMeasuredPane::First),
                     new TStoredSplitter(*nbGraph->DiskSplitter(), core::TMeasuredPane::Second)};

  lblJobsOK = new TOkGaugeLabel(this);
  statusBar()->addWidget(lblJobsOK);
  const auto panels = core::StatusPanels();
  for (std::size_t i = 0; i < StatusPanels.size(); ++i) {
    StatusPanels[i] = new QLabel(this);
    if (i < panels.size()) {
      StatusPanels[i]->setText(QString::fromUtf8(panels[i].Caption.data(), panels[i].Caption.size()));
      StatusPanels[i]->setMinimumWidth(panels[i].Width);
    }
    statusBar()->addWidget(StatusPanels[i]);
  }

  ConnectLists();
  ConnectRibbonAndCharts();
  BuildActions();
}

void TfrmMain::BuildPages() {
  pcMain = new QTabWidget;
  lvJobs = new QTreeView;
  lvJobs->setRootIsDecorated(false);
  lvJobs->setUniformRowHeights(true);
  lvJobs->setAllColumnsShowFocus(true);
  lvJobs->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvJobs->setSelectionMode(QAbstractItemView::SingleSelection);
  lvJobs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvJobs->setContextMenuPolicy(Qt::ActionsContextMenu);
  lvLiveView = new QListView;
  lvLiveView->setViewMode(QListView::IconMode);
  lvLiveView->setResizeMode(QListView::Adjust);
  lvLiveView->setMovement(QListView::Static);
  lvLiveView->setIconSize(QSize(LargeImages.Size(), LargeImages.Size()));
  lvLiveView->setGridSize(QSize(120, 72));
  lvLiveView->setWordWrap(true);
  lvLiveView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  JobProxy = new TImageListProxyModel(SmallImages, this);
  LiveProxy = new TImageListProxyModel(LargeImages, this);
  lvJobs->setModel(JobProxy);
  lvLiveView->setModel(LiveProxy);

  lvAgents = NewList(nullptr, core::AgentListColumns(), true);
  lvAlarmRules = NewList(nullptr, core::AlarmRuleListColumns(), false);
  lvAlarms = NewList(nullptr, core::AlarmListColumns(), true);
  lvUsers = NewList(nullptr, core::UserListColumns(), false);
  auto* viewOnly = new QLabel(QString::fromUtf8(core::kNotLoggedInText.data(), core::kNotLoggedInText.size()));
  viewOnly->setAlignment(Qt::AlignCenter);

  const std::array<QWidget*, core::MainPageCount> pages{lvJobs, lvAgents, lvAlarmRules, lvAlarms, lvUsers, viewOnly,
                                                       lvLiveView};
  for (const core::TMainPageInfo& info : core::MainPages()) {
    pcMain->addTab(pages[static_cast<std::size_t>(info.Page)], SmallImages.Icon(info.Image),
                   QString::fromUtf8(info.Caption.data(), info.Caption.size()));
  }
}

void TfrmMain::BuildLists() {
  lvFilters = NewList(nullptr, core::FilterListColumns(), false);
  lvFilters->header()->setStretchLastSection(true);
  // The caption says which filter the job list shows, so it is read whole: a header cuts it to
  // the column's width, the caption wraps it to the pane's. It looks like the list's header.
  lvFilters->setHeaderHidden(true);
  lblFilterCaption = new TWrappedCaption(kFilterCaptionLines);
  lblFilterCaption->setObjectName(QStringLiteral("lblFilterCaption"));
  lblFilterCaption->SetCaption(lvFilters->headerItem()->text(0));
  lblFilterCaption->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  lblFilterCaption->setMargin(2);
  lblFilterCaption->setBackgroundRole(QPalette::Button);
  lblFilterCaption->setAutoFillBackground(true);
  // The rows follow the pane's width: a filter longer than that ends in "…" and is whole in its
  // row's tool tip. So the list needs no scroll bar across and, at the least, the height of one
  // row; the caption's lines take what the header and that scroll bar took.
  lvFilters->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  lvFilters->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const int rowHeight = std::max(lvFilters->fontMetrics().height(), SmallImages.Size()) + 4;
  lvFilters->setMinimumHeight(rowHeight + 2 * lvFilters->frameWidth());
}

void TfrmMain::BuildCharts() {
  nbGraph = new TResultCharts;
  nbGraph->DiskSplitter()->setChildrenCollapsible(false);
  nbGraph->PieView()->setMinimumWidth(kPiePaneMinimumWidth);
  tbGraph = new TGraphRangeBar;
}

void TfrmMain::ConnectRibbonAndCharts() {
  connect(SpkTBMain, &TRibbon::TabClicked, this, &TfrmMain::RibbonTabClicked);
  connect(tbGraph, &TGraphRangeBar::RangeClicked, this, &TfrmMain::RangeClicked);
}

QLabel* TfrmMain::StatusPanel(int32_t panel) const {
  return panel >= 0 && panel < static_cast<int32_t>(StatusPanels.size()) ? StatusPanels[static_cast<std::size_t>(panel)]
                                                                          : nullptr;
}

void TfrmMain::SetTrayNotifier(std::unique_ptr<ITrayNotifier> tray) { Tray = std::move(tray); }

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The start-up opens its dialogs over the shown window.
  QTimer::singleShot(0, this, [this] { AdminCore->FormActivate(); });
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  // The splitter hands out a change of its height by the panes' current sizes, so lists holding
  // most of the height would take most of it. Before it does, the change is shared evenly; the
  // splitter keeps that ratio.
  if (watched == psVertical && event->type() == QEvent::Resize) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    const int change = resize->size().height() - resize->oldSize().height();
    const QList<int> sizes = psVertical->sizes();
    if (resize->oldSize().isValid() && change != 0 && sizes.size() == 2 && sizes[0] + sizes[1] > 0) {
      psVertical->setSizes({std::max(sizes[0] + change / 2, 1), std::max(sizes[1] + change - change / 2, 1)});
    }
  }
  return QMainWindow::eventFilter(watched, event);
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

void TfrmMain::SetStatusPanelText(int32_t panel, const std::string& text) {
  if (QLabel* label = StatusPanel(panel)) {
    label->setText(QString::fromStdString(text));
  }
}

void TfrmMain::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TfrmMain::Busy(bool pauseRefresh, const std::function<void()>& work) {
  if (pauseRefresh) AdminCore->tmrRefreshJobs.stop();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    work();
  } catch (const std::exception& error) {
    AdminCore->ShowException(error);
  }
  QApplication::restoreOverrideCursor();
  if (pauseRefresh) AdminCore->tmrRefreshJobs.start();
}

}  // namespace harlune::ui
