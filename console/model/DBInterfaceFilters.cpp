// TDBInterface: the saved job-list filters (HLFilters, removed for good) and the agent log rows
// (HLLogs) of a recent time window.

#include <memory>

#include "console/model/DBInterface.h"
#include "console/model/DBInterfaceRows.h"
#include "console/model/SqlDateText.h"

namespace harlune::model {
namespace {

constexpr const char* kFilterColumns = "SELECT Id,FilterStr,Selected FROM HLFilters";

void ReadFilter(const database::Query& query, THLFilter& filter) {
  TFieldCursor row(query);
  filter.Id = row.Int();
  filter.FilterStr = row.Text();
  filter.Selected = row.Flag();
}

void SetFilterParams(database::Query& query, const THLFilter& filter) {
  query.SetText("FilterStr", filter.FilterStr);
  query.SetText("Selected", TDBInterface::BoolToTF(filter.Selected));
}

}  // namespace

void TDBInterface::AddFilter(const THLFilter& filter) {
  RunChange("insert into HLFilters (FilterStr,Selected) values (:FilterStr,:Selected)",
            [&](database::Query& query) { SetFilterParams(query, filter); });
}

void TDBInterface::CopyFilter(const THLFilter& source, THLFilter& target) { target = source; }

void TDBInterface::DeleteFilter(int32_t id) { RunChange("DELETE FROM HLFilters WHERE Id = " + std::to_string(id)); }

void TDBInterface::LoadFilters() {
  const std::lock_guard guard(Lock);
  FilterList.Clear();
  RunRead(std::string(kFilterColumns) + " ORDER BY FilterStr ASC", {}, [&](const database::Query& query) {
    auto filter = std::make_unique<THLFilter>();
    ReadFilter(query, *filter);
    FilterList.Add(std::move(filter));
  });
}

void TDBInterface::GetFilterFromList(int32_t id, THLFilter& filter) {
  const std::lock_guard guard(Lock);
  for (int32_t i = 0; i < FilterList.Count(); ++i) {
    if (FilterList.GetItem(i).Id == id) {
      CopyFilter(FilterList.GetItem(i), filter);
    }
  }
}

void TDBInterface::GetFilter(int32_t id, THLFilter& filter) {
  RunRead(std::string(kFilterColumns) + " WHERE Id = " + std::to_string(id), {}, [&](const database::Query& query) {
    THLFilter read = filter;
    ReadFilter(query, read);
    filter = read;
  });
}

void TDBInterface::UpdateFilter(const THLFilter& filter) {
  RunChange("UPDATE HLFilters SET FilterStr=:FilterStr,Selected=:Selected WHERE Id = " + std::to_string(filter.Id),
            [&](database::Query& query) { SetFilterParams(query, filter); });
}

void TDBInterface::LoadLogEntries(int32_t minutes, THLLogEntryList& list) {
  const std::lock_guard guard(Lock);
  list.Clear();
  const TDateTime start = Clock() - static_cast<double>(minutes) / (24.0 * 60.0);
  const TDateTime end = Clock();
  RunRead("SELECT Id,AgentId FROM HLLogs WHERE LogEntryDateTime BETWEEN '" + SqlDateTimeText(start) + "' AND '" +
              SqlDateTimeText(end) + "'",
          {}, [&](const database::Query& query) {
            auto entry = std::make_unique<THLLogEntry>();
            TFieldCursor row(query);
            entry->Id = row.Int();
            entry->AgentId = row.Int();
            list.Add(std::move(entry));
          });
}

}  // namespace harlune::model
