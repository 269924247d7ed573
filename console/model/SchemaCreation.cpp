/*
 * Turns the tables and indexes from DatabaseSchema into one ordered creation script, each entry a
 * plain statement or a trigger; the general row is seeded with Id 1, the current version and an
 * empty shutdown code.
 */
#include "console/model/SchemaCreation.h"

#include "console/model/DatabaseSchema.h"

namespace harlune::model {

TSchemaScript CreationScript() {
  using TKind = TSchemaStatement::TKind;
  // Every statement leaves Makes and Needs at None, so the runner executes each of them
  // unconditionally.
  TSchemaScript script;
  for (const std::string& table : GeneratorTableOrder()) {
    script.push_back({TKind::Statement, CreateGeneratorSql(GeneratorName(table)), {}, {}, {}});
  }
  for (const TTableDef& table : SchemaTables()) {
    script.push_back({TKind::Statement, CreateTableSql(table), {}, {}, {}});
  }
  for (const TTableDef& table : SchemaTables()) {
    script.push_back({TKind::Statement, AddPrimaryKeySql(table.Name), {}, {}, {}});
  }
  for (const TIndexDef& index : SchemaIndexes()) {
    script.push_back({TKind::Statement, CreateIndexSql(index), {}, {}, {}});
  }
  script.push_back({TKind::Statement,
                    "INSERT INTO HLGeneral (Id,DBaseVersion,ShutdownCode) VALUES (:Id,:DBaseVersion,:ShutdownCode)",
                    {{"Id", database::Value::Integer(1)},
                     {"DBaseVersion", database::Value::Integer(kCurrentDBaseVersion)},
                     {"ShutdownCode", database::Value::Text("")}},
                    {}, {}});
  for (const std::string& table : TriggerTableOrder()) {
    // The Trigger kind makes the runner send each trigger through the script runner rather than as
    // one prepared statement.
    script.push_back({TKind::Trigger, CreateIdTriggerSql(table), {}, {}, {}});
  }
  return script;
}

}  // namespace harlune::model
