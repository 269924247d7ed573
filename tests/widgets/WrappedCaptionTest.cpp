// The wrapped caption: whole in as many lines as its width needs, never wider than its pane,
// and a text longer than its lines ends in "…" with the whole text in its tool tip.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>
#include <QVBoxLayout>

#include "console/ui/WrappedCaption.h"

namespace harlune::ui {
namespace {

constexpr int kPaneWidth = 150;
constexpr int kMaxLines = 4;

// A filter pane of the default width holding the caption above its rows, shown.
struct CaptionPane : QWidget {
  CaptionPane() {
    auto* layout = new QVBoxLayout(this);
    caption = new TWrappedCaption(kMaxLines, this);
    layout->addWidget(caption);
    layout->addStretch(1);
    resize(kPaneWidth, 300);
    show();
  }
  TWrappedCaption* caption = nullptr;
};

TEST(WrappedCaption, ShowsItsTextWholeOrCutWithAMarkNeverWiderThanItsPane) {
  const struct {
    const char* Text;
    bool Whole;
  } cases[] = {
      {"Filters", true},
      {"Filters - No Filter selected, displaying All Jobs", true},
      {"Filters - Displaying Jobs with \"Space\" in their name", true},
      {"Filters - Displaying Jobs with \"  Space  \" in their name", true},
      {"Filters - Displaying Jobs with \"a filter text far too long for the four lines of the pane\" in their name",
       false},
  };
  CaptionPane pane;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  TWrappedCaption* caption = pane.caption;
  const QFontMetrics metrics(caption->font());
  for (const auto& c : cases) {
    caption->SetCaption(QString::fromUtf8(c.Text));
    QTest::qWait(10);
    const QStringList lines = caption->text().split(QLatin1Char('\n'));
    EXPECT_LE(lines.size(), kMaxLines) << c.Text;
    for (const QString& line : lines)
      EXPECT_LE(metrics.horizontalAdvance(line), caption->contentsRect().width()) << c.Text;
    EXPECT_GE(caption->height(), static_cast<int>(lines.size()) * metrics.lineSpacing()) << c.Text;
    EXPECT_EQ(caption->toolTip().toStdString(), c.Text);
    QString shown = lines.join(QLatin1Char(' '));
    if (c.Whole) {
      EXPECT_EQ(shown.simplified(), QString::fromUtf8(c.Text).simplified()) << c.Text;
    } else {
      EXPECT_EQ(lines.size(), kMaxLines) << c.Text;
      EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    }
  }
  EXPECT_EQ(pane.width(), kPaneWidth);
}

// A filter text is the user's: one without a blank is broken anywhere, so it cannot widen the
// filter pane, and 255 characters of it take no more than the caption's lines.
TEST(WrappedCaption, ALongWordIsBrokenAndBounded) {
  CaptionPane pane;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  TWrappedCaption* caption = pane.caption;
  const QString text = QStringLiteral("Filters - Displaying Jobs with \"") + QString(255, QLatin1Char('W')) + "\"";
  caption->SetCaption(text);
  QTest::qWait(10);
  EXPECT_LE(pane.minimumSizeHint().width(), kPaneWidth);
  EXPECT_EQ(caption->text().split(QLatin1Char('\n')).size(), kMaxLines);
  EXPECT_LE(caption->height(), kMaxLines * caption->fontMetrics().lineSpacing() + 2 * caption->frameWidth() + 8);
  EXPECT_EQ(caption->toolTip(), text);
}

}  // namespace
}  // namespace harlune::ui
