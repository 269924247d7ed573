#pragma once
// Texts that go into a column of limited width are checked before they are stored: a text that
// does not fit raises an error naming the limit, and nothing is ever cut to fit.

#include <cstddef>
#include <string_view>

namespace harlune::model {

// Widths of the columns that hold a computer name.
inline constexpr std::size_t kJobAgentWidth = 20;      // HLJobs.Agent
inline constexpr std::size_t kMasterAdminWidth = 50;   // HLGeneral.MasterAdmin
inline constexpr std::size_t kAdminPCNameWidth = 20;   // HLAdminPCs.PCName

// Raises "<what> "<text>" has N characters; the database holds at most <width> for it" when the
// text is longer than width characters.
void CheckFitsColumn(std::string_view what, std::string_view text, std::size_t width);

}  // namespace harlune::model
