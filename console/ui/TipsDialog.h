#pragma once
// "Tip of the day": one tip from "tips.txt" beside the program, "Next" cycling through them, and
// the "Show tips at startup" box. Without the file the dialog opens empty.

#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>

#include "console/core/TipList.h"

namespace harlune::ui {

class TfrmTips : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmTips(QWidget* parent = nullptr, std::filesystem::path tipsFile = core::TipsFileBesideProgram());
  // Shows the dialog with the box set from showTips and copies the box back when it closes,
  // whichever way it closes.
  int Execute(bool& showTips);

  QCheckBox* chkShowTipsAtStartup;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowCurrentTip();

  std::filesystem::path TipsFile;
  core::TTipList Tips;
  bool LoadTried = false;
  QPlainTextEdit* memTips;
  QPushButton* btnNext;
  QPushButton* btnOK;
};

}  // namespace harlune::ui
