/*
 * Exercises TJobListModel, the Qt item model behind both the job list and the live view, over a
 * three-job cache filtered with an empty filter. Rows come from Fill with a filtered list, and
 * their texts are made at Fill or UpdateJob time. Style (alert, result, tick, alarm) is read from
 * the cache and alarm list whenever a cell is asked for, by job id rather than by position. Check
 * boxes exist only after SetCheckBoxesShown(true), and a user's check change emits JobCheckToggled
 * with the job id and row.
 */
#include <gtest/gtest.h>

#include "console/core/JobFilter.h"
#include "console/core/JobListModel.h"
#include "ViewFixtures.h"

namespace harlune::core {
namespace {

using testing::AddAlarm;
using testing::AddJob;
using testing::FixedTextContext;
using testing::MakeJob;

class JobListModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The three jobs cover one ticked job that has failed, one unticked ping job, and one ticked
    // heartbeat with a live view description and a successful last result.
    AddJob(Cache, MakeJob(1, "Check Space on My C Drive", 6));
    model::THLJob ping = MakeJob(2, "Ping gateway", 1);
    ping.IPAddress = "192.168.0.1";
    ping.Selected = false;
    AddJob(Cache, ping);
    model::THLJob beat = MakeJob(3, "Heartbeat", 13);
    beat.LiveViewDesc = "Beat tile";
    beat.LastResultSuccess = true;
    AddJob(Cache, beat);
    FilterJobs(Cache, "", Filtered);
  }

  // Reads one cell through the model's public index/data interface for the given role.
  QVariant Cell(const TJobListModel& m, int row, int column, int role = Qt::DisplayRole) {
    return m.data(m.index(row, column), role);
  }

  model::THLJobList Cache;
  model::THLAlarmList Alarms;
  model::THLJobList Filtered;
};

TEST_F(JobListModelTest, FillShowsEveryFilteredJobWithItsCells) {
  TJobListModel m(TJobListKind::JobList, Cache, Alarms, FixedTextContext());
  m.Fill(Filtered);
  ASSERT_EQ(m.rowCount(), 3);
  EXPECT_EQ(m.columnCount(), 6);
  EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Run - Name");
  EXPECT_EQ(m.headerData(5, Qt::Horizontal).toString(), "Agent");
  EXPECT_EQ(Cell(m, 1, ColName).toString(), "Ping gateway");
  EXPECT_EQ(Cell(m, 1, ColType).toString(), "Ping Host (192.168.0.1)");
  EXPECT_EQ(Cell(m, 1, ColType, ImageIndexRole).toInt(), 22);
  EXPECT_EQ(Cell(m, 1, ColNextRun).toString(), "Not selected");
  EXPECT_EQ(Cell(m, 1, ColAgent).toString(), "PC2");
  EXPECT_EQ(Cell(m, 2, ColType).toString(), "Check Agent Heartbeat");
  // The ColType cell carries each row's job id under JobIdRole, matching JobIdAt; RowOfJob gives
  // -1 for an id with no row.
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Cell(m, row, ColType, JobIdRole).toInt(), m.JobIdAt(row));
  EXPECT_EQ(m.RowOfJob(3), 2);
  EXPECT_EQ(m.RowOfJob(42), -1);
}

TEST_F(JobListModelTest, CheckBoxesOnlyForAWritingUser) {
  TJobListModel m(TJobListKind::JobList, Cache, Alarms, FixedTextContext());
  m.Fill(Filtered);
  // Before SetCheckBoxesShown(true) there is no check state, no checkable flag and setData
  // refuses; afterwards only the name column becomes checkable.
  EXPECT_FALSE(Cell(m, 0, ColName, Qt::CheckStateRole).isValid());
  EXPECT_FALSE(m.flags(m.index(0, ColName)) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(m.setData(m.index(0, ColName), Qt::Unchecked, Qt::CheckStateRole));
  m.SetCheckBoxesShown(true);
  EXPECT_TRUE(m.flags(m.index(0, ColName)) & Qt::ItemIsUserCheckable);
  EXPECT_EQ(Cell(m, 0, ColName, Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(Cell(m, 1, ColName, Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_FALSE(m.flags(m.index(0, ColType)) & Qt::ItemIsUserCheckable);
}

TEST_F(JobListModelTest, ACheckChangeTogglesOnceAndAFillNever) {
  TJobListModel m(TJobListKind::JobList, Cache, Alarms, FixedTextContext());
  m.SetCheckBoxesShown(true);
  std::vector<std::pair<int32_t, int>> toggles;
  QObject::connect(&m, &TJobListModel::JobCheckToggled,
                   [&](int32_t id, int row) { toggles.emplace_back(id, row); });
  m.Fill(Filtered);
  m.Fill(Filtered);
  // Fill never emits JobCheckToggled, however often it runs.
  EXPECT_TRUE(toggles.empty());

  // Job 2 starts unticked, so checking row 1 is a change: setData returns true and emits (2, 1)
  // once.
  EXPECT_TRUE(m.setData(m.index(1, ColName), Qt::Checked, Qt::CheckStateRole));
  ASSERT_EQ(toggles.size(), 1u);
  EXPECT_EQ(toggles[0], (std::pair<int32_t, int>{2, 1}));
  EXPECT_EQ(Cell(m, 1, ColName, Qt::CheckStateRole).toInt(), Qt::Checked);
  // The same state again is no new toggle; the texts wait for the next fill.
  EXPECT_FALSE(m.setData(m.index(1, ColName), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(toggles.size(), 1u);
  EXPECT_EQ(Cell(m, 1, ColNextRun).toString(), "Not selected");
}

TEST_F(JobListModelTest, RowsOfAFilteredListCarryTheirOwnJob) {
  model::THLJobList filtered;
  // A filter that leaves only job 2 puts it at row 0, and the toggle reports job 2, not the
  // cache's first job.
  FilterJobs(Cache, "Ping", filtered);
  TJobListModel m(TJobListKind::JobList, Cache, Alarms, FixedTextContext());
  m.SetCheckBoxesShown(true);
  std::vector<int32_t> ids;
  QObject::connect(&m, &TJobListModel::JobCheckToggled, [&](int32_t id, int) { ids.push_back(id); });
  m.Fill(filtered);
  ASSERT_EQ(m.rowCount(), 1);
  EXPECT_EQ(m.JobIdAt(0), 2);
  m.setData(m.index(0, ColName), Qt::Checked, Qt::CheckStateRole);
  EXPECT_EQ(ids, std::vector<int32_t>{2});
}

TEST_F(JobListModelTest, RewriteChangesOnlyThatJobsRow) {
  TJobListModel m(TJobListKind::JobList, Cache, Alarms, FixedTextContext());
  m.Fill(Filtered);
  model::THLJob beat = Cache.GetItem(2);
  beat.Name = "Heartbeat renamed";
  beat.RunEveryDurationType = 2;
  beat.RunEveryXSeconds = 45;
  // UpdateJob rewrites only the row holding that job id. The type text uses the Rewrite caption,
  // so the heartbeat shows "Check Agent" instead of "Check Agent Heartbeat".
  m.UpdateJob(beat);
  EXPECT_EQ(Cell(m, 2, ColType).toString(), "Check Agent");
  EXPECT_EQ(Cell(m, 2, ColName).toString(), "Heartbeat renamed");
  EXPECT_EQ(Cell(m, 2, ColFrequency).toString(), "45 seconds(s)");
  EXPECT_EQ(Cell(m, 0, ColName).toString(), "Check Space on My C Drive");

  beat.RunEveryDurationType = 7;  // an unknown interval kind keeps the old text
  m.UpdateJob(beat);
  EXPECT_EQ(Cell(m, 2, ColFrequency).toString(), "45 seconds(s)");

  model::THLJob absent = MakeJob(77, "absent", 2);
  // A job with no row is ignored; no row is added.
  m.UpdateJob(absent);
  EXPECT_EQ(m.rowCount(), 3);

  beat.JobType = 99;
  // An unknown job type makes UpdateJob throw EUnknownJobType.
  EXPECT_THROW(m.UpdateJob(beat), EUnknownJobType);
}

TEST_F(JobListModelTest, UnknownTypeStopsTheFillAndKeepsEarlierRows) {
  model::THLJobList filtered;
  AddJob(filtered, MakeJob(1, "a", 6));
  AddJob(filtered, MakeJob(5, "bad", 5 + 20));
  AddJob(filtered, MakeJob(3, "c", 13));
  TJobListModel m(TJobListKind::JobList, Cache, Alarms, FixedTextContext());
  // Fill throws at the first job of unknown type (25) and keeps the rows made before it, so job 3
  // after it never gets a row.
  EXPECT_THROW(m.Fill(filtered), EUnknownJobType);
  ASSERT_EQ(m.rowCount(), 1);
  EXPECT_EQ(m.RowOfJob(1), 0);
}

TEST_F(JobListModelTest, StyleComesFromTheCacheAndTheAlarms) {
  Cache.GetItem(0).HighAlert = false;  // ticked, failed, low alert: failure-coloured text
  TJobListModel m(TJobListKind::JobList, Cache, Alarms, FixedTextContext());
  m.Fill(Filtered);
  // A ticked, failed, low-alert job gets failure-coloured text and no background; the frequency
  // column carries no image.
  EXPECT_EQ(Cell(m, 0, ColAgent, ForegroundRgbRole).toUInt(), kFailureColour.Rgb24());
  EXPECT_FALSE(Cell(m, 0, ColAgent, BackgroundRgbRole).isValid());
  EXPECT_EQ(Cell(m, 0, ColName, ImageIndexRole).toInt(), 37);
  EXPECT_FALSE(Cell(m, 1, ColName, ForegroundRgbRole).isValid());  // unticked
  EXPECT_EQ(Cell(m, 2, ColName, ImageIndexRole).toInt(), 36);
  EXPECT_FALSE(Cell(m, 0, ColFrequency, ImageIndexRole).isValid());

  // A toggle in the cache shows at the next paint; an alarm after the caches were reloaded.
  Cache.GetItem(0).HighAlert = true;
  // With HighAlert set, the same row now shows the failure background with window-text foreground,
  // without any new Fill.
  EXPECT_EQ(Cell(m, 0, ColAgent, BackgroundRgbRole).toUInt(), kFailureColour.Rgb24());
  EXPECT_TRUE(Cell(m, 0, ColAgent, WindowTextForegroundRole).toBool());
  AddAlarm(Alarms, 10, 3);
  // The alarm on job 3 is only picked up after CachesReloaded.
  m.CachesReloaded();
  EXPECT_EQ(Cell(m, 2, ColName, ImageIndexRole).toInt(), 30);
}

TEST_F(JobListModelTest, ReloadedCacheIsNeverReadAtAStalePosition) {
  TJobListModel m(TJobListKind::JobList, Cache, Alarms, FixedTextContext());
  m.Fill(Filtered);
  Cache.Delete(0);  // job 3 moves from position 2 to 1; position 2 no longer exists
  EXPECT_EQ(Cell(m, 2, ColName, ImageIndexRole).toInt(), 36);
  Cache.Clear();
  EXPECT_EQ(Cell(m, 2, ColName, ImageIndexRole).toInt(), 37);  // not cached: a new job's defaults
  EXPECT_EQ(Cell(m, 2, ColName, BackgroundRgbRole).toUInt(), kFailureColour.Rgb24());
  // The job comes back with a reload of another size: found again.
  model::THLJob back = MakeJob(3, "Heartbeat", 13);
  back.LastResultSuccess = true;
  AddJob(Cache, MakeJob(8, "other", 6));
  AddJob(Cache, back);
  // Job 3 is now at position 1 of a two-job cache and is still found by its id.
  EXPECT_EQ(Cell(m, 2, ColName, ImageIndexRole).toInt(), 36);
}

TEST_F(JobListModelTest, LiveViewShowsTickedJobsAsTiles) {
  // The live view keeps only ticked jobs, so unticked job 2 gets no row. Captions prefer the live
  // view description, and no check box appears even when shown is requested.
  TJobListModel m(TJobListKind::LiveView, Cache, Alarms, FixedTextContext());
  m.SetCheckBoxesShown(true);
  m.Fill(Filtered);
  ASSERT_EQ(m.rowCount(), 2);
  EXPECT_EQ(Cell(m, 0, ColName).toString(), "Check Space on My C Drive");
  EXPECT_EQ(Cell(m, 1, ColName).toString(), "Beat tile");
  EXPECT_FALSE(Cell(m, 0, ColName, Qt::CheckStateRole).isValid());
  EXPECT_FALSE(m.flags(m.index(0, ColName)) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(m.setData(m.index(0, ColName), Qt::Unchecked, Qt::CheckStateRole));
}

}  // namespace
}  // namespace harlune::core
