#pragma once
// Making a new database file whole or not at all.
//
// On this PC (the embedded engine, a plain path) the file is made under a temporary name beside
// the real one, "HARLUNE.FDB.creating", and takes the real name only when every statement of the
// script has committed; a creation that fails removes its own file, and one that was cut off (a
// killed program) leaves only the temporary file, which the next creation removes. The real name
// is never replaced: an existing database file makes the creation fail and stays as it is.
//
// On a server the file cannot be renamed from here: a creation that fails drops its database.

#include "console/model/SchemaScript.h"
#include "platform/database/Connection.h"

namespace harlune::model {

inline constexpr const char* kCreatingSuffix = ".creating";

void CreateWholeDatabase(const database::ConnectionParams& params, const TSchemaScript& script);

}  // namespace harlune::model
