#pragma once
// The job filter: which cached jobs the job list and the live view show, and the caption of the
// filter list that tells which filter is applied.

#include <string>
#include <string_view>

#include "console/model/HLJobList.h"

namespace harlune::core {

// The text without blanks and control characters at both ends.
std::string TrimFilterText(std::string_view text);

// An empty filter text lets every job pass; otherwise the trimmed text must occur in the name,
// letter case included. A text of blanks only trims to nothing, and nothing occurs nowhere, so
// such a filter lets no job pass.
bool JobPassesFilter(std::string_view jobName, std::string_view filterText);

// Refills filtered with copies (stored fields, no marks) of the cached jobs that pass, in cache order.
void FilterJobs(const model::THLJobList& jobCache, std::string_view filterText, model::THLJobList& filtered);

// The caption of the filter list's column.
std::string FilterListCaption(std::string_view filterText);

}  // namespace harlune::core
