#pragma once
// The console's image list: image numbers as the views use them, each an icon of the installed
// freedesktop theme or, where the theme has none, one the console draws itself.

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

namespace harlune::ui {

class TImageList {
 public:
  // size: the edge of the drawn fallback images in pixels (16 for lists, 32 for the live view).
  // Every icon is made once here; a running application with a GUI is needed.
  explicit TImageList(int size = 16);

  // The null icon for a number the list does not hold (and for -1, "no image").
  QIcon Icon(int32_t index) const;
  bool Holds(int32_t index) const;
  int Size() const { return Edge; }

  static std::span<const int32_t> Indexes();

 private:
  int Edge;
  std::unordered_map<int32_t, QIcon> Icons;
};

// The drawn image behind an image number, without looking at the icon theme.
QPixmap DrawListImage(int32_t index, int size);
// A rounded coloured plate with a short white text on it, drawn as the list's own images are.
QPixmap DrawPlateImage(QColor colour, const QString& text, int size);
// The application icon for an alarm count's icon number 1 to 10 (10 reads "9+").
QPixmap DrawAlarmIcon(int32_t iconNumber, int size);
// The icon in the file of that icon number ("images/" + number + ".ico" below the folder, the
// current folder by default); none when there is no such readable file.
std::optional<QIcon> LoadAlarmIconFile(int32_t iconNumber, const QString& folder = QStringLiteral("."));
// Writes the ten drawn alarm icons as "1.ico" to "10.ico" (48 pixels) into the folder;
// raises when one cannot be written.
void WriteAlarmIconFiles(const QString& folder);

}  // namespace harlune::ui
