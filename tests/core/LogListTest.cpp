// The real-time log: its bound, its time texts, its images and its model view.
#include <gtest/gtest.h>

#include <QObject>
#include <ostream>
#include <string>
#include <vector>

#include "console/core/LogList.h"
#include "console/model/HLAdminCB.h"

using namespace harlune::core;
using harlune::model::EncodeDateTime;
using harlune::model::TDateTimeTextContext;
using harlune::model::THLAdminCB;

namespace {

// `settings_` and `now_` are declared before `log_`, so both exist when `log_` is constructed with
// them. The clock lambda reads `now_` at each call, not at construction.
class LogListTest : public ::testing::Test {
 protected:
  LogListTest() : log_(settings_, Context()) {}

  TDateTimeTextContext Context() {
    TDateTimeTextContext context;
    context.Clock = [this] { return now_; };
    // Only the long time format is set, and lines show the time of day in it. The fixed clock
    // gives "14.05.33".
    context.Format.LongTimeFormat = "%H.%M.%S";
    return context;
  }
  void AddLines(int count) {
    // `next_` numbers lines across calls, so "line N" is always the Nth line added.
    for (int i = 0; i < count; ++i) log_.AddLogEntry(0, "line " + std::to_string(next_++));
  }

  THLAdminCB settings_;
  double now_ = EncodeDateTime({2026, 12, 15, 14, 5, 33, 0});
  TLogList log_;
  int next_ = 1;
};

// A setting of 300 keeps 301 lines. Each line beyond that removes the oldest one.
TEST_F(LogListTest, TheBoundKeepsOneLineMoreThanTheSetting) {
  settings_.GUILogEntryHist = 300;
  AddLines(301);
  EXPECT_EQ(log_.Count(), 301);
  EXPECT_EQ(log_.Line(0).Text, "line 1");
  AddLines(1);  // the 302nd line removes the first
  EXPECT_EQ(log_.Count(), 301);
  EXPECT_EQ(log_.Line(0).Text, "line 2");
  EXPECT_EQ(log_.Newest().Text, "line 302");
  AddLines(50);
  EXPECT_EQ(log_.Count(), 301);
}

TEST_F(LogListTest, ALoweredBoundShrinksOneLinePerNewLine) {
  settings_.GUILogEntryHist = 1000;
  AddLines(1001);
  settings_.GUILogEntryHist = 100;
  AddLines(1);
  EXPECT_EQ(log_.Count(), 1001);
  AddLines(10);
  EXPECT_EQ(log_.Count(), 1001);  // one removed, one added each time
  EXPECT_EQ(log_.Line(0).Text, "line 12");
}

TEST_F(LogListTest, LinesCarryTheTimeOfDayOnly) {
  log_.AddJobLogEntry(1, 6, true, "Disk C");
  EXPECT_EQ(log_.Newest().TimeText, "14.05.33");
  EXPECT_EQ(log_.Newest().Text, "Disk C");
}

struct ImageCase {
  const char* Name;
  char Routine;  // 'g' general, 'd' deployment, 'j' job
  int Kind;
  int JobType;
  bool Success;
  int Image;
  int SubItemImage;
};

// Lets gtest print the case name rather than the struct's bytes.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.Name; }

class LogImageTable : public LogListTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(LogImageTable, ChoosesRowAndSubItemImages) {
  const ImageCase& c = GetParam();
  if (c.Routine == 'g') log_.AddLogEntry(c.Kind, "text");
  if (c.Routine == 'd') log_.AddDeployLogEntry(c.Kind, "text");
  if (c.Routine == 'j') log_.AddJobLogEntry(c.Kind, c.JobType, c.Success, "text");
  EXPECT_EQ(log_.Newest().ImageIndex, c.Image);
  EXPECT_EQ(log_.Newest().SubItemImageIndex, c.SubItemImage);
}

// General lines use 67 for sent, 66 for an answer and 19 otherwise, each with sub-image 43. Deploy
// lines use the same three with 75. Job lines use 17 for sent, 36 or 37 for an answer by success
// and 19 otherwise. Their sub-image is the type's image; type 5 and the unknown type 17 have none.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LogImageTable,
    ::testing::Values(ImageCase{"GeneralSent", 'g', 0, 0, false, 67, 43},
                      ImageCase{"GeneralAnswer", 'g', 1, 0, false, 66, 43},
                      ImageCase{"GeneralClosing", 'g', 2, 0, false, 19, 43},
                      ImageCase{"GeneralOther", 'g', 9, 0, false, 19, 43},
                      ImageCase{"DeploySent", 'd', 0, 0, false, 67, 75},
                      ImageCase{"DeployProgress", 'd', 1, 0, false, 66, 75},
                      ImageCase{"DeployOther", 'd', 7, 0, false, 19, 75},
                      ImageCase{"JobSentPing", 'j', 0, 1, true, 17, 22},
                      ImageCase{"JobAnswerPingFailed", 'j', 1, 1, false, 37, 22},
                      ImageCase{"JobAnswerDiskSucceeded", 'j', 1, 6, true, 36, 14},
                      ImageCase{"JobSkippedFolder", 'j', 2, 4, false, 19, 16},
                      ImageCase{"JobAnswerProcess", 'j', 1, 16, true, 36, 72},
                      ImageCase{"JobAnswerHeartbeat", 'j', 1, 13, false, 37, 42},
                      ImageCase{"JobTypeFiveHasNoImage", 'j', 1, 5, true, 19, kNoImage},
                      ImageCase{"JobTypeUnknown", 'j', 0, 17, true, 19, kNoImage}),
    [](const auto& info) { return std::string(info.param.Name); });

// These are the descriptor images except type 5, which has no log image although its descriptor
// image is 15.
TEST(JobLineImages, FollowTheJobListTypeImages) {
  const int expected[] = {22, 28, 39, 16, kNoImage, 14, 38, 20, 18, 21, 40, 41, 42, 70, 71, 72};
  for (int type = 1; type <= 16; ++type) EXPECT_EQ(JobLineSubItemImage(type), expected[type - 1]) << type;
}

// A bound of 1 keeps two lines, so the third line removes the first: three inserts and one
// removal. `NewestLineAdded` gives the new line's row, which is 1 again after the removal.
TEST_F(LogListTest, TheModelShowsTwoColumnsAndSignalsEachNewLine) {
  int inserted = 0;
  int removed = 0;
  std::vector<int> newest;
  QObject::connect(&log_, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
  QObject::connect(&log_, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
  QObject::connect(&log_, &TLogList::NewestLineAdded, [&](int row) { newest.push_back(row); });
  settings_.GUILogEntryHist = 1;
  log_.AddJobLogEntry(1, 1, false, "Ping router");
  log_.AddLogEntry(0, "second");
  log_.AddLogEntry(0, "third");
  EXPECT_EQ(inserted, 3);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(newest, (std::vector<int>{0, 1, 1}));

  EXPECT_EQ(log_.rowCount(), 2);
  EXPECT_EQ(log_.columnCount(), 2);
  EXPECT_EQ(log_.headerData(0, Qt::Horizontal).toString(), "Time");
  EXPECT_EQ(log_.headerData(1, Qt::Horizontal).toString(), "Real-time log details");
  const QModelIndex time = log_.index(0, TLogList::TimeColumn);
  const QModelIndex details = log_.index(0, TLogList::DetailsColumn);
  EXPECT_EQ(log_.data(time).toString(), "14.05.33");
  EXPECT_EQ(log_.data(details).toString(), "second");
  // Row 0 is now "second", a general sent line, so its images are 67 and 43.
  EXPECT_EQ(log_.data(time, ImageIndexRole).toInt(), 67);
  EXPECT_EQ(log_.data(details, ImageIndexRole).toInt(), 43);
  // A row beyond the count yields an invalid variant, not a crash or an empty string.
  EXPECT_FALSE(log_.data(log_.index(5, 0)).isValid());
}

}  // namespace

// The default bound is 500 characters. An escape such as \xff counts as one character, so 499 x's
// plus two bad bytes keep only the first escape before "...".
TEST(OneLine, ATextFromOutsideBecomesOneBoundedLine) {
  const struct {
    std::string text;
    std::string line;
  } cases[] = {
      {"plain text", "plain text"},
      {"two\r\nlines", "two\\r\\nlines"},
      {"tab\there", "tab\\there"},
      {std::string("nul\0bell\a esc\x1b del\x7f", 19), "nul\\x00bell\\x07 esc\\x1b del\\x7f"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // bytes of UTF-8 stay as they are
      {std::string(600, 'x'), std::string(500, 'x') + "..."},
      // Read as UTF-8: a byte of no valid character is escaped, never shown as a replacement mark.
      {"bad \xff\xfe end", "bad \\xff\\xfe end"},
      {"cut \xe2\x82", "cut \\xe2\\x82"},                                   // a character cut short
      {"overlong \xc0\xaf, surrogate \xed\xa0\x80", "overlong \\xc0\\xaf, surrogate \\xed\\xa0\\x80"},
      {"above U+10FFFF \xf4\x90\x80\x80", "above U+10FFFF \\xf4\\x90\\x80\\x80"},
      {"euro \xe2\x82\xac, emoji \xf0\x9f\x98\x80", "euro \xe2\x82\xac, emoji \xf0\x9f\x98\x80"},
      // C1 controls and what breaks a line or turns the text's direction.
      {"csi \xc2\x9b, nel \xc2\x85", "csi \\u009b, nel \\u0085"},
      {"ls \xe2\x80\xa8 ps \xe2\x80\xa9 rlo \xe2\x80\xae rli \xe2\x81\xa7 rlm \xe2\x80\x8f",
       "ls \\u2028 ps \\u2029 rlo \\u202e rli \\u2067 rlm \\u200f"},
      // The bound counts characters and never cuts one.
      {std::string(499, 'x') + "\xc3\xa9yy", std::string(499, 'x') + "\xc3\xa9..."},
      {std::string(499, 'x') + "\xff\xfe", std::string(499, 'x') + "\\xff..."},
      {std::string(500, 'x') + "\xc3\xa9", std::string(500, 'x') + "..."},
  };
  // The input is cut to 40 bytes so that the 600-byte case keeps failure output short.
  for (const auto& c : cases) EXPECT_EQ(OneLine(c.text), c.line) << c.text.substr(0, 40);
}

// "ab\ncd" with bound 3 keeps a, b and the escaped newline, then adds "...". Text exactly at the
// bound, like "abc", gets no suffix.
TEST(OneLine, TheBoundIsTheCallersInCharacters) {
  EXPECT_EQ(OneLine("ab\ncd", 3), "ab\\n...");
  EXPECT_EQ(OneLine("\xc3\xa9\xc3\xa9", 1), "\xc3\xa9...");
  EXPECT_EQ(OneLine("abc", 3), "abc");
}

// Counts UTF-8 characters without escaping or adding a suffix. A stray or truncated byte counts as
// one character, and a four-byte emoji at the 20th place is kept whole.
TEST(FirstCharacters, CutsAfterWholeCharactersAndLeavesTheTextAsItIs) {
  const struct {
    std::string text;
    std::size_t count;
    std::string first;
  } cases[] = {
      {"2.0.1-abcdefghijklmnopqrs", 20, "2.0.1-abcdefghijklmn"},
      {std::string(19, 'a') + "\xc3\xa9zz", 20, std::string(19, 'a') + "\xc3\xa9"},
      {std::string(19, 'a') + "\xf0\x9f\x98\x80", 20, std::string(19, 'a') + "\xf0\x9f\x98\x80"},
      {std::string(19, 'a') + "\xc3", 20, std::string(19, 'a') + "\xc3"},  // an invalid byte is one
      {"\xff\xfe\xfd", 2, "\xff\xfe"},
      {"a\r\nb", 3, "a\r\n"},  // not escaped here
      {"short", 20, "short"},
      {"", 20, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstCharacters(c.text, c.count), c.first) << c.text;
}
