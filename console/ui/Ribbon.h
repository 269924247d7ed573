#pragma once
// The console's ribbon: a row of tabs over panes of tool buttons, each button bound to an action.
// A user's click on a tab reports TabClicked; making a tab active from code reports nothing, so a
// tab handler may move the ribbon without running itself again.

#include <QAction>
#include <QFrame>
#include <QString>
#include <QTabBar>
#include <QWidget>

class QHBoxLayout;
class QStackedWidget;
class QToolButton;

namespace harlune::ui {

class TRibbonPane : public QFrame {
  Q_OBJECT

 public:
  explicit TRibbonPane(const QString& caption, QWidget* parent = nullptr);

  // A large button: the image above the caption.
  QToolButton* AddLargeButton(QAction* action);
  // A small button: the image beside the caption.
  QToolButton* AddSmallButton(QAction* action);
  // A button that shows its image only.
  QToolButton* AddImageButton(QAction* action);

  QString Caption() const { return PaneCaption; }

 private:
  QToolButton* AddButton(QAction* action, Qt::ToolButtonStyle style, int iconSize);

  QString PaneCaption;
  QHBoxLayout* Buttons;
};

// The tab row: reports a left click on a tab after the tab has become the active one, so that
// whatever the click's handler makes active stays active.
class TRibbonTabBar : public QTabBar {
  Q_OBJECT

 public:
  using QTabBar::QTabBar;

 signals:
  void TabPressed(int tab);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class TRibbon : public QWidget {
  Q_OBJECT

 public:
  explicit TRibbon(QWidget* parent = nullptr);

  // Returns the new tab's index.
  int AddTab(const QString& caption);
  // A pane at the right end of the tab's panes; the ribbon owns it.
  TRibbonPane* AddPane(int tab, const QString& caption);

  int TabCount() const;
  int ActiveTab() const;
  void SetActiveTab(int tab);  // reports no click
  QString TabCaption(int tab) const;
  void SetTabCaption(int tab, const QString& caption);

  QTabBar* TabBar() const;

 signals:
  void TabClicked(int tab);

 private:
  TRibbonTabBar* Tabs;
  QStackedWidget* Pages;
};

}  // namespace harlune::ui
