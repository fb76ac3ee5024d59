// The process's decoded pictures: bounded in bytes and in number, least recently used first out; pictures come
// through the application's HTTP client (here a fake server on 127.0.0.1) and are served again from the cache.
#include "net/http_client.h"
#include "shell/picture_cache.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

QImage picture(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::red);
  return image;
}

// Encodes into memory, so the fake server can send real PNG bytes without a file on disk. The
// buffer writes into the array it points at, so the array is declared first.
QByteArray png(int w, int h) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture(w, h).save(&buffer, "PNG");
  return bytes;
}

TEST(PictureCache, KeepsAtMostTheGivenNumberOfPictures) {
  PictureCache cache(1'000'000, 3);
  for (const char* k : {"a", "b", "c"}) cache.put(k, picture(10, 10));
  ASSERT_TRUE(cache.find("a"));  // "a" is now the most recently used
  // A fourth picture breaks the limit of 3. After the lookup the order from oldest is b, c, a, so
  // b goes; without the lookup it would have been a.
  cache.put("d", picture(10, 10));
  EXPECT_EQ(cache.count(), 3);
  EXPECT_TRUE(cache.contains("a"));
  EXPECT_FALSE(cache.contains("b"));
  EXPECT_TRUE(cache.contains("d"));
}

TEST(PictureCache, KeepsAtMostTheGivenNumberOfBytes) {
  const qint64 one = picture(100, 100).sizeInBytes();  // 40,000 bytes
  // Room for 80,010 bytes, two pictures and a little over. The third put would make 120,000, so
  // the byte limit alone drops a; the limit of 100 pictures is far off.
  PictureCache cache(one * 2 + 10, 100);
  cache.put("a", picture(100, 100));
  cache.put("b", picture(100, 100));
  cache.put("c", picture(100, 100));
  EXPECT_EQ(cache.count(), 2);
  EXPECT_LE(cache.bytes(), one * 2 + 10);
  EXPECT_FALSE(cache.contains("a"));
  // A picture larger than the whole cache is not kept, and pushes nothing out.
  cache.put("huge", picture(400, 400));
  EXPECT_FALSE(cache.contains("huge"));
  EXPECT_EQ(cache.count(), 2);
  // The same key again replaces its picture.
  cache.put("b", picture(50, 50));
  EXPECT_EQ(cache.count(), 2);
  // 40,000 bytes for c plus 10,000 for the new b. If the replaced picture's bytes stayed counted,
  // the total would be 90,000.
  EXPECT_EQ(cache.bytes(), one + picture(50, 50).sizeInBytes());
}

TEST(PictureCache, ProcessLimitsAre25MiBAnd100Pictures) {
  // 25 × 1,024 × 1,024 bytes.
  EXPECT_EQ(PictureCache::kMaxBytes, 26'214'400);
  EXPECT_EQ(PictureCache::kMaxPictures, 100);
}

TEST(PictureProvider, LoadsThroughTheHttpClientScalesAndServesAgainFromTheCache) {
  FakeHttpServer server;
  server.respond("GET", "/menu/latte.png", ScriptedResponse::make(200, png(400, 200), "image/png"));
  server.respond("GET", "/menu/broken.png", ScriptedResponse::make(200, "not a picture", "image/png"));
  NetworkHttpClient http;
  QQmlEngine engine;
  // The engine takes ownership when the provider is added, so nothing here deletes it. The HTTP
  // client is declared before the engine and therefore outlives the provider that was given it.
  auto* provider = new PictureProvider(http, 1'000'000, 10, 2000);
  engine.addImageProvider(PictureProvider::kId, provider);

  auto load = [&](const QString& address, int width) {
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\nImage { asynchronous: true; sourceSize.width: %1; "
                                     "source: \"image://picture/\" + encodeURIComponent(\"%2\") }")
                          .arg(width)
                          .arg(address)
                          .toUtf8(),
                      QUrl());
    auto* image = qobject_cast<QQuickItem*>(component.create());
    EXPECT_NE(image, nullptr) << component.errorString().toStdString();
    return std::unique_ptr<QQuickItem>(image);
  };
  const QString latte = server.baseUrl() + "/menu/latte.png";
  {
    auto image = load(latte, 100);
    ASSERT_TRUE(waitUntil([&] { return image->property("status").toInt() != 2; }));  // not Loading
    EXPECT_EQ(image->property("status").toInt(), 1);                                   // Ready
    EXPECT_EQ(image->implicitWidth(), 100);  // kept at the size the screen asked for
  }
  EXPECT_EQ(provider->cache().count(), 1);
  // The QML sets only sourceSize.width, so the height in the key is 0.
  EXPECT_TRUE(provider->cache().contains(PictureProvider::keyOf(latte, QSize(100, 0))));
  const int requests = server.requests().size();
  {
    auto again = load(latte, 100);
    ASSERT_TRUE(waitUntil([&] { return again->property("status").toInt() == 1; }));
  }
  // An unchanged count proves that the second Image was served without asking the server again.
  EXPECT_EQ(server.requests().size(), requests);

  // Three ways to fail: a body that does not decode, a path with no scripted response, and an
  // address that is not HTTP. Each has to end in Error and leave the cache with the latte alone.
  for (const QString& bad : {server.baseUrl() + "/menu/broken.png", server.baseUrl() + "/menu/missing.png",
                             QStringLiteral("file:///etc/passwd")}) {
    auto image = load(bad, 0);
    ASSERT_TRUE(waitUntil([&] { return image->property("status").toInt() == 3; })) << bad.toStdString();  // Error
  }
  EXPECT_EQ(provider->cache().count(), 1);
}

}  // namespace
