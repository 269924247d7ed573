// Every dialog's Help button opens its own page.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "console/ui/DatabaseWizard.h"
#include "console/ui/HelpKeyword.h"
#include "console/ui/LoginDialog.h"
#include "console/ui/RecordDialogs.h"
#include "console/ui/UserPropertiesDialog.h"
#include "tests/dialog_widgets/DialogDriver.h"

namespace harlune::ui {
namespace {

TEST(HelpButtons, EachDialogOpensItsPage) {
  TScriptedMessageBoxes boxes;
  struct Case {
    const char* page;
    std::function<std::unique_ptr<QDialog>()> make;
  };
  const Case cases[] = {
      {"html/hs60.htm", [&] { return std::make_unique<TfrmAgentProperties>(boxes); }},
      {"html/hs210.htm", [&] { return std::make_unique<TfrmFilterProperties>(boxes); }},
      {"html/hs60.htm", [&] { return std::make_unique<TfrmUserProperties>(boxes); }},
      {"html/hs305.htm", [&] { return std::make_unique<TfrmHLLogIn>(boxes); }},
      {"html/hs50.htm", [&] { return std::make_unique<TfrmDBWizard>(boxes); }},
  };
  std::vector<QUrl> opened;
  const THelpOpener previous = SetHelpOpener([&](const QUrl& url) { opened.push_back(url); });
  for (const Case& c : cases) {
    opened.clear();
    const std::unique_ptr<QDialog> dialog = c.make();
    testing::Click(*dialog, "btnHelp");
    ASSERT_EQ(opened.size(), 1u) << c.page;
    EXPECT_EQ(opened[0], HelpPageUrl(c.page)) << c.page;
  }
  SetHelpOpener(previous);
  EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
}  // namespace harlune::ui
