#pragma once
// Shows a core list model in a Qt view: image numbers become icons of an image list, plain RGB
// values become brushes, and the bold mark a bold font.

#include <QFont>
#include <QIdentityProxyModel>

#include "console/ui/ImageList.h"

namespace harlune::ui {

class TImageListProxyModel : public QIdentityProxyModel {
  Q_OBJECT

 public:
  // The image list must outlive the proxy.
  TImageListProxyModel(const TImageList& images, QObject* parent = nullptr);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  const TImageList& Images;
};

}  // namespace harlune::ui
