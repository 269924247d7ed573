// The fitted label: its text in lines of its width, broken between words with the blanks as
// written, a word longer than a line cut with "…", the whole text in its tool tip, and a pane
// that never grows for it.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>
#include <QVBoxLayout>

#include "console/ui/FittedLabel.h"

namespace harlune::ui {
namespace {

TEST(FittedLines, BreakBetweenWordsAndCutOnlyAWordLongerThanALine) {
  const QFontMetrics metrics(QFont{});
  const int width = metrics.horizontalAdvance(QStringLiteral("There are no results"));
  const QString longWord(200, QLatin1Char('N'));
  const struct {
    QString text;
    QStringList lines;  // empty: see below
  } cases[] = {
      {QStringLiteral("Two  blanks"), {QStringLiteral("Two  blanks")}},
      {QStringLiteral("There are no results to display"), {QStringLiteral("There are no results"), QStringLiteral("to display")}},
      {QStringLiteral("One\n\nThree"), {QStringLiteral("One"), QString(), QStringLiteral("Three")}},
      {QString(), {QString()}},
  };
  for (const auto& c : cases) EXPECT_EQ(FittedLines(c.text, metrics, width), c.lines) << c.text.toStdString();
  const QStringList cut = FittedLines(QStringLiteral("for Job \"") + longWord + QStringLiteral("\" done"), metrics, width);
  ASSERT_EQ(cut.size(), 3);
  EXPECT_EQ(cut[0], "for Job");
  EXPECT_TRUE(cut[1].startsWith("\"NNN"));
  EXPECT_TRUE(cut[1].endsWith(QChar(0x2026)));
  EXPECT_LE(metrics.horizontalAdvance(cut[1]), width);
  EXPECT_EQ(cut[2], "done");
}

TEST(FittedLabel, APaneNeverGrowsForItsText) {
  QWidget pane;
  auto* layout = new QVBoxLayout(&pane);
  auto* label = new TFittedLabel(&pane);
  layout->addWidget(label);
  pane.resize(300, 200);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  const QString whole = QStringLiteral("Ping results for job \"") + QString(250, QLatin1Char('P')) + QStringLiteral("\"");
  label->SetWholeText(whole);
  QCoreApplication::processEvents();
  EXPECT_EQ(pane.width(), 300);
  EXPECT_LE(pane.minimumSizeHint().width(), 300);
  EXPECT_EQ(label->WholeText(), whole);
  EXPECT_EQ(label->toolTip(), whole);
  for (const QString& line : label->text().split(QLatin1Char('\n')))
    EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width());
  pane.resize(200, 200);
  QCoreApplication::processEvents();
  for (const QString& line : label->text().split(QLatin1Char('\n')))
    EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width()) << "laid out again";
  label->Clear();
  EXPECT_TRUE(label->text().isEmpty());
}

}  // namespace
}  // namespace harlune::ui
