/*
 * Holds a fixed table of the sixteen job types with the job list's two captions, the type image
 * and the alarm list's image, and looks rows up by type number. FindJobType scans the table
 * linearly and returns a pointer into the static array, so the pointer stays valid for the
 * program's life. JobTypeCaption picks the fill or rewrite caption and adds the host address for
 * ping jobs.
 */
#include "console/core/JobTypeTable.h"

#include <algorithm>
#include <array>

#include "console/core/ViewImages.h"

namespace harlune::core {

namespace {

// Rows are in type order 1 to 16. Only type 13 has a rewrite caption that differs from its fill
// caption, and types 11 to 16 give the alarm list no image.
constexpr std::array<TJobTypeInfo, 16> kJobTypes{{
    {1, "Ping Host", "Ping Host", 22, 22},
    {2, "File Must Exist", "File Must Exist", 28, 18},
    {3, "File Must Not Exist", "File Must Not Exist", 39, 18},
    {4, "Check Folder Size", "Check Folder Size", 16, 16},
    {5, "Check UNC Location", "Check UNC Location", 15, 15},
    {6, "Check Disk Space", "Check Disk Space", 14, 14},
    {7, "Check File Size", "Check File Size", 38, 38},
    {8, "Check CPU useage", "Check CPU useage", 20, 20},
    {9, "Check Memory useage", "Check Memory useage", 18, 18},
    {10, "Check Uptime", "Check Uptime", 21, 21},
    {11, "Check File Age", "Check File Age", 40, kNoImage},
    {12, "Check Website", "Check Website", 41, kNoImage},
    {13, "Check Agent Heartbeat", "Check Agent", 42, kNoImage},
    {14, "Check Service is running", "Check Service is running", 70, kNoImage},
    {15, "Check Hotfix is installed", "Check Hotfix is installed", 71, kNoImage},
    {16, "Check Process is running", "Check Process is running", 72, kNoImage},
}};

}  // namespace

std::span<const TJobTypeInfo> JobTypes() { return kJobTypes; }

const TJobTypeInfo* FindJobType(int32_t jobType) {
  // A type outside the table, such as 0 or 17, gives nullptr, so callers must check before they
  // dereference.
  const auto found = std::find_if(kJobTypes.begin(), kJobTypes.end(),
                                  [jobType](const TJobTypeInfo& info) { return info.JobType == jobType; });
  return found == kJobTypes.end() ? nullptr : &*found;
}

std::string JobTypeCaption(const TJobTypeInfo& info, const model::THLJob& job, TCaptionKind kind) {
  std::string caption(kind == TCaptionKind::Fill ? info.Caption : info.RewriteCaption);
  // For a ping job whose IPAddress is "host1", the fill caption becomes "Ping Host (host1)". Every
  // other type gets the bare caption.
  if (info.JobType == kJobTypePing) caption += " (" + job.IPAddress + ")";
  return caption;
}

}  // namespace harlune::core
