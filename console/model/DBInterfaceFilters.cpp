// TDBInterface: the saved job-list filters (HLFilters, removed for good) and the agent log rows
// (HLLogs) of a recent time window.

#include "console/model/DBInterface.h"
#include "console/model/RecordFieldMaps.h"
#include "console/model/SqlDateText.h"

namespace harlune::model {

// The filter text and Selected take part in every statement; Id is only read.
const TFieldMap<THLFilter>& FilterFields() {
  static const TFieldMap<THLFilter> fields("HLFilters", {
      {"Id", &THLFilter::Id, kRead},
      {"FilterStr", &THLFilter::FilterStr, kEvery},
      {"Selected", &THLFilter::Selected, kEvery},
  });
  return fields;
}

// Only Id and AgentId are read from each log row.
const TFieldMap<THLLogEntry>& LogEntryFields() {
  static const TFieldMap<THLLogEntry> fields("HLLogs", {
      {"Id", &THLLogEntry::Id, kRead},
      {"AgentId", &THLLogEntry::AgentId, kRead},
  });
  return fields;
}

void TDBInterface::AddFilter(const THLFilter& filter) {
  RunChange(FilterFields().InsertSql(),
            [&](database::Query& query) { FilterFields().SetInsertParams(query, filter); });
}

void TDBInterface::CopyFilter(const THLFilter& source, THLFilter& target) { target = source; }

// Unlike most tables here, filters are removed for good. FilterList keeps the entry until
// LoadFilters runs.
void TDBInterface::DeleteFilter(int32_t id) { RunChange("DELETE FROM HLFilters WHERE Id = " + std::to_string(id)); }

void TDBInterface::LoadFilters() {
  LoadList(FilterFields().SelectSql() + " ORDER BY FilterStr ASC", FilterFields(), FilterList);
}

// Looks only in the cache; filter is left unchanged when the Id is not there.
void TDBInterface::GetFilterFromList(int32_t id, THLFilter& filter) {
  const std::lock_guard guard(Lock);
  if (const THLFilter* cached = FilterList.FindById(id)) {
    CopyFilter(*cached, filter);
  }
}

// Reads the database, so it sees filters not yet in FilterList.
void TDBInterface::GetFilter(int32_t id, THLFilter& filter) {
  RunRead(FilterFields().SelectSql() + " WHERE Id = " + std::to_string(id), {}, FilterFields().Into(filter));
}

void TDBInterface::UpdateFilter(const THLFilter& filter) {
  RunChange(FilterFields().UpdateSql(filter.Id),
            [&](database::Query& query) { FilterFields().SetUpdateParams(query, filter); });
}

void TDBInterface::LoadLogEntries(int32_t minutes, THLLogEntryList& list) {
  // TDateTime counts days, so minutes are divided by 1440: 90 minutes gives 0.0625 days. BETWEEN
  // includes both ends of the window.
  const TDateTime start = Clock() - static_cast<double>(minutes) / (24.0 * 60.0);
  const TDateTime end = Clock();
  LoadList(LogEntryFields().SelectSql() + " WHERE LogEntryDateTime BETWEEN '" + SqlDateTimeText(start) + "' AND '" +
               SqlDateTimeText(end) + "'",
           LogEntryFields(), list);
}

}  // namespace harlune::model
