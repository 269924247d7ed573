// Database figures on an embedded Firebird database in a temporary folder: creating a database
// with the console's schema, and one committed insert per operation through TDBInterface beside
// the same insert through the Firebird client's own calls, in the same run.
//
//   database_bench [inserts]      (default 1000 inserts per road)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "console/model/DBInterface.h"
#include "console/model/HLAdminCB.h"
#include "platform/database/FirebirdClient.h"

namespace db = harlune::database;
using Clock = std::chrono::steady_clock;

namespace {

// Elapsed seconds on the steady clock, as a fraction.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void Check(const db::Status& status) { db::CheckStatus(status); }

// The insert through the client's own calls: allocate, prepare, bind, execute, free, commit.
void RawInsert(isc_db_handle* database, const std::string& name) {
  const db::FirebirdApi& api = db::FirebirdClient::Api();
  db::Status status{};
  isc_tr_handle transaction = 0;
  // Each call starts and commits its own transaction and prepares and drops its own statement, so
  // every insert pays for parsing and a commit.
  api.start_transaction(status, &transaction, 1, database, 0, nullptr);
  Check(status);
  isc_stmt_handle statement = 0;
  api.dsql_allocate_statement(status, database, &statement);
  Check(status);
  const char* sql = "insert into HLAgents (AgentName,Deleted,KnownAs,MACAddress) values (?,?,?,?)";
  api.dsql_prepare(status, &transaction, &statement, 0, sql, SQL_DIALECT_V6, nullptr);
  Check(status);
  // Zeroed, aligned stack room for a descriptor of four parameters.
  alignas(XSQLDA) unsigned char memory[XSQLDA_LENGTH(4)] = {};
  auto* input = reinterpret_cast<XSQLDA*>(memory);
  input->version = SQLDA_VERSION1;
  input->sqln = 4;
  // The engine fills in the four parameter slots, which the loop then overwrites as plain text.
  api.dsql_describe_bind(status, &statement, SQLDA_VERSION1, input);
  Check(status);
  std::string values[4] = {name, "F", name, ""};
  short indicators[4] = {};
  for (int i = 0; i < 4; ++i) {
    // The odd type marks the parameter as nullable, so sqlind is read; an indicator of 0 means not
    // null.
    input->sqlvar[i].sqltype = SQL_TEXT | 1;
    input->sqlvar[i].sqlsubtype = 0;
    input->sqlvar[i].sqllen = static_cast<short>(values[i].size());
    // values outlives dsql_execute, since it is local to this call.
    input->sqlvar[i].sqldata = values[i].data();
    input->sqlvar[i].sqlind = &indicators[i];
  }
  api.dsql_execute(status, &transaction, &statement, SQLDA_VERSION1, input);
  Check(status);
  api.dsql_free_statement(status, &statement, DSQL_drop);
  Check(status);
  api.commit_transaction(status, &transaction);
  Check(status);
}

void InterfaceInsert(harlune::model::TDBInterface& dbi, const std::string& name) {
  dbi.RunChange("insert into HLAgents (AgentName,Deleted,KnownAs,MACAddress) values (:AgentName,:Deleted,:KnownAs,:MACAddress)",
                [&](db::Query& query) {
                  query.SetText("AgentName", name);
                  query.SetText("Deleted", harlune::model::TDBInterface::BoolToTF(false));
                  query.SetText("KnownAs", name);
                  query.SetText("MACAddress", "");
                });
}

}  // namespace

int main(int argc, char** argv) {
  // A non-number or a count below 1 becomes 1.
  const int inserts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer.
  std::string folder = (std::filesystem::temp_directory_path() / "harlune-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  // For a user other than root, the engine's lock files go to a private folder inside the scratch
  // folder.
  if (geteuid() != 0) {
    std::filesystem::create_directory(folder + "/lock");
    setenv("FIREBIRD_LOCK", (folder + "/lock").c_str(), 1);
  }
  int result = 0;
  try {
    harlune::model::THLAdminCB settings;
    settings.FirebirdDBLocation = folder + "/";
    // The raw connection later opens folder + "/HARLUNE.FDB", so both roads write the same file.
    settings.WriteSettings();

    harlune::model::TDBInterface dbi("HarluneAdmin");
    auto start = Clock::now();
    dbi.CreateOrUpgradeDatabase(true);
    std::printf("create database with the version-27 schema: %.3f s\n", Seconds(start));
    dbi.Connect();

    db::Connection raw({"", folder + "/HARLUNE.FDB", "SYSDBA", "masterkey"});
    raw.Open();

    // Alternate the two roads in rounds so that both meet the same disk conditions.
    double rawSeconds = 0;
    double interfaceSeconds = 0;
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
      // Spreads the remainder over the first rounds: 1005 inserts give 101 in rounds 0 to 4 and
      // 100 in rounds 5 to 9.
      const int count = inserts / kRounds + (round < inserts % kRounds ? 1 : 0);
      start = Clock::now();
      for (int i = 0; i < count; ++i) {
        // Names carry the road, round and index, so no two rows share an AgentName.
        RawInsert(raw.Handle(), "RAW" + std::to_string(round) + "-" + std::to_string(i));
      }
      rawSeconds += Seconds(start);
      start = Clock::now();
      for (int i = 0; i < count; ++i) {
        InterfaceInsert(dbi, "DBI" + std::to_string(round) + "-" + std::to_string(i));
      }
      interfaceSeconds += Seconds(start);
    }
    // Rates use all inserts over the summed time of that road's ten slices.
    const double rawRate = inserts / rawSeconds;
    const double interfaceRate = inserts / interfaceSeconds;
    std::printf("client library: %s\n", db::FirebirdClient::LibraryName().c_str());
    std::printf("committed inserts, raw client calls: %d in %.3f s = %.0f per second\n", inserts, rawSeconds, rawRate);
    std::printf("committed inserts, TDBInterface:     %d in %.3f s = %.0f per second\n", inserts, interfaceSeconds,
                interfaceRate);
    // A ratio above 1 means TDBInterface was the faster road.
    std::printf("TDBInterface / raw: %.2f (target at least 0.80)\n", interfaceRate / rawRate);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "database_bench: %s\n", error.what());
    result = 1;
  }
  std::error_code ignored;
  // Runs after both success and failure; the error code keeps a failed cleanup from throwing.
  std::filesystem::remove_all(folder, ignored);
  return result;
}
