#pragma once
// The main window's real-time log ("Real-time log details"): lines in memory only, newest last,
// bounded by the settings block's GUILogEntryHist. Each line has a time text, its text, a row image
// and a sub-item image (image list indexes; the view maps them to icons).
//
// Main thread only. Adding a line never processes pending events: a view bound to this model shows
// the line when the event loop next runs.

#include <QAbstractTableModel>

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "console/core/OneLineText.h"
#include "console/core/ViewImages.h"
#include "console/core/ViewRoles.h"
#include "console/model/DateTimeText.h"

namespace harlune::model {
class THLAdminCB;
}

namespace harlune::core {

struct TLogLine {
  std::string TimeText;  // the time of day it was added, long time format, no date
  std::string Text;
  int ImageIndex = kNoImage;         // by kind (and, for job lines, success and job type)
  int SubItemImageIndex = kNoImage;  // 43 general, 75 deployment, by job type for job lines
};

// The kind of a line, which picks its image: something sent to an agent, an agent's answer (or
// another report), a notice (a problem, a skipped job, the shutdown). Kinds of other values
// come from deployment progress and show the notice's image.
enum TLogKind : int { kLogSent = 0, kLogAnswer = 1, kLogNotice = 2 };

// The images of a line, as pure functions of its arguments.
int GeneralLineImage(int kind);
int JobLineImage(int kind, int jobType, bool success);
// The job list's type image for a job line; kNoImage for type 5 and unknown types.
int JobLineSubItemImage(int jobType);
inline constexpr int kGeneralSubItemImage = 43;
inline constexpr int kDeploySubItemImage = 75;

class TLogList : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { TimeColumn = 0, DetailsColumn = 1, ColumnCount = 2 };
  // ImageIndexRole (ViewRoles.h) gives a cell's image number, absent for none: column 0 the row
  // image, column 1 the sub-item image. Qt::DisplayRole gives the texts.

  // The bound is read from settings.GUILogEntryHist at every added line.
  TLogList(const model::THLAdminCB& settings, model::TDateTimeTextContext timeText, QObject* parent = nullptr);

  void AddLogEntry(int kind, const std::string& text);
  void AddDeployLogEntry(int kind, const std::string& text);
  void AddJobLogEntry(int kind, int jobType, bool success, const std::string& text);

  int Count() const { return static_cast<int>(Lines.size()); }
  const TLogLine& Line(int index) const { return Lines.at(static_cast<std::size_t>(index)); }
  const TLogLine& Newest() const { return Lines.back(); }
  // The time text a line added at that time gets.
  std::string TimeTextOf(model::TDateTime time) const { return model::TimeToStr(time, TimeText.Format); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 signals:
  // After every added line, so the view can make the newest row visible.
  void NewestLineAdded(int row);

 private:
  void Append(std::string text, int imageIndex, int subItemImageIndex);

  const model::THLAdminCB& Settings;
  model::TDateTimeTextContext TimeText;
  std::deque<TLogLine> Lines;
};

}  // namespace harlune::core
