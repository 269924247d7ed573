// Errors that escape an event handler reach the error handler and the program runs on.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/ui/AdminApplication.h"
#include "tests/fixtures/WaitForEvents.h"

namespace harlune::testing {
namespace {

// Each call to registerEventType hands out a distinct type number, so these two never collide with
// each other or with Qt's own event types.
const QEvent::Type kThrowEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kCountEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Raises on one kind of posted event and counts the other kind.
class TThrowingObject : public QObject {
 public:
  int Counted = 0;

 protected:
  // Throwing from event() lets the exception leave Qt's dispatch, which the tests expect
  // TAdminApplication to pass to its error handler.
  bool event(QEvent* event) override {
    if (event->type() == kThrowEvent) throw std::runtime_error("handler broke");
    if (event->type() == kCountEvent) {
      ++Counted;
      return true;
    }
    return QObject::event(event);
  }
};

class AdminApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler captures this fixture; TearDown clears it so that no later error writes into the
    // Errors of a fixture that has been destroyed.
    App().SetErrorHandler([this](const std::exception& error) { Errors.emplace_back(error.what()); });
  }
  void TearDown() override { App().SetErrorHandler({}); }

  // The downcast holds because main builds a TAdminApplication as the one application object for
  // this test binary.
  static ui::TAdminApplication& App() { return *static_cast<ui::TAdminApplication*>(QCoreApplication::instance()); }

  // Processes events until the condition holds or the time is up; returns the condition.
  static bool ProcessUntil(const std::function<bool()>& condition) {
    // The twenty-second deadline turns a condition that never holds into a test failure instead of
    // a hang; each pass gives WaitForEvents 20 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      harlune::testing::WaitForEvents(std::chrono::milliseconds(20));
    }
    return true;
  }

  std::vector<std::string> Errors;
};

TEST_F(AdminApplicationTest, AnErrorFromAPostedEventReachesTheHandlerAndLaterEventsStillRun) {
  TThrowingObject target;
  QCoreApplication::postEvent(&target, new QEvent(kThrowEvent));
  QCoreApplication::postEvent(&target, new QEvent(kCountEvent));
  // The count event is posted after the throwing one, so reaching Counted == 1 shows that dispatch
  // went on past the exception.
  ASSERT_TRUE(ProcessUntil([&] { return target.Counted == 1; }));
  EXPECT_EQ(Errors, std::vector<std::string>{"handler broke"});
}

TEST_F(AdminApplicationTest, AnErrorFromATimerReachesTheHandlerAndTheTimerFiresAgain) {
  QTimer timer;
  int fired = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++fired;
    // Every timeout throws; waiting for a second one shows the timer stayed active after the first
    // error.
    throw std::runtime_error("tick " + std::to_string(fired));
  });
  timer.start(1);
  ASSERT_TRUE(ProcessUntil([&] { return fired >= 2; }));
  timer.stop();
  // More ticks may fire before stop, so only the first two messages are checked.
  ASSERT_GE(Errors.size(), 2u);
  EXPECT_EQ(Errors[0], "tick 1");
  EXPECT_EQ(Errors[1], "tick 2");
}

TEST_F(AdminApplicationTest, WithoutAHandlerTheErrorIsDroppedAndTheProgramRunsOn) {
  // Clears the handler SetUp installed, so Errors stays empty although the event still throws.
  App().SetErrorHandler({});
  TThrowingObject target;
  QCoreApplication::postEvent(&target, new QEvent(kThrowEvent));
  QCoreApplication::postEvent(&target, new QEvent(kCountEvent));
  ASSERT_TRUE(ProcessUntil([&] { return target.Counted == 1; }));
  EXPECT_TRUE(Errors.empty());
}

}  // namespace
}  // namespace harlune::testing
