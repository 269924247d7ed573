#pragma once
// The spin edit of every whole-number field of the console. It takes the digits 0 to 9 and
// nothing else: a group or decimal separator, a sign or a blank is refused as it is typed or
// pasted and the box keeps what it held. So the number stored is always the number shown,
// whatever the locale's separators are (a plain spin box reads "1,5" as 15 where "," groups
// digits).

#include <QSpinBox>

#include "console/core/SpinBounds.h"

namespace harlune::ui {

class TWholeNumberSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  explicit TWholeNumberSpinBox(QWidget* parent = nullptr);

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  int valueFromText(const QString& text) const override;
  QString textFromValue(int value) const override;

 private:
  // The text without prefix, suffix and the blanks around the number.
  QString NumberPart(const QString& text) const;
};

// A whole-number spin edit named for focus and lookup, holding the bounds' design value.
TWholeNumberSpinBox* MakeSpinEdit(QWidget* parent, const char* name, const core::TSpinBounds& bounds);

}  // namespace harlune::ui
