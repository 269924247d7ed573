/*
 * Builds the refusal message for a database file that another program holds open, and picks out
 * that refusal among exceptions as a DatabaseError reporting InUseByAnotherProgram.
 */
#include "console/model/DatabaseInUse.h"

#include "platform/database/DatabaseError.h"

namespace harlune::model {

std::string DatabaseInUseMessage(const std::string& file) {
  return "The database file \"" + file +
         "\" is open in another program (another Harlune Admin, or one still closing), so it was left as it is.\r\r" +
         std::string(kOneProgramAdvice);
}

bool IsDatabaseInUse(const std::exception& error) {
  const auto* databaseError = dynamic_cast<const database::DatabaseError*>(&error);
  return databaseError != nullptr && databaseError->InUseByAnotherProgram();
}

}  // namespace harlune::model
