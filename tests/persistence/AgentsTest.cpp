// Agents: the round trip, the look-ups by name and Id with their one reload on a miss.

#include <gtest/gtest.h>

#include "tests/persistence/PersistenceFixture.h"
#include "tests/persistence/RecordFields.h"

namespace harlune::testing {
namespace {

using model::THLAgent;

// AgentLogEnabled and AgentVersion are set away from their loaded values so the round trip can
// show that they reset.
THLAgent Agent(const std::string& name, const std::string& knownAs, const std::string& mac = "00-11-22-33-44-55") {
  THLAgent agent;
  agent.AgentName = name;
  agent.KnownAs = knownAs;
  agent.MACAddress = mac;
  agent.AgentLogEnabled = true;
  agent.AgentVersion = "2.0.1";
  return agent;
}

using Agents = PersistenceTest;

TEST_F(Agents, RoundTripKeepsStoredFieldsAndResetsMemoryOnlyOnes) {
  const THLAgent stored = Agent("PC-ONE", "Front desk");
  // AddAgent only writes the row; AgentList changes only through LoadAgents.
  Dbi().AddAgent(stored);
  EXPECT_EQ(Dbi().AgentList.Count(), 0) << "AddAgent changes no cache";
  Dbi().LoadAgents();
  ASSERT_EQ(Dbi().AgentList.Count(), 1);
  const THLAgent& loaded = Dbi().AgentList.GetItem(0);
  EXPECT_GT(loaded.Id, 0);
  // The database assigns Id. After a load the two memory-only fields reset to false and
  // "Querying...", whatever was stored.
  ExpectSameFields(loaded, stored, {"Id", "AgentLogEnabled", "AgentVersion"});
  EXPECT_FALSE(loaded.AgentLogEnabled);
  EXPECT_EQ(loaded.AgentVersion, "Querying...");
  EXPECT_EQ(Raw().Single("SELECT Deleted FROM HLAgents"), "F");

  THLAgent read = Agent("", "");
  // GetAgent reads by Id into the given record. Apart from the memory-only fields, it matches the
  // cached copy.
  Dbi().GetAgent(loaded.Id, read);
  ExpectSameFields(read, loaded, {"AgentLogEnabled", "AgentVersion"});
}

TEST_F(Agents, NullColumnsReadAsEmptyTexts) {
  // A row that sets only Deleted leaves every text column NULL.
  Raw().Exec("insert into HLAgents (Deleted) values ('F')");
  Dbi().LoadAgents();
  ASSERT_EQ(Dbi().AgentList.Count(), 1);
  const THLAgent& loaded = Dbi().AgentList.GetItem(0);
  EXPECT_EQ(loaded.AgentName, "");
  EXPECT_EQ(loaded.KnownAs, "");
  EXPECT_EQ(loaded.MACAddress, "");
  // The Id is found, so the stored empty name is returned rather than "Unknown".
  EXPECT_EQ(Dbi().GetAgentName(loaded.Id), "");
}

TEST_F(Agents, LoadOrdersByKnownAsAndSkipsFlaggedRows) {
  Dbi().AddAgent(Agent("B", "Zulu"));
  Dbi().AddAgent(Agent("A", "Alpha"));
  Dbi().AddAgent(Agent("C", "Mike"));
  // A row flagged 'T' is skipped by the load, even though its KnownAs would sort second.
  Raw().Exec("insert into HLAgents (AgentName, KnownAs, Deleted) values ('GONE', 'Beta', 'T')");
  Dbi().LoadAgents();
  ASSERT_EQ(Dbi().AgentList.Count(), 3);
  EXPECT_EQ(Dbi().AgentList.GetItem(0).KnownAs, "Alpha");
  EXPECT_EQ(Dbi().AgentList.GetItem(1).KnownAs, "Mike");
  EXPECT_EQ(Dbi().AgentList.GetItem(2).KnownAs, "Zulu");

  const int goneId = std::stoi(Raw().Single("SELECT Id FROM HLAgents WHERE AgentName = 'GONE'"));
  THLAgent untouched = Agent("KEEP", "Keep");
  // GetAgent leaves the record untouched both for a flagged row and for an Id with no row.
  Dbi().GetAgent(goneId, untouched);
  EXPECT_EQ(untouched.AgentName, "KEEP");
  Dbi().GetAgent(goneId + 1000, untouched);
  EXPECT_EQ(untouched.AgentName, "KEEP");
}

TEST_F(Agents, UpdateWritesTheThreeTextsOnlyAndLeavesTheCache) {
  Dbi().AddAgent(Agent("OLD", "Old"));
  Dbi().LoadAgents();
  THLAgent changed = Dbi().AgentList.GetItem(0);
  changed.AgentName = "NEW";
  changed.KnownAs = "New";
  changed.MACAddress = "AA";
  // Only AgentName, KnownAs and MACAddress are written, by Id. Deleted stays 'F', and the cache
  // keeps the old name until the next load.
  Dbi().UpdateAgent(changed);
  EXPECT_EQ(Dbi().AgentList.GetItem(0).AgentName, "OLD");
  EXPECT_EQ(Raw().Rows("SELECT AgentName, KnownAs, MACAddress, Deleted FROM HLAgents"),
            (std::vector<std::vector<std::string>>{{"NEW", "New", "AA", "F"}}));
  changed.Id += 1000;
  Dbi().UpdateAgent(changed);  // no such row: nothing happens
  EXPECT_EQ(Count("HLAgents"), 1);
}

TEST_F(Agents, AgentExistsFoldsOnlyTheLettersAToZ) {
  Dbi().AddAgent(Agent("PC-ÄRA", "x"));
  Dbi().LoadAgents();
  // Only ASCII letters are folded, so the lower-case "pc-" still matches. "pc-ära" differs in Ä
  // against ä, which is not folded.
  EXPECT_TRUE(Dbi().AgentExists("pc-Ära"));
  EXPECT_TRUE(Dbi().AgentExists("PC-ÄRA"));
  EXPECT_FALSE(Dbi().AgentExists("pc-ära"));  // ä is not folded
  EXPECT_FALSE(Dbi().AgentExists("PC-ARA"));
}

TEST_F(Agents, AMissReloadsTheCacheOnce) {
  Dbi().AddAgent(Agent("FIRST", "1"));
  Dbi().LoadAgents();
  Dbi().AgentList.GetItem(0).AgentLogEnabled = true;
  Dbi().AgentList.GetItem(0).AgentVersion = "1.0";
  EXPECT_TRUE(Dbi().AgentExists("first"));
  // The memory-only change survives, which shows that a hit did not reload the list.
  EXPECT_TRUE(Dbi().AgentList.GetItem(0).AgentLogEnabled) << "a hit does not reload";

  // Stored by another console since the last load: found after the reload.
  Raw().Exec("insert into HLAgents (AgentName, KnownAs, Deleted) values ('SECOND', '2', 'F')");
  // The miss reloads once, finds the row written behind the cache, and resets the memory-only
  // fields of the rows already cached.
  EXPECT_TRUE(Dbi().AgentExists("Second"));
  EXPECT_EQ(Dbi().AgentList.Count(), 2);
  EXPECT_FALSE(Dbi().AgentList.GetItem(0).AgentLogEnabled);
  EXPECT_EQ(Dbi().AgentList.GetItem(0).AgentVersion, "Querying...");
  // Still missing after its one reload, the name gives false.
  EXPECT_FALSE(Dbi().AgentExists("THIRD"));
}

TEST_F(Agents, GetAgentNameAnswersFromTheCacheThenReloadsThenSaysUnknown) {
  Dbi().AddAgent(Agent("CACHED", "c"));
  Dbi().LoadAgents();
  const int32_t cachedId = Dbi().AgentList.GetItem(0).Id;
  EXPECT_EQ(Dbi().GetAgentName(cachedId), "CACHED");
  Raw().Exec("insert into HLAgents (AgentName, KnownAs, Deleted) values ('LATER', 'l', 'F')");
  const int laterId = std::stoi(Raw().Single("SELECT Id FROM HLAgents WHERE AgentName = 'LATER'"));
  EXPECT_EQ(Dbi().GetAgentName(laterId), "LATER");
  // The cache misses, and so does the reload it causes, so the answer is "Unknown".
  EXPECT_EQ(Dbi().GetAgentName(laterId + 1000), "Unknown");
}

}  // namespace
}  // namespace harlune::testing
