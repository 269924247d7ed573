#pragma once
// Numbers of the images of the main image list that the views choose by rule (the type images
// live in the job type table).

#include <cstdint>

namespace harlune::core {

inline constexpr int32_t kNoImage = -1;
inline constexpr int32_t kImageJobsPage = 27;
inline constexpr int32_t kImageAgent = 23;
inline constexpr int32_t kImageAlarmRulesPage = 60;
inline constexpr int32_t kImageAlarm = 30;
inline constexpr int32_t kImageUser = 50;
inline constexpr int32_t kImageViewOnlyPage = 64;
inline constexpr int32_t kImageLiveViewPage = 76;
inline constexpr int32_t kImageFilter = 59;
inline constexpr int32_t kImageLastRunSucceeded = 36;
inline constexpr int32_t kImageLastRunFailed = 37;
inline constexpr int32_t kImageRangeDays = 44;
inline constexpr int32_t kImageRangeMonths = 45;
inline constexpr int32_t kImageRangeWeeks = 46;

}  // namespace harlune::core
