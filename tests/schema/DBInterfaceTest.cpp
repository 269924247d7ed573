// The TDBInterface frame: application kind, flag conventions, connecting, the statement pattern,
// its error rule and its lock.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "console/model/DBInterface.h"
#include "platform/database/DatabaseError.h"
#include "tests/schema/SchemaTestSupport.h"

namespace {

using harlune::model::TAppKind;
using harlune::model::TDBInterface;
using harlune::testing::ConsoleDatabase;
using harlune::testing::RawDatabase;

// The exact message the TDBInterface constructor raises for a program name it cannot classify;
// EXPECT_STREQ compares it character for character, so this text and the constructor's must change
// together.
constexpr const char* kUnknownKind = "Unable to detemine Application type - [TDBInterface.Create]";

TEST(DBInterfaceKind, IsDecidedByTheProgramFileNameWithoutRegardToCase) {
  // The accepted names show that case is ignored and that a ".exe" suffix, in any case, may follow
  // the name or be absent.
  const std::pair<const char*, TAppKind> known[] = {
      {"HarluneAdmin", TAppKind::Console}, {"harluneadmin.EXE", TAppKind::Console}, {"HARLUNEADMIN.exe", TAppKind::Console},
      {"HarluneAgent", TAppKind::Agent},   {"harluneagent.exe", TAppKind::Agent},
  };
  for (const auto& [name, kind] : known) {
    EXPECT_EQ(TDBInterface::DetermineAppKind(name), kind) << name;
  }
  // The rejected names are a name with extra characters before or after it, a different suffix, an
  // empty name and a shorter prefix; each must make the constructor itself throw, not just return
  // a different kind.
  for (const char* unknown : {"HarluneAdmin2", "HarluneAdmin.bin", "HarluneAdmin.exe2", "", "xHarluneAgent", "Harlune"}) {
    try {
      // Construction is the step that must throw; reaching the next line means the name was
      // accepted.
      TDBInterface dbi(unknown);
      ADD_FAILURE() << unknown << " was accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), kUnknownKind) << unknown;
    }
  }
}

TEST(DBInterfaceFlags, FollowTheOneCharacterConventions) {
  EXPECT_EQ(TDBInterface::BoolToTF(true), "T");
  EXPECT_EQ(TDBInterface::BoolToTF(false), "F");
  // TFToBool accepts only the exact text "T": lower case, empty, padded, doubled or spelled-out
  // text all read as false.
  for (const char* text : {"t", "", "F", "TT", " T", "True"}) {
    EXPECT_FALSE(TDBInterface::TFToBool(text)) << text;
  }
  EXPECT_TRUE(TDBInterface::TFToBool("T"));
  // YesNoToTF maps 0 to "T" and every other answer, negatives included, to "F"; the round trip
  // therefore yields 0 only for 0, e.g. 2 gives "F" and then 1.
  const std::pair<int32_t, const char*> answers[] = {{0, "T"}, {1, "F"}, {2, "F"}, {-1, "F"}};
  for (const auto& [answer, text] : answers) {
    EXPECT_EQ(TDBInterface::YesNoToTF(answer), text) << answer;
    EXPECT_EQ(TDBInterface::TFToYesNo(TDBInterface::YesNoToTF(answer)), answer == 0 ? 0 : 1) << answer;
  }
  // An empty flag reads as 1, the same answer as "F".
  EXPECT_EQ(TDBInterface::TFToYesNo(""), 1);
}

// Each test gets a newly created database, already connected, with one job and one user; Selected
// reads the row with Id 1, which relies on these being the first rows inserted into their empty
// tables.
class DBInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbi_ = console_.NewInterface();
    dbi_->CreateOrUpgradeDatabase(true);
    dbi_->Connect();
    dbi_->RunChange("insert into HLJobs (AgentId, Name, Selected) values (1, 'job', 'T')");
    dbi_->RunChange("insert into HLUsers (UserName, Selected) values ('user', 'T')");
  }

  // RunRead runs with no parameters and the callback keeps field 0, so the result stays empty if
  // the callback is never called.
  std::string Selected(const char* table) {
    std::string value;
    dbi_->RunRead(std::string("SELECT Selected FROM ") + table + " WHERE Id = 1", {},
                  [&](const harlune::database::Query& query) { value = query.Field(0).AsText(); });
    return value;
  }

  ConsoleDatabase console_;
  std::unique_ptr<TDBInterface> dbi_;
};

TEST_F(DBInterfaceTest, SelectionFlagsAreWrittenAndAnUnknownIdChangesNothing) {
  dbi_->SetJobSelected(1, false);
  dbi_->SetUserSelected(1, false);
  EXPECT_EQ(Selected("HLJobs"), "F");
  EXPECT_EQ(Selected("HLUsers"), "F");
  dbi_->SetJobSelected(1, true);
  EXPECT_EQ(Selected("HLJobs"), "T");
  // Ids that match no row must neither throw nor alter other rows; the user flag set to "F" above
  // is checked again afterwards.
  EXPECT_NO_THROW(dbi_->SetJobSelected(99, false));
  EXPECT_NO_THROW(dbi_->SetUserSelected(-1, false));
  EXPECT_EQ(Selected("HLUsers"), "F");
}

// Connect on an open connection does not read the settings again, so the moved location affects
// only an interface created afterwards.
TEST_F(DBInterfaceTest, ConnectOnAnOpenConnectionKeepsItAndANewLocationCountsOnlyForANewConnection) {
  harlune::testing::FirebirdTestFolder elsewhere;
  console_.SetLocation(elsewhere.Location());
  dbi_->Connect();  // already open: the settings are not read again
  // 27 is the version stored by creation, which is also the value of the DBaseVersion parameter in
  // the creation script.
  EXPECT_EQ(dbi_->GetDBaseVersion(), 27);

  auto fresh = console_.NewInterface();
  try {
    fresh->Connect();
    FAIL() << "connected to a database that does not exist";
  } catch (const harlune::database::DatabaseError& error) {
    // The failure message must name the database file and must not contain the credential text
    // from the connection settings.
    EXPECT_NE(std::string(error.what()).find("HARLUNE.FDB"), std::string::npos) << error.what();
    EXPECT_EQ(std::string(error.what()).find("masterkey"), std::string::npos) << error.what();
  }
  // A failed Connect leaves the interface disconnected.
  EXPECT_FALSE(fresh->Connected());
}

TEST_F(DBInterfaceTest, TheNextStatementReopensAClosedConnection) {
  // After CloseConnection, any statement reconnects on its own, as SetJobSelected does here.
  dbi_->CloseConnection();
  EXPECT_FALSE(dbi_->Connected());
  dbi_->SetJobSelected(1, false);
  EXPECT_TRUE(dbi_->Connected());
  EXPECT_EQ(Selected("HLJobs"), "F");
}

// The catch clause for DatabaseError comes first, so the test fails if the error keeps that kind
// instead of arriving as a plain std::runtime_error carrying the engine's message but not the
// statement text.
TEST_F(DBInterfaceTest, ATextLongerThanItsColumnRaisesTheDatabaseMessageAndFreesTheLock) {
  const auto tooLong = [&] {
    dbi_->RunChange("UPDATE HLGeneral SET MasterAdmin=:MasterAdmin WHERE Id = 1",
                    [](harlune::database::Query& query) { query.SetText("MasterAdmin", std::string(51, 'M')); });
  };
  try {
    tooLong();
    FAIL() << "a 51-character name was stored in a 50-character column";
  } catch (const harlune::database::DatabaseError&) {
    FAIL() << "the error kept its kind instead of being raised again as a plain error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("string right truncation"), std::string::npos) << error.what();
    EXPECT_EQ(std::string(error.what()).find("UPDATE"), std::string::npos) << error.what();
  }
  int32_t version = 0;
  // Another thread can take the lock only if the failed statement released it; otherwise this join
  // would never return.
  std::thread other([&] { version = dbi_->GetDBaseVersion(); });
  other.join();
  EXPECT_EQ(version, 27);
  RawDatabase raw(console_.Params());
  // A direct connection confirms that nothing was stored, and the column still reads as null.
  EXPECT_EQ(raw.Single("SELECT MasterAdmin FROM HLGeneral"), "<null>");
}

TEST_F(DBInterfaceTest, AnOperationWaitsWhileAnotherThreadHoldsTheLock) {
  std::atomic<bool> done{false};
  std::thread reader;
  {
    // Lock is a public recursive mutex; while the test holds it, the reader thread's operation
    // must block, and the 200 ms sleep gives that thread time to run if it could.
    const std::lock_guard guard(dbi_->Lock);
    reader = std::thread([&] {
      dbi_->GetDBaseVersion();
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done) << "an operation ran while the lock was held";
    // The holding thread itself can take the lock again and run operations.
    EXPECT_EQ(dbi_->GetDBaseVersion(), 27);  // the holder itself may go on: the lock is recursive
  }
  // Leaving the scope releases the guard, so the reader completes and done becomes true.
  reader.join();
  EXPECT_TRUE(done);
}

// The writer alternates the job flag and inserts one agent each round, while the reader checks the
// version and the flag text; every tenth reader round adds a failing statement that must throw and
// still leave the lock free for the writer.
TEST_F(DBInterfaceTest, TwoThreadsShareTheConnectionWithoutInterference) {
  constexpr int kRounds = 150;
  std::atomic<int> failures{0};
  std::atomic<int> wrongReads{0};
  std::thread writer([&] {
    for (int i = 0; i < kRounds; ++i) {
      try {
        dbi_->SetJobSelected(1, i % 2 == 0);
        dbi_->RunChange("insert into HLAgents (AgentName) values (:AgentName)",
                        [&](harlune::database::Query& query) { query.SetText("AgentName", "PC" + std::to_string(i)); });
      } catch (const std::exception&) {
        ++failures;
      }
    }
  });
  std::thread reader([&] {
    for (int i = 0; i < kRounds; ++i) {
      try {
        if (dbi_->GetDBaseVersion() != 27) {
          ++wrongReads;
        }
        const std::string selected = Selected("HLJobs");
        if (selected != "T" && selected != "F") {
          ++wrongReads;
        }
        if (i % 10 == 0) {  // failures on this thread leave the lock free for the other
          EXPECT_THROW(dbi_->RunChange("UPDATE NoSuchTable SET X = 1"), std::runtime_error);
        }
      } catch (const std::exception&) {
        ++failures;
      }
    }
  });
  writer.join();
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(wrongReads, 0);
  std::string agents;
  dbi_->RunRead("SELECT COUNT(*), MAX(Id) FROM HLAgents", {}, [&](const harlune::database::Query& query) {
    agents = query.Field(0).AsText() + "/" + query.Field(1).AsText();
  });
  // The agents table starts empty, so 150 inserts with generated ids give a count of 150 and a
  // maximum Id of 150.
  EXPECT_EQ(agents, std::to_string(kRounds) + "/" + std::to_string(kRounds));
  // The last writer round is i = 149, which is odd, so the flag ends as "F".
  EXPECT_EQ(Selected("HLJobs"), (kRounds - 1) % 2 == 0 ? "T" : "F");
}

}  // namespace
