/*
 * Implements a spin box that accepts only whole numbers typed as digits. NumberPart strips the
 * prefix and suffix, and validate checks the remaining digits against the range. valueFromText and
 * textFromValue convert between text and number without locale grouping, and MakeSpinEdit builds a
 * named, bounded box.
 */
#include "console/ui/WholeNumberSpinBox.h"

#include <algorithm>

namespace harlune::ui {

TWholeNumberSpinBox::TWholeNumberSpinBox(QWidget* parent) : QSpinBox(parent) {}

QString TWholeNumberSpinBox::NumberPart(const QString& text) const {
  QString number = text;
  if (!prefix().isEmpty() && number.startsWith(prefix())) number.remove(0, prefix().size());
  if (!suffix().isEmpty() && number.endsWith(suffix())) number.chop(suffix().size());
  return number;
}

QValidator::State TWholeNumberSpinBox::validate(QString& input, int&) const {
  const QString number = NumberPart(input);
  // An empty number is Intermediate, so the user can clear the box and type again.
  if (number.isEmpty()) return QValidator::Intermediate;
  if (!std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
    return QValidator::Invalid;
  }
  bool ok = false;
  const int value = number.toInt(&ok);
  // Digits can only make a number larger: past the maximum no further digit helps.
  if (!ok || value > maximum()) return QValidator::Invalid;
  // A value below the minimum may still grow into range; with minimum 10, typing "1" on the way to
  // "15" stays Intermediate.
  return value < minimum() ? QValidator::Intermediate : QValidator::Acceptable;
}

int TWholeNumberSpinBox::valueFromText(const QString& text) const { return NumberPart(text).toInt(); }

// QString::number writes no group separators, so the shown text always reads back through
// valueFromText as the same value.
QString TWholeNumberSpinBox::textFromValue(int value) const { return QString::number(value); }

TWholeNumberSpinBox* MakeSpinEdit(QWidget* parent, const char* name, const core::TSpinBounds& bounds) {
  auto* spin = new TWholeNumberSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  // The range is set before the value: with QSpinBox's default 0–99 range, a design value of 500
  // would be clamped to 99.
  spin->setRange(bounds.Min, bounds.Max);
  spin->setValue(bounds.Design);
  return spin;
}

}  // namespace harlune::ui
