/*
 * Shows one tip at a time from a tips file, which is read only on the dialog's first show. After a
 * load that succeeds, a random tip is displayed, and Next advances through the list. Execute
 * copies the caller's flag into the check box before exec and copies the box back afterwards,
 * whatever the result. An event filter on the tip text's viewport catches mouse presses so that
 * the focus goes back to OK.
 */
#include "console/ui/TipsDialog.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <utility>

namespace harlune::ui {

TfrmTips::TfrmTips(QWidget* parent, std::filesystem::path tipsFile) : QDialog(parent), TipsFile(std::move(tipsFile)) {
  setWindowTitle(QStringLiteral("Tip of the day"));
  setModal(true);
  auto* outer = new QVBoxLayout(this);

  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::StyledPanel);
  auto* panelLayout = new QHBoxLayout(panel);
  auto* picture = new QLabel(panel);
  // The standard information icon, drawn at 48 by 48 pixels.
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
  picture->setAlignment(Qt::AlignTop);
  panelLayout->addWidget(picture);
  auto* textColumn = new QVBoxLayout;
  auto* heading = new QLabel(QStringLiteral("Did you know..."), panel);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  textColumn->addWidget(heading);
  memTips = new QPlainTextEdit(panel);
  memTips->setObjectName(QStringLiteral("memTips"));
  memTips->setReadOnly(true);
  memTips->setFrameShape(QFrame::NoFrame);
  // The filter sits on the viewport because mouse presses on a QPlainTextEdit arrive there, not at
  // the edit itself.
  memTips->viewport()->installEventFilter(this);
  textColumn->addWidget(memTips);
  panelLayout->addLayout(textColumn, 1);
  outer->addWidget(panel, 1);

  auto* buttons = new QHBoxLayout;
  chkShowTipsAtStartup = new QCheckBox(QStringLiteral("Show tips at startup"), this);
  chkShowTipsAtStartup->setObjectName(QStringLiteral("chkShowTipsAtStartup"));
  btnNext = new QPushButton(QStringLiteral("Next"), this);
  btnNext->setObjectName(QStringLiteral("btnNext"));
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  buttons->addWidget(chkShowTipsAtStartup);
  buttons->addStretch(1);
  buttons->addWidget(btnNext);
  buttons->addWidget(btnOK);
  outer->addLayout(buttons);
  connect(btnNext, &QPushButton::clicked, this, [this] {
    // Next only advances the list and shows the new current tip.
    Tips.Next();
    ShowCurrentTip();
  });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  resize(460, 240);
}

int TfrmTips::Execute(bool& showTips) {
  chkShowTipsAtStartup->setChecked(showTips);
  const int result = exec();
  showTips = chkShowTipsAtStartup->isChecked();
  return result;
}

void TfrmTips::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // LoadTried makes sure the file is read at most once per dialog object, so a failed load is not
  // retried and a loaded list is not reshuffled on later shows.
  if (!LoadTried) {
    LoadTried = true;
    if (Tips.Load(TipsFile)) {
      Tips.ShowRandom();
      ShowCurrentTip();
    }
  }
  btnOK->setFocus(Qt::OtherFocusReason);
}

bool TfrmTips::eventFilter(QObject* watched, QEvent* event) {
  if (watched == memTips->viewport() && event->type() == QEvent::MouseButtonPress) {
    btnOK->setFocus(Qt::MouseFocusReason);
    // Returning true keeps the press away from the text edit, so the click neither places a cursor
    // nor selects text.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmTips::ShowCurrentTip() {
  // With no tips loaded, the text stays as it was, which is empty.
  if (Tips.Loaded()) memTips->setPlainText(QString::fromStdString(Tips.CurrentTip()));
}

}  // namespace harlune::ui
