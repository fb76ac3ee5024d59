// Pictures: the menu pictures kept on disk and read back by the screens' loader, and pictures of the application
// for remote jobs (the root item, drawn offscreen).
#include "net/http_client.h"
#include "services/picture_files.h"
#include "services/screen_picture.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

TEST(PictureFiles, AFetchedPictureIsKeptAndTheScreensReadItWithoutTheNetwork) {
  TempDataDir data;
  FakeHttpServer cdn;
  NetworkHttpClient http;
  PictureFiles files(http, QDir(data.support()).filePath(QStringLiteral("pictures")));
  PictureFilesClient screens(http, files);
  cdn.respond("GET", QStringLiteral("/a.png"), ScriptedResponse::make(200, "PNGDATA", "image/png"));
  cdn.respond("GET", QStringLiteral("/missing.png"), ScriptedResponse::make(404, "no"));
  const QString a = cdn.url(QStringLiteral("/a.png")).toString();

  EXPECT_TRUE(await(files.fetch(a)));
  EXPECT_TRUE(await(files.fetch(a)));
  EXPECT_EQ(cdn.requestsTo("GET", QStringLiteral("/a.png")).size(), 1);
  EXPECT_FALSE(await(files.fetch(cdn.url(QStringLiteral("/missing.png")).toString())));
  EXPECT_FALSE(await(files.fetch(QStringLiteral("file:///etc/passwd"))));
  // The file's name is a hash of the address, never the address itself.
  EXPECT_EQ(QFileInfo(files.fileFor(a)).fileName().size(), 64);

  HttpRequest get;
  get.url = QUrl(a);
  const HttpResponse fromDisk = await(screens.send(get));
  EXPECT_EQ(fromDisk.status, 200);
  EXPECT_EQ(fromDisk.body, QByteArray("PNGDATA"));
  EXPECT_EQ(cdn.requestsTo("GET", QStringLiteral("/a.png")).size(), 1);

  // A picture the screens fetch first is kept for next time; a refusal is not.
  cdn.respond("GET", QStringLiteral("/b.png"), ScriptedResponse::make(200, "B", "image/png"));
  HttpRequest b;
  b.url = cdn.url(QStringLiteral("/b.png"));
  EXPECT_EQ(await(screens.send(b)).body, QByteArray("B"));
  EXPECT_TRUE(files.has(b.url.toString()));
  HttpRequest missing;
  missing.url = cdn.url(QStringLiteral("/missing.png"));
  EXPECT_EQ(await(screens.send(missing)).status, 404);
  EXPECT_FALSE(files.has(missing.url.toString()));
}

TEST(WindowPicture, TheRootItemIsDrawnOffscreenAtTheRatioAsked) {
  QQuickView view;
  view.setColor(Qt::white);
  QQmlComponent component(view.engine());
  component.setData(R"(
    import QtQuick
    Item {
      width: 300; height: 200
      Rectangle { objectName: "tavrin-root"; x: 100; y: 50; width: 100; height: 60; color: "blue" }
    })", QUrl());
  auto* root = qobject_cast<QQuickItem*>(component.create());
  ASSERT_TRUE(root) << component.errorString().toStdString();
  root->setParentItem(view.contentItem());
  view.resize(300, 200);

  WindowPicture picture(&view);
  const auto whole = picture.take(0.5);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), QSize(150, 100));

  picture.setRoot([root] { return root->findChild<QQuickItem*>(QStringLiteral("tavrin-root")); });
  const auto item = picture.take(1.5);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->size(), QSize(150, 90));
  EXPECT_EQ(QColor(item->pixel(75, 45)), QColor(Qt::blue));

  // No root found: the whole window; no window at all: no picture.
  picture.setRoot([] { return nullptr; });
  EXPECT_EQ(picture.take(1.0)->size(), QSize(300, 200));
  WindowPicture none;
  EXPECT_FALSE(none.take(1.0));
  delete root;
}
