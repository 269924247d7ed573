// TDBInterface: the general row (HLGeneral, Id 1) and the console PCs (HLAdminPCs).

#include <memory>
#include <stdexcept>

#include "console/model/ColumnLimit.h"
#include "console/model/DBInterface.h"
#include "console/model/DBInterfaceRows.h"

namespace harlune::model {
namespace {

constexpr const char* kAdminPCColumns = "SELECT CanReadWrite,Id,IsMaster,PCName FROM HLAdminPCs";

void ReadAdminPC(const database::Query& query, THLAdminPC& pc) {
  TFieldCursor row(query);
  pc.CanReadWrite = row.Flag();
  pc.Id = row.Int();
  pc.IsMaster = row.Flag();
  pc.PCName = row.Text();
}

}  // namespace

void TDBInterface::LoadGeneralSettings(THLGenSettings& general) {
  RunRead("SELECT Id,DBaseVersion,MasterAdmin,ShutdownCode FROM HLGeneral WHERE Id = 1", {},
          [&](const database::Query& query) {
            TFieldCursor row(query);
            general.Id = row.Int();
            general.DBaseVersion = row.Int();
            general.MasterAdmin = row.Text();
            general.ShutdownCode = row.Text();
          });
}

void TDBInterface::SaveGeneralSettings(const THLGenSettings& general) {
  CheckFitsColumn("The master console's name", general.MasterAdmin, kMasterAdminWidth);
  RunChange(
      "UPDATE HLGeneral SET DBaseVersion=:DBaseVersion,MasterAdmin=:MasterAdmin,ShutdownCode=:ShutdownCode WHERE Id = 1",
      [&](database::Query& query) {
        query.SetInteger("DBaseVersion", general.DBaseVersion);
        query.SetText("MasterAdmin", general.MasterAdmin);
        query.SetText("ShutdownCode", general.ShutdownCode);
      });
}

bool TDBInterface::ClaimMasterAdmin(const std::string& computerName, THLGenSettings& general) {
  if (computerName.empty()) {
    throw std::runtime_error(
        "This computer's name could not be read, so this console cannot be chosen as the master console");
  }
  CheckFitsColumn("This computer's name", computerName, kMasterAdminWidth);
  const std::lock_guard guard(Lock);
  try {
    RunChange("UPDATE HLGeneral SET MasterAdmin=:MasterAdmin WHERE Id = 1 AND (MasterAdmin IS NULL OR MasterAdmin = '')",
              [&](database::Query& query) { query.SetText("MasterAdmin", computerName); });
  } catch (const std::exception&) {
    // A console that stores its name at the same moment makes this update conflict, and the row
    // then names that console. Any other failure goes on to the caller.
    LoadGeneralSettings(general);
    if (general.MasterAdmin.empty()) {
      throw;
    }
    return general.MasterAdmin == computerName;
  }
  LoadGeneralSettings(general);
  return general.MasterAdmin == computerName;
}

void TDBInterface::LoadAdminPCs() {
  const std::lock_guard guard(Lock);
  AdminPCList.Clear();
  RunRead(std::string(kAdminPCColumns) + " ORDER BY PCName ASC", {}, [&](const database::Query& query) {
    auto pc = std::make_unique<THLAdminPC>();
    ReadAdminPC(query, *pc);
    AdminPCList.Add(std::move(pc));
  });
}

void TDBInterface::GetAdminPC(int32_t id, THLAdminPC& pc) {
  RunRead(std::string(kAdminPCColumns) + " WHERE Id = " + std::to_string(id), {},
          [&](const database::Query& query) {
            THLAdminPC read = pc;
            ReadAdminPC(query, read);
            pc = read;
          });
}

void TDBInterface::UpdateAdminPC(const THLAdminPC& pc) {
  CheckFitsColumn("The console PC name", pc.PCName, kAdminPCNameWidth);
  RunChange("UPDATE HLAdminPCs SET CanReadWrite=:CanReadWrite,Id=:Id,IsMaster=:IsMaster,PCName=:PCName WHERE Id = " +
                std::to_string(pc.Id),
            [&](database::Query& query) {
              query.SetText("CanReadWrite", BoolToTF(pc.CanReadWrite));
              query.SetInteger("Id", pc.Id);
              query.SetText("IsMaster", BoolToTF(pc.IsMaster));
              query.SetText("PCName", pc.PCName);
            });
}

}  // namespace harlune::model
