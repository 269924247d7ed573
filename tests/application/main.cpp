// Runs the tests inside the console's application object, on the offscreen platform unless the
// caller chose another.
#include <gtest/gtest.h>

#include "console/ui/AdminApplication.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  harlune::ui::TAdminApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
