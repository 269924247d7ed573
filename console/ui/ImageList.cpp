/*
 * Backs each image number the views use with an icon. The table below pairs each number with a
 * freedesktop theme name and with the glyph and colour of a drawn fallback, and TImageList uses
 * the theme icon where the theme has one. The same plate drawing serves the list's fallbacks,
 * plates asked for by colour and text, and the alarm icons, which can also be written to and read
 * back from .ico files.
 */
#include "console/ui/ImageList.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "console/core/AlarmIndication.h"

namespace harlune::ui {

namespace {

// One row of the image table; Index is the number the views pass to TImageList::Icon.
struct TImageEntry {
  int32_t Index;
  const char* ThemeName;
  const char* Glyph;  // drawn on the coloured plate of the fallback
  QRgb Colour;
};

// Each Index appears once, so Find and the icon map resolve it to a single row. Several numbers
// may share a theme name, as 44 to 46 do, and then differ only in their drawn fallback.
constexpr std::array<TImageEntry, 35> kImages{{
    {14, "drive-harddisk", "D", 0x3A6EA5},
    {15, "folder-remote", "U", 0x6A5ACD},
    {16, "folder", "F", 0xC79A2E},
    {17, "go-next", ">", 0x1565C0},            // a command sent
    {18, "media-flash", "M", 0x2E8B57},
    {19, "media-playback-pause", "-", 0x9E9E9E},  // skipped, or a line of another kind
    {20, "utilities-system-monitor", "C", 0x8B4513},
    {21, "appointment-soon", "T", 0x4682B4},
    {22, "network-wired", "P", 0x1E90FF},
    {23, "computer", "A", 0x4F5B66},
    {27, "view-list-details", "J", 0x2F4F4F},
    {28, "text-x-generic", "E", 0x228B22},
    {30, "dialog-warning", "!", 0xD9363E},
    {36, "emblem-default", "+", 0x3FA34D},
    {37, "dialog-error", "x", 0xD9363E},
    {38, "document-properties", "S", 0x708090},
    {39, "edit-delete", "N", 0xB22222},
    {40, "document-open-recent", "G", 0x8A6D3B},
    {41, "web-browser", "W", 0x0077B6},
    {42, "network-transmit-receive", "H", 0xC2185B},
    {43, "dialog-information", "i", 0x546E7A},     // a general log line
    {44, "x-office-calendar", "d", 0x5C6BC0},
    {45, "x-office-calendar", "m", 0x3949AB},
    {46, "x-office-calendar", "w", 0x4E5FB8},
    {50, "system-users", "U", 0x00897B},
    {59, "edit-find", "?", 0x607D8B},
    {60, "preferences-system", "R", 0xEF6C00},
    {64, "system-lock-screen", "V", 0x757575},
    {66, "go-previous", "<", 0x2E7D32},            // an agent action answered
    {67, "go-up", "^", 0x1565C0},                  // an agent action sent
    {70, "system-run", "Sv", 0x5D4037},
    {71, "system-software-update", "Hf", 0x00838F},
    {72, "utilities-terminal", "Pr", 0x37474F},
    {75, "system-software-install", "In", 0x6A1B9A},  // a deployment line
    {76, "video-display", "L", 0x6D4C41},
}};

// Collects the table's numbers at compile time into a fixed array, so Indexes can hand out a span
// over static storage.
constexpr std::array<int32_t, kImages.size()> MakeIndexes() {
  std::array<int32_t, kImages.size()> indexes{};
  for (std::size_t i = 0; i < kImages.size(); ++i) indexes[i] = kImages[i].Index;
  return indexes;
}
constexpr std::array<int32_t, kImages.size()> kIndexes = MakeIndexes();

// A linear search over the table's rows; nullptr for a number the table lacks.
const TImageEntry* Find(int32_t index) {
  const auto found =
      std::find_if(kImages.begin(), kImages.end(), [index](const TImageEntry& e) { return e.Index == index; });
  return found == kImages.end() ? nullptr : &*found;
}

// A rounded coloured plate with a short white text on it.
QPixmap DrawPlate(QColor colour, const QString& text, int size) {
  // The transparent fill leaves only the rounded plate visible; at size 16 the inset is 1 pixel
  // and the corner radius 3.2.
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath plate;
  const qreal inset = size / 16.0;
  plate.addRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size / 5.0, size / 5.0);
  painter.fillPath(plate, colour);
  painter.setPen(colour.darker(140));
  painter.drawPath(plate);
  QFont font = painter.font();
  font.setBold(true);
  // Two-character glyphs get a smaller font: at 16 pixels one character is drawn at 9 pixels (16 ×
  // 0.62, truncated) and two at 7, never below 6.
  font.setPixelSize(std::max(6, static_cast<int>(size * (text.size() > 1 ? 0.45 : 0.62))));
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
  return pixmap;
}

}  // namespace

// Draws the fallback for every row even when the theme supplies the icon, then stores one icon per
// number. Holds and Icon answer only from this map, so the theme is consulted once, here.
TImageList::TImageList(int size) : Edge(size) {
  for (const TImageEntry& entry : kImages) {
    const QIcon drawn(DrawListImage(entry.Index, Edge));
    Icons.emplace(entry.Index, QIcon::hasThemeIcon(entry.ThemeName) ? QIcon::fromTheme(entry.ThemeName) : drawn);
  }
}

std::span<const int32_t> TImageList::Indexes() { return kIndexes; }

bool TImageList::Holds(int32_t index) const { return Icons.contains(index); }

QIcon TImageList::Icon(int32_t index) const {
  const auto found = Icons.find(index);
  return found == Icons.end() ? QIcon() : found->second;
}

QPixmap DrawListImage(int32_t index, int size) {
  const TImageEntry* entry = Find(index);
  if (entry == nullptr) return {};
  return DrawPlate(QColor::fromRgb(entry->Colour), QString::fromLatin1(entry->Glyph), size);
}

QPixmap DrawPlateImage(QColor colour, const QString& text, int size) { return DrawPlate(colour, text, size); }

// Every number from 10 up reads 9+: 3 draws a plate reading 3, 12 one reading 9+. The plate colour
// is the same for every number.
QPixmap DrawAlarmIcon(int32_t iconNumber, int size) {
  const QString text = iconNumber >= 10 ? QStringLiteral("9+") : QString::number(iconNumber);
  return DrawPlate(QColor(250, 107, 137), text, size);
}

// Gives none both when the file is missing and when Qt can read no image size from it.
std::optional<QIcon> LoadAlarmIconFile(int32_t iconNumber, const QString& folder) {
  const QString path =
      QDir(folder).filePath(QString::fromStdString(core::AlarmIconFileName(iconNumber)));
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QIcon icon(path);
  if (icon.availableSizes().isEmpty()) return std::nullopt;
  return icon;
}

void WriteAlarmIconFiles(const QString& folder) {
  // mkpath also succeeds when the folder already exists, so only a folder that cannot be created
  // raises.
  if (!QDir().mkpath(folder)) throw std::runtime_error("Unable to create the folder " + folder.toStdString());
  for (int32_t number = 1; number <= 10; ++number) {
    const QString path = QDir(folder).filePath(QString::number(number) + QStringLiteral(".ico"));
    // The format is named explicitly, so the ico writer is asked for whatever the path; when it
    // cannot write, write returns false and the loop raises.
    QImageWriter writer(path, "ico");
    // The writer keeps one image per file; the largest one scales down best.
    if (!writer.write(DrawAlarmIcon(number, 48).toImage()))
      throw std::runtime_error("Unable to write " + path.toStdString() + ": " + writer.errorString().toStdString());
  }
}

}  // namespace harlune::ui
