/*
 * Checks THLList, an owning list of records held by unique_ptr, using Counted, whose live-instance
 * count shows exactly when the list destroys records. The tests cover appending, indexed access,
 * deleting with later records moving up, clearing, index errors that change nothing, iteration,
 * and finding by Id or by predicate. Deleting by predicate is covered too, and the last test makes
 * one record of each typed list.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/model/HLActionList.h"
#include "console/model/HLAdminPCList.h"
#include "console/model/HLAgentList.h"
#include "console/model/HLAlarmList.h"
#include "console/model/HLAlarmRuleList.h"
#include "console/model/HLFilterList.h"
#include "console/model/HLJobList.h"
#include "console/model/HLLogEntryList.h"
#include "console/model/HLNotificationList.h"
#include "console/model/HLResultList.h"
#include "console/model/HLUserList.h"

using namespace harlune::model;

namespace {

// A record that counts how many of its kind are alive, to see the list free them.
struct Counted {
  // The counter is shared by every Counted; SetUp sets it to zero so each test counts only its own
  // records.
  static inline int alive = 0;
  explicit Counted(int id) : Id(id) { ++alive; }
  ~Counted() { --alive; }
  int Id;
};

class OwningList : public ::testing::Test {
 protected:
  void SetUp() override { Counted::alive = 0; }
  // Ids run from 0 to count - 1, so each record's Id matches its starting index.
  THLList<Counted> Filled(int count) {
    THLList<Counted> list;
    for (int i = 0; i < count; ++i) list.Add(std::make_unique<Counted>(i));
    return list;
  }
};

// An EListError is turned into its message, and "no error" is returned when nothing is thrown, so
// expected messages compare as plain strings. Any other exception passes through.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EListError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST_F(OwningList, AddAppendsInOrderAndReturnsTheIndex) {
  THLList<Counted> list;
  EXPECT_EQ(list.Add(std::make_unique<Counted>(10)), 0);
  EXPECT_EQ(list.Add(std::make_unique<Counted>(11)), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(0).Id, 10);
  EXPECT_EQ(list.GetItem(1).Id, 11);
  // A null record is refused with invalid_argument, and the count stays at 2.
  EXPECT_THROW(list.Add(nullptr), std::invalid_argument);
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(OwningList, GetItemReturnsTheListsOwnRecord) {
  THLList<Counted> list = Filled(2);
  list.GetItem(1).Id = 42;
  EXPECT_EQ(list.GetItem(1).Id, 42);
}

TEST_F(OwningList, DeleteFreesTheRecordAndMovesLaterOnesUp) {
  THLList<Counted> list = Filled(4);
  // Deleting index 1 of four destroys that record at once and moves ids 2 and 3 up to indexes 1
  // and 2.
  list.Delete(1);
  EXPECT_EQ(Counted::alive, 3);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItem(0).Id, 0);
  EXPECT_EQ(list.GetItem(1).Id, 2);
  EXPECT_EQ(list.GetItem(2).Id, 3);
}

TEST_F(OwningList, ClearAndDestructionFreeEveryRecord) {
  {
    THLList<Counted> list = Filled(3);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(Counted::alive, 0);
    list.Clear();  // an empty list clears without harm
    list.Add(std::make_unique<Counted>(7));
    EXPECT_EQ(Counted::alive, 1);
  }
  // Leaving the scope destroys the list, and with it the record added after the clear.
  EXPECT_EQ(Counted::alive, 0);
}

TEST_F(OwningList, IndexOutsideTheListRaisesAndChangesNothing) {
  THLList<Counted> list = Filled(2);
  const struct {
    int index;
    const char* message;
  } cases[] = {{2, "List index (2) out of bounds"}, {-1, "List index (-1) out of bounds"},
               {1000, "List index (1000) out of bounds"}};
  for (const auto& c : cases) {
    // Out-of-range indexes, including negative ones, raise the same message for reading and
    // deleting. Neither the count nor the number of live records changes.
    EXPECT_EQ(ErrorOf([&] { list.GetItem(c.index); }), c.message);
    EXPECT_EQ(ErrorOf([&] { list.Delete(c.index); }), c.message);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(Counted::alive, 2);
  }
  THLList<Counted> empty;
  EXPECT_EQ(ErrorOf([&] { empty.GetItem(0); }), "List index (0) out of bounds");
}

TEST_F(OwningList, ARangeForWalksTheRecordsInOrderAndMayChangeThem) {
  THLList<Counted> list = Filled(3);
  // Iteration yields the records themselves rather than pointers, so a non-const loop changes them
  // in place.
  for (Counted& record : list) record.Id *= 10;
  std::vector<int> ids;
  const THLList<Counted>& constList = list;
  for (const Counted& record : constList) ids.push_back(record.Id);
  EXPECT_EQ(ids, (std::vector<int>{0, 10, 20}));
  THLList<Counted> empty;
  EXPECT_TRUE(empty.begin() == empty.end());
}

TEST_F(OwningList, FindGivesTheFirstMatchingRecordItselfOrNull) {
  THLList<Counted> list = Filled(4);
  list.GetItem(3).Id = 1;  // two records with Id 1: the first one is found
  const struct {
    int id;
    const Counted* found;
  } cases[] = {{1, &list.GetItem(1)}, {0, &list.GetItem(0)}, {2, &list.GetItem(2)}, {3, nullptr}, {-1, nullptr}};
  for (const auto& c : cases) {
    // FindById returns a pointer to the stored record, or null, from both const and non-const
    // lists. Writing through the pointer changes the record inside the list, as the last step
    // shows.
    EXPECT_EQ(list.FindById(c.id), c.found) << c.id;
    EXPECT_EQ(static_cast<const THLList<Counted>&>(list).FindById(c.id), c.found) << c.id;
  }
  EXPECT_EQ(list.FindFirst([](const Counted& r) { return r.Id > 1; }), &list.GetItem(2));
  EXPECT_EQ(list.FindFirst([](const Counted& r) { return r.Id > 5; }), nullptr);
  list.FindById(2)->Id = 7;
  EXPECT_EQ(list.GetItem(2).Id, 7);
}

TEST_F(OwningList, DeleteIfFreesEveryMatchingRecordAndKeepsTheOrderOfTheRest) {
  THLList<Counted> list = Filled(5);
  // Ids 1 and 3 match and are destroyed. The return value is the number removed, and the remaining
  // records keep their order.
  EXPECT_EQ(list.DeleteIf([](const Counted& r) { return r.Id % 2 == 1; }), 2);
  EXPECT_EQ(Counted::alive, 3);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItem(0).Id, 0);
  EXPECT_EQ(list.GetItem(1).Id, 2);
  EXPECT_EQ(list.GetItem(2).Id, 4);
  EXPECT_EQ(list.DeleteIf([](const Counted&) { return false; }), 0);
  EXPECT_EQ(list.Count(), 3);
}

TEST(TypedLists, EveryRecordHasItsList) {
  THLJobList jobs;
  THLAlarmRuleList rules;
  THLAlarmList alarms;
  THLAgentList agents;
  THLUserList users;
  THLFilterList filters;
  THLResultList results;
  THLNotificationList notifications;
  THLLogEntryList logEntries;
  THLAdminPCList adminPCs;
  THLActionList actions;
  jobs.Add(std::make_unique<THLJob>());
  rules.Add(std::make_unique<THLAlarmRule>());
  alarms.Add(std::make_unique<THLAlarm>());
  agents.Add(std::make_unique<THLAgent>());
  users.Add(std::make_unique<THLUser>());
  filters.Add(std::make_unique<THLFilter>());
  results.Add(std::make_unique<THLResult>());
  notifications.Add(std::make_unique<THLNotification>());
  logEntries.Add(std::make_unique<THLLogEntry>());
  adminPCs.Add(std::make_unique<THLAdminPC>());
  actions.Add(std::make_unique<THLAction>());
  // Two spot checks of defaults show that each list hands back its own record type.
  EXPECT_EQ(jobs.GetItem(0).RunEveryXSeconds, 30);
  EXPECT_EQ(actions.GetItem(0).Id, -1);
  // Each of the eleven lists holds exactly the one record added to it.
  EXPECT_EQ(jobs.Count() + rules.Count() + alarms.Count() + agents.Count() + users.Count() + filters.Count() +
                results.Count() + notifications.Count() + logEntries.Count() + adminPCs.Count() + actions.Count(),
            11);
}
