/*
 * Builds a tabbed ribbon: a custom tab bar sits above a stacked widget that holds one page per
 * tab. Each page is a horizontal row that ends in a stretch, and each pane on it stacks a row of
 * tool buttons over an optional caption. AddTab always adds a page and a tab together, so page and
 * tab indices stay equal and the tab bar's currentChanged can switch pages directly. A left click
 * on a tab is passed on from TabPressed to TabClicked.
 */
#include "console/ui/Ribbon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace harlune::ui {

namespace {
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
}  // namespace

TRibbonPane::TRibbonPane(const QString& caption, QWidget* parent)
    : QFrame(parent), PaneCaption(caption), Buttons(new QHBoxLayout) {
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(2);
  Buttons->setSpacing(2);
  layout->addLayout(Buttons, 1);
  if (!caption.isEmpty()) {
    auto* label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label);
  }
}

QToolButton* TRibbonPane::AddButton(QAction* action, Qt::ToolButtonStyle style, int iconSize) {
  auto* button = new QToolButton(this);
  button->setDefaultAction(action);
  button->setToolButtonStyle(style);
  button->setIconSize(QSize(iconSize, iconSize));
  button->setAutoRaise(true);
  // Small buttons (text beside the icon) are pinned to the top of the row; large and image-only
  // buttons take the layout's default alignment.
  Buttons->addWidget(button, 0, style == Qt::ToolButtonTextBesideIcon ? Qt::AlignTop : Qt::Alignment());
  return button;
}

QToolButton* TRibbonPane::AddLargeButton(QAction* action) {
  return AddButton(action, Qt::ToolButtonTextUnderIcon, kLargeIcon);
}

QToolButton* TRibbonPane::AddSmallButton(QAction* action) {
  return AddButton(action, Qt::ToolButtonTextBesideIcon, kSmallIcon);
}

QToolButton* TRibbonPane::AddImageButton(QAction* action) {
  return AddButton(action, Qt::ToolButtonIconOnly, kLargeIcon);
}

void TRibbonTabBar::mousePressEvent(QMouseEvent* event) {
  // The tab under the press is looked up before the base handler runs; tabAt gives -1 off any tab,
  // and the check below drops that case.
  const int tab = tabAt(event->position().toPoint());
  QTabBar::mousePressEvent(event);
  if (event->button() == Qt::LeftButton && tab >= 0) emit TabPressed(tab);
}

TRibbon::TRibbon(QWidget* parent) : QWidget(parent), Tabs(new TRibbonTabBar(this)), Pages(new QStackedWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Tabs->setDrawBase(true);
  Tabs->setExpanding(false);
  layout->addWidget(Tabs);
  layout->addWidget(Pages);
  connect(Tabs, &QTabBar::currentChanged, Pages, &QStackedWidget::setCurrentIndex);
  connect(Tabs, &TRibbonTabBar::TabPressed, this, &TRibbon::TabClicked);
}

int TRibbon::AddTab(const QString& caption) {
  auto* page = new QWidget(Pages);
  auto* layout = new QHBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addStretch(1);
  // The page goes into the stack before the tab is added: adding the first tab makes it current
  // and emits currentChanged(0), so the page must already be there for setCurrentIndex to find it.
  Pages->addWidget(page);
  return Tabs->addTab(caption);
}

TRibbonPane* TRibbon::AddPane(int tab, const QString& caption) {
  // Any index outside 0..TabCount()-1 throws, for example -1, or 3 on a ribbon with three tabs.
  if (tab < 0 || tab >= TabCount()) throw std::out_of_range("The ribbon has no tab " + std::to_string(tab));
  QWidget* page = Pages->widget(tab);
  // The cast holds because AddTab gives every page a QHBoxLayout.
  auto* layout = static_cast<QHBoxLayout*>(page->layout());
  auto* pane = new TRibbonPane(caption, page);
  // With two panes already present, count() is 3, so the new pane goes in at index 2 and the
  // stretch stays last.
  layout->insertWidget(layout->count() - 1, pane);  // before the closing stretch
  return pane;
}

QTabBar* TRibbon::TabBar() const { return Tabs; }

int TRibbon::TabCount() const { return Tabs->count(); }

int TRibbon::ActiveTab() const { return Tabs->currentIndex(); }

void TRibbon::SetActiveTab(int tab) {
  // An out-of-range index is ignored here, whereas AddPane throws for one.
  if (tab >= 0 && tab < TabCount()) Tabs->setCurrentIndex(tab);
}

QString TRibbon::TabCaption(int tab) const { return Tabs->tabText(tab); }

void TRibbon::SetTabCaption(int tab, const QString& caption) { Tabs->setTabText(tab, caption); }

}  // namespace harlune::ui
