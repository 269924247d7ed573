/*
 * Checks how the OK gauge turns counts of succeeded and ticked jobs into a percentage, a colour
 * band and a text with one decimal. It also checks that JobsOKPercentage counts ticked jobs only.
 * The table test passes each percentage from OkPercentage straight to the colour and text
 * functions, so a rounding difference would show in all three.
 */
#include <gtest/gtest.h>

#include "console/core/OkGauge.h"
#include "ViewFixtures.h"

namespace harlune::core {
namespace {

struct GaugeCase {
  int64_t Succeeded;
  int64_t Ticked;
  double Percentage;
  TRgb Colour;
  const char* Text;
};

TEST(OkGauge, PercentageColourAndText) {
  // With zero ticked jobs the result is 100.0, with no division. OkPercentage already rounds to
  // one decimal (2/3 gives 66.7), so the band comes from the rounded value: 100.0 is success, 80.0
  // to 99.9 amber, and 79.9 or less failure.
  const GaugeCase cases[] = {
      {0, 0, 100.0, kSuccessColour, "100.0% OK"},
      {10, 10, 100.0, kSuccessColour, "100.0% OK"},
      {9, 10, 90.0, kAmberColour, "90.0% OK"},
      {3, 4, 75.0, kFailureColour, "75.0% OK"},
      {999, 1000, 99.9, kAmberColour, "99.9% OK"},  // 99.1 to 99.9 are amber, not failure
      {991, 1000, 99.1, kAmberColour, "99.1% OK"},
      {99, 100, 99.0, kAmberColour, "99.0% OK"},
      {4, 5, 80.0, kAmberColour, "80.0% OK"},
      {799, 1000, 79.9, kFailureColour, "79.9% OK"},
      {0, 7, 0.0, kFailureColour, "0.0% OK"},
      {1, 3, 33.3, kFailureColour, "33.3% OK"},
      {2, 3, 66.7, kFailureColour, "66.7% OK"},
      {49, 400, 12.2, kFailureColour, "12.2% OK"},  // 12.25: the tie goes to the even digit
      {51, 400, 12.8, kFailureColour, "12.8% OK"},  // 12.75
      {19999, 20000, 100.0, kSuccessColour, "100.0% OK"},  // 99.995 rounds up to 100.0
  };
  for (const GaugeCase& c : cases) {
    const double p = OkPercentage(c.Succeeded, c.Ticked);
    SCOPED_TRACE(std::to_string(c.Succeeded) + "/" + std::to_string(c.Ticked));
    EXPECT_DOUBLE_EQ(p, c.Percentage);
    EXPECT_EQ(OkGaugeColour(p), c.Colour);
    EXPECT_EQ(OkGaugeText(p, '.'), c.Text);
  }
  // The second argument is the decimal separator written into the text.
  EXPECT_EQ(OkGaugeText(90.0, ','), "90,0% OK");
}

TEST(OkGauge, CountsOnlyTickedJobs) {
  model::THLJobList jobs;
  for (int32_t i = 0; i < 10; ++i) {
    model::THLJob job = testing::MakeJob(i, "j", 6);
    job.Selected = i < 4;
    // Jobs 0 to 3 are ticked and only job 0 of these fails, so 3 of 4 gives 75.0; the failing
    // unticked jobs 4 and 8 are left out of the count.
    job.LastResultSuccess = i % 4 != 0;  // of the ticked 0..3, job 0 failed
    testing::AddJob(jobs, job);
  }
  EXPECT_DOUBLE_EQ(JobsOKPercentage(jobs), 75.0);
  // An empty list gives 100.0, matching the zero-ticked row of the table.
  EXPECT_DOUBLE_EQ(JobsOKPercentage(model::THLJobList{}), 100.0);
}

}  // namespace
}  // namespace harlune::core
