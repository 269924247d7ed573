/*
 * Translates the core list model's own roles into Qt's display roles on the way to the view. Every
 * other role, and any row whose core role is unset, passes through from the source unchanged.
 */
#include "console/ui/ImageListProxyModel.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QPalette>

#include "console/core/JobListModel.h"

namespace harlune::ui {

TImageListProxyModel::TImageListProxyModel(const TImageList& images, QObject* parent)
    : QIdentityProxyModel(parent), Images(images) {}

QVariant TImageListProxyModel::data(const QModelIndex& index, int role) const {
  const auto source = [&](int sourceRole) { return QIdentityProxyModel::data(index, sourceRole); };
  switch (role) {
    case Qt::DecorationRole: {
      const QVariant image = source(core::ImageIndexRole);
      // A number the image list lacks gives a null icon, not the source's decoration.
      return image.isValid() ? QVariant(Images.Icon(image.toInt())) : source(role);
    }
    case Qt::ForegroundRole: {
      // The window-text flag wins over an RGB value and takes its colour from the application
      // palette at the time of the call.
      if (source(core::WindowTextForegroundRole).toBool())
        return QBrush(QApplication::palette().color(QPalette::WindowText));
      const QVariant rgb = source(core::ForegroundRgbRole);
      return rgb.isValid() ? QVariant(QBrush(QColor::fromRgb(rgb.toUInt()))) : source(role);
    }
    case Qt::BackgroundRole: {
      const QVariant rgb = source(core::BackgroundRgbRole);
      return rgb.isValid() ? QVariant(QBrush(QColor::fromRgb(rgb.toUInt()))) : source(role);
    }
    case Qt::FontRole: {
      if (!source(core::BoldRole).toBool()) return source(role);
      QFont font;
      font.setBold(true);
      return font;
    }
    default: return source(role);
  }
}

}  // namespace harlune::ui
