// Window placement and the single-instance rule of the runner.
#include "runner/arguments.h"
#include "runner/engine_window.h"
#include "runner/single_instance.h"

#include "support/test_env.h"

#include <QQuickView>
#include <gtest/gtest.h>

using namespace tavrin::runner;

TEST(EngineWindow, DeviceRectScalesAndTruncates) {
  EXPECT_EQ(EngineWindow::deviceRect({10, 10}, {1280, 720}, 1.5), QRect(15, 15, 1920, 1080));
  EXPECT_EQ(EngineWindow::deviceRect({10, 10}, {1280, 720}, 1.0), QRect(10, 10, 1280, 720));
  EXPECT_EQ(EngineWindow::deviceRect({10, 10}, {1280, 720}, 1.25), QRect(12, 12, 1600, 900));
}

TEST(EngineWindow, OpensHiddenAndShowsAfterTheFirstFrame) {
  EngineWindow window;
  ASSERT_TRUE(window.open(QStringLiteral("tavrin_app"), {10, 10}, {640, 360}));
  EXPECT_FALSE(window.view()->isVisible());
  EXPECT_EQ(window.view()->title(), QStringLiteral("tavrin_app"));
  window.view()->setSource(QUrl(QStringLiteral("data:text/plain,")));  // an empty scene still draws a frame
  window.showOnFirstFrame();
  EXPECT_TRUE(tavrin::test::waitUntil([&] { return window.firstFrameDrawn(); }));
  EXPECT_TRUE(window.view()->isVisible());
}

TEST(SingleInstance, ASecondInstanceFindsTheFirstAndAsksItToComeForward) {
  const QString key = QStringLiteral("Tavrin.SingleInstance.test-%1").arg(QCoreApplication::applicationPid());
  SingleInstance first(key);
  SingleInstance second(key);
  EXPECT_FALSE(first.raiseOther(200));  // nobody listens yet
  ASSERT_TRUE(first.listen());
  int raised = 0;
  QObject::connect(&first, &SingleInstance::raiseRequested, [&] { ++raised; });
  EXPECT_TRUE(second.raiseOther());
  EXPECT_TRUE(tavrin::test::waitUntil([&] { return raised == 1; }));
}

TEST(SingleInstance, TheKeyIsPerUser) {
  EXPECT_TRUE(SingleInstance::sessionKey().startsWith(QStringLiteral("Tavrin.SingleInstance.")));
}

TEST(EntryArguments, DropTheProgramPathAndBlankInvalidText) {
  const char* argv[] = {"/usr/bin/tavrin_app", "--role", "Caf\xc3\xa9", "bad\xff", ""};
  EXPECT_EQ(tavrin::runner::entryArguments(5, argv), (std::vector<std::string>{"--role", "Caf\xc3\xa9", "", ""}));
  EXPECT_TRUE(tavrin::runner::entryArguments(1, argv).empty());
}
