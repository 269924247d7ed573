#pragma once
// Where the text fields of the console's dialogs are stored, and the test that what a field
// holds fits its column. The widths come from the schema; a column holds bytes (the schema sets
// no character set), so a letter beyond plain ASCII counts 2 to 4 of them.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "console/core/DialogCheck.h"

namespace harlune::core {

// The dialogs whose fields are stored in the database, by their form names.
inline constexpr std::string_view kJobDialogForm = "frmJobProperties";
inline constexpr std::string_view kAgentDialogForm = "frmAgentProperties";
inline constexpr std::string_view kFilterDialogForm = "frmFilterProperties";
inline constexpr std::string_view kUserDialogForm = "frmUserProperties";
inline constexpr std::string_view kAdminPCDialogForm = "frmAdminPCProperties";
inline constexpr std::string_view kDeployWizardForm = "frmAgentDeploymentWizard";

struct TFieldColumn {
  std::string_view Form;
  std::string_view Control;
  std::string_view Caption;  // the field's label, as the message names it
  std::string_view Table;
  std::string_view Column;   // where a field fills two columns, the narrower one
};

// Every text field of those dialogs that reaches the database.
std::span<const TFieldColumn> FieldColumns();
// The row of a form's control; raises for one the table does not have.
const TFieldColumn& FieldColumnOf(std::string_view form, std::string_view control);
// How many bytes the field's column holds.
std::size_t FieldLimit(const TFieldColumn& field);

// "<Caption>" is too long: ... (one text for every field).
std::string FieldTooLongText(std::string_view caption, std::size_t limit, std::size_t size);

// A control of the form and the text it stores, as it will be stored (trimmed).
struct TStoredText {
  std::string_view Control;
  std::string_view Text;
};
// The first text that does not fit its column, in the order given: its message, and the focus to
// its control. Empty when all fit.
TCheckResult CheckTextsFit(std::string_view form, const std::vector<TStoredText>& texts);

}  // namespace harlune::core
