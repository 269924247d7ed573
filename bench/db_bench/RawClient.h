#pragma once
// The Firebird client's own calls, without the database layer: statements run immediately with
// their values in the text, and the plan the optimizer chose for a statement.

#include <ibase.h>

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

 private:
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
