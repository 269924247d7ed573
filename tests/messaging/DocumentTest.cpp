/*
 * Checks the typed key store grouped by name. Reads fall back to the caller's default when the
 * group, the key or the type does not match, and setting a key again replaces it. Groups can be
 * removed or taken out. Group::FromEntries and Document::FromGroups build from lists in any order,
 * sort them and refuse duplicate names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/messaging/Document.h"

using harlune::messaging::Document;

TEST(Document, ReadsWithDefaultForAbsentAndWrongTypedKeys) {
  Document doc;
  doc.SetInt("Parameter", "Attempts", 2);
  doc.SetString("Parameter", "Folder", "/tmp");
  doc.SetBool("Result", "AgentLogEnabled", true);

  EXPECT_EQ(doc.ReadInt("Parameter", "Attempts", 4), 2);
  EXPECT_EQ(doc.ReadInt("Parameter", "Missing", 4), 4);
  EXPECT_EQ(doc.ReadInt("Nogroup", "Attempts", 4), 4);
  // A key of another type reads as absent and gives the default; it is not converted.
  EXPECT_EQ(doc.ReadInt("Parameter", "Folder", -1), -1);         // a string read as integer
  EXPECT_EQ(doc.ReadString("Parameter", "Attempts", "x"), "x");  // an integer read as string
  EXPECT_FALSE(doc.ReadBool("Parameter", "Attempts", false));    // an integer read as Boolean
  EXPECT_TRUE(doc.ReadBool("Result", "AgentLogEnabled", false));
  EXPECT_EQ(doc.ReadString("Parameter", "Folder", ""), "/tmp");
}

TEST(Document, SettingAKeyAgainReplacesItsValueAndType) {
  Document doc;
  doc.SetInt("Result", "FileExists", 1);
  // The string replaces the integer under the same key. The group still holds one key, and reading
  // it as an integer now gives the default.
  doc.SetString("Result", "FileExists", "yes");
  EXPECT_EQ(doc.GetGroup("Result").size(), 1u);
  EXPECT_EQ(doc.ReadInt("Result", "FileExists", 2), 2);
  EXPECT_TRUE(doc.GetGroup("Absent").empty());
  doc.RemoveGroup("Result");
  EXPECT_FALSE(doc.HasKey("Result", "FileExists"));

  doc.SetInt("Parameter", "JobId", 5);
  // TakeGroup hands the group out and removes it from the document; for an absent group it gives
  // an empty one.
  const harlune::messaging::Group taken = doc.TakeGroup("Parameter");
  EXPECT_EQ(taken.size(), 1u);
  EXPECT_FALSE(doc.HasGroup("Parameter"));
  EXPECT_TRUE(doc.TakeGroup("Absent").empty());
}

// A decoded frame hands its groups and keys over in the order the peer sent them.
TEST(Document, GroupsAndKeysInAnyOrderAreSortedAndDuplicatesRefused) {
  using harlune::messaging::Group;
  std::vector<Group::Entry> entries;
  // Keys K20000 down to K1 are in neither numeric nor string order before building.
  for (int i = 20000; i > 0; --i) entries.emplace_back("K" + std::to_string(i), int64_t{i});
  std::optional<Group> group = Group::FromEntries(entries);
  ASSERT_TRUE(group.has_value());
  EXPECT_EQ(group->size(), 20000u);
  // Sorted by key string, so K10 comes before K2.
  EXPECT_TRUE(std::is_sorted(group->begin(), group->end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));
  ASSERT_TRUE(group->Contains("K777"));
  EXPECT_EQ(*group->Find("K777"), harlune::messaging::Value(int64_t{777}));

  // K9 is already among the keys, so the list now holds a duplicate and building fails.
  entries.emplace_back("K9", int64_t{0});
  EXPECT_FALSE(Group::FromEntries(entries).has_value());

  Document::GroupList groups;
  for (int i = 3000; i > 0; --i) {
    Document one;
    one.SetInt("G", "K", i);
    groups.emplace_back("G" + std::to_string(i), one.GetGroup("G"));
  }
  std::optional<Document> doc = Document::FromGroups(groups);
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->ReadInt("G1500", "K", 0), 1500);
  Document bySetting;
  bySetting.SetInt("B", "k", 1);
  bySetting.SetInt("A", "k", 2);
  // Groups given as B then A compare equal to the document built by setting, so group order does
  // not count in equality.
  EXPECT_EQ(Document::FromGroups({{"B", bySetting.GetGroup("B")}, {"A", bySetting.GetGroup("A")}}), bySetting);

  // A second G7 is a duplicate group name, even though its group is empty.
  groups.emplace_back("G7", Group{});
  EXPECT_FALSE(Document::FromGroups(groups).has_value());
}
