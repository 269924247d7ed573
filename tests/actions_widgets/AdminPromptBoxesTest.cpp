/*
 * Opens each start-up prompt of TAdminPromptBoxes and cancels the dialog it shows, checking the
 * dialog's class and that the prompt reports the cancel as false.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

#include "console/model/HLAdminCB.h"
#include "console/model/HLUser.h"
#include "console/ui/AdminPromptBoxes.h"

namespace harlune::ui {
namespace {

// Cancels the next modal dialog once it shows and returns its class name.
std::string CancelNextDialog(const std::function<void()>& open) {
  std::string shown;
  QTimer timer;
  timer.setInterval(20);
  // Polls every 20 ms. open() blocks in the dialog's modal loop, where these timeouts still
  // arrive, and returns once reject closes the dialog. If no modal dialog shows, shown stays
  // empty.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      shown = dialog->metaObject()->className();
      dialog->reject();
    }
  });
  timer.start();
  open();
  return shown;
}

TEST(AdminPromptBoxes, EachStartUpPromptOpensItsDialogAndReportsCancel) {
  QWidget window;
  TAdminPromptBoxes prompts(&window);
  model::THLAdminCB settings;
  model::THLUser user;
  bool flag = true;
  struct TCase {
    const char* Dialog;
    std::function<bool()> Run;
  };
  const TCase cases[] = {
      {"harlune::ui::TfrmDBWizard", [&] { return prompts.RunDatabaseWizard(flag); }},
      {"harlune::ui::TfrmAdminSettings", [&] { return prompts.RunSettingsDialog(settings, true, true); }},
      {"harlune::ui::TfrmUserProperties", [&] { return prompts.RunFirstUserDialog(user); }},
  };
  for (const TCase& c : cases) {
    // Starts true, so only a false return from the prompt passes.
    bool accepted = true;
    EXPECT_EQ(CancelNextDialog([&] { accepted = c.Run(); }), c.Dialog);
    EXPECT_FALSE(accepted) << c.Dialog;
  }
  EXPECT_EQ(CancelNextDialog([&] { prompts.RunTipsDialog(flag); }), "harlune::ui::TfrmTips");
}

}  // namespace
}  // namespace harlune::ui
