#pragma once
// The statements of the database floors: the same rows and columns the console writes, with the
// values in the text, so that each one is parsed afresh like the console's own.

#include <cstdint>
#include <string>

namespace harlune::bench {

// One result row of the job the console's rows never use.
inline const char* RawResultInsert() {
  return "insert into HLResults (AgentOK,Deleted,CPUUseage,DaysUptime,DiskSize,DiskSpaceLeft,FileAge,FileExists,"
         "FileSize,FolderSize,HotfixIsInstalled,JobId,JobResultType,JobType,LastRunTime,MemoryUseage,PingAttempts,"
         "ProcessIsRunning,ServiceIsRunning,WebsiteResponded,PingResultType) VALUES ('T','F',-1,-1,-1,1234,-1,'F',"
         "-1,-1,2,999998,0,6,CURRENT_TIMESTAMP,-1,-1,2,2,'F',2)";
}

// Every column the console's job update sets, on the job's row.
inline std::string RawJobUpdate(std::int32_t jobId) {
  return "UPDATE HLJobs SET Accelerated='F',Agent='PC-1',AgentId=1,AgentIdForHB=0,DiskDriveI=0,Filename='',"
         "Folder='',HighAlert='F',HotfixNum='',InLiveView='F',IPAddress='',JobType=6,LastResultSuccess='T',"
         "LastRunTime=CURRENT_TIMESTAMP,LastSuccessfulResult=CURRENT_TIMESTAMP,LiveViewDesc='',Name='Job',"
         "NextRunTime=CURRENT_TIMESTAMP,NotifyOnFailure='F',PingAttempts=0,RenotifyOnFailure='F',"
         "RenotifyOnFailureEvery=0,RenotifyOnFailureTime=CURRENT_TIMESTAMP,RunEveryDurationType=0,"
         "RunEveryXMinutes=5,RunEveryXSeconds=0,RunEveryXMinutesA=0,Selected='T',HLService='',Website='' "
         "WHERE Id = " + std::to_string(jobId);
}

}  // namespace harlune::bench
