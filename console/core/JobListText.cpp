/*
 * Derives a job row's texts from a cached job, and its colours and image from a TJobRowState.
 * JobRowTexts looks up the type descriptor, raising EUnknownJobType with the caller's place when
 * there is none, and fills the rest from the frequency and run-time helpers, with dates written
 * through the given context.
 */
#include "console/core/JobListText.h"

#include "console/core/JobTypeDescriptors.h"
#include "console/core/ViewImages.h"

namespace harlune::core {

EUnknownJobType::EUnknownJobType(int32_t jobType, std::string_view where)
    : std::runtime_error("Unable to determine JobType " + std::to_string(jobType) + " - [" + std::string(where) +
                         "]") {}

std::optional<std::string> JobFrequencyText(const model::THLJob& job) {
  switch (job.RunEveryDurationType) {
    case 0: return std::to_string(job.RunEveryXMinutes) + " minute(s)";
    // Whole hours only: 90 minutes shows "1 hour(s)".
    case 1: return std::to_string(job.RunEveryXMinutes / 60) + " hour(s)";
    // Kind 2 reads the seconds field, while kinds 0 and 1 both read the minutes field.
    case 2: return std::to_string(job.RunEveryXSeconds) + " seconds(s)";
    default: return std::nullopt;
  }
}

std::string JobLastRunText(const model::THLJob& job, const model::TDateTimeTextContext& context) {
  if (job.LastRunTime == model::kZeroDateTime) return "Not run";
  return model::DateTimeToAgeStr(job.LastRunTime, context);
}

std::string JobNextRunText(const model::THLJob& job, const model::TDateTimeTextContext& context) {
  // An unticked job reads "Not selected" even when a next run time is stored.
  if (!job.Selected) return "Not selected";
  if (job.NextRunTime == model::kZeroDateTime) return "Not run";
  return model::DateTimeToFriendlyStr(job.NextRunTime, context);
}

std::string LiveViewCaption(const model::THLJob& job) {
  return job.LiveViewDesc.empty() ? job.Name : job.LiveViewDesc;
}

TJobRowTexts JobRowTexts(const model::THLJob& job, TCaptionKind kind, std::string_view where,
                         const model::TDateTimeTextContext& context) {
  const TJobTypeDescriptor* row = FindJobTypeDescriptor(job.JobType);
  if (row == nullptr) throw EUnknownJobType(job.JobType, where);
  TJobRowTexts texts;
  texts.Checked = job.Selected;
  texts.Caption = job.Name;
  texts.TypeText = kind == TCaptionKind::Fill ? row->Caption : row->RewriteCaption;
  // A descriptor may ask for the job's IP address in brackets after the type caption.
  if (row->CaptionNamesHost) texts.TypeText += " (" + job.IPAddress + ")";
  texts.TypeImage = row->Image;
  texts.Frequency = JobFrequencyText(job);
  texts.LastRun = JobLastRunText(job, context);
  texts.NextRun = JobNextRunText(job, context);
  texts.Agent = job.Agent;
  return texts;
}

TRowStyle JobRowStyle(const TJobRowState& state) {
  TRowStyle style;
  // Only a ticked job whose last result failed gets a colour; every other row keeps the default
  // colours.
  if (!state.LastResultSuccess && state.Selected) {
    if (state.HighAlert) {
      style.Background = kFailureColour;
      style.Foreground = TForeground::WindowText;
    } else {
      style.Foreground = TForeground::Colour;
      style.ForegroundColour = kFailureColour;
    }
  }
  // An alarm hides the result image, whatever the last result was.
  style.Image = state.HasAlarm ? kImageAlarm : state.LastResultSuccess ? kImageLastRunSucceeded : kImageLastRunFailed;
  return style;
}

}  // namespace harlune::core
