/*
 * Selects the cached jobs whose name contains a trimmed filter text and builds the filter list's
 * caption. FilterJobs applies JobPassesFilter to each cached job and adds a new, owned copy of
 * each job that passes.
 */
#include "console/core/JobFilter.h"

#include <memory>

#include "console/model/DBInterface.h"

namespace harlune::core {

std::string TrimFilterText(std::string_view text) {
  // The cast makes bytes above 127 large, so UTF-8 letters stay, while tabs, line breaks and other
  // control bytes are trimmed.
  const auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool JobPassesFilter(std::string_view jobName, std::string_view filterText) {
  // This test comes before trimming, so only a truly empty text passes every job.
  if (filterText.empty()) return true;
  const std::string pattern = TrimFilterText(filterText);
  return !pattern.empty() && jobName.find(pattern) != std::string_view::npos;
}

void FilterJobs(const model::THLJobList& jobCache, std::string_view filterText, model::THLJobList& filtered) {
  filtered.Clear();
  for (const model::THLJob& cached : jobCache) {
    if (!JobPassesFilter(cached.Name, filterText)) continue;
    auto copy = std::make_unique<model::THLJob>();
    model::TDBInterface::CopyJob(cached, *copy);
    filtered.Add(std::move(copy));
  }
}

std::string FilterListCaption(std::string_view filterText) {
  if (filterText.empty()) return "Filters - No Filter selected, displaying All Jobs";
  return "Filters - Displaying Jobs with \"" + std::string(filterText) + "\" in their name";
}

}  // namespace harlune::core
