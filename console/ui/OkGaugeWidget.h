#pragma once
// The OK gauge at the bottom of the main window: a bold percentage followed by "% OK", coloured
// by how many ticked jobs succeeded.

#include <QLabel>

namespace harlune::ui {

class TOkGaugeLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TOkGaugeLabel(QWidget* parent = nullptr);

  // Shows the percentage with the locale's decimal separator, in the gauge colour for it.
  void SetPercentage(double percentage);
  QColor TextColour() const;
};

}  // namespace harlune::ui
