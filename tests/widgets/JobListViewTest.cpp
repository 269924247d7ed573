// The job list model in a real tree view: a click on a check box toggles its job once, a fill
// toggles nothing, and the proxy turns image numbers and colours into icons and brushes.
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "console/core/JobFilter.h"
#include "console/core/JobListModel.h"
#include "console/ui/ImageList.h"
#include "console/ui/ImageListProxyModel.h"

namespace harlune::ui {
namespace {

// Builds a type 6 job with the given Id, name and tick state; the other fields keep their
// defaults.
model::THLJob Job(int32_t id, const std::string& name, bool selected) {
  model::THLJob job;
  job.Id = id;
  job.Name = name;
  job.JobType = 6;
  job.Selected = selected;
  return job;
}

// Fixture with five jobs, Ids 1 to 5, of which only Id 3 (row 2) starts unticked. They are shown
// with check boxes through the image proxy in a tree view. Toggled records each Id the model
// reports through JobCheckToggled.
class JobListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t i = 0; i < 5; ++i) Cache.Add(std::make_unique<model::THLJob>(Job(i + 1, "job " + std::to_string(i), i != 2)));
    // The empty filter keeps all five jobs, as the row count below shows; each test calls Fill
    // itself, so it decides when rows appear.
    core::FilterJobs(Cache, "", Filtered);
    Model.SetCheckBoxesShown(true);
    QObject::connect(&Model, &core::TJobListModel::JobCheckToggled, [this](int32_t id, int) { Toggled.push_back(id); });
    Proxy.setSourceModel(&Model);
    View.setModel(&Proxy);
    View.setRootIsDecorated(false);
    View.resize(600, 300);
    View.show();
    // The view must be exposed before clicking, because visualRect and mouse events need a
    // laid-out viewport.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
  }

  void ClickCheckBox(int row) {
    const QModelIndex index = Proxy.index(row, 0);
    View.scrollTo(index);
    const QRect rect = View.visualRect(index);
    // The check box sits at the left of the first cell.
    const QPoint at(rect.left() + View.style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2 + 3, rect.center().y());
    QTest::mouseClick(View.viewport(), Qt::LeftButton, {}, at);
  }

  // Model refers to Cache and Alarms, and Proxy to Images, and members are built in declaration
  // order, so these must stay declared before their users.
  model::THLJobList Cache;
  model::THLAlarmList Alarms;
  model::THLJobList Filtered;
  core::TJobListModel Model{core::TJobListKind::JobList, Cache, Alarms};
  TImageList Images;
  TImageListProxyModel Proxy{Images};
  QTreeView View;
  std::vector<int32_t> Toggled;
};

TEST_F(JobListViewTest, ACheckBoxClickTogglesItsJobOnce) {
  Model.Fill(Filtered);
  ASSERT_EQ(Proxy.rowCount(), 5);
  // Row 2 holds Id 3, the unticked job: one click gives one toggle and ticks it, and a second
  // click toggles again and unticks it.
  ClickCheckBox(2);
  ASSERT_EQ(Toggled, std::vector<int32_t>{3});
  EXPECT_EQ(Proxy.index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  ClickCheckBox(2);
  EXPECT_EQ(Toggled, (std::vector<int32_t>{3, 3}));
  EXPECT_EQ(Proxy.index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(JobListViewTest, FillsToggleNothing) {
  // Three fills in a row and a short wait: filling must emit no JobCheckToggled and must leave the
  // tick as it was.
  for (int i = 0; i < 3; ++i) Model.Fill(Filtered);
  QTest::qWait(20);
  EXPECT_TRUE(Toggled.empty());
  EXPECT_EQ(Proxy.index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(JobListViewTest, NoCheckBoxesForAReadOnlyUser) {
  // With check boxes hidden, the first column reports no check state at all, and a click where the
  // box would be toggles nothing.
  Model.SetCheckBoxesShown(false);
  Model.Fill(Filtered);
  ClickCheckBox(1);
  EXPECT_TRUE(Toggled.empty());
  EXPECT_FALSE(Proxy.index(1, 0).data(Qt::CheckStateRole).isValid());
}

TEST_F(JobListViewTest, ProxyGivesIconsAndBrushes) {
  Model.Fill(Filtered);
  const QModelIndex name = Proxy.index(0, 0);
  EXPECT_FALSE(name.data(Qt::DecorationRole).value<QIcon>().isNull());          // status image 37
  EXPECT_FALSE(Proxy.index(0, 1).data(Qt::DecorationRole).value<QIcon>().isNull());  // type image 14
  EXPECT_FALSE(Proxy.index(0, 2).data(Qt::DecorationRole).isValid());
  // A ticked high-alert job that failed: on the failure colour.
  EXPECT_EQ(name.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(250, 107, 137));
  // Row 2 is the unticked job, and it gets no background at all.
  EXPECT_FALSE(Proxy.index(2, 0).data(Qt::BackgroundRole).isValid());  // unticked
  QImage image(View.size(), QImage::Format_ARGB32);
  View.render(&image);
  EXPECT_FALSE(image.isNull());
}

// In the live view kind only ticked jobs become rows. Of four jobs, "job 0" and "job 2" are
// ticked, so there are two rows and the second is "job 2". A 32-pixel image list makes the proxy
// hand out 32 by 32 icons.
TEST(LiveView, IconModeShowsTickedJobsAsLargeTiles) {
  model::THLJobList cache;
  model::THLAlarmList alarms;
  for (int32_t i = 0; i < 4; ++i) cache.Add(std::make_unique<model::THLJob>(Job(i + 1, "job " + std::to_string(i), i % 2 == 0)));
  model::THLJobList filtered;
  core::FilterJobs(cache, "", filtered);
  core::TJobListModel model(core::TJobListKind::LiveView, cache, alarms);
  const TImageList large(32);
  TImageListProxyModel proxy(large);
  proxy.setSourceModel(&model);
  QListView view;
  view.setViewMode(QListView::IconMode);
  view.setIconSize(QSize(32, 32));
  view.setModel(&proxy);
  model.Fill(filtered);
  view.resize(400, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_EQ(proxy.rowCount(), 2);
  EXPECT_EQ(proxy.index(1, 0).data().toString(), "job 2");
  EXPECT_EQ(proxy.index(0, 0).data(Qt::DecorationRole).value<QIcon>().actualSize(QSize(32, 32)), QSize(32, 32));
  QImage image(view.size(), QImage::Format_ARGB32);
  view.render(&image);
  EXPECT_FALSE(image.isNull());
}

TEST(ImageList, EveryNumberTheViewsUseHasAnImage) {
  const TImageList images(16);
  // Each image number the list views use must have a 16-pixel icon and must draw at 32 pixels; -1
  // and 99 give null icons.
  for (int32_t index : {14, 15, 16, 18, 20, 21, 22, 23, 27, 28, 30, 36, 37, 38, 39, 40, 41, 42, 44, 45, 46, 50, 59,
                        60, 64, 70, 71, 72, 76}) {
    EXPECT_TRUE(images.Holds(index)) << index;
    EXPECT_FALSE(images.Icon(index).isNull()) << index;
    EXPECT_EQ(DrawListImage(index, 32).size(), QSize(32, 32)) << index;
  }
  EXPECT_TRUE(images.Icon(-1).isNull());
  EXPECT_TRUE(images.Icon(99).isNull());
  EXPECT_EQ(DrawAlarmIcon(10, 32).size(), QSize(32, 32));
}

TEST(ImageList, AlarmIconFilesRoundTrip) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The files are written into an "images" folder under the temporary folder, while loading is
  // given the temporary folder itself; numbers 1 to 10 then load, and 11 stays absent.
  EXPECT_FALSE(LoadAlarmIconFile(1, folder.path()));  // a missing file is no error
  WriteAlarmIconFiles(folder.filePath("images"));
  for (int32_t number = 1; number <= 10; ++number) {
    const auto icon = LoadAlarmIconFile(number, folder.path());
    ASSERT_TRUE(icon) << number;
    EXPECT_FALSE(icon->pixmap(32).isNull()) << number;
  }
  EXPECT_FALSE(LoadAlarmIconFile(11, folder.path()));
}

}  // namespace
}  // namespace harlune::ui
