// The general row, choosing the master console, and the console PCs.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/persistence/PersistenceFixture.h"
#include "tests/persistence/RecordFields.h"

namespace harlune::testing {
namespace {

using model::THLAdminPC;
using model::THLGenSettings;

using GeneralRow = PersistenceTest;

// After the fixture's reset, the single general row has Id 1 and version 27. Both text fields read
// as empty, including the master name, which is stored as NULL.
TEST_F(GeneralRow, NewDatabaseHoldsVersion27AndNoMaster) {
  THLGenSettings general;
  Dbi().LoadGeneralSettings(general);
  ExpectSameFields(general, THLGenSettings{1, 27, "", ""});
}

TEST_F(GeneralRow, SavedFieldsReadBackAndTheRowKeepsId1) {
  // The record's Id 7 is ignored: the save writes row 1 and the table still holds one row, so
  // saving updates and never inserts.
  Dbi().SaveGeneralSettings(THLGenSettings{7, 26, "CONSOLE-A", "X1"});
  THLGenSettings general;
  Dbi().LoadGeneralSettings(general);
  ExpectSameFields(general, THLGenSettings{1, 26, "CONSOLE-A", "X1"});
  EXPECT_EQ(Count("HLGeneral"), 1);
}

TEST_F(GeneralRow, TheFirstClaimStoresTheNameAndLaterClaimsChangeNothing) {
  THLGenSettings general;
  // On a NULL master, the first claim writes the name and fills the record with the row, Id
  // included.
  EXPECT_TRUE(Dbi().ClaimMasterAdmin("CONSOLE-A", general));
  EXPECT_EQ(general.MasterAdmin, "CONSOLE-A");
  EXPECT_EQ(general.Id, 1);

  // The second interface has its own connection, like another console. It gets false, and seen
  // carries the stored master so that console learns who won.
  auto other = NewConnectedInterface();
  THLGenSettings seen;
  EXPECT_FALSE(other->ClaimMasterAdmin("CONSOLE-B", seen));
  EXPECT_EQ(seen.MasterAdmin, "CONSOLE-A");
  // The name is compared exactly, case included.
  EXPECT_FALSE(other->ClaimMasterAdmin("console-a", seen));
  // Claiming again under the stored name returns true and leaves the column unchanged, so the
  // master console can claim again and stay master.
  EXPECT_TRUE(Dbi().ClaimMasterAdmin("CONSOLE-A", general));
  EXPECT_EQ(Raw().Single("SELECT MasterAdmin FROM HLGeneral WHERE Id = 1"), "CONSOLE-A");
}

TEST_F(GeneralRow, NamesThatShareTheirFirst15CharactersAreTwoConsoles) {
  THLGenSettings general;
  // Both names have 18 characters and differ only in the last one, so the whole name is compared
  // and not just a prefix.
  EXPECT_TRUE(Dbi().ClaimMasterAdmin("HARLUNE-CONSOLE-01", general));
  auto other = NewConnectedInterface();
  THLGenSettings seen;
  EXPECT_FALSE(other->ClaimMasterAdmin("HARLUNE-CONSOLE-02", seen));
  EXPECT_EQ(seen.MasterAdmin, "HARLUNE-CONSOLE-01");
}

TEST_F(GeneralRow, ANameLongerThanTheMasterColumnIsRefusedNamingTheLimit) {
  // 51 is one character past the limit of 50 that the message reports.
  const std::string name(51, 'P');
  THLGenSettings general;
  try {
    Dbi().ClaimMasterAdmin(name, general);
    FAIL() << "a 51-character name was stored";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), "This computer's name \"" + name + "\" has 51 characters; the database holds at most 50 for it");
  }
  // The raw connection shows NULL as "<null>", which proves the refused claim wrote nothing.
  EXPECT_EQ(Raw().Single("SELECT MasterAdmin FROM HLGeneral WHERE Id = 1"), "<null>");
}

TEST_F(GeneralRow, AnEmptyStoredNameCountsAsNoMaster) {
  // An empty string stored by hand counts the same as NULL, so the claim wins.
  Raw().Exec("UPDATE HLGeneral SET MasterAdmin = '' WHERE Id = 1");
  THLGenSettings general;
  EXPECT_TRUE(Dbi().ClaimMasterAdmin("CONSOLE-A", general));
}

TEST_F(GeneralRow, AnEmptyComputerNameIsRefusedAndStoresNothing) {
  THLGenSettings general;
  try {
    Dbi().ClaimMasterAdmin("", general);
    FAIL() << "an empty computer name was accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("computer's name"), std::string::npos) << error.what();
  }
  EXPECT_EQ(Raw().Single("SELECT MasterAdmin FROM HLGeneral WHERE Id = 1"), "<null>");
}

// Two consoles on one database, each with its own interface (two attachments of the embedded
// engine in one process), claiming at the same moment from two threads: exactly one wins.
TEST_F(GeneralRow, TwoConsolesStartingAtOnceChooseExactlyOneMaster) {
  // Each round resets the master to NULL and uses fresh interfaces, which gives a double win five
  // chances to appear.
  for (int round = 0; round < 5; ++round) {
    Raw().Exec("UPDATE HLGeneral SET MasterAdmin = NULL WHERE Id = 1");
    auto first = NewConnectedInterface();
    auto second = NewConnectedInterface();
    std::atomic<int> ready{0};
    bool firstMaster = false;
    bool secondMaster = false;
    THLGenSettings firstSeen;
    THLGenSettings secondSeen;
    // Each thread counts itself in and yields until both have arrived, so the two claims start as
    // close together as possible.
    auto claim = [&](model::TDBInterface& dbi, const char* name, bool& master, THLGenSettings& seen) {
      ++ready;
      while (ready.load() < 2) {
        std::this_thread::yield();
      }
      master = dbi.ClaimMasterAdmin(name, seen);
    };
    std::thread a(claim, std::ref(*first), "CONSOLE-A", std::ref(firstMaster), std::ref(firstSeen));
    std::thread b(claim, std::ref(*second), "CONSOLE-B", std::ref(secondMaster), std::ref(secondSeen));
    a.join();
    b.join();
    // Exactly one claim returns true, and both sides see the same name, the one that ended up in
    // the column.
    EXPECT_NE(firstMaster, secondMaster) << "round " << round;
    EXPECT_EQ(firstSeen.MasterAdmin, secondSeen.MasterAdmin) << "round " << round;
    EXPECT_EQ(Raw().Single("SELECT MasterAdmin FROM HLGeneral WHERE Id = 1"), firstSeen.MasterAdmin);
  }
}

using AdminPCs = PersistenceTest;

TEST_F(AdminPCs, AnEmptyTableLoadsNothingAndAGetLeavesTheRecord) {
  Dbi().LoadAdminPCs();
  EXPECT_EQ(Dbi().AdminPCList.Count(), 0);
  // The record is filled in beforehand so the check can show that GetAdminPC on a missing Id
  // changes nothing.
  THLAdminPC pc{true, 42, true, "KEEP"};
  Dbi().GetAdminPC(1, pc);
  ExpectSameFields(pc, THLAdminPC{true, 42, true, "KEEP"});
}

TEST_F(AdminPCs, RowsLoadByNameWhateverTheirIdsAndNullsReadAsDefaults) {
  // Only an uppercase 'T' reads as true: ZETA's 'T' gives CanReadWrite true, while MIKE's
  // lowercase 't' and ALPHA's NULLs read as false.
  Raw().Exec("insert into HLAdminPCs (PCName, CanReadWrite, IsMaster) values ('ZETA', 'T', 'F')");
  Raw().Exec("insert into HLAdminPCs (PCName) values ('ALPHA')");
  Raw().Exec("insert into HLAdminPCs (PCName, CanReadWrite, IsMaster) values ('MIKE', 't', 'T')");
  Dbi().LoadAdminPCs();
  ASSERT_EQ(Dbi().AdminPCList.Count(), 3);
  const THLAdminPC& alpha = Dbi().AdminPCList.GetItem(0);
  ExpectSameFields(alpha, THLAdminPC{false, alpha.Id, false, "ALPHA"});
  ExpectSameFields(Dbi().AdminPCList.GetItem(1), THLAdminPC{false, Dbi().AdminPCList.GetItem(1).Id, true, "MIKE"});
  ExpectSameFields(Dbi().AdminPCList.GetItem(2), THLAdminPC{true, Dbi().AdminPCList.GetItem(2).Id, false, "ZETA"});
  // ZETA has the lowest Id but loads last, so the list is ordered by name.
  EXPECT_LT(Dbi().AdminPCList.GetItem(2).Id, alpha.Id);
}

TEST_F(AdminPCs, AnUpdatedRowReadsBackWithItsFlagsAsTF) {
  Raw().Exec("insert into HLAdminPCs (PCName, CanReadWrite, IsMaster) values ('OLD', 'F', 'F')");
  const int id = std::stoi(Raw().Single("SELECT Id FROM HLAdminPCs"));
  // UpdateAdminPC writes both flags as uppercase 'T' and replaces the name.
  Dbi().UpdateAdminPC(THLAdminPC{true, id, true, "NEW"});
  EXPECT_EQ(Raw().Rows("SELECT CanReadWrite, IsMaster, PCName FROM HLAdminPCs"),
            (std::vector<std::vector<std::string>>{{"T", "T", "NEW"}}));
  THLAdminPC pc;
  Dbi().GetAdminPC(id, pc);
  ExpectSameFields(pc, THLAdminPC{true, id, true, "NEW"});
  // An Id with no row matches nothing: the call updates nothing and leaves the "NEW" row alone.
  Dbi().UpdateAdminPC(THLAdminPC{false, id + 1000, false, "NOBODY"});
  EXPECT_EQ(Count("HLAdminPCs", "PCName = 'NEW'"), 1);
}

}  // namespace
}  // namespace harlune::testing
