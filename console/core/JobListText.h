#pragma once
// The cell texts and the row style of the job list and the live view.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/core/ViewColours.h"
#include "console/model/DateTimeText.h"
#include "console/model/HLJob.h"

namespace harlune::core {

// A job whose type is none of 1 to 16 stops a fill or a row rewrite.
// The type caption as the fills write it, or as a row rewritten after an answer gets it.
enum class TCaptionKind { Fill, Rewrite };

class EUnknownJobType : public std::runtime_error {
 public:
  EUnknownJobType(int32_t jobType, std::string_view where);
};

inline constexpr std::string_view kWhereDisplayJobs = "TfrmMain.DisplayJobsFromFilter";
inline constexpr std::string_view kWhereRewriteJob = "TfrmMain.AddJobsToListView";

// The job's interval text; none for a duration kind other than minutes, hours or seconds.
std::optional<std::string> JobFrequencyText(const model::THLJob& job);
std::string JobLastRunText(const model::THLJob& job, const model::TDateTimeTextContext& context);
std::string JobNextRunText(const model::THLJob& job, const model::TDateTimeTextContext& context);
// The caption of a live-view tile: the live-view description, else the name.
std::string LiveViewCaption(const model::THLJob& job);

struct TJobRowTexts {
  bool Checked = false;
  std::string Caption;
  std::string TypeText;
  int32_t TypeImage = -1;
  std::optional<std::string> Frequency;
  std::string LastRun;
  std::string NextRun;
  std::string Agent;
};

// Raises EUnknownJobType naming `where` for an unknown type.
TJobRowTexts JobRowTexts(const model::THLJob& job, TCaptionKind kind, std::string_view where,
                         const model::TDateTimeTextContext& context);

// What the row drawing reads of the cached job (a job no longer cached reads as a new job).
struct TJobRowState {
  bool HighAlert = model::THLJob{}.HighAlert;
  bool LastResultSuccess = model::THLJob{}.LastResultSuccess;
  bool Selected = model::THLJob{}.Selected;
  bool HasAlarm = false;
};

enum class TForeground { Default, WindowText, Colour };

struct TRowStyle {
  std::optional<TRgb> Background;
  TForeground Foreground = TForeground::Default;
  TRgb ForegroundColour;
  int32_t Image = -1;
  bool Bold = false;
  friend bool operator==(const TRowStyle&, const TRowStyle&) = default;
};

// A ticked job whose last result failed stands out: on the failure colour when it is a
// high-alert job, else in it. The image tells alarm, success or failure.
TRowStyle JobRowStyle(const TJobRowState& state);

}  // namespace harlune::core
