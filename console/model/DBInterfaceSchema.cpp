// TDBInterface: creating a new database and upgrading an older one.

#include <stdexcept>
#include <string>

#include "console/model/DBInterface.h"
#include "console/model/DatabaseFileCreation.h"
#include "console/model/DatabaseSchema.h"
#include "console/model/SchemaCreation.h"
#include "console/model/SchemaScript.h"
#include "console/model/SchemaUpgrade.h"

namespace harlune::model {
namespace {

std::string UnknownVersionMessage(int32_t version) {
  return "The database has schema version " + std::to_string(version) + ", which this console does not know (it knows 0 to " +
         std::to_string(kCurrentDBaseVersion) + "); the database was left unchanged";
}

constexpr const char* kNoGeneralRowMessage =
    "The database has no general row (HLGeneral, Id 1), which holds its schema version, so this console cannot "
    "tell which upgrade it needs; the database was left unchanged";

}  // namespace

bool TDBInterface::GeneralRowExists() {
  bool exists = false;
  RunRead("SELECT COUNT(*) FROM HLGeneral WHERE Id = 1", {},
          [&](const database::Query& query) { exists = query.Field(0).AsInteger() > 0; });
  return exists;
}

void TDBInterface::CreateOrUpgradeDatabase(bool createNew) {
  const std::lock_guard guard(Lock);
  try {
    if (Settings) {
      Settings->ReadSettings();
    }
  } catch (const std::exception& error) {
    ReRaise(error);
  }
  if (createNew) {
    CreateDatabase();
  } else {
    UpgradeDatabase();
  }
}

void TDBInterface::CreateDatabase() {
  try {
    CreateWholeDatabase(ParamsFromSettings(), CreationScript());
  } catch (const std::exception& error) {
    ReRaise(error);
  }
}

void TDBInterface::UpgradeDatabase() {
  // The steps run on the interface's own connection, so the version read and written and the
  // tables changed always belong to the same database, the one the console works with.
  try {
    Connect();
  } catch (const std::exception& error) {
    ReRaise(error);
  }
  const int32_t version = GetDBaseVersion();
  if (version == kCurrentDBaseVersion) return;
  if (version < 0 || version > kCurrentDBaseVersion) {
    throw std::runtime_error(GeneralRowExists() ? UnknownVersionMessage(version) : kNoGeneralRowMessage);
  }
  // All the steps from the stored version on take effect together: each script is one
  // transaction, and the version moves on only after the last. A run that was cut off leaves the
  // stored version, and the next run does what is left (each statement skips what is there).
  try {
    const TUpgradeScripts scripts = UpgradeScripts(version);
    RunSchemaScriptAsOne(Transaction, scripts.Fill);
    RunSchemaScriptAsOne(Transaction, scripts.Build);
    RunSchemaScriptAsOne(Transaction, scripts.Settle);
  } catch (const std::exception& error) {
    Transaction.Rollback();
    ReRaise(error);
  }
  SetDBaseVersion(kCurrentDBaseVersion);
}

}  // namespace harlune::model
