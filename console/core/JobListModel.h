#pragma once
// The job list and the live view as one table model over the filtered jobs. A row keeps its
// job's Id and texts; its colours and status image come from the cached job and the alarm cache
// when it is painted. Images are numbers of the main image list and colours plain RGB values,
// under the roles below; the view layer turns them into icons and brushes.

#include <QAbstractTableModel>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "console/core/JobListModelState.h"
#include "console/core/JobListText.h"
#include "console/core/ViewRoles.h"
#include "console/model/DateTimeText.h"
#include "console/model/HLAlarmList.h"
#include "console/model/HLJobList.h"

namespace harlune::core {

enum class TJobListKind {
  JobList,   // every filtered job, with check boxes for a user who may write
  LiveView,  // one tile per ticked job, captioned by its live-view description
};

enum TJobColumn : int { ColName = 0, ColType, ColFrequency, ColLastRun, ColNextRun, ColAgent, JobColumnCount };

class TJobListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The caches must outlive the model.
  TJobListModel(TJobListKind kind, const model::THLJobList& jobCache, const model::THLAlarmList& alarmCache,
                model::TDateTimeTextContext textContext = model::TDateTimeTextContext::System(),
                QObject* parent = nullptr);

  // Check boxes show only for a user who may write.
  void SetCheckBoxesShown(bool shown);
  bool CheckBoxesShown() const { return ShowCheckBoxes; }

  // Refills the rows from the filtered jobs in one reset. A job of an unknown type raises
  // EUnknownJobType; the rows before it stay. A fill never toggles a job.
  void Fill(const model::THLJobList& filteredJobs);
  // Rewrites the rows of that job from the record (the caller's, not kept); other rows, and a
  // job without a row, are left alone. Raises EUnknownJobType for an unknown type. An answer
  // rewrites the job list's row only; the live view changes with its next fill.
  void UpdateJob(const model::THLJob& job);
  // The alarm cache (or the job cache) was reloaded: rows are drawn from the new contents.
  void CachesReloaded();

  int32_t JobIdAt(int row) const;
  // The first row of the job, -1 when none.
  int RowOfJob(int32_t jobId) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A check-box change by the user: the row's box flips once and JobCheckToggled reports it.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  // The user ticked or unticked the job's box; the owner flips the stored job.
  void JobCheckToggled(int32_t jobId, int row);

 private:
  struct TRow {
    int32_t Id = -1;
    TJobRowTexts Texts;
  };

  QVariant CellText(const TRow& row, int column) const;
  void IndexRows();

  const TJobListKind Kind;
  const TJobStateIndex State;
  const model::TDateTimeTextContext TextContext;
  bool ShowCheckBoxes = false;
  std::vector<TRow> Rows;
  std::unordered_multimap<int32_t, int> RowsById;
};

}  // namespace harlune::core
