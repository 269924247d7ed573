/*
 * Checks the job name filter. JobPassesFilter decides whether a name passes, FilterJobs copies
 * passing jobs from the cache into a target list, and FilterListCaption gives the caption shown
 * for a filter text.
 */
#include <gtest/gtest.h>

#include "console/core/JobFilter.h"
#include "ViewFixtures.h"

namespace harlune::core {
namespace {

using testing::AddJob;
using testing::MakeJob;

struct FilterCase {
  const char* Filter;
  const char* Name;
  bool Passes;
};

// The filter is stripped of blanks, tabs and line ends, then matched case-sensitively as a
// substring. An empty filter passes every name and a blank-only one passes none. "C D" passes
// because that exact text occurs in "My C Drive".
TEST(JobFilter, PassRuleTable) {
  const FilterCase cases[] = {
      {"", "Check Space on My C Drive", true},
      {"Space", "Check Space on My C Drive", true},
      {"space", "Check Space on My C Drive", false},  // letter case counts
      {"  Space  ", "Check Space on My C Drive", true},
      {"\tSpace\r\n", "Check Space on My C Drive", true},
      {"   ", "Check Space on My C Drive", false},  // blanks only: no job passes
      {"Drive", "Check Space on My C Drive", true},
      {"C D", "Check Space on My C Drive", true},
      {"Ping", "Check Space on My C Drive", false},
      {"x", "", false},
  };
  for (const FilterCase& c : cases)
    EXPECT_EQ(JobPassesFilter(c.Name, c.Filter), c.Passes) << "filter '" << c.Filter << "' name '" << c.Name << "'";
}

TEST(JobFilter, CopiesPassingJobsInCacheOrderWithoutMarks) {
  model::THLJobList cache;
  model::THLJob first = MakeJob(7, "Alpha disk", 6);
  first.RunNow = true;
  first.Running = 1;
  AddJob(cache, first);
  AddJob(cache, MakeJob(3, "Beta ping", 1));
  AddJob(cache, MakeJob(9, "Gamma disk", 6));

  model::THLJobList filtered;
  // Job 99 must be gone afterwards, so FilterJobs replaces the target's contents rather than
  // appending.
  AddJob(filtered, MakeJob(99, "left over", 2));
  FilterJobs(cache, "disk", filtered);
  ASSERT_EQ(filtered.Count(), 2);
  EXPECT_EQ(filtered.GetItem(0).Id, 7);
  EXPECT_EQ(filtered.GetItem(1).Id, 9);
  // The cached job has RunNow set and Running 1, yet its copy comes out with both cleared.
  EXPECT_FALSE(filtered.GetItem(0).RunNow);
  EXPECT_EQ(filtered.GetItem(0).Running, 0);
  EXPECT_EQ(filtered.GetItem(0).Agent, "PC7");

  FilterJobs(cache, "", filtered);
  EXPECT_EQ(filtered.Count(), 3);
  FilterJobs(cache, "  ", filtered);
  EXPECT_EQ(filtered.Count(), 0);
}

TEST(JobFilter, FilterListCaption) {
  EXPECT_EQ(FilterListCaption(""), "Filters - No Filter selected, displaying All Jobs");
  EXPECT_EQ(FilterListCaption("Space"), "Filters - Displaying Jobs with \"Space\" in their name");
  // The caption quotes the filter as typed, blanks included.
  EXPECT_EQ(FilterListCaption("  Space  "), "Filters - Displaying Jobs with \"  Space  \" in their name");
}

}  // namespace
}  // namespace harlune::core
