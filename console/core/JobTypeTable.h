#pragma once
// One table of the job types: the captions the job list shows, the type image, and the image
// that the alarm list gives the job cell of an alarm of that type.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/model/HLJob.h"

namespace harlune::core {

inline constexpr int32_t kJobTypePing = 1;
inline constexpr int32_t kJobTypeHeartbeat = 13;

struct TJobTypeInfo {
  int32_t JobType;
  std::string_view Caption;         // written by the fills
  std::string_view RewriteCaption;  // written when one row is rewritten after an answer
  int32_t Image;
  int32_t AlarmImage;               // kNoImage: the alarm list sets none
};

std::span<const TJobTypeInfo> JobTypes();
// nullptr for a type that is none of 1 to 16.
const TJobTypeInfo* FindJobType(int32_t jobType);

enum class TCaptionKind { Fill, Rewrite };

// The type caption of the job; a ping job names its address. The type must be known.
std::string JobTypeCaption(const TJobTypeInfo& info, const model::THLJob& job, TCaptionKind kind);

}  // namespace harlune::core
