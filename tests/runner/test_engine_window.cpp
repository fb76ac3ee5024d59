// Window placement and the single-instance rule of the runner.
#include "runner/arguments.h"
#include "runner/engine_window.h"
#include "runner/single_instance.h"

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>
#include <QTimer>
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
  // Every frame drawn before the window is shown is drawn while it is hidden.
  int hiddenFrames = 0;
  bool shownBeforeAFrame = false;
  QObject::connect(
      window.view(), &QQuickWindow::afterRendering, window.view(),
      [&] {
        if (!window.view()->isVisible()) ++hiddenFrames;
      },
      Qt::DirectConnection);
  QObject::connect(&window, &EngineWindow::firstFrameDrawn, [&] { shownBeforeAFrame = hiddenFrames == 0; });
  EXPECT_FALSE(window.hasDrawnFirstFrame());
  window.showOnFirstFrame();
  EXPECT_TRUE(window.hasDrawnFirstFrame());
  EXPECT_GE(hiddenFrames, 1);
  EXPECT_FALSE(shownBeforeAFrame);
  EXPECT_TRUE(window.view()->isVisible());
  EXPECT_EQ(window.view()->opacity(), 1.0);
}

// Screens begin loading in the engine before the window exists; the window's view then shows them from that engine,
// and a window opened again keeps it.
TEST(EngineWindow, ItsEngineComesBeforeTheWindowAndServesItsView) {
  EngineWindow window;
  QQmlEngine* engine = window.engine();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(window.engine(), engine);
  EXPECT_EQ(window.view(), nullptr);
  const QUrl page(QStringLiteral("data:text/plain,import QtQuick%0AItem { objectName: \"early\" }"));
  QQmlComponent early(engine, page, QQmlComponent::Asynchronous);
  ASSERT_TRUE(tavrin::test::waitUntil([&] { return !early.isLoading(); }));
  ASSERT_TRUE(early.isReady()) << early.errorString().toStdString();

  ASSERT_TRUE(window.open(QStringLiteral("tavrin_app"), {10, 10}, {640, 360}));
  EXPECT_EQ(window.view()->engine(), engine);
  window.view()->setSource(page);
  ASSERT_EQ(window.view()->status(), QQuickView::Ready);
  EXPECT_EQ(window.view()->rootObject()->objectName(), QStringLiteral("early"));

  ASSERT_TRUE(window.open(QStringLiteral("tavrin_app"), {10, 10}, {640, 360}));
  EXPECT_EQ(window.view()->engine(), engine);
}

TEST(SingleInstance, ASecondInstanceFindsTheFirstAndAsksItToComeForward) {
  const QString key = QStringLiteral("Tavrin.SingleInstance.test-%1").arg(QCoreApplication::applicationPid());
  SingleInstance first(key);
  SingleInstance second(key);
  EXPECT_FALSE(first.raiseOther(200));  // nobody listens yet
  ASSERT_TRUE(first.acquire());
  EXPECT_FALSE(second.acquire());
  EXPECT_EQ(second.holderPid(), QCoreApplication::applicationPid());
  ASSERT_TRUE(first.listen());
  int raised = 0;
  QObject::connect(&first, &SingleInstance::raiseRequested, [&] { ++raised; });
  EXPECT_TRUE(second.raiseOther());
  EXPECT_TRUE(tavrin::test::waitUntil([&] { return raised == 1; }));
}

// The lock is let go of with its holder, and a file a holder left behind (a process that died, the machine that
// stopped) keeps nobody out; a second start reads the holder's process id from it.
TEST(SingleInstance, TheLockGoesWithItsHolderAndALeftOverFileKeepsNobodyOut) {
  const QString key = QStringLiteral("Tavrin.SingleInstance.left-%1").arg(QCoreApplication::applicationPid());
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath(key + QStringLiteral(".lock"));
  struct Case {
    const char* name;
    QByteArray leftOver;  // the file's content before the first start; null: no file
  };
  for (const Case& c : {Case{"no file", QByteArray()}, Case{"a dead holder's file", QByteArray("999999\n")},
                        Case{"an empty file", QByteArray("")}, Case{"a file of another kind", QByteArray("junk")}}) {
    SCOPED_TRACE(c.name);
    QFile::remove(path);
    if (!c.leftOver.isNull()) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.leftOver);
    }
    {
      SingleInstance first(key);
      ASSERT_TRUE(first.acquire());
      SingleInstance second(key);
      EXPECT_FALSE(second.acquire());
      EXPECT_EQ(second.holderPid(), QCoreApplication::applicationPid());
    }
    // The first went: the next start takes the lock.
    SingleInstance next(key);
    EXPECT_TRUE(next.acquire());
  }
  QFile::remove(path);
}

TEST(SingleInstance, TheKeyIsPerUser) {
  EXPECT_TRUE(SingleInstance::sessionKey().startsWith(QStringLiteral("Tavrin.SingleInstance.")));
}

TEST(EntryArguments, DropTheProgramPathAndBlankInvalidText) {
  const char* argv[] = {"/usr/bin/tavrin_app", "--role", "Caf\xc3\xa9", "bad\xff", ""};
  EXPECT_EQ(tavrin::runner::entryArguments(5, argv), (std::vector<std::string>{"--role", "Caf\xc3\xa9", "", ""}));
  EXPECT_TRUE(tavrin::runner::entryArguments(1, argv).empty());

  // Long arguments keep 32,767 UTF-16 units, counted as units, not bytes.
  const std::string longText = std::string(40000, 'a');
  std::string accented;
  for (int i = 0; i < 20000; ++i) accented += "\xc3\xa9";  // 20,000 units in 40,000 bytes
  const char* longArgv[] = {"app", longText.c_str(), accented.c_str()};
  const auto out = tavrin::runner::entryArguments(3, longArgv);
  EXPECT_EQ(out[0].size(), 32767u);
  EXPECT_EQ(out[1], accented);
}

TEST(EngineWindow, ClosingTheWindowEndsTheProgram) {
  EngineWindow window;
  ASSERT_TRUE(window.open(QStringLiteral("tavrin_app"), {10, 10}, {320, 200}));
  window.setQuitOnClose(true);
  QQuickView other;  // a second window (a customer display) must not keep the program alive
  other.show();
  window.view()->show();
  QTimer::singleShot(0, [&] { window.view()->close(); });
  QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
}
