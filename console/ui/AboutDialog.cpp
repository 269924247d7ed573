/*
 * Builds a modal about dialog whose labels sit in a grid inside a sunken panel. The constructor
 * lays out the widgets and wires the clicks, and Execute fills in the texts before running the
 * dialog. Clicks on the website and e-mail labels go through the injected opener, which falls back
 * to QDesktopServices when none is given.
 */
#include "console/ui/AboutDialog.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "console/ui/BuildAddresses.h"

namespace harlune::ui {

namespace {

// Appends a row at the grid's current row count. With an empty caption the value spans both
// columns; otherwise the caption takes column 0 and the value takes column 1.
QLabel* AddRow(QGridLayout* grid, QWidget* parent, const QString& caption, QLabel* value, const char* name) {
  const int row = grid->rowCount();
  if (!caption.isEmpty()) grid->addWidget(new QLabel(caption, parent), row, 0);
  value->setObjectName(QString::fromLatin1(name));
  grid->addWidget(value, row, caption.isEmpty() ? 0 : 1, 1, caption.isEmpty() ? 2 : 1);
  return value;
}

TClickableLabel* MakeLink(QWidget* parent) {
  auto* label = new TClickableLabel(parent);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  label->setPalette(palette);
  QFont font = label->font();
  font.setUnderline(true);
  label->setFont(font);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

}  // namespace

TfrmGSAbout::TfrmGSAbout(QWidget* parent, THelpOpener opener) : QDialog(parent), Open(std::move(opener)) {
  // An empty opener is replaced here, so Open is always callable when a label is clicked.
  if (!Open) Open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  setWindowTitle(QStringLiteral("About"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* grid = new QGridLayout(panel);

  lblProduct = AddRow(grid, panel, {}, new QLabel(panel), "lblProduct");
  QFont bold = lblProduct->font();
  bold.setBold(true);
  lblProduct->setFont(bold);
  lblSoftwareVersion = AddRow(grid, panel, QStringLiteral("Version:"), new QLabel(panel), "lblSoftwareVersion");
  lblSoftwareWebsite = MakeLink(panel);
  AddRow(grid, panel, QStringLiteral("Website:"), lblSoftwareWebsite, "lblSoftwareWebsite");
  // The website text is fixed at construction, unlike the labels that Execute fills, and the click
  // handler opens whatever this label shows.
  lblSoftwareWebsite->setText(QString::fromUtf8(WebsiteUrl));
  lblSoftwareEmail = MakeLink(panel);
  AddRow(grid, panel, QStringLiteral("Email:"), lblSoftwareEmail, "lblSoftwareEmail");
  lblCopyright = AddRow(grid, panel, {}, new QLabel(panel), "lblCopyright");
  outer->addWidget(panel);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  outer->addWidget(ok, 0, Qt::AlignHCenter);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(lblSoftwareWebsite, &TClickableLabel::clicked, this, [this] { Open(QUrl(lblSoftwareWebsite->text())); });
  // The e-mail label holds only the address, so mailto: is prefixed when it is opened.
  connect(lblSoftwareEmail, &TClickableLabel::clicked, this,
          [this] { Open(QUrl(QStringLiteral("mailto:") + lblSoftwareEmail->text())); });
}

int TfrmGSAbout::Execute(const std::string& product, const std::string& version, const std::string& email,
                         const std::string& copyright) {
  lblProduct->setText(ToQt(product));
  lblSoftwareVersion->setText(ToQt(version));
  lblSoftwareEmail->setText(ToQt(email));
  lblCopyright->setText(ToQt(copyright));
  // Returns the exec result, which is Accepted when OK is pressed.
  return exec();
}

}  // namespace harlune::ui
