#pragma once
// A notice that lies over another widget of the same window, hiding it and taking its clicks, and
// follows that widget's place and size: what a window shows while its panes must wait.

#include <QLabel>
#include <QString>

namespace harlune::ui {

class TCoveringNotice : public QLabel {
 public:
  // Shown at once over covered, as a child of covered's parent widget.
  TCoveringNotice(const QString& text, QWidget& covered);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FollowCovered();
  QWidget& Covered;
};

}  // namespace harlune::ui
