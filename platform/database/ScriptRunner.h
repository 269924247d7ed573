#pragma once
// Runs a script of SQL statements on a transaction. Statements end with the terminator (";" unless
// set otherwise); "SET TERM x" followed by the current terminator changes it, as in isql, so a
// trigger body may hold ";". Terminators inside quotes and comments do not count. The text is run
// as it stands: ":Name" in it is no parameter. The caller commits.

#include <string>
#include <string_view>
#include <vector>

namespace harlune::database {

class Transaction;

class ScriptRunner {
 public:
  explicit ScriptRunner(Transaction& transaction) : transaction_(transaction) {}

  void SetTerminator(std::string terminator);
  const std::string& Terminator() const { return terminator_; }

  void ClearScript() { script_.clear(); }
  void AddScript(std::string_view text);

  // Runs every statement in order; raises DatabaseError at the first that fails (the statements
  // before it have run in the transaction).
  void Execute();

  // The statements of a script as Execute would run them, SET TERM lines taken out.
  static std::vector<std::string> SplitStatements(std::string_view script, std::string terminator);

 private:
  Transaction& transaction_;
  std::string terminator_ = ";";
  std::string script_;
};

}  // namespace harlune::database
