/*
 * Maps each stored text field of the console's dialogs, keyed by form and control name, to the
 * table and column that hold it, and tests entered text against that column's width. FieldColumnOf
 * finds a row, FieldLimit asks model::ColumnWidth for that row's table and column, and
 * CheckTextsFit runs both over a list of texts in the order given, stopping at the first text that
 * is too long. Lengths are std::string byte counts, so the limit is compared with bytes, not
 * letters.
 */
#include "console/core/FieldColumns.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "console/model/ColumnLimit.h"

namespace harlune::core {

namespace {

// Each form and control pair appears once. The lookup keys on both because the control name
// edtPCName belongs to two forms, and those forms store it in different tables. Several controls
// share a column, such as the four file controls on HLJobs.FileName, and so they share one limit.
constexpr std::array<TFieldColumn, 23> kFieldColumns{{
    {kJobDialogForm, "edtName", "Name", "HLJobs", "Name"},
    {kJobDialogForm, "cboAssignedTo", "Agent", "HLJobs", "Agent"},
    {kJobDialogForm, "edtHost", "Host", "HLJobs", "IPAddress"},
    {kJobDialogForm, "deFolderSize", "Folder", "HLJobs", "Folder"},
    {kJobDialogForm, "feFileSize", "File", "HLJobs", "FileName"},
    {kJobDialogForm, "feFileMustExist", "File", "HLJobs", "FileName"},
    {kJobDialogForm, "feFileMustNotExist", "File", "HLJobs", "FileName"},
    {kJobDialogForm, "feFileAge", "File", "HLJobs", "FileName"},
    {kJobDialogForm, "edtWebsite", "Website", "HLJobs", "WebSite"},
    {kJobDialogForm, "edtAgent", "Agent", "HLJobs", "Agent"},
    {kJobDialogForm, "edtService", "Service name", "HLJobs", "HLService"},
    {kJobDialogForm, "edtHotfix", "Hotfix number", "HLJobs", "HotfixNum"},
    {kJobDialogForm, "edtApplication", "Application name", "HLJobs", "FileName"},
    {kAgentDialogForm, "edtAgentName", "Agent name", "HLAgents", "AgentName"},
    {kAgentDialogForm, "edtKnownAs", "Known as", "HLAgents", "KnownAs"},
    {kAgentDialogForm, "edtMACAddress", "MAC Address", "HLAgents", "MACAddress"},
    {kFilterDialogForm, "edtFilter", "Filter", "HLFilters", "FilterStr"},
    {kUserDialogForm, "edtLoginName", "Login", "HLUsers", "UserName"},
    {kUserDialogForm, "edtFullName", "Full Name", "HLUsers", "UserFullName"},
    {kUserDialogForm, "edtEmail", "Email", "HLUsers", "SMTPEmail"},
    {kAdminPCDialogForm, "edtPCName", "PC Name", "HLAdminPCs", "PCName"},
    // An agent added by the wizard takes the PC name as its name (250) and as its known-as name.
    {kDeployWizardForm, "edtPCName", "PC Name", "HLAgents", "KnownAs"},
    {kDeployWizardForm, "edtPCNameAlreadyInstalled", "Remote PC Name", "HLAgents", "KnownAs"},
}};

}  // namespace

std::span<const TFieldColumn> FieldColumns() { return kFieldColumns; }

// A linear search. A pair that is not in the table raises std::logic_error instead of yielding a
// default, so a control left out of the table fails at the first check of its form.
const TFieldColumn& FieldColumnOf(std::string_view form, std::string_view control) {
  const auto found = std::find_if(kFieldColumns.begin(), kFieldColumns.end(), [&](const TFieldColumn& field) {
    return field.Form == form && field.Control == control;
  });
  if (found == kFieldColumns.end()) {
    throw std::logic_error("No column is known for the field " + std::string(control) + " of " + std::string(form));
  }
  return *found;
}

std::size_t FieldLimit(const TFieldColumn& field) { return model::ColumnWidth(field.Table, field.Column); }

// With caption Name, limit 50 and size 53 this reads: "Name" is too long: it holds at most 50
// characters (...), and the text entered counts 53.
std::string FieldTooLongText(std::string_view caption, std::size_t limit, std::size_t size) {
  return "\"" + std::string(caption) + "\" is too long: it holds at most " + std::to_string(limit) +
         " characters (accented letters, symbols and emoji count 2 to 4 each), and the text entered counts " +
         std::to_string(size) + ".";
}

TCheckResult CheckTextsFit(std::string_view form, const std::vector<TStoredText>& texts) {
  for (const TStoredText& text : texts) {
    const TFieldColumn& field = FieldColumnOf(form, text.Control);
    const std::size_t limit = FieldLimit(field);
    // A text exactly as long as the limit fits. An empty list skips the loop and returns
    // std::nullopt.
    if (text.Text.size() > limit) {
      return TCheckFailure{FieldTooLongText(field.Caption, limit, text.Text.size()), std::string(field.Control)};
    }
  }
  return std::nullopt;
}

}  // namespace harlune::core
