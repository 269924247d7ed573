/*
 * A Qt table model for either the job list or the live view. It holds one row of precomputed texts
 * per shown job and a multimap from job id to row index. Fill rebuilds every row inside a model
 * reset, UpdateJob rewrites the rows of one job, and CachesReloaded rebuilds State. The image and
 * colour roles come from the style of State's entry for a row's job id.
 */
#include "console/core/JobListModel.h"

#include <functional>
#include <utility>

#include "console/core/ListTexts.h"

namespace harlune::core {

namespace {

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

// Ends a model reset on every path, so a failed fill still leaves a consistent model.
class TResetGuard {
 public:
  explicit TResetGuard(std::function<void()> end) : End(std::move(end)) {}
  ~TResetGuard() { End(); }
  TResetGuard(const TResetGuard&) = delete;
  TResetGuard& operator=(const TResetGuard&) = delete;

 private:
  std::function<void()> End;
};

}  // namespace

TJobListModel::TJobListModel(TJobListKind kind, const model::THLJobList& jobCache,
                             const model::THLAlarmList& alarmCache, model::TDateTimeTextContext textContext,
                             QObject* parent)
    : QAbstractTableModel(parent), Kind(kind), State(jobCache, alarmCache), TextContext(std::move(textContext)) {}

void TJobListModel::SetCheckBoxesShown(bool shown) {
  if (ShowCheckBoxes == shown) return;
  ShowCheckBoxes = shown;
  // With no rows, index(-1, ...) would be invalid, so nothing is emitted. Only the check-state
  // role of the name column changes.
  if (!Rows.empty()) emit dataChanged(index(0, ColName), index(rowCount() - 1, ColName), {Qt::CheckStateRole});
}

void TJobListModel::Fill(const model::THLJobList& filteredJobs) {
  beginResetModel();
  // The guard is created after beginResetModel, so if JobRowTexts throws, RowsById still matches
  // whatever Rows holds and the reset is still ended.
  const TResetGuard guard([this] {
    IndexRows();
    endResetModel();
  });
  Rows.clear();
  State.Rebuild();
  for (const model::THLJob& job : filteredJobs) {
    if (Kind == TJobListKind::LiveView && !job.Selected) continue;
    TRow row{job.Id, JobRowTexts(job, TCaptionKind::Fill, kWhereDisplayJobs, TextContext)};
    if (Kind == TJobListKind::LiveView) row.Texts.Caption = LiveViewCaption(job);
    // After a fill every row has a frequency, which gives UpdateJob's keep-the-old-text rule a
    // value to fall back on.
    if (!row.Texts.Frequency) row.Texts.Frequency = std::string();
    Rows.push_back(std::move(row));
  }
}

void TJobListModel::UpdateJob(const model::THLJob& job) {
  // One id may own several rows, and each is rewritten and signalled. An id with no rows changes
  // nothing.
  const auto [first, last] = RowsById.equal_range(job.Id);
  if (first == last) return;
  TJobRowTexts texts = JobRowTexts(job, TCaptionKind::Rewrite, kWhereRewriteJob, TextContext);
  for (auto it = first; it != last; ++it) {
    TRow& row = Rows[static_cast<std::size_t>(it->second)];
    const std::optional<std::string> oldFrequency = row.Texts.Frequency;
    const std::string liveCaption = LiveViewCaption(job);
    row.Texts = texts;
    if (Kind == TJobListKind::LiveView) row.Texts.Caption = liveCaption;
    if (!row.Texts.Frequency) row.Texts.Frequency = oldFrequency;  // an unknown interval kind keeps the text
    emit dataChanged(index(it->second, 0), index(it->second, JobColumnCount - 1));
  }
}

void TJobListModel::CachesReloaded() {
  State.Rebuild();
  if (!Rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, JobColumnCount - 1));
}

int32_t TJobListModel::JobIdAt(int row) const {
  return row >= 0 && row < rowCount() ? Rows[static_cast<std::size_t>(row)].Id : -1;
}

// Picks the smallest row index among the matches without relying on the multimap's order, and
// returns -1 for an unknown id.
int TJobListModel::RowOfJob(int32_t jobId) const {
  const auto [first, last] = RowsById.equal_range(jobId);
  int best = -1;
  for (auto it = first; it != last; ++it)
    if (best < 0 || it->second < best) best = it->second;
  return best;
}

void TJobListModel::IndexRows() {
  RowsById.clear();
  for (std::size_t i = 0; i < Rows.size(); ++i) RowsById.emplace(Rows[i].Id, static_cast<int>(i));
}

int TJobListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int TJobListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : JobColumnCount; }

QVariant TJobListModel::CellText(const TRow& row, int column) const {
  switch (column) {
    case ColName: return ToQString(row.Texts.Caption);
    case ColType: return ToQString(row.Texts.TypeText);
    case ColFrequency: return ToQString(row.Texts.Frequency.value_or(std::string()));
    case ColLastRun: return ToQString(row.Texts.LastRun);
    case ColNextRun: return ToQString(row.Texts.NextRun);
    case ColAgent: return ToQString(row.Texts.Agent);
    default: return {};
  }
}

QVariant TJobListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= JobColumnCount) return {};
  const TRow& row = Rows[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole: return CellText(row, index.column());
    case JobIdRole: return row.Id;
    case Qt::CheckStateRole:
      if (index.column() != ColName || Kind != TJobListKind::JobList || !ShowCheckBoxes) return {};
      return row.Texts.Checked ? Qt::Checked : Qt::Unchecked;
    default: break;
  }
  // Other roles are empty. For images, the type column shows the row's type image, the name column
  // shows the state style's image, and other columns show none. The colour roles apply to every
  // column.
  if (role != ImageIndexRole && role != ForegroundRgbRole && role != WindowTextForegroundRole &&
      role != BackgroundRgbRole)
    return {};
  if (role == ImageIndexRole && index.column() == ColType) return row.Texts.TypeImage;
  if (role == ImageIndexRole && index.column() != ColName) return {};
  const TRowStyle style = JobRowStyle(State.State(row.Id));
  switch (role) {
    case ImageIndexRole: return style.Image;
    case ForegroundRgbRole:
      // The colour appears only when the style asks for one; WindowText is sent as a plain true
      // flag instead.
      return style.Foreground == TForeground::Colour ? QVariant(style.ForegroundColour.Rgb24()) : QVariant();
    case WindowTextForegroundRole: return style.Foreground == TForeground::WindowText ? QVariant(true) : QVariant();
    case BackgroundRgbRole: return style.Background ? QVariant(style.Background->Rgb24()) : QVariant();
    default: return {};
  }
}

QVariant TJobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= JobColumnCount) return {};
  return QString::fromUtf8(JobListColumns()[static_cast<std::size_t>(section)].Caption);
}

Qt::ItemFlags TJobListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() == ColName && Kind == TJobListKind::JobList && ShowCheckBoxes) result |= Qt::ItemIsUserCheckable;
  return result;
}

bool TJobListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // The flags test requires the job list kind and shown check boxes, so the live view never
  // accepts a check.
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != ColName ||
      !(flags(index) & Qt::ItemIsUserCheckable))
    return false;
  TRow& row = Rows[static_cast<std::size_t>(index.row())];
  // A partially checked value counts as unchecked.
  const bool checked = value.toInt() == Qt::Checked;
  // An unchanged state returns false and emits no signals.
  if (checked == row.Texts.Checked) return false;
  row.Texts.Checked = checked;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  emit JobCheckToggled(row.Id, index.row());
  return true;
}

}  // namespace harlune::core
