/*
 * Gives the console's main actions icons drawn at run time from a table. A table entry either
 * takes an image from the supplied list and adds a white badge with the action's sign in its lower
 * right corner, or, when it has no list image, paints a coloured plate with the entry's text and
 * sign. ActionIcon draws one action at both list sizes into a QIcon, and SetActionImages does that
 * for every action in the table. Actions absent from the table get an empty icon.
 */
#include "console/ui/ActionImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <numbers>

#include "console/core/ViewImages.h"

namespace harlune::ui {

namespace {

using A = core::TMainAction;

// What an action does, drawn as a sign over its image.
enum class TSign { None, Add, Edit, Copy, Delete, Run, Refresh, Upgrade, On, Off, Info, Gear, Leave };

// PlateColour and PlateText are read only when ListImage is kNoImage.
struct TActionImage {
  A Action;
  int32_t ListImage;  // core::kNoImage: a plate of the action's own
  TSign Sign;         // on a list image a badge in its corner, on a plate the plate's picture
  QRgb PlateColour;
  const char* PlateText;
};

constexpr int32_t kImageConsolePCs = core::kImageViewOnlyPage;  // their actions belong to that page
constexpr int32_t kNone = core::kNoImage;

// Find returns the first row for an action, so a second row for the same action would be ignored.
constexpr TActionImage kActionImages[] = {
    {A::AddJob, core::kImageJobsPage, TSign::Add, 0, ""},
    {A::EditJob, core::kImageJobsPage, TSign::Edit, 0, ""},
    {A::CopyJob, core::kImageJobsPage, TSign::Copy, 0, ""},
    {A::DeleteJob, core::kImageJobsPage, TSign::Delete, 0, ""},
    {A::RunJobNow, core::kImageJobsPage, TSign::Run, 0, ""},
    {A::AddAlarmRule, core::kImageAlarmRulesPage, TSign::Add, 0, ""},
    {A::LiveView, core::kImageLiveViewPage, TSign::None, 0, ""},
    {A::RefreshJobs, core::kImageJobsPage, TSign::Refresh, 0, ""},
    {A::AddAgent, core::kImageAgent, TSign::Add, 0, ""},
    {A::EditAgent, core::kImageAgent, TSign::Edit, 0, ""},
    {A::DeleteAgent, core::kImageAgent, TSign::Delete, 0, ""},
    {A::UpgradeAgent, core::kImageAgent, TSign::Upgrade, 0, ""},
    {A::EnableAgentLogging, core::kImageAgent, TSign::On, 0, ""},
    {A::DisableAgentLogging, core::kImageAgent, TSign::Off, 0, ""},
    {A::GetAgentVersion, core::kImageAgent, TSign::Info, 0, ""},
    {A::EditAlarmRule, core::kImageAlarmRulesPage, TSign::Edit, 0, ""},
    {A::DeleteAlarmRule, core::kImageAlarmRulesPage, TSign::Delete, 0, ""},
    {A::ClearAlarm, core::kImageAlarm, TSign::Delete, 0, ""},
    {A::AddUser, core::kImageUser, TSign::Add, 0, ""},
    {A::EditUser, core::kImageUser, TSign::Edit, 0, ""},
    {A::DeleteUser, core::kImageUser, TSign::Delete, 0, ""},
    {A::AddFilter, core::kImageFilter, TSign::Add, 0, ""},
    {A::EditFilter, core::kImageFilter, TSign::Edit, 0, ""},
    {A::DeleteFilter, core::kImageFilter, TSign::Delete, 0, ""},
    {A::ClearFilter, core::kImageFilter, TSign::Off, 0, ""},
    {A::AddAdminPC, kImageConsolePCs, TSign::Add, 0, ""},
    {A::EditAdminPC, kImageConsolePCs, TSign::Edit, 0, ""},
    {A::DeleteAdminPC, kImageConsolePCs, TSign::Delete, 0, ""},
    {A::Settings, kNone, TSign::Gear, 0x546E7A, ""},
    {A::UpgradeDatabase, kNone, TSign::Upgrade, 0x5D4037, "DB"},
    {A::FileExit, kNone, TSign::Leave, 0xB71C1C, ""},
    {A::Help, kNone, TSign::None, 0x0277BD, "?"},
    {A::About, kNone, TSign::None, 0x00838F, "i"},
    {A::FollowOnFacebook, kNone, TSign::None, 0x1877F2, "f"},
    {A::FollowOnTwitter, kNone, TSign::None, 0x1DA1F2, "t"},
};

// Returns null for an action without a row, which ActionIcon turns into an empty icon.
const TActionImage* Find(A action) {
  const auto found = std::find_if(std::begin(kActionImages), std::end(kActionImages),
                                  [action](const TActionImage& image) { return image.Action == action; });
  return found == std::end(kActionImages) ? nullptr : &*found;
}

// Green for Add, Run and On, red for Delete, grey for Off and purple for Upgrade. Every other
// sign, such as Edit, Copy, Refresh, Info, Gear and Leave, gets blue.
QColor SignColour(TSign sign) {
  switch (sign) {
    case TSign::Add:
    case TSign::Run:
    case TSign::On: return QColor(0x2E7D32);
    case TSign::Delete: return QColor(0xC62828);
    case TSign::Off: return QColor(0x616161);
    case TSign::Upgrade: return QColor(0x6A1B9A);
    default: return QColor(0x1565C0);
  }
}

// The gear is one path: a disc of 0.68 radius, united with eight teeth 0.32 radius wide that reach
// from the rim inward to half the radius, with a hole of 0.3 radius cut out. For a 20-pixel area
// that gives a body of 6.8, teeth 3.2 wide spanning 10 to 5 from the centre, and a hole of 3.
void DrawGear(QPainter& painter, const QRectF& area, const QColor& colour) {
  const QPointF centre = area.center();
  const qreal radius = area.width() / 2;
  constexpr int kTeeth = 8;
  QPainterPath gear;
  gear.addEllipse(centre, radius * 0.68, radius * 0.68);
  for (int tooth = 0; tooth < kTeeth; ++tooth) {
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(tooth * 360.0 / kTeeth);
    QPainterPath rect;
    rect.addRect(QRectF(-radius * 0.16, -radius, radius * 0.32, radius * 0.5));
    gear = gear.united(turn.map(rect));
  }
  QPainterPath hole;
  hole.addEllipse(centre, radius * 0.3, radius * 0.3);
  painter.fillPath(gear.subtracted(hole), colour);
}

// Draws the sign into area with lines of the colour.
void DrawSign(QPainter& painter, TSign sign, const QRectF& area, const QColor& colour) {
  const qreal w = area.width();
  // The pen is a fifth of the area's width but at least 1.5, and the sign is drawn in r, which is
  // the area inset by that same fifth on every side. For a 10-pixel area the pen is 2 and r is 6
  // wide.
  QPen pen(colour, std::max<qreal>(1.5, w / 5), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const QRectF r = area.adjusted(w / 5, w / 5, -w / 5, -w / 5);
  switch (sign) {
    case TSign::None: break;
    case TSign::Add:
      painter.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
      painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
      break;
    case TSign::Delete:
    case TSign::Off:
      painter.drawLine(r.topLeft(), r.bottomRight());
      painter.drawLine(r.topRight(), r.bottomLeft());
      break;
    case TSign::Edit:
      painter.drawLine(r.bottomLeft(), r.topRight());
      break;
    case TSign::Copy:
      // Copy uses a thinner pen so the two overlapping squares stay distinct; each square is 0.7
      // of r, and the second is offset by 0.3.
      pen.setWidthF(std::max<qreal>(1.0, w / 8));
      painter.setPen(pen);
      painter.drawRect(QRectF(r.topLeft(), r.size() * 0.7));
      painter.drawRect(QRectF(r.topLeft() + QPointF(r.width() * 0.3, r.height() * 0.3), r.size() * 0.7));
      break;
    case TSign::Run:
      painter.setBrush(colour);
      painter.drawPolygon(QPolygonF({r.topLeft(), QPointF(r.right(), r.center().y()), r.bottomLeft()}));
      break;
    case TSign::Refresh: {
      // Qt angles are in sixteenths of a degree. The arc starts at 60 degrees and runs 280 degrees
      // counter-clockwise, leaving a gap, and the arrowhead sits at the 60-degree point; its y is
      // subtracted because screen y grows downward.
      painter.drawArc(r, 60 * 16, 280 * 16);
      const qreal angle = 60 * std::numbers::pi / 180;
      const QPointF end(r.center().x() + r.width() / 2 * std::cos(angle),
                        r.center().y() - r.height() / 2 * std::sin(angle));
      painter.drawLine(end, end + QPointF(-r.width() * 0.4, 0));
      painter.drawLine(end, end + QPointF(0, r.height() * 0.4));
      break;
    }
    case TSign::Upgrade:
      painter.drawLine(QPointF(r.center().x(), r.bottom()), QPointF(r.center().x(), r.top()));
      painter.drawPolyline(QPolygonF({QPointF(r.left(), r.center().y()), QPointF(r.center().x(), r.top()),
                                      QPointF(r.right(), r.center().y())}));
      break;
    case TSign::On:
      painter.drawPolyline(QPolygonF({QPointF(r.left(), r.center().y()), QPointF(r.center().x() - w * 0.05, r.bottom()),
                                      r.topRight()}));
      break;
    case TSign::Info:
      painter.drawPoint(QPointF(r.center().x(), r.top()));
      painter.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.4), QPointF(r.center().x(), r.bottom()));
      break;
    // The gear gets a larger area than the other signs: r widened by a tenth of w on each side.
    case TSign::Gear: DrawGear(painter, r.adjusted(-w / 10, -w / 10, w / 10, w / 10), colour); break;
    case TSign::Leave:
      painter.drawLine(QPointF(r.left(), r.top()), QPointF(r.left(), r.bottom()));
      painter.drawLine(QPointF(r.left() + w * 0.2, r.center().y()), QPointF(r.right(), r.center().y()));
      painter.drawPolyline(QPolygonF({QPointF(r.right() - r.width() * 0.35, r.top() + r.height() * 0.15),
                                      QPointF(r.right(), r.center().y()),
                                      QPointF(r.right() - r.width() * 0.35, r.bottom() - r.height() * 0.15)}));
      break;
  }
}

// A white disc in the lower right corner holding the sign.
void DrawBadge(QPixmap& pixmap, TSign sign) {
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The disc is 0.6 of the image width and is anchored to the bottom right. For a 16-pixel image
  // it is 9.6 across and starts at 6.4.
  const qreal edge = pixmap.width() * 0.6;
  const QRectF badge(pixmap.width() - edge, pixmap.height() - edge, edge, edge);
  painter.setPen(QPen(QColor(0x9E9E9E), 1));
  painter.setBrush(Qt::white);
  // Inset by half a pixel so the 1-pixel outline stays inside the pixmap.
  painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
  DrawSign(painter, sign, badge.adjusted(edge / 10, edge / 10, -edge / 10, -edge / 10), SignColour(sign));
}

QPixmap DrawActionImage(const TActionImage& image, const TImageList& images) {
  const int size = images.Size();
  if (image.ListImage != kNone) {
    QPixmap pixmap = images.Icon(image.ListImage).pixmap(size, size);
    // When the list yields no pixmap for that image, DrawListImage draws one at the same size.
    if (pixmap.isNull()) pixmap = DrawListImage(image.ListImage, size);
    if (image.Sign != TSign::None) DrawBadge(pixmap, image.Sign);
    return pixmap;
  }
  QPixmap pixmap = DrawPlateImage(QColor::fromRgb(image.PlateColour), QString::fromLatin1(image.PlateText), size);
  // A plate with no sign shows only its text, as Help and About do.
  if (image.Sign == TSign::None) return pixmap;
  if (*image.PlateText != '\0') {  // the plate names the thing; the sign says what happens to it
    DrawBadge(pixmap, image.Sign);
    return pixmap;
  }
  // A plate without text carries the sign itself, drawn in white over the plate inset by a tenth
  // of its size.
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawSign(painter, image.Sign, QRectF(pixmap.rect()).adjusted(size / 10.0, size / 10.0, -size / 10.0, -size / 10.0),
           Qt::white);
  return pixmap;
}

}  // namespace

// Draws the action at the small and the large list size so the icon holds both pixmaps.
QIcon ActionIcon(core::TMainAction action, const TImageList& small, const TImageList& large) {
  const TActionImage* image = Find(action);
  if (image == nullptr) return {};
  QIcon icon;
  icon.addPixmap(DrawActionImage(*image, small));
  icon.addPixmap(DrawActionImage(*image, large));
  return icon;
}

void SetActionImages(TMainActions& actions, const TImageList& small, const TImageList& large) {
  for (const TActionImage& image : kActionImages) {
    // Action is dereferenced unchecked, so it must return an action for every entry in the table.
    actions.Action(image.Action)->setIcon(ActionIcon(image.Action, small, large));
  }
}

}  // namespace harlune::ui
