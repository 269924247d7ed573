// TDBInterface: the general row (HLGeneral, Id 1) and the console PCs (HLAdminPCs).

#include <stdexcept>

#include "console/model/ColumnLimit.h"
#include "console/model/DBInterface.h"
#include "console/model/RecordFieldMaps.h"

namespace harlune::model {

// The row is only read and updated, never inserted, so a row with Id 1 must already exist.
const TFieldMap<THLGenSettings>& GeneralFields() {
  static const TFieldMap<THLGenSettings> fields("HLGeneral", {
      {"Id", &THLGenSettings::Id, kRead},
      {"DBaseVersion", &THLGenSettings::DBaseVersion, kRead | kUpdate},
      {"MasterAdmin", &THLGenSettings::MasterAdmin, kRead | kUpdate},
      {"ShutdownCode", &THLGenSettings::ShutdownCode, kRead | kUpdate},
  });
  return fields;
}

// Id is among the updated columns as well as the read ones. No column is inserted through this
// map.
const TFieldMap<THLAdminPC>& AdminPCFields() {
  static const TFieldMap<THLAdminPC> fields("HLAdminPCs", {
      {"CanReadWrite", &THLAdminPC::CanReadWrite, kRead | kUpdate},
      {"Id", &THLAdminPC::Id, kRead | kUpdate},
      {"IsMaster", &THLAdminPC::IsMaster, kRead | kUpdate},
      {"PCName", &THLAdminPC::PCName, kRead | kUpdate},
  });
  return fields;
}

void TDBInterface::LoadGeneralSettings(THLGenSettings& general) {
  RunRead(GeneralFields().SelectSql() + " WHERE Id = 1", {}, GeneralFields().Into(general));
}

void TDBInterface::SaveGeneralSettings(const THLGenSettings& general) {
  // The name is checked against the column width before writing, so a name that is too long is
  // refused here.
  CheckFitsColumn("The master console's name", general.MasterAdmin, ColumnWidth("HLGeneral", "MasterAdmin"));
  RunChange(GeneralFields().UpdateSql(1),
            [&](database::Query& query) { GeneralFields().SetUpdateParams(query, general); });
}

// The update only fills an empty or NULL MasterAdmin, and the row is then read back. The result is
// true only if the stored name is this computer's. For example, if the row already names PC-A and
// PC-B asks, no row changes, the reload gives PC-A, and the answer is false.
bool TDBInterface::ClaimMasterAdmin(const std::string& computerName, THLGenSettings& general) {
  if (computerName.empty()) {
    throw std::runtime_error(
        "This computer's name could not be read, so this console cannot be chosen as the master console");
  }
  // The name is checked before the lock is taken and before any statement runs.
  CheckFitsColumn("This computer's name", computerName, ColumnWidth("HLGeneral", "MasterAdmin"));
  const std::lock_guard guard(Lock);
  try {
    RunChange("UPDATE HLGeneral SET MasterAdmin=:MasterAdmin WHERE Id = 1 AND (MasterAdmin IS NULL OR MasterAdmin = '')",
              [&](database::Query& query) { query.SetText("MasterAdmin", computerName); });
  } catch (const std::exception&) {
    // A console that stores its name at the same moment makes this update conflict, and the row
    // then names that console. Any other failure goes on to the caller.
    LoadGeneralSettings(general);
    // An empty name after a failure means no other console claimed the row, so the original error
    // is passed on.
    if (general.MasterAdmin.empty()) {
      throw;
    }
    return general.MasterAdmin == computerName;
  }
  LoadGeneralSettings(general);
  // general is filled in either way, so the caller always learns which console is master.
  return general.MasterAdmin == computerName;
}

void TDBInterface::LoadAdminPCs() {
  // Sorted by PC name.
  LoadList(AdminPCFields().SelectSql() + " ORDER BY PCName ASC", AdminPCFields(), AdminPCList);
}

void TDBInterface::GetAdminPC(int32_t id, THLAdminPC& pc) {
  RunRead(AdminPCFields().SelectSql() + " WHERE Id = " + std::to_string(id), {}, AdminPCFields().Into(pc));
}

void TDBInterface::UpdateAdminPC(const THLAdminPC& pc) {
  CheckFitsColumn("The console PC name", pc.PCName, ColumnWidth("HLAdminPCs", "PCName"));
  RunChange(AdminPCFields().UpdateSql(pc.Id),
            [&](database::Query& query) { AdminPCFields().SetUpdateParams(query, pc); });
}

}  // namespace harlune::model
