#pragma once
// The subject and body of a notification e-mail.

#include <string>

namespace harlune::core {

inline constexpr const char* kProductWord = "Harlune";

// timeText is the notification's time of day (long time format, no date).
std::string NotificationSubject(const std::string& jobName, bool success, const std::string& timeText);
std::string NotificationBody(const std::string& jobName, bool success, const std::string& timeText);

}  // namespace harlune::core
