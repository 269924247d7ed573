#pragma once
// The field map of each stored record (see FieldMap.h), each defined beside the operations of its
// table (DBInterfaceGeneral.cpp, DBInterfaceAgents.cpp, DBInterfaceAlarms.cpp,
// DBInterfaceFilters.cpp, DBInterfaceJobs.cpp, DBInterfaceResults.cpp, DBInterfaceUsers.cpp).

#include <string_view>

#include "console/model/FieldMap.h"
#include "console/model/HLAdminPC.h"
#include "console/model/HLAgent.h"
#include "console/model/HLAlarm.h"
#include "console/model/HLAlarmRule.h"
#include "console/model/HLFilter.h"
#include "console/model/HLGenSettings.h"
#include "console/model/HLJob.h"
#include "console/model/HLLogEntry.h"
#include "console/model/HLNotification.h"
#include "console/model/HLResult.h"
#include "console/model/HLUser.h"

namespace harlune::model {

const TFieldMap<THLGenSettings>& GeneralFields();
const TFieldMap<THLAdminPC>& AdminPCFields();
const TFieldMap<THLAgent>& AgentFields();
const TFieldMap<THLAlarm>& AlarmFields();
// fileAgeColumn: the column that keeps the file-age limit in this database ("MaxFilaAge" or
// "MaxFileAge", always set through the parameter MaxFileAge), or empty when it has none.
const TFieldMap<THLAlarmRule>& AlarmRuleFields(std::string_view fileAgeColumn);
const TFieldMap<THLFilter>& FilterFields();
const TFieldMap<THLLogEntry>& LogEntryFields();
const TFieldMap<THLJob>& JobFields();
const TFieldMap<THLResult>& ResultFields();
const TFieldMap<THLNotification>& NotificationFields();
const TFieldMap<THLUser>& UserFields();

}  // namespace harlune::model
