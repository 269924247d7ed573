// The statement texts of the schema, where their exact form is fixed.

#include <gtest/gtest.h>

#include <algorithm>

#include "console/model/SchemaCreation.h"
#include "console/model/SchemaUpgrade.h"

namespace {

using harlune::model::CreationScript;
using harlune::model::TSchemaScript;
using harlune::model::TSchemaStatement;
using harlune::model::UpgradeStep;

// Exact text equality: spacing, case and the final terminator must all match.
bool Holds(const TSchemaScript& script, const std::string& text) {
  return std::any_of(script.begin(), script.end(), [&](const TSchemaStatement& s) { return s.Text == text; });
}

TEST(SchemaText, CreationStatementsHaveTheirFixedFormsAndOrder) {
  const TSchemaScript script = CreationScript();
  // Sixty-six statements: 14 generators at indexes 0 to 13, then 37 more, with the HLGeneral
  // statement at 51 and 14 triggers from 52 to 65.
  ASSERT_EQ(script.size(), 14u + 14u + 14u + 9u + 1u + 14u);
  EXPECT_EQ(script.front().Text, "CREATE GENERATOR GEN_HLADMINPCS_ID;");
  EXPECT_EQ(script[13].Text, "CREATE GENERATOR GEN_HLLATESTRESULTS_ID;");
  EXPECT_TRUE(Holds(script, "CREATE TABLE HLFilters(Id INTEGER NOT NULL,FilterStr VARCHAR(255),Selected CHAR(1));"));
  // The statements keep different cases of the same table name (HLJOBS here, HLJobs in its
  // trigger), so the texts are fixed as spelled.
  EXPECT_TRUE(Holds(script, "ALTER TABLE HLJOBS ADD PRIMARY KEY (Id);"));
  // Trigger texts end with "^" instead of ";" because their bodies contain semicolons.
  EXPECT_EQ(script.back().Text,
            "CREATE TRIGGER HLLatestResults_Id FOR HLLatestResults ACTIVE BEFORE INSERT POSITION 0 AS BEGIN IF ((NEW.Id "
            "IS NULL) OR (NEW.Id <=0)) THEN NEW.Id = GEN_ID(GEN_HLLATESTRESULTS_ID,1); END^");
  EXPECT_TRUE(Holds(script,
                    "CREATE TRIGGER HLJobs_Id FOR HLJobs ACTIVE BEFORE INSERT POSITION 0 AS BEGIN IF ((NEW.Id IS NULL) "
                    "OR (NEW.Id <=0)) THEN NEW.Id = GEN_ID(GEN_HLJOBS_ID,1); END^"));
  // Statement 51 carries three parameters, the second being DBaseVersion with the integer 27.
  const TSchemaStatement& general = script[51];
  EXPECT_EQ(general.Params.size(), 3u);
  EXPECT_EQ(general.Params[1].first, "DBaseVersion");
  EXPECT_EQ(general.Params[1].second.AsInteger(), 27);
  for (std::size_t i = 0; i < script.size(); ++i) {
    // Exactly the statements from index 52 onward are of the Trigger kind, and none before it.
    EXPECT_EQ(script[i].Kind == TSchemaStatement::TKind::Trigger, i >= 52) << script[i].Text;
  }
}

TEST(SchemaText, UpgradeStepsGiveOldRowsTheirValueThroughADefaultThatIsDroppedAgain) {
  const TSchemaScript last = UpgradeStep(26);
  ASSERT_EQ(last.size(), 4u);
  // Only where an older console added the column and stopped before filling it.
  EXPECT_EQ(last[0].Text, "UPDATE HLJobs SET RunEveryXSeconds=:RunEveryXSeconds WHERE RunEveryXSeconds IS NULL");
  // The fill value 30 is the same as the default the next statement gives the column.
  EXPECT_EQ(last[0].Params.at(0).second.AsInteger(), 30);
  EXPECT_EQ(last[0].Needs.Kind, harlune::model::TSchemaObject::TKind::NullableColumn);
  EXPECT_EQ(last[1].Text, "ALTER TABLE HLJobs ADD RunEveryXSeconds INTEGER DEFAULT 30 NOT NULL;");
  EXPECT_EQ(last[1].Makes.Kind, harlune::model::TSchemaObject::TKind::Column);
  EXPECT_EQ(last[2].Text, "ALTER TABLE HLJobs ALTER RunEveryXSeconds DROP NOT NULL;");
  EXPECT_EQ(last[3].Text, "ALTER TABLE HLJobs ALTER RunEveryXSeconds DROP DEFAULT;");
  // A column whose old rows stay NULL is added in its plain form.
  const TSchemaScript fifteen = UpgradeStep(15);
  ASSERT_EQ(fifteen.size(), 1u);
  EXPECT_EQ(fifteen[0].Text, "ALTER TABLE HLGeneral ADD MasterAdmin VARCHAR(50);");
  // Texts, flags and times as literals of the statement.
  EXPECT_EQ(UpgradeStep(21)[1].Text, "ALTER TABLE HLUsers ADD UserFullName VARCHAR(100) DEFAULT '' NOT NULL;");
  EXPECT_EQ(UpgradeStep(16)[1].Text, "ALTER TABLE HLUsers ADD Selected CHAR(1) DEFAULT 'T' NOT NULL;");
  EXPECT_EQ(UpgradeStep(14)[1].Text,
            "ALTER TABLE HLJobs ADD RenotifyOnFailureTime TIMESTAMP DEFAULT '2099-12-30 00:00:00.000' NOT NULL;");

  // The whole upgrade from version 0: every statement of every step in one of the three scripts.
  const harlune::model::TUpgradeScripts scripts = harlune::model::UpgradeScripts(0);
  std::size_t statements = 0;
  for (int step = 0; step < 27; ++step) statements += UpgradeStep(step).size();
  // The three scripts together hold every statement of steps 0 to 26, none lost or repeated in
  // number, with Settle exactly twice the size of Fill.
  EXPECT_EQ(scripts.Fill.size() + scripts.Build.size() + scripts.Settle.size(), statements);
  EXPECT_EQ(scripts.Fill.size() * 2, scripts.Settle.size());
  // 27 is the current version, so there is nothing to upgrade from it; UpgradeStep, too, accepts
  // only 0 to 26.
  EXPECT_THROW(harlune::model::UpgradeScripts(27), std::out_of_range);

  const TSchemaScript two = UpgradeStep(2);
  const auto generator = std::find_if(two.begin(), two.end(), [](const TSchemaStatement& s) {
    return s.Text == "CREATE GENERATOR GEN_HLUSERS_ID;";
  });
  ASSERT_NE(generator, two.end());
  EXPECT_EQ(generator->Makes.Kind, harlune::model::TSchemaObject::TKind::Generator);
  // rfind with position 0 tests for a prefix: the users' trigger must directly follow its
  // generator.
  EXPECT_EQ((generator + 1)->Text.rfind("CREATE TRIGGER HLUsers_Id FOR HLUsers", 0), 0u);

  for (int unknown : {-1, 27, 28}) {
    EXPECT_THROW(UpgradeStep(unknown), std::out_of_range) << unknown;
  }
}

}  // namespace
