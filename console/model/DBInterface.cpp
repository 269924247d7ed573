/*
 * Holds the interface's core work: choosing the program kind from its file name, reading the
 * settings file for the console kind, opening and closing the one connection, and converting flags
 * to one-character columns. It also holds RunRead, the statement runner that every per-table
 * operation goes through. Each statement is built, run and freed inside the lock, and then the
 * shared transaction is committed. On any failure the transaction is rolled back, a connection
 * left unusable is closed, and the error is raised again as a plain one.
 */
#include "console/model/DBInterface.h"

#include <stdexcept>

#include "console/model/AsciiCase.h"
#include "console/model/DatabaseSchema.h"

namespace harlune::model {

TAppKind TDBInterface::DetermineAppKind(std::string_view programFileName) {
  // Folding to upper case lets both 'harluneadmin.exe' and 'HarluneAdmin' give the console kind.
  const std::string name = UpperAsciiLetters(programFileName);
  if (name == "HARLUNEADMIN" || name == "HARLUNEADMIN.EXE") {
    return TAppKind::Console;
  }
  if (name == "HARLUNEAGENT" || name == "HARLUNEAGENT.EXE") {
    return TAppKind::Agent;
  }
  throw std::runtime_error("Unable to detemine Application type - [TDBInterface.Create]");
}

TDBInterface::TDBInterface(std::string_view programFileName)
    : AppKind(DetermineAppKind(programFileName)), Transaction(Connection) {
  if (AppKind == TAppKind::Console) {
    Settings = std::make_unique<THLAdminCB>();
    Settings->ReadSettings();
  }
}

TDBInterface::~TDBInterface() {
  // Taking the lock makes the destructor wait for any running operation before the connection is
  // closed.
  const std::lock_guard guard(Lock);
  Connection.Close();
}

database::ConnectionParams TDBInterface::ParamsFromSettings() const {
  // The agent kind has no settings and gets empty parameters here; Connect never calls this for
  // it.
  if (!Settings) {
    return {};
  }
  // FirebirdDBLocation carries its trailing path delimiter; FirebirdPort is never applied.
  return {Settings->FirebirdHost, Settings->FirebirdDBLocation + kDatabaseFileName, Settings->FirebirdUsername,
          Settings->FirebirdPassword};
}

void TDBInterface::Connect() {
  const std::lock_guard guard(Lock);
  // An open connection is kept as it is, even if the settings file has changed since it was
  // opened.
  if (Connection.IsOpen()) {
    return;
  }
  if (Settings) {
    // The settings file is read again on each connect, so changes made since start-up take effect
    // when the connection is reopened.
    Settings->ReadSettings();
    Connection.SetParams(ParamsFromSettings());
  }
  Connection.Open();
}

bool TDBInterface::Connected() const { return Connection.IsOpen(); }

void TDBInterface::CloseConnection() {
  const std::lock_guard guard(Lock);
  Connection.Close();
}

std::string TDBInterface::BoolToTF(bool flag) { return flag ? "T" : "F"; }

bool TDBInterface::TFToBool(std::string_view text) { return text == "T"; }

// 0 (yes) maps to 'T', while 1 and 2 both map to 'F', so a missing answer reads back as no.
std::string TDBInterface::YesNoToTF(int32_t answer) { return answer == 0 ? "T" : "F"; }

int32_t TDBInterface::TFToYesNo(std::string_view text) { return text == "T" ? 0 : 1; }

void TDBInterface::ReRaise(const std::exception& error) { throw std::runtime_error(error.what()); }

void TDBInterface::RunChange(std::string_view sql, const TParamSetter& setParams) {
  // An empty row reader makes RunRead execute the statement instead of opening it for rows.
  RunRead(sql, setParams, {});
}

void TDBInterface::RunRead(std::string_view sql, const TParamSetter& setParams, const TRowReader& readRow) {
  const std::lock_guard guard(Lock);
  try {
    {
      database::Query query(Transaction);
      query.SetSQL(sql);
      if (setParams) {
        setParams(query);
      }
      if (readRow) {
        query.Open();
        while (query.Next()) {
          readRow(query);
        }
      } else {
        query.ExecSQL();
      }
    }
    // Reads are committed too, so the transaction never stays open from one operation to the next.
    Transaction.Commit();
  } catch (const std::exception& error) {
    Transaction.Rollback();
    // A connection the failure left unusable is closed, so the next operation connects again.
    Connection.CloseWhenUnusable(error);
    // Only the message text survives; the kind of the original error is lost to the caller.
    ReRaise(error);
  }
}

void TDBInterface::SetJobSelected(int32_t jobId, bool selected) {
  // The Id goes into the statement text as a number, while the flag goes in as a parameter stored
  // as 'T' or 'F'.
  RunChange("UPDATE HLJobs SET Selected=:Selected WHERE Id = " + std::to_string(jobId),
            [&](database::Query& query) { query.SetText("Selected", BoolToTF(selected)); });
}

void TDBInterface::SetUserSelected(int32_t userId, bool selected) {
  RunChange("UPDATE HLUsers SET Selected=:Selected WHERE Id = " + std::to_string(userId),
            [&](database::Query& query) { query.SetText("Selected", BoolToTF(selected)); });
}

int32_t TDBInterface::GetDBaseVersion() {
  // The value stays -1 when no row with Id 1 is read.
  int32_t version = -1;
  RunRead("SELECT DBaseVersion FROM HLGeneral WHERE Id = 1", {},
          [&](const database::Query& query) { version = query.Field(0).AsInt32(); });
  return version;
}

void TDBInterface::SetDBaseVersion(int32_t version) {
  RunChange("UPDATE HLGeneral SET DBaseVersion=:DBaseVersion WHERE Id = 1",
            [&](database::Query& query) { query.SetInteger("DBaseVersion", version); });
}

}  // namespace harlune::model
