// A screen that fails to build is replaced by the broken-screen notice with its error, and the failure is told by
// the engine's hook; the rest of the screen stays.
#include "shell/failure_hooks.h"
#include "support/test_env.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class ScreenLoaderTest : public DataTest {};

TEST_F(ScreenLoaderTest, ABrokenScreenShowsTheNoticeAndIsLogged) {
  QTemporaryDir dir;
  const QString broken = dir.filePath("Broken.qml");
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("import QtQuick\nItem {\n  NoSuchElement {}\n}\n");
  f.close();
  const QString good = dir.filePath("Good.qml");
  QFile g(good);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  g.write("import QtQuick\nRectangle { objectName: \"goodPage\"; property string label }\n");
  g.close();

  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  FailureHooks hooks(clock);
  hooks.attachLog(log());
  hooks.watch(engine);
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nimport Tavrin.Shell\nItem { width: 400; height: 300\n"
                    "  ScreenLoader { id: loader; objectName: \"loader\"; anchors.fill: parent } }\n",
                    QUrl());
  std::unique_ptr<QObject> root(component.create());
  ASSERT_TRUE(root) << component.errorString().toStdString();
  auto* loader = root->findChild<QQuickItem*>("loader");
  ASSERT_NE(loader, nullptr);

  QMetaObject::invokeMethod(loader, "show", Q_ARG(QVariant, QUrl::fromLocalFile(broken)), Q_ARG(QVariant, QVariant()));
  ASSERT_TRUE(waitUntil([&] { return !loader->property("failure").toString().isEmpty(); }));
  EXPECT_TRUE(loader->property("failure").toString().contains("NoSuchElement")) <<
      loader->property("failure").toString().toStdString();
  auto* notice = loader->findChild<QQuickItem*>("brokenScreen");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(loader->property("item").value<QObject*>(), nullptr);
  bool logged = false;
  for (const auto& l : log().lines())
    if (l.message.startsWith("a screen failed to draw: ") && l.message.contains("NoSuchElement")) logged = true;
  EXPECT_TRUE(logged);

  // The next screen loads normally and the notice goes.
  QVariantMap values{{"label", "till"}};
  QMetaObject::invokeMethod(loader, "show", Q_ARG(QVariant, QUrl::fromLocalFile(good)), Q_ARG(QVariant, values));
  ASSERT_TRUE(waitUntil([&] { return loader->property("item").value<QObject*>() != nullptr; }));
  EXPECT_EQ(loader->property("item").value<QObject*>()->property("label").toString(), "till");
  EXPECT_FALSE(notice->isVisible());
}

}  // namespace

#include "support/shell/shell_bench.h"

#include <QQuickWindow>
#include <QThread>

namespace {

TEST(FirstFrame, TheWelcomeViewsFirstFrameIsLoggedOnce) {
  tavrin::test::ShellBench bench;
  QQuickWindow window;
  window.resize(200, 200);
  window.show();
  bench.shell.welcomeShown(&window);
  bench.shell.welcomeShown(&window);
  ASSERT_TRUE(tavrin::test::waitUntil([&] { return bench.shell.firstFrameLogged(); }));
  // One more frame; queued after any handler the shell would still have on the window's frames.
  int frames = 0;
  QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { ++frames; }, Qt::QueuedConnection);
  window.update();
  ASSERT_TRUE(tavrin::test::waitUntil([&] { return frames >= 1; }));
  int lines = 0;
  for (const auto& l : bench.log->lines())
    if (l.message == "first frame of the welcome view drawn") ++lines;
  EXPECT_EQ(lines, 1);
}

// Drawn on the application's own thread, the frame's line is written as the frame is swapped: work queued while
// the frame was being drawn (a screen's loads going on) comes after it, not before it.
TEST(FirstFrame, TheLineIsWrittenWithTheFrameNotAfterWorkQueuedMeanwhile) {
  tavrin::test::ShellBench bench;
  QQuickWindow window;
  window.resize(200, 200);
  bool drawnHere = false;
  bool queuedRan = false;
  bool loggedBeforeIt = false;
  QObject::connect(
      &window, &QQuickWindow::beforeSynchronizing, &window,
      [&] {
        drawnHere = QThread::currentThread() == window.thread();
        QMetaObject::invokeMethod(
            &window,
            [&] {
              if (queuedRan) return;
              queuedRan = true;
              loggedBeforeIt = bench.shell.firstFrameLogged();
            },
            Qt::QueuedConnection);
      },
      Qt::DirectConnection);
  window.show();
  bench.shell.welcomeShown(&window);
  ASSERT_TRUE(tavrin::test::waitUntil([&] { return bench.shell.firstFrameLogged() && queuedRan; }));
  if (!drawnHere) GTEST_SKIP() << "this platform draws on a render thread";
  EXPECT_TRUE(loggedBeforeIt);
}

}  // namespace
