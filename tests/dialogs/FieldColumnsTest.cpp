// Where the dialogs' text fields are stored, how much each column holds, and that the engine
// measures those columns as the dialogs do: in bytes of UTF-8.

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "console/core/FieldColumns.h"
#include "console/model/ColumnLimit.h"
#include "console/model/DBInterface.h"
#include "tests/fixtures/ConsoleDatabase.h"

namespace harlune::core {
namespace {

TEST(FieldColumns, EveryFieldHasOneRowAndATextColumnOfTheSchema) {
  std::set<std::pair<std::string_view, std::string_view>> seen;
  for (const TFieldColumn& field : FieldColumns()) {
    EXPECT_TRUE(seen.insert({field.Form, field.Control}).second) << field.Form << "." << field.Control;
    EXPECT_GT(FieldLimit(field), 0u) << field.Table << "." << field.Column;
    EXPECT_EQ(&FieldColumnOf(field.Form, field.Control), &field);
  }
  EXPECT_THROW(FieldColumnOf(kJobDialogForm, "edtNothing"), std::logic_error);
  EXPECT_THROW(model::ColumnWidth("HLJobs", "JobType"), std::logic_error) << "not a text column";
  EXPECT_THROW(model::ColumnWidth("HLJobs", "Nothing"), std::logic_error);
}

TEST(FieldColumns, LimitsAreTheSchemasWidths) {
  const struct {
    std::string_view form;
    const char* control;
    std::size_t limit;
  } cases[] = {
      {kJobDialogForm, "edtName", 250},          {kJobDialogForm, "edtHost", 50},
      {kJobDialogForm, "edtHotfix", 50},         {kJobDialogForm, "deFolderSize", 250},
      {kJobDialogForm, "edtWebsite", 250},       {kJobDialogForm, "cboAssignedTo", 20},
      {kUserDialogForm, "edtLoginName", 100},    {kFilterDialogForm, "edtFilter", 255},
      {kDeployWizardForm, "edtPCName", 100},     {kAdminPCDialogForm, "edtPCName", 20},
      {kAgentDialogForm, "edtMACAddress", 30},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldLimit(FieldColumnOf(c.form, c.control)), c.limit) << c.control;
}

TEST(FieldColumns, TheFirstTextThatDoesNotFitIsNamed) {
  EXPECT_FALSE(CheckTextsFit(kUserDialogForm, {{"edtLoginName", std::string(100, 'a')}}));
  const TCheckResult result = CheckTextsFit(
      kUserDialogForm, {{"edtLoginName", "anna"}, {"edtFullName", std::string(101, 'b')}, {"edtEmail", std::string(200, 'c')}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->Focus, "edtFullName");
  EXPECT_EQ(result->Message, "\"Full Name\" is too long: it holds at most 100 characters (accented letters, symbols "
                             "and emoji count 2 to 4 each), and the text entered counts 101.");
}

// The database the console creates: every column of the table takes a text of exactly its limit
// in bytes and refuses one byte more, also when the text is made of emoji (4 bytes each).
TEST(FieldColumns, TheEngineMeasuresEveryColumnInBytes) {
  testing::ConsoleDatabase console;
  console.NewInterface()->CreateOrUpgradeDatabase(true);
  testing::RawDatabase raw(console.Params());
  const std::string emoji = "\xF0\x9F\x98\x80";
  for (const TFieldColumn& field : FieldColumns()) {
    const std::size_t limit = FieldLimit(field);
    std::string fits;
    while (fits.size() + emoji.size() <= limit) fits += emoji;
    fits += std::string(limit - fits.size(), 'x');
    const bool job = field.Table == "HLJobs";  // a job row needs its agent's Id
    const std::string insert = "INSERT INTO " + std::string(field.Table) + " (" + std::string(field.Column) +
                               (job ? ", AgentId" : "") + ") VALUES (:Text" + (job ? ", 0" : "") + ")";
    EXPECT_NO_THROW(raw.Exec(insert, {{"Text", database::Value::Text(fits)}})) << field.Table << "." << field.Column;
    const std::string over = std::string(limit - 1, 'x') + "\xC3\xA9";
    EXPECT_THROW(raw.Exec(insert, {{"Text", database::Value::Text(over)}}), std::exception)
        << field.Table << "." << field.Column;
  }
  EXPECT_EQ(raw.Single("SELECT OCTET_LENGTH(Name) FROM HLJobs WHERE Name STARTING WITH '\xF0\x9F\x98\x80'"), "250");
}

}  // namespace
}  // namespace harlune::core
