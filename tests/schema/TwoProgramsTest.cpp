// Two programs on one embedded database file, and creations that are cut off. The second program
// is a real process (tests/fixtures/database_holder) on the same file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "console/model/DBInterface.h"
#include "console/model/DatabaseFileCreation.h"
#include "console/model/DatabaseInUse.h"
#include "console/model/SchemaCreation.h"
#include "tests/fixtures/OtherProgram.h"
#include "tests/schema/SchemaTestSupport.h"

namespace {

namespace fs = std::filesystem;
using harlune::testing::Catalogue;
using harlune::testing::ConsoleDatabase;
using harlune::testing::OtherProgram;
using harlune::testing::RawDatabase;
using harlune::testing::TempFolder;

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "<no error>";
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void ExpectWholeNewDatabase(const ConsoleDatabase& console) {
  RawDatabase raw(console.Params());
  const Catalogue catalogue = Catalogue::Read(raw);
  const Catalogue expected = harlune::testing::ExpectedNewDatabase();
  EXPECT_EQ(catalogue.tables, expected.tables);
  EXPECT_EQ(catalogue.triggers, expected.triggers);
  EXPECT_EQ(raw.Single("SELECT DBaseVersion FROM HLGeneral WHERE Id = 1"), "27");
}

TEST(TwoPrograms, TheSecondIsRefusedTheOpenFileToldWhyAndNeitherDeletesNorReplacesIt) {
  ConsoleDatabase console;
  console.NewInterface()->CreateOrUpgradeDatabase(true);
  {
    RawDatabase raw(console.Params());
    raw.Exec("insert into HLAgents (AgentName,Deleted) values ('KEEP-ME','F')");
  }
  const std::string file = console.Params().databasePath;
  OtherProgram first({"hold", file});
  ASSERT_EQ(first.ReadLine(), "attached");

  auto second = console.NewInterface();
  bool inUse = false;
  const std::string connectError = ErrorOf([&] {
    try {
      second->Connect();
    } catch (const std::exception& error) {
      inUse = harlune::model::IsDatabaseInUse(error);
      throw;
    }
  });
  EXPECT_TRUE(inUse) << connectError;
  EXPECT_TRUE(Contains(connectError, "Database already opened with engine instance")) << connectError;

  // Creating a new database there is refused by the engine's lock, not by a guess.
  const std::string createError = ErrorOf([&] { second->CreateOrUpgradeDatabase(true); });
  EXPECT_EQ(createError, harlune::model::DatabaseInUseMessage(file));
  EXPECT_TRUE(Contains(createError, std::string(harlune::model::kOneProgramAdvice)));
  EXPECT_FALSE(fs::exists(file + harlune::model::kCreatingSuffix));

  // Once the first lets go, the second opens the same database with its rows.
  EXPECT_EQ(first.Finish(), 0);
  second->Connect();
  EXPECT_EQ(second->GetDBaseVersion(), 27);
  second->LoadAgents();
  ASSERT_EQ(second->AgentList.Count(), 1);
  EXPECT_EQ(second->AgentList.GetItem(0).AgentName, "KEEP-ME");

  // And now the first is the one that is refused.
  OtherProgram late({"hold", file});
  EXPECT_TRUE(Contains(late.ReadLine(), "error: ")) << "a second program opened the file";
}

// Where the creating program is killed: before the engine made a file, while the unfinished
// file exists, after it has grown, and not at all.
enum class KillPoint { AtStart, FileMade, FileGrown, Never };

class InterruptedCreation : public ::testing::TestWithParam<KillPoint> {};

TEST_P(InterruptedCreation, LeavesNoBrokenDatabaseAndTheNextCreationSucceeds) {
  ConsoleDatabase console;
  const std::string file = console.Params().databasePath;
  const std::string unfinished = file + harlune::model::kCreatingSuffix;
  TempFolder lock("harlune-fblock");  // the killed program's engine locks stay out of this process's
  {
    OtherProgram creator({"create"}, {{"FIREBIRD_LOCK", lock.path().string()}});
    ASSERT_EQ(creator.ReadLine(), "creating");
    const auto grown = [&](off_t size) {
      struct stat info {};
      return ::stat(unfinished.c_str(), &info) == 0 && info.st_size > size;
    };
    if (GetParam() != KillPoint::Never) {
      const off_t atLeast = GetParam() == KillPoint::FileGrown ? 1 << 20 : GetParam() == KillPoint::FileMade ? 0 : -1;
      // Waits for the point (or for the creation to end), never for a time.
      while (atLeast >= 0 && !grown(atLeast) && !fs::exists(file)) ::usleep(200);
      creator.Kill();
    } else {
      EXPECT_EQ(creator.ReadLine(), "created");
      EXPECT_EQ(creator.Finish(), 0);
    }
  }
  if (fs::exists(file)) {
    ExpectWholeNewDatabase(console);  // the creation got to its end before the kill
    return;
  }
  console.NewInterface()->CreateOrUpgradeDatabase(true);
  ExpectWholeNewDatabase(console);
  EXPECT_FALSE(fs::exists(unfinished));
}

INSTANTIATE_TEST_SUITE_P(KillPoints, InterruptedCreation,
                         ::testing::Values(KillPoint::AtStart, KillPoint::FileMade, KillPoint::FileGrown,
                                           KillPoint::Never));

TEST(FailedCreation, RemovesItsOwnFileWhateverStatementFails) {
  const harlune::model::TSchemaScript whole = harlune::model::CreationScript();
  for (const std::size_t failingAt : {std::size_t{0}, whole.size() / 2, whole.size()}) {
    ConsoleDatabase console;
    harlune::model::TSchemaScript script(whole.begin(), whole.begin() + static_cast<long>(failingAt));
    script.push_back({harlune::model::TSchemaStatement::TKind::Statement, "ALTER TABLE NoSuchTable ADD Broken INTEGER", {}, {}, {}});
    const std::string error = ErrorOf([&] { harlune::model::CreateWholeDatabase(console.Params(), script); });
    EXPECT_NE(error, "<no error>") << failingAt;
    EXPECT_FALSE(fs::exists(console.Params().databasePath)) << failingAt;
    EXPECT_FALSE(fs::exists(console.Params().databasePath + harlune::model::kCreatingSuffix)) << failingAt;
  }
}

TEST(FailedCreation, AnUnfinishedFileLeftBehindIsReplacedByTheNextCreation) {
  ConsoleDatabase console;
  std::ofstream(console.Params().databasePath + harlune::model::kCreatingSuffix) << "half a database";
  console.NewInterface()->CreateOrUpgradeDatabase(true);
  ExpectWholeNewDatabase(console);
}

}  // namespace
