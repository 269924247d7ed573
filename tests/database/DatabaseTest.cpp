// The database layer against a real embedded Firebird database in a temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/database/Connection.h"
#include "platform/database/DatabaseError.h"
#include "platform/database/Query.h"
#include "platform/database/ScriptRunner.h"
#include "platform/database/Transaction.h"
#include "tests/database/FirebirdTestFolder.h"

namespace db = harlune::database;

namespace {

// A value easy to search for, so tests can check that error messages never contain the password.
constexpr const char* kPassword = "Pa55-w0rd-not-for-logs";

// One database file is created per suite. Each test gets its own connection and transaction and
// starts with an empty Items table.
class DatabaseTest : public ::testing::Test {
 protected:
  // Builds the suite's database once: the Items table, the generator, and a trigger that numbers
  // rows whose Id is null or not positive.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<harlune::testing::FirebirdTestFolder>();
    params_ = {"", folder_->File("LAYER.FDB"), "SYSDBA", kPassword};
    db::Connection::CreateDatabase(params_);
    db::Connection connection(params_);
    db::Transaction transaction(connection);
    db::ScriptRunner runner(transaction);
    // The trigger body contains ";", so the script ends its statements with ^ instead.
    runner.SetTerminator("^");
    runner.AddScript(
        "CREATE TABLE Items(Id INTEGER NOT NULL, Name VARCHAR(20), Flag CHAR(1), Stamp TIMESTAMP, Amount INTEGER, "
        "Ratio DOUBLE PRECISION, Price NUMERIC(9,2))^"
        "CREATE GENERATOR GEN_ITEMS_ID^"
        "CREATE TRIGGER Items_Id FOR Items ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
        "IF ((NEW.Id IS NULL) OR (NEW.Id <=0)) THEN NEW.Id = GEN_ID(GEN_ITEMS_ID,1); END^");
    runner.Execute();
    // The DDL is committed before any test runs, so every test connection sees the table.
    transaction.Commit();
  }
  static void TearDownTestSuite() { folder_.reset(); }

  void SetUp() override {
    connection_ = std::make_unique<db::Connection>(params_);
    transaction_ = std::make_unique<db::Transaction>(*connection_);
    // Clearing rows does not reset the generator, so Ids keep rising from test to test.
    Exec("DELETE FROM Items");
  }

  // Runs one statement and commits at once, so later queries see its effect.
  void Exec(const std::string& sql) {
    db::Query query(*transaction_);
    query.SetSQL(sql);
    query.ExecSQL();
    transaction_->Commit();
  }

  // Returns the text of a DatabaseError and fails the test if none was raised. Other exception
  // types pass through to the test.
  std::string Message(const std::function<void()>& action) {
    try {
      action();
    } catch (const db::DatabaseError& error) {
      return error.what();
    }
    ADD_FAILURE() << "no DatabaseError raised";
    return {};
  }

  static std::unique_ptr<harlune::testing::FirebirdTestFolder> folder_;
  static db::ConnectionParams params_;
  std::unique_ptr<db::Connection> connection_;
  std::unique_ptr<db::Transaction> transaction_;
};

std::unique_ptr<harlune::testing::FirebirdTestFolder> DatabaseTest::folder_;
db::ConnectionParams DatabaseTest::params_;

// The database is checked for dialect 3. Creating over the existing file must then fail without
// losing its rows or revealing the password.
TEST_F(DatabaseTest, CreatesDialect3DatabasesAndRefusesToCreateOverAnExistingFile) {
  db::Query query(*transaction_);
  query.SetSQL("SELECT MON$SQL_DIALECT FROM MON$DATABASE");
  query.Open();
  ASSERT_TRUE(query.Next());
  EXPECT_EQ(query.Field(0).AsInteger(), 3);
  query.Close();

  Exec("insert into Items (Name) values ('kept')");
  // The connection is closed before creation is tried over the same file.
  connection_->Close();
  const std::string message = Message([&] { db::Connection::CreateDatabase(params_); });
  EXPECT_NE(message.find("exists"), std::string::npos) << message;
  EXPECT_EQ(message.find(kPassword), std::string::npos);

  // The same transaction object is used after the close.
  // AStatementOnAClosedConnectionReopensItAndStartsATransaction shows a statement reconnects, and
  // a count of 1 shows the row survived.
  db::Query count(*transaction_);
  count.SetSQL("SELECT COUNT(*) FROM Items");
  count.Open();
  ASSERT_TRUE(count.Next());
  EXPECT_EQ(count.Field(0).AsInteger(), 1);
}

TEST_F(DatabaseTest, AScratchDatabaseCanBeCreatedWithoutForcedWrites) {
  const auto forcedWrites = [](const db::ConnectionParams& params) {
    db::Connection connection(params);
    db::Transaction transaction(connection);
    db::Query query(transaction);
    query.SetSQL("SELECT MON$FORCED_WRITES FROM MON$DATABASE");
    query.Open();
    EXPECT_TRUE(query.Next());
    return query.Field(0).AsInteger();
  };
  // The suite's database was created the default way and reads 1 for forced writes.
  EXPECT_EQ(forcedWrites(params_), 1);
  db::ConnectionParams scratch = params_;
  scratch.databasePath = folder_->File("SCRATCH.FDB");
  db::Connection::CreateDatabase(scratch, db::Connection::Writes::Buffered);
  EXPECT_EQ(forcedWrites(scratch), 0);
}

TEST_F(DatabaseTest, ParametersCarryQuotesColonsAndEveryTypeAsValues) {
  // Each name holds a quote, colon, comment marker or statement end. Any of these would change the
  // statement if placed into the SQL text instead of being passed as a value.
  const std::string tricky[] = {"O'Brien", "a:b :Name", "\"quoted\"", "--x /*y*/", "';DROP TABLE x"};
  for (const std::string& name : tricky) {
    db::Query insert(*transaction_);
    insert.SetSQL("insert into Items (Name,Flag,Stamp,Amount,Ratio) values (:Name,:Flag,:Stamp,:Amount,:Ratio)");
    insert.SetText("NAME", name);  // parameter names match without regard to case
    insert.SetFlag("Flag", true);
    insert.SetDateTime("Stamp", 45000.5);
    insert.SetInteger("Amount", -17);
    insert.SetParam("Ratio", db::Value(db::Value::Storage(0.25)));
    insert.ExecSQL();
    transaction_->Commit();
  }
  db::Query select(*transaction_);
  for (const std::string& name : tricky) {
    // :Name appears twice, and a single SetText fills both places.
    select.SetSQL("SELECT Id, Name, Flag, Stamp, Amount, Ratio FROM Items WHERE Name = :Name OR Name = :Name");
    select.SetText("Name", name);
    select.Open();
    ASSERT_TRUE(select.Next()) << name;
    // FieldByName is given a different case from the column, so field names also match without
    // regard to case.
    EXPECT_GT(select.FieldByName("id").AsInteger(), 0);
    EXPECT_EQ(select.FieldByName("NAME").AsText(), name);
    EXPECT_TRUE(select.Field(2).AsFlag());
    EXPECT_DOUBLE_EQ(select.Field(3).AsDateTime(), 45000.5);
    EXPECT_EQ(select.Field(4).AsInteger(), -17);
    EXPECT_DOUBLE_EQ(select.Field(5).AsDouble(), 0.25);
    EXPECT_FALSE(select.Next());
  }
  // The commit ends the open read before the failing SetText.
  transaction_->Commit();
  // Setting a parameter the statement lacks raises a DatabaseError that names it.
  EXPECT_NE(Message([&] { select.SetText("Missing", "x"); }).find("Missing"), std::string::npos);
}

TEST_F(DatabaseTest, NullAndUnsetParametersReadAsEmptyZeroFalseAndZeroDateTime) {
  db::Query insert(*transaction_);
  insert.SetSQL("insert into Items (Name,Flag,Stamp,Amount,Price) values (:Name,:Flag,:Stamp,:Amount,:Price)");
  insert.SetNull("Name");
  insert.SetParam("Price", db::Value(db::Value::Storage(12.5)));  // Flag, Stamp and Amount stay unset
  insert.ExecSQL();
  transaction_->Commit();

  db::Query select(*transaction_);
  select.SetSQL("SELECT Name, Flag, Stamp, Amount, Ratio, Price FROM Items");
  select.Open();
  ASSERT_TRUE(select.Next());
  // The first five columns are null. Ratio was never in the insert, and the other three were null
  // or unset.
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(select.Field(i).IsNull()) << select.FieldName(i);
  }
  EXPECT_EQ(select.Field(0).AsText(), "");
  EXPECT_FALSE(select.Field(1).AsFlag());
  EXPECT_EQ(select.Field(2).AsDateTime(), 0.0);
  EXPECT_EQ(select.Field(3).AsInteger(), 0);
  // Price is NUMERIC(9,2), so 12.5 is stored scaled, and the read must restore the fraction.
  EXPECT_DOUBLE_EQ(select.Field(5).AsDouble(), 12.5);  // a scaled number reads with its fraction
}

TEST_F(DatabaseTest, ErrorsCarryTheDatabaseMessageButNeitherTheSqlNorThePassword) {
  const std::string tooLong = Message([&] {
    db::Query insert(*transaction_);
    insert.SetSQL("insert into Items (Name) values (:Name)");
    // 21 characters into the VARCHAR(20) Name column.
    insert.SetText("Name", std::string(21, 'x'));
    insert.ExecSQL();
  });
  EXPECT_NE(tooLong.find("string right truncation"), std::string::npos) << tooLong;
  EXPECT_EQ(tooLong.find("insert into"), std::string::npos) << tooLong;
  // Each failure is rolled back so that the next statement starts on a clean transaction.
  transaction_->Rollback();

  const std::string unknown = Message([&] {
    db::Query select(*transaction_);
    select.SetSQL("SELECT Nothing FROM NoSuchTable WHERE Secret = 'hidden value'");
    select.Open();
  });
  EXPECT_NE(unknown.find("Table unknown"), std::string::npos) << unknown;
  EXPECT_EQ(unknown.find("hidden value"), std::string::npos) << unknown;
  transaction_->Rollback();

  // The file does not exist, so Open fails. The connection must stay closed and the message must
  // not contain the password.
  db::Connection missing({"", folder_->File("MISSING.FDB"), "SYSDBA", kPassword});
  const std::string notThere = Message([&] { missing.Open(); });
  EXPECT_FALSE(notThere.empty());
  EXPECT_EQ(notThere.find(kPassword), std::string::npos) << notThere;
  EXPECT_FALSE(missing.IsOpen());
}

TEST_F(DatabaseTest, AStatementOnAClosedConnectionReopensItAndStartsATransaction) {
  Exec("insert into Items (Name) values ('first')");
  connection_->Close();
  EXPECT_FALSE(connection_->IsOpen());
  EXPECT_FALSE(transaction_->IsActive());
  // The closed connection reopens for this statement, and a new transaction starts on it.
  Exec("insert into Items (Name) values ('second')");
  EXPECT_TRUE(connection_->IsOpen());

  db::Query count(*transaction_);
  count.SetSQL("SELECT COUNT(*), MAX(Id) - MIN(Id) FROM Items");
  count.Open();
  ASSERT_TRUE(count.Next());
  EXPECT_EQ(count.Field(0).AsInteger(), 2);
  EXPECT_EQ(count.Field(1).AsInteger(), 1);  // numbered by the trigger, one after the other
}

TEST_F(DatabaseTest, ClosingTheConnectionRollsBackWhatWasNotCommitted) {
  db::Query insert(*transaction_);
  insert.SetSQL("insert into Items (Name) values ('lost')");
  // The insert is never committed before the connection closes.
  insert.ExecSQL();
  connection_->Close();

  // This query reconnects, and finds the table empty because closing rolled back the insert.
  db::Query count(*transaction_);
  count.SetSQL("SELECT COUNT(*) FROM Items");
  count.Open();
  ASSERT_TRUE(count.Next());
  EXPECT_EQ(count.Field(0).AsInteger(), 0);
}

TEST_F(DatabaseTest, TheScriptRunnerStopsAtTheFirstFailingStatement) {
  db::ScriptRunner runner(*transaction_);
  runner.AddScript("insert into Items (Name) values ('one');\ninsert into Items (Nope) values (1);\n"
                   "insert into Items (Name) values ('three');");
  // The second statement names a missing column. The first has already run and the third never
  // runs.
  EXPECT_THROW(runner.Execute(), db::DatabaseError);
  // The commit keeps what ran before the failure, which is only the row 'one'.
  transaction_->Commit();

  db::Query select(*transaction_);
  select.SetSQL("SELECT Name FROM Items");
  select.Open();
  ASSERT_TRUE(select.Next());
  EXPECT_EQ(select.Field(0).AsText(), "one");
  EXPECT_FALSE(select.Next());
}

// What a failed statement leaves: a connection that still works stays open; one whose attachment
// is gone (here ended by another attachment, as a server shutting down ends it) is closed, and the
// next statement connects again.
TEST_F(DatabaseTest, AFailureThatLeavesTheConnectionUnusableClosesIt) {
  struct Case {
    const char* what;
    bool killAttachment;
    const char* sql;
    bool closed;
  } cases[] = {
      {"a statement the database rejects", false, "SELECT Nothing FROM NoSuchTable", false},
      {"a value too long", false, "insert into Items (Name) values ('xxxxxxxxxxxxxxxxxxxxxxxxx')", false},
      {"the attachment ended from outside", true, "SELECT COUNT(*) FROM Items", true},
  };
  for (const Case& c : cases) {
    Exec("insert into Items (Name) values ('before')");
    ASSERT_TRUE(connection_->IsOpen());
    // The test finds this connection's attachment id, then deletes its MON$ATTACHMENTS row from a
    // second connection. That ends the attachment from outside.
    if (c.killAttachment) {
      db::Query id(*transaction_);
      id.SetSQL("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
      id.Open();
      ASSERT_TRUE(id.Next());
      const std::string attachment = std::to_string(id.Field(0).AsInteger());
      id.Close();
      transaction_->Commit();
      db::Connection other(params_);
      db::Transaction otherTransaction(other);
      db::Query kill(otherTransaction);
      kill.SetSQL("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + attachment);
      kill.ExecSQL();
      otherTransaction.Commit();
    }
    bool closed = false;
    try {
      Exec(c.sql);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const std::exception& error) {
      // Rolled back first, then CloseWhenUnusable decides from the error whether to close the
      // connection, and reports whether it did.
      transaction_->Rollback();
      closed = connection_->CloseWhenUnusable(error);
    }
    EXPECT_EQ(closed, c.closed) << c.what;
    EXPECT_EQ(connection_->IsOpen(), !c.closed) << c.what;
    // Either way the next statement runs.
    EXPECT_NO_THROW(Exec("insert into Items (Name) values ('after')")) << c.what;
    EXPECT_TRUE(connection_->Responds()) << c.what;
  }
}

// IsConnectionLossCode must be true only for the codes of an attachment that is gone. Ordinary
// statement, key, deadlock, truncation and login errors, as well as 0, must be false.
TEST(ConnectionLossCodes, OnlyCodesOfAGoneAttachmentCount) {
  const struct {
    long code;
    bool lost;
  } cases[] = {
      {isc_net_write_err, true},       {isc_net_read_err, true},   {isc_network_error, true},
      {isc_lost_db_connection, true},  {isc_att_shutdown, true},   {isc_shutdown, true},
      {isc_conn_lost, true},           {isc_bad_db_handle, true},  {isc_dsql_error, false},
      {isc_unique_key_violation, false}, {isc_deadlock, false},    {isc_string_truncation, false},
      {isc_login, false},              {0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db::IsConnectionLossCode(c.code), c.lost) << c.code;
    // Anywhere in the status: a loss behind another code still counts.
    EXPECT_EQ(db::DatabaseError("x", {isc_dsql_error, c.code}).LeavesConnectionUnusable(), c.lost) << c.code;
  }
  // An error with no status codes never counts as a lost connection.
  EXPECT_FALSE(db::DatabaseError("no codes").LeavesConnectionUnusable());
}

// DatabaseName joins host and path with a colon, and uses the path alone when the host is empty.
TEST(ConnectionParams, AnEmptyHostMeansThePlainPathElseHostColonPath) {
  EXPECT_EQ((db::ConnectionParams{"", "/var/lib/harlune/HARLUNE.FDB", "", ""}.DatabaseName()),
            "/var/lib/harlune/HARLUNE.FDB");
  EXPECT_EQ((db::ConnectionParams{"127.0.0.1", "/srv/db/HARLUNE.FDB", "", ""}.DatabaseName()),
            "127.0.0.1:/srv/db/HARLUNE.FDB");
}

}  // namespace
