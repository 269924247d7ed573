#pragma once
// The about box: product, version, web site, contact address and copyright line. The web site
// opens in the browser and the address in the mail program.

#include <QDialog>
#include <string>

#include "console/ui/CheckedDialog.h"
#include "console/ui/HelpKeyword.h"

namespace harlune::ui {

class TfrmGSAbout : public QDialog {
  Q_OBJECT
 public:
  // opener: how an address is opened (the default browser or mail program; tests record it).
  explicit TfrmGSAbout(QWidget* parent = nullptr, THelpOpener opener = {});
  int Execute(const std::string& product, const std::string& version, const std::string& email,
              const std::string& copyright);

 private:
  THelpOpener Open;
  QLabel* lblProduct;
  QLabel* lblSoftwareVersion;
  TClickableLabel* lblSoftwareWebsite;
  TClickableLabel* lblSoftwareEmail;
  QLabel* lblCopyright;
};

}  // namespace harlune::ui
