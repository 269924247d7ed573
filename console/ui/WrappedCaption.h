#pragma once
// A caption shown whole in as many lines as its width needs, up to a limit; one that needs more
// ends in "…" on its last line. Its tool tip always holds the whole text. It breaks a word longer
// than its width, so no text ever widens its pane.

#include <QLabel>
#include <QString>

class QResizeEvent;

namespace harlune::ui {

class TWrappedCaption : public QLabel {
  Q_OBJECT

 public:
  explicit TWrappedCaption(int maxLines, QWidget* parent = nullptr);

  void SetCaption(const QString& caption);
  const QString& Caption() const { return Whole; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Relayout();

  const int MaxLines;
  QString Whole;
};

}  // namespace harlune::ui
