// The tips: one per line, cycling after the last, a missing or empty file giving none.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "console/core/TipList.h"
#include "tests/fixtures/TempFolder.h"

namespace harlune::core {
namespace {

// Writes content in binary mode, so "\r\n" reaches the file unchanged, under the tips file name in
// folder. It returns the path. The temporary ofstream is closed at the end of the statement,
// before Load reads the file.
std::filesystem::path WriteFile(const std::filesystem::path& folder, const std::string& content) {
  const auto file = folder / kTipsFileName;
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

TEST(TipList, NextShowsEveryLineOnceAndComesBack) {
  testing::TempFolder folder;
  TTipList tips;
  // The middle line ends in "\r\n", yet the expected set below holds "second" with no carriage
  // return. The trailing newline adds no fourth tip, so the count is 3.
  ASSERT_TRUE(tips.Load(WriteFile(folder.path(), "first\nsecond\r\nthird\n")));
  ASSERT_EQ(tips.Count(), 3u);
  // Each start index is tried, so wrapping past the last tip is covered from every position.
  for (std::size_t start = 0; start < 3; ++start) {
    tips.ShowAt(start);
    const std::string shown = tips.CurrentTip();
    std::set<std::string> seen{shown};
    // Three presses over three tips must visit all of them and land back on the starting tip.
    for (int press = 0; press < 3; ++press) {
      tips.Next();
      seen.insert(tips.CurrentTip());
    }
    EXPECT_EQ(seen, (std::set<std::string>{"first", "second", "third"}));
    EXPECT_EQ(tips.CurrentTip(), shown) << "three presses return to the tip first shown";
  }
}

TEST(TipList, EmptyLineIsATipOfItsOwn) {
  testing::TempFolder folder;
  TTipList tips;
  // The blank middle line counts as a tip, and so does the last line, which has no newline.
  ASSERT_TRUE(tips.Load(WriteFile(folder.path(), "one\n\nthree")));
  ASSERT_EQ(tips.Count(), 3u);
  // Showing index 0 and pressing Next once reaches the blank line, so the list keeps file order.
  tips.ShowAt(0);
  tips.Next();
  EXPECT_EQ(tips.CurrentTip(), "");
  tips.Next();
  EXPECT_EQ(tips.CurrentTip(), "three");
}

TEST(TipList, RandomPickStaysInRange) {
  testing::TempFolder folder;
  TTipList tips;
  ASSERT_TRUE(tips.Load(WriteFile(folder.path(), "a\nb\n")));
  for (int i = 0; i < 20; ++i) {
    tips.ShowRandom();
    // Over twenty random picks, Index must stay below the count of 2.
    EXPECT_LT(tips.Index(), 2u);
  }
}

TEST(TipList, MissingOrEmptyFileGivesNoTips) {
  testing::TempFolder folder;
  TTipList tips;
  // A missing file and an empty file both make Load return false.
  EXPECT_FALSE(tips.Load(folder.path() / kTipsFileName));
  EXPECT_FALSE(tips.Load(WriteFile(folder.path(), "")));
  EXPECT_FALSE(tips.Loaded());
  // After the failed loads, Next and ShowRandom on an empty list must not fail, and the current
  // tip reads as empty.
  tips.Next();
  tips.ShowRandom();
  EXPECT_EQ(tips.CurrentTip(), "");
}

TEST(TipList, FileBesideTheProgram) {
  // The path must be absolute and end in kTipsFileName.
  EXPECT_EQ(TipsFileBesideProgram().filename(), kTipsFileName);
  EXPECT_TRUE(TipsFileBesideProgram().is_absolute());
}

}  // namespace
}  // namespace harlune::core
