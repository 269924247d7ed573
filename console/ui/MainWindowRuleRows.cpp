#include "console/ui/MainWindowRuleRows.h"

namespace harlune::ui {

TAlarmRuleRow AlarmRuleRow(const model::THLAlarmRule& rule, int32_t jobType) {
  const auto n = [](int32_t value) { return std::to_string(value); };
  switch (jobType) {
    case 1: return {"Raise an Alarm if we are unable to ping this Ping Job.", 22};
    case 2: return {"Raise an Alarm if the file does not exist", 18};
    case 3: return {"Raise an Alarm if the file does exist", 18};
    case 4: return {"Raise an Alarm if the folder size is > " + n(rule.MaxFolderSize) + "Mb", 16};
    case 5: return {"Raise an Alarm if the UNC location does no exist", 15};
    case 6: return {"Raise an Alarm if Disk Space is less than " + n(rule.MinDiskSpace) + "GB", 14};
    case 7: return {"Raise an Alarm if the file size is > " + n(rule.MaxFileSize) + "Mb", 38};
    case 8: return {"Raise an Alarm if the CPU useage is > " + n(rule.MaxCPUUseage) + "%", 20};
    case 9: return {"Raise an Alarm if the Memory useage is > " + n(rule.MaxMemoryUseage) + "%", 18};
    case 10: return {"Raise an Alarm if the Uptime is > " + n(rule.MaxUptime) + " day(s)", 21};
    case 14: return {"Raise an Alarm if this service is not running.", 70};
    case 15: return {"Raise an Alarm if this hotfix is not installed.", 71};
    case 16: return {"Raise an Alarm if this Aplication is not running.", 72};
    default: return {};
  }
}

}  // namespace harlune::ui
