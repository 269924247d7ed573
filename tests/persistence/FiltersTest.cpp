// Filters (removed for good) and the agent log rows of the heartbeat's time window.

#include <gtest/gtest.h>

#include "console/model/DateTime.h"
#include "tests/persistence/PersistenceFixture.h"
#include "tests/persistence/RecordFields.h"

namespace harlune::testing {
namespace {

using model::EncodeDateTime;
using model::THLFilter;

using Filters = PersistenceTest;

// AddFilter takes -1 as the Id and the database assigns the real one. The filters go in as "web",
// "", "Disk" but load back as "", "Disk", "web", so the list is sorted by text and not kept in
// insertion order.
TEST_F(Filters, RoundTripAndOrderByTextWithTheEmptyTextFirst) {
  Dbi().AddFilter(THLFilter{-1, "web", true});
  Dbi().AddFilter(THLFilter{-1, "", false});
  Dbi().AddFilter(THLFilter{-1, "Disk", false});
  // Adding writes only the table, so LoadFilters must run before FilterList can be read.
  EXPECT_EQ(Dbi().FilterList.Count(), 0) << "the cache is not changed";
  Dbi().LoadFilters();
  ASSERT_EQ(Dbi().FilterList.Count(), 3);
  const THLFilter& web = Dbi().FilterList.GetItem(2);
  // The Id is taken from the cached record because the one passed to AddFilter is not kept.
  ExpectSameFields(web, THLFilter{web.Id, "web", true});
  EXPECT_EQ(Dbi().FilterList.GetItem(0).FilterStr, "");
  EXPECT_EQ(Dbi().FilterList.GetItem(1).FilterStr, "Disk");

  THLFilter changed{web.Id, "website", false};
  Dbi().UpdateFilter(changed);
  THLFilter read;
  // GetFilter reads the row itself, so it sees the update while FilterList item 2 still holds the
  // text from the last load.
  Dbi().GetFilter(web.Id, read);
  ExpectSameFields(read, changed);
  EXPECT_EQ(Dbi().FilterList.GetItem(2).FilterStr, "web") << "the cache is not changed";
}

TEST_F(Filters, DeleteRemovesTheRowButTheCacheKeepsItUntilTheNextLoad) {
  Dbi().AddFilter(THLFilter{-1, "x", true});
  Dbi().LoadFilters();
  const int32_t id = Dbi().FilterList.GetItem(0).Id;
  Dbi().DeleteFilter(id);
  EXPECT_EQ(Count("HLFilters"), 0);
  THLFilter fromCache;
  // GetFilterFromList searches FilterList, which still holds the row that DeleteFilter removed
  // from the table.
  Dbi().GetFilterFromList(id, fromCache);
  EXPECT_EQ(fromCache.FilterStr, "x");
  // The record is filled in beforehand so the check can show that GetFilter on a missing row
  // leaves every field as it was.
  THLFilter untouched{5, "keep", false};
  Dbi().GetFilter(id, untouched);
  ExpectSameFields(untouched, THLFilter{5, "keep", false});
  Dbi().LoadFilters();
  EXPECT_EQ(Dbi().FilterList.Count(), 0);
}

TEST_F(Filters, GetFilterFromListIgnoresRowsThatAreNotCached) {
  Dbi().AddFilter(THLFilter{-1, "stored only", true});
  // The Id has to come from the raw connection because no load has run, so FilterList is empty.
  const int id = std::stoi(Raw().Single("SELECT Id FROM HLFilters"));
  THLFilter untouched{-1, "keep", false};
  Dbi().GetFilterFromList(id, untouched);
  ExpectSameFields(untouched, THLFilter{-1, "keep", false});
}

TEST_F(Filters, ANullRowReadsAsEmptyAndUnselected) {
  // The raw insert sets only a NULL text, and the loaded record reads it as "" with the flag
  // false.
  Raw().Exec("insert into HLFilters (FilterStr) values (NULL)");
  Dbi().LoadFilters();
  ASSERT_EQ(Dbi().FilterList.Count(), 1);
  ExpectSameFields(Dbi().FilterList.GetItem(0), THLFilter{Dbi().FilterList.GetItem(0).Id, "", false});
}

TEST_F(Filters, CopyFilterCopiesAllThreeFields) {
  THLFilter target;
  // CopyFilter is static and needs no connected interface.
  model::TDBInterface::CopyFilter(THLFilter{3, "a", true}, target);
  ExpectSameFields(target, THLFilter{3, "a", true});
}

using LogEntries = PersistenceTest;

// At 10:15:30.750 a six-minute window holds 10:09:30 to 10:15:30, to the second, bounds included.
TEST_F(LogEntries, TheWindowRunsToTheSecondWithBothBoundsIncluded) {
  // Clock is fixed at 10:15:30.750. The milliseconds are dropped and six minutes are taken off, so
  // the window runs from 10:09:30 to 10:15:30. Row 1 at 10:09:29.999 falls before the window, and
  // row 5 at 10:15:30.900 falls after it. Row 6 has a NULL time and row 7 is a day later, so both
  // are left out.
  Dbi().Clock = [] { return EncodeDateTime({2026, 6, 1, 10, 15, 30, 750}); };
  struct Row {
    const char* stamp;
    int agentId;
    bool inside;
  } rows[] = {
      {"'2026-06-01 10:09:29.999'", 1, false}, {"'2026-06-01 10:09:30.000'", 2, true},
      {"'2026-06-01 10:12:00.000'", 3, true},  {"'2026-06-01 10:15:30.000'", 4, true},
      {"'2026-06-01 10:15:30.900'", 5, false}, {"NULL", 6, false},
      {"'2026-06-02 10:12:00.000'", 7, false},
  };
  std::set<int32_t> expected;
  for (const Row& row : rows) {
    Raw().Exec("insert into HLLogs (AgentId, LogEntryDateTime) values (" + std::to_string(row.agentId) + ", " +
               row.stamp + ")");
    if (row.inside) expected.insert(row.agentId);
  }
  model::THLLogEntryList list;
  // The placeholder entry would show up as an extra agent id, so an exact match proves that
  // LoadLogEntries empties the list before it fills it.
  list.Add(std::make_unique<model::THLLogEntry>());  // emptied first
  Dbi().LoadLogEntries(6, list);
  std::set<int32_t> found;
  for (int32_t i = 0; i < list.Count(); ++i) {
    // Each loaded entry carries its positive database Id.
    EXPECT_GT(list.GetItem(i).Id, 0);
    found.insert(list.GetItem(i).AgentId);
  }
  EXPECT_EQ(found, expected);
}

TEST_F(LogEntries, AnEmptyTableGivesAnEmptyList) {
  model::THLLogEntryList list;
  Dbi().LoadLogEntries(6, list);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace harlune::testing
