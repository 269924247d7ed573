/*
 * Pins the per-job texts and styles the job list draws. JobRowTexts gives the type caption and
 * image, name, agent, tick and run cells for a caption kind, and takes an operation name that
 * appears in its errors. JobFrequencyText, JobLastRunText and JobNextRunText each give a single
 * cell, and JobRowStyle maps alert, result, tick and alarm to background, foreground and image.
 * Relative times are measured against FixedNow through FixedTextContext, so their texts stay
 * stable.
 */
#include <gtest/gtest.h>

#include "console/core/JobListText.h"
#include "console/core/JobTypeDescriptors.h"
#include "ViewFixtures.h"

namespace harlune::core {
namespace {

using testing::FixedNow;
using testing::FixedTextContext;
using testing::MakeJob;

// The Fill and Rewrite captions differ only for type 13 in the table below.
struct TypeCase {
  int32_t Type;
  const char* FillCaption;
  const char* RewriteCaption;
  int32_t Image;
};

TEST(JobListText, TypeCaptionsAndImagesOfEveryType) {
  const TypeCase cases[] = {
      {1, "Ping Host (10.1.2.3)", "Ping Host (10.1.2.3)", 22},
      {2, "File Must Exist", "File Must Exist", 28},
      {3, "File Must Not Exist", "File Must Not Exist", 39},
      {4, "Check Folder Size", "Check Folder Size", 16},
      {5, "Check UNC Location", "Check UNC Location", 15},
      {6, "Check Disk Space", "Check Disk Space", 14},
      {7, "Check File Size", "Check File Size", 38},
      {8, "Check CPU useage", "Check CPU useage", 20},
      {9, "Check Memory useage", "Check Memory useage", 18},
      {10, "Check Uptime", "Check Uptime", 21},
      {11, "Check File Age", "Check File Age", 40},
      {12, "Check Website", "Check Website", 41},
      {13, "Check Agent Heartbeat", "Check Agent", 42},
      {14, "Check Service is running", "Check Service is running", 70},
      {15, "Check Hotfix is installed", "Check Hotfix is installed", 71},
      {16, "Check Process is running", "Check Process is running", 72},
  };
  // One case per descriptor, types 1 to 16, so a new descriptor fails this test until it gets a
  // row.
  ASSERT_EQ(JobTypeDescriptors().size(), std::size(cases));
  for (const TypeCase& c : cases) {
    model::THLJob job = MakeJob(1, "job", c.Type);
    job.IPAddress = "10.1.2.3";
    const TJobRowTexts fill = JobRowTexts(job, TCaptionKind::Fill, kWhereDisplayJobs, FixedTextContext());
    const TJobRowTexts rewrite = JobRowTexts(job, TCaptionKind::Rewrite, kWhereRewriteJob, FixedTextContext());
    EXPECT_EQ(fill.TypeText, c.FillCaption) << c.Type;
    EXPECT_EQ(rewrite.TypeText, c.RewriteCaption) << c.Type;
    EXPECT_EQ(fill.TypeImage, c.Image) << c.Type;
  }
}

TEST(JobListText, UnknownTypeNamesTheOperation) {
  // Types 0, 17 and -3 lie outside 1..16. The message names the type number and, in brackets, the
  // operation chosen by the where argument: kWhereDisplayJobs or kWhereRewriteJob.
  for (int32_t type : {0, 17, -3}) {
    const model::THLJob job = MakeJob(1, "job", type);
    try {
      JobRowTexts(job, TCaptionKind::Fill, kWhereDisplayJobs, FixedTextContext());
      FAIL() << type;
    } catch (const EUnknownJobType& error) {
      EXPECT_EQ(std::string(error.what()),
                "Unable to determine JobType " + std::to_string(type) + " - [TfrmMain.DisplayJobsFromFilter]");
    }
    // If the error is caught as std::runtime_error, its text is checked and then rethrown, so
    // EXPECT_THROW still sees EUnknownJobType.
    EXPECT_THROW(
        {
          try {
            JobRowTexts(job, TCaptionKind::Rewrite, kWhereRewriteJob, FixedTextContext());
          } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(),
                         ("Unable to determine JobType " + std::to_string(type) + " - [TfrmMain.AddJobsToListView]")
                             .c_str());
            throw;
          }
        },
        EUnknownJobType);
  }
}

struct FrequencyCase {
  int32_t DurationType;
  int32_t Minutes;
  int32_t Seconds;
  std::optional<std::string> Text;
};

TEST(JobListText, FrequencyTable) {
  // Duration type 0 shows the minutes as given. Type 1 turns minutes into whole hours rounded
  // down, so 90 gives 1 and 59 gives 0. Type 2 shows RunEveryXSeconds. Any other type gives no
  // text, which the list model treats as keeping the old cell.
  const FrequencyCase cases[] = {
      {0, 15, 30, "15 minute(s)"},
      {1, 90, 30, "1 hour(s)"},
      {1, 120, 30, "2 hour(s)"},
      {1, 59, 30, "0 hour(s)"},
      {2, 15, 30, "30 seconds(s)"},
      {3, 15, 30, std::nullopt},
      {-1, 15, 30, std::nullopt},
  };
  for (const FrequencyCase& c : cases) {
    model::THLJob job = MakeJob(1, "job", 6);
    job.RunEveryDurationType = c.DurationType;
    job.RunEveryXMinutes = c.Minutes;
    job.RunEveryXSeconds = c.Seconds;
    EXPECT_EQ(JobFrequencyText(job), c.Text) << c.DurationType << "/" << c.Minutes;
  }
}

TEST(JobListText, LastAndNextRunCells) {
  const auto context = FixedTextContext();
  model::THLJob job = MakeJob(1, "job", 6);
  // The zero date time means never run and gives "Not run"; two hours before FixedNow reads "2
  // Hour(s) ago".
  job.LastRunTime = model::kZeroDateTime;
  EXPECT_EQ(JobLastRunText(job, context), "Not run");
  job.LastRunTime = FixedNow() - 2.0 / 24.0;
  EXPECT_EQ(JobLastRunText(job, context), "2 Hour(s) ago");

  job.Selected = true;
  job.NextRunTime = model::kZeroDateTime;
  EXPECT_EQ(JobNextRunText(job, context), "Not run");
  job.NextRunTime = FixedNow() + 1.0 / 24.0;
  // An hour after FixedNow reads "Today at 13:00:00"; once the job is unticked, "Not selected"
  // wins over any next run, even a zero one.
  EXPECT_EQ(JobNextRunText(job, context), "Today at 13:00:00");
  job.Selected = false;  // an unticked job whatever its next run
  EXPECT_EQ(JobNextRunText(job, context), "Not selected");
  job.NextRunTime = model::kZeroDateTime;
  EXPECT_EQ(JobNextRunText(job, context), "Not selected");
}

TEST(JobListText, RowTextsCarryNameAgentAndTick) {
  model::THLJob job = MakeJob(4, "Check Space on My C Drive", 6);
  job.Selected = false;
  job.Agent = "SERVER1";
  const TJobRowTexts texts = JobRowTexts(job, TCaptionKind::Fill, kWhereDisplayJobs, FixedTextContext());
  EXPECT_FALSE(texts.Checked);
  EXPECT_EQ(texts.Caption, "Check Space on My C Drive");
  EXPECT_EQ(texts.Agent, "SERVER1");
  EXPECT_EQ(texts.NextRun, "Not selected");
}

TEST(JobListText, LiveViewCaptionPrefersDescription) {
  model::THLJob job = MakeJob(4, "Name", 6);
  EXPECT_EQ(LiveViewCaption(job), "Name");
  job.LiveViewDesc = "Tile";
  EXPECT_EQ(LiveViewCaption(job), "Tile");
}

struct StyleCase {
  bool HighAlert;
  bool Success;
  bool Selected;
  bool HasAlarm;
  bool Background;
  TForeground Foreground;
  int32_t Image;
};

TEST(JobListText, RowStyleTable) {
  // Only a ticked, failed, high-alert job without an alarm gets the background. A ticked, failed,
  // low-alert job gets coloured text instead, and an unticked job is drawn with defaults. The
  // image is 36 on success and 37 on failure, while an alarm gives 30 whatever the result.
  const StyleCase cases[] = {
      {true, false, true, false, true, TForeground::WindowText, 37},
      {false, false, true, false, false, TForeground::Colour, 37},
      {true, false, false, false, false, TForeground::Default, 37},  // unticked: drawn normally
      {false, false, false, false, false, TForeground::Default, 37},
      {true, true, true, false, false, TForeground::Default, 36},
      {true, true, true, true, false, TForeground::Default, 30},  // an alarm whatever the result
      {false, false, true, true, false, TForeground::Colour, 30},
  };
  for (const StyleCase& c : cases) {
    const TRowStyle style = JobRowStyle({c.HighAlert, c.Success, c.Selected, c.HasAlarm});
    EXPECT_EQ(style.Background.has_value(), c.Background);
    if (style.Background) {
      EXPECT_EQ(*style.Background, kFailureColour);
    }
    EXPECT_EQ(style.Foreground, c.Foreground);
    if (style.Foreground == TForeground::Colour) {
      EXPECT_EQ(style.ForegroundColour, kFailureColour);
    }
    EXPECT_EQ(style.Image, c.Image);
  }
}

TEST(JobListText, MissingJobDrawsWithNewJobDefaults) {
  // A default TJobRowState is high alert, not successful and ticked, so a job missing from the
  // cache draws like a failed ticked job with image 37.
  const TJobRowState state;
  EXPECT_TRUE(state.HighAlert);
  EXPECT_FALSE(state.LastResultSuccess);
  EXPECT_TRUE(state.Selected);
  EXPECT_EQ(JobRowStyle(state).Image, 37);
}

TEST(ViewColours, WindowsValuesTurnIntoRedGreenBlue) {
  EXPECT_EQ(kFailureColour, (TRgb{250, 107, 137}));
  EXPECT_EQ(kSuccessColour, (TRgb{93, 200, 96}));
  EXPECT_EQ(kAmberColour, (TRgb{245, 187, 75}));
  EXPECT_EQ(kDiskUsedColour, (TRgb{92, 63, 156}));
  // Rgb24 packs red into the top byte: 250, 107 and 137 are 0xFA, 0x6B and 0x89, giving 0xFA6B89.
  EXPECT_EQ(kFailureColour.Rgb24(), 0xFA6B89u);
}

}  // namespace
}  // namespace harlune::core
