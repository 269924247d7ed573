#pragma once
// The small vocabularies a job type is described with: how its answer is checked, the job
// dialog's sheet and the result chart's page. The job-type table and its users share them.

#include <cstdint>

namespace harlune::core {

enum class TCheckKind {
  YesNo,    // 0 is yes
  Measure,  // the file checks and the measures: the alarm rule decides
  Other,    // no check, and every type outside the table
};

// The tab sheets of the job dialog's page control, in page order.
enum class TJobSheet {
  PingProperties, FolderSize, MemoryUseage, Uptime, CPUUseage, DiskFree, FileSize, FileMustExist,
  FileMustNotExist, FileAge, CheckWebsite, AgentHeartbeat, Start, Service, Hotfix, Application
};

// The pages of the chart notebook, by index.
enum TChartPage : int32_t {
  ChartPageDiskFree = 0, ChartPagePing, ChartPageCPU, ChartPageUptime, ChartPageFileAge, ChartPageNoResults,
  ChartPageFileMustExist, ChartPageFileMustNotExist, ChartPageFileSize, ChartPageFolderSize, ChartPageMemory,
  ChartPageWebsite, ChartPageServiceRunning, ChartPageHotfixInstalled, ChartPageProcessRunning, ChartPageCount
};

}  // namespace harlune::core
