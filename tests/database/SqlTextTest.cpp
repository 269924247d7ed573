/*
 * Checks two text routines of the database layer. RewriteNamedParameters turns each :Name marker
 * into a ? and lists the names in order of appearance. ScriptRunner::SplitStatements cuts a script
 * into statements at its terminator. Both leave quoted text and comments untouched, so a colon or
 * terminator there has no effect.
 */
#include <gtest/gtest.h>

#include "platform/database/ScriptRunner.h"
#include "platform/database/SqlText.h"

using harlune::database::RewriteNamedParameters;
using harlune::database::ScriptRunner;

TEST(SqlText, RewritesNamedParametersOutsideQuotesAndComments) {
  struct Case {
    const char* sql;
    const char* expected;
    std::vector<std::string> names;
  };
  // The cases show that names keep their case and repeat once per use. A colon followed by a digit
  // is not a name, and an unclosed quote keeps the rest of the text as it is.
  const Case cases[] = {
      {"UPDATE HLJobs SET Selected=:Selected WHERE Id = 5", "UPDATE HLJobs SET Selected=? WHERE Id = 5", {"Selected"}},
      {"insert into T (A,B) values (:A,:B_2)", "insert into T (A,B) values (?,?)", {"A", "B_2"}},
      {"SELECT ':NotOne' FROM T WHERE A=:A", "SELECT ':NotOne' FROM T WHERE A=?", {"A"}},
      {"SELECT 'it''s :x' FROM T WHERE A=:A", "SELECT 'it''s :x' FROM T WHERE A=?", {"A"}},
      {"SELECT \":Quoted\" FROM T WHERE A=:A", "SELECT \":Quoted\" FROM T WHERE A=?", {"A"}},
      {"SELECT A -- :comment\nFROM T WHERE B=:B", "SELECT A -- :comment\nFROM T WHERE B=?", {"B"}},
      {"SELECT /* :x */ A FROM T WHERE B=:B", "SELECT /* :x */ A FROM T WHERE B=?", {"B"}},
      {"UPDATE T SET A=:X, B=:x", "UPDATE T SET A=?, B=?", {"X", "x"}},
      {"SELECT A FROM T WHERE B = ':' || :1", "SELECT A FROM T WHERE B = ':' || :1", {}},
      {"SELECT 'unclosed :x", "SELECT 'unclosed :x", {}},
  };
  for (const Case& c : cases) {
    const auto result = RewriteNamedParameters(c.sql);
    EXPECT_EQ(result.text, c.expected) << c.sql;
    EXPECT_EQ(result.parameterNames, c.names) << c.sql;
  }
}

TEST(SqlText, SplitsScriptsAtTheTerminatorAndFollowsSetTerm) {
  struct Case {
    const char* script;
    const char* terminator;
    std::vector<std::string> statements;
  };
  // SET TERM lines switch the terminator and are not returned as statements. A ; inside a quote or
  // comment does not split, pieces that are empty or only comments are dropped, and an empty
  // script gives no statements.
  const Case cases[] = {
      {"CREATE TABLE A(X INTEGER);\nCREATE TABLE B(Y INTEGER);", ";", {"CREATE TABLE A(X INTEGER)", "CREATE TABLE B(Y INTEGER)"}},
      {"CREATE TRIGGER T FOR A AS BEGIN NEW.X = 1; END^", "^", {"CREATE TRIGGER T FOR A AS BEGIN NEW.X = 1; END"}},
      {"SET TERM ^ ;\nCREATE TRIGGER T FOR A AS BEGIN NEW.X = 1; END^\nSET TERM ; ^\nSELECT 1 FROM A;",
       ";",
       {"CREATE TRIGGER T FOR A AS BEGIN NEW.X = 1; END", "SELECT 1 FROM A"}},
      {"INSERT INTO A VALUES ('a;b');INSERT INTO A VALUES ('c')", ";", {"INSERT INTO A VALUES ('a;b')", "INSERT INTO A VALUES ('c')"}},
      {"-- only; a comment\n;  ;\nSELECT 1 /* ; */ FROM A;", ";", {"SELECT 1 /* ; */ FROM A"}},
      {"", "^", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScriptRunner::SplitStatements(c.script, c.terminator), c.statements) << c.script;
  }
}
