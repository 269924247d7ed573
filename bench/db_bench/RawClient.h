#pragma once
// The Firebird client's own calls, without the database layer: statements parsed and run at once
// with their values in the text, a query's rows fetched into raw buffers, and the plan the
// optimizer chose for a statement. These are the floors the console's database path is measured
// against.

#include <ibase.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace harlune::bench {

class RawClient {
 public:
  explicit RawClient(const std::string& path) {
    std::vector<char> dpb{isc_dpb_version1};
    AddDpb(dpb, isc_dpb_user_name, "SYSDBA");
    AddDpb(dpb, isc_dpb_password, "masterkey");
    Check(isc_attach_database(status_, 0, path.c_str(), &db_, static_cast<short>(dpb.size()), dpb.data()));
  }
  ~RawClient() {
    if (tr_ != 0) isc_rollback_transaction(status_, &tr_);
    isc_detach_database(status_, &db_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  void Start() { Check(isc_start_transaction(status_, &tr_, 1, &db_, 0, nullptr)); }
  void Commit() { Check(isc_commit_transaction(status_, &tr_)); }
  void Exec(const std::string& sql) {
    Check(isc_dsql_execute_immediate(status_, &db_, &tr_, 0, sql.c_str(), 3, nullptr));
  }
  // One statement parsed, run and committed: the least the console's rule of one statement and
  // one commit per operation can cost.
  void ExecCommitted(const std::string& sql) {
    Start();
    Exec(sql);
    Commit();
  }

  // Prepares the query, fetches every row into buffers of the described sizes, commits; returns
  // the number of rows.
  std::size_t FetchAll(const std::string& sql) {
    std::vector<std::int64_t> area = Descriptor(1);
    auto* output = reinterpret_cast<XSQLDA*>(area.data());
    isc_stmt_handle statement = PrepareQuery(sql, output);
    if (output->sqld > output->sqln) {
      const short columns = output->sqld;
      area = Descriptor(columns);
      output = reinterpret_cast<XSQLDA*>(area.data());
      Check(isc_dsql_describe(status_, &statement, SQLDA_VERSION1, output));
    }
    std::vector<std::vector<char>> data(static_cast<std::size_t>(output->sqld));
    std::vector<short> nulls(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
      XSQLVAR& var = output->sqlvar[i];
      data[i].resize(static_cast<std::size_t>(var.sqllen) + sizeof(short));  // room for a VARCHAR's length
      var.sqldata = data[i].data();
      var.sqlind = &nulls[i];
    }
    Check(isc_dsql_execute(status_, &tr_, &statement, SQLDA_VERSION1, nullptr));
    std::size_t rows = 0;
    ISC_STATUS fetched = 0;
    while ((fetched = isc_dsql_fetch(status_, &statement, SQLDA_VERSION1, output)) == 0) ++rows;
    if (fetched != 100) Check(fetched);
    isc_dsql_free_statement(status_, &statement, DSQL_drop);
    Commit();
    return rows;
  }

  // The optimizer's plan for a statement, prepared and never run.
  std::string Plan(const std::string& sql) {
    Start();
    isc_stmt_handle statement = 0;
    Check(isc_dsql_allocate_statement(status_, &db_, &statement));
    Check(isc_dsql_prepare(status_, &tr_, &statement, 0, sql.c_str(), 3, nullptr));
    const char items[] = {isc_info_sql_get_plan};
    std::vector<char> buffer(16384);
    Check(isc_dsql_sql_info(status_, &statement, sizeof items, items, static_cast<short>(buffer.size()), buffer.data()));
    std::string plan = "<no plan>";
    if (buffer[0] == isc_info_sql_get_plan) {
      const auto length = static_cast<std::size_t>(isc_vax_integer(buffer.data() + 1, 2));
      plan.assign(buffer.data() + 3, length);
    }
    isc_dsql_free_statement(status_, &statement, DSQL_drop);
    Commit();
    return plan;
  }

  // The one column of each row of a query, as 64-bit integers (NULL as 0).
  std::vector<std::int64_t> FetchIntegers(const std::string& sql) {
    std::vector<std::int64_t> area = Descriptor(1);
    auto* output = reinterpret_cast<XSQLDA*>(area.data());
    isc_stmt_handle statement = PrepareQuery(sql, output);
    if (output->sqld != 1) throw std::runtime_error("Not a query of one column: " + sql);
    std::int64_t value = 0;
    short null = 0;
    output->sqlvar[0].sqltype = SQL_INT64 + 1;
    output->sqlvar[0].sqlscale = 0;
    output->sqlvar[0].sqldata = reinterpret_cast<char*>(&value);
    output->sqlvar[0].sqlind = &null;
    Check(isc_dsql_execute(status_, &tr_, &statement, SQLDA_VERSION1, nullptr));
    std::vector<std::int64_t> values;
    ISC_STATUS fetched = 0;
    while ((fetched = isc_dsql_fetch(status_, &statement, SQLDA_VERSION1, output)) == 0) values.push_back(null ? 0 : value);
    if (fetched != 100) Check(fetched);
    isc_dsql_free_statement(status_, &statement, DSQL_drop);
    Commit();
    return values;
  }

  // One numeric item of the database's information (isc_info_current_memory, isc_info_num_buffers,
  // isc_info_allocation, ...).
  std::int64_t DatabaseInfo(char item) {
    const char items[] = {item, isc_info_end};
    char buffer[64] = {};
    Check(isc_database_info(status_, &db_, sizeof items, items, sizeof buffer, buffer));
    if (buffer[0] != item) throw std::runtime_error("The database did not report item " + std::to_string(item));
    const short length = static_cast<short>(isc_vax_integer(buffer + 1, 2));
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(buffer + 3), length);
  }

 private:
  // Starts a transaction and prepares the query, describing up to `output`'s room of columns.
  isc_stmt_handle PrepareQuery(const std::string& sql, XSQLDA* output) {
    Start();
    isc_stmt_handle statement = 0;
    Check(isc_dsql_allocate_statement(status_, &db_, &statement));
    Check(isc_dsql_prepare(status_, &tr_, &statement, 0, sql.c_str(), 3, output));
    return statement;
  }

  // Zeroed, aligned room for a descriptor of `columns` columns.
  static std::vector<std::int64_t> Descriptor(short columns) {
    std::vector<std::int64_t> area((XSQLDA_LENGTH(columns) + sizeof(std::int64_t) - 1) / sizeof(std::int64_t));
    auto* descriptor = reinterpret_cast<XSQLDA*>(area.data());
    descriptor->version = SQLDA_VERSION1;
    descriptor->sqln = columns;
    return area;
  }
  static void AddDpb(std::vector<char>& dpb, char item, const std::string& value) {
    dpb.push_back(item);
    dpb.push_back(static_cast<char>(value.size()));
    dpb.insert(dpb.end(), value.begin(), value.end());
  }
  void Check(ISC_STATUS result) {
    if (result != 0 || (status_[0] == 1 && status_[1] != 0)) {
      char text[512];
      const ISC_STATUS* vector = status_;
      std::string message;
      while (fb_interpret(text, sizeof text, &vector) != 0) message += std::string(text) + "\n";
      throw std::runtime_error(message);
    }
  }

  ISC_STATUS_ARRAY status_{};
  isc_db_handle db_ = 0;
  isc_tr_handle tr_ = 0;
};

}  // namespace harlune::bench
