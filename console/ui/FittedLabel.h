#pragma once
// A label whose text follows its width instead of setting it: the text is broken into lines
// between words, and a word longer than a whole line (a long job name without a blank, say) is
// cut with "…". Its tool tip holds the whole text. So no text it shows ever widens its window,
// and none is cut at its edges without a mark.

#include <QLabel>
#include <QString>
#include <QStringList>

class QResizeEvent;

namespace harlune::ui {

// The text in lines of at most width pixels in that font: its own lines ("\n") each broken
// between words, a word wider than the width cut at its end with "…".
QStringList FittedLines(const QString& text, const QFontMetrics& metrics, int width);

class TFittedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TFittedLabel(QWidget* parent = nullptr);

  // Plain text.
  void SetWholeText(const QString& text);
  // Rich text: the lead (a colour mark, say) goes before the first line and takes leadWidth
  // pixels of every line's room; the text itself is plain.
  void SetWholeText(const QString& text, const QString& leadHtml, int leadWidth);
  const QString& WholeText() const { return Whole; }
  void Clear() { SetWholeText(QString()); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Relayout();

  QString Whole;
  QString LeadHtml;
  int LeadWidth = 0;
};

}  // namespace harlune::ui
