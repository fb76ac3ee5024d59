// The frame of the stand-alone shop's device API: which requests reach it through the application-wide client,
// matching, the unmatched and refused answers, bad bodies on every route, and the event streams it holds open.

#include "core/platform/dev_log.h"
#include "solin/local/local_api.h"
#include "solin/local/solin_image_server.h"
#include "solin_local/shop_fixture.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QUrlQuery>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class Frame : public ShopTest {
 protected:
  void SetUp() override { install(); }
};

TEST_F(Frame, TheCloudSeesOnlyTheAccountApiWhileAShopIsInstalled) {
  cloud.respond("POST", "/api/solin/signin", ScriptedResponse::json(Json{{"token", "t"}}));
  cloud.respond("GET", "/pictures/a.png", ScriptedResponse::text("png"));
  EXPECT_EQ(call("GET", "/api/device/me").status, 200);
  EXPECT_EQ(call("GET", "/api/device/me/").status, 200);  // empty segments are left out
  EXPECT_EQ(call("HEAD", "/api/device/me").status, 404);
  EXPECT_EQ(call("POST", "/api/solin/signin", Json{{"email", "a@b.c"}}).status, 200);
  EXPECT_EQ(call("GET", "/pictures/a.png").status, 200);
  ASSERT_EQ(cloud.requestCount(), 2);
  EXPECT_EQ(cloud.requests()[0].path, "/api/solin/signin");
  EXPECT_EQ(cloud.requests()[1].path, "/pictures/a.png");

  // Another machine on the shop's network is not this shop, even with the local token.
  EXPECT_TRUE(LocalApi::isTavrinHost(QUrl("http://LOCALHOST:9/api/x"), ApiBases::fixed(QString())));
  EXPECT_TRUE(LocalApi::isTavrinHost(QUrl("http://[::1]:9/api/x"), ApiBases::fixed(QString())));
  EXPECT_TRUE(LocalApi::isTavrinHost(QUrl("https://api.tavrin.app/api/x"), ApiBases::fixed(QString())));
  EXPECT_TRUE(LocalApi::isTavrinHost(QUrl("https://hub.shop.example/api/x"),
                                     ApiBases::fixed(QStringLiteral("https://HUB.shop.example:8790"))));
  EXPECT_FALSE(LocalApi::isTavrinHost(QUrl("http://192.168.1.20:8790/api/x"), ApiBases::fixed("not a url")));
  EXPECT_FALSE(LocalApi::isTavrinHost(QUrl("/api/x"), ApiBases::fixed(QString())));

  // Uninstalled, the stand-alone token never leaves the device.
  const QString tokenNow = token;
  uninstall();
  const Answer off = call("GET", "/api/device/me");
  EXPECT_EQ(off.status, 404);
  EXPECT_EQ(off.json()["error"], "This till is signed out.");
  EXPECT_EQ(cloud.requestCount(), 2);
}

TEST_F(Frame, AnUnmatchedShapeIsLoggedOnceAndAnsweredEachTime) {
  const QString path = QStringLiteral("/api/device/orders/0123456789abcdef01234567/unknown");
  for (int i = 0; i < 3; ++i) {
    const Answer a = call("GET", path);
    EXPECT_EQ(a.status, 404);
    EXPECT_EQ(a.body, R"({"error":"Not available on Tavrin Solin.","code":"solin","message":"Not available on Tavrin Solin."})");
  }
  EXPECT_EQ(logCount("asked for something Solin does not have"), 1);
  EXPECT_EQ(logLine("asked for something Solin does not have")->detail, "GET /api/device/orders/:id/unknown");
  call("DELETE", "/api/device/orders/pos-17");
  EXPECT_EQ(logLine("asked for something Solin does not have")->detail, "DELETE /api/device/orders/:id");
}

TEST_F(Frame, CapturesAreDecodedAndReachOnlyBoundValues) {
  // An encoded slash arrives in the capture as "/", a dot-dot step is just text, a NUL is a character.
  for (const char* id : {"a%2Fb", "..", "%2E%2E", "a%00b", "%252F"}) {
    const Answer a = call("PATCH", QStringLiteral("/api/device/orders/%1/status").arg(id), Json{{"status", "ready"}});
    EXPECT_EQ(a.status, 404) << id;
    EXPECT_EQ(a.json()["message"], "Order not found.") << id;
  }
  const Json created = post("/api/device/orders", orderPayload("a/b"));
  EXPECT_EQ(created["_id"], "a/b");
  EXPECT_EQ(call("PATCH", "/api/device/orders/a%2Fb/status", Json{{"status", "ready"}}).json()["status"], "ready");
  // Route order decides between patterns of the same length only.
  EXPECT_EQ(call("GET", "/api/device/tables/abc").json()["message"], "Use the bill on this till.");
  EXPECT_EQ(call("GET", "/api/device/tables/abc/payments").json()["message"], "Table session not found.");
}

// Bodies that are no use to any route: each route refuses or answers as its rules say, never with a 500, and a
// refused request writes nothing.
TEST_F(Frame, BadBodiesNeverFailARouteOrWriteOnRefusal) {
  const QByteArray deep = QByteArray(65, '[') + QByteArray(65, ']');
  const QByteArray deepObject = QByteArray("{\"name\":") + QByteArray(70, '[') + QByteArray(70, ']') + "}";
  const QList<QByteArray> bodies{"", "not json", "\xff\xfe{}", "{\"name\":\"\xc3\x28\"}", "[1,2]", "12", "null",
                                 "{\"items\":\"x\",\"order\":5,\"remove\":{},\"amount\":\"1e999\"}", deep,
                                 deepObject, "{\"amount\":1e999,\"price\":\"NaN\",\"quantity\":1e300}"};
  struct Route {
    const char* method;
    const char* path;
  };
  const Route routes[] = {
      {"POST", "/api/device/orders"},           {"PATCH", "/api/device/orders/x/status"},
      {"PATCH", "/api/device/orders/x/payment"}, {"PATCH", "/api/device/orders/x/service-type"},
      {"PATCH", "/api/device/orders/x/lines"},   {"POST", "/api/device/orders/x/payments/p/void"},
      {"POST", "/api/device/tables"},           {"POST", "/api/device/tables/x/partial-payment"},
      {"POST", "/api/device/tables/x/merge"},   {"PATCH", "/api/device/tables/x"},
      {"POST", "/api/staff/table-defs"},        {"POST", "/api/admin/staff"},
      {"POST", "/api/admin/menu/items"},        {"POST", "/api/admin/menu/categories"},
      {"POST", "/api/admin/menu/options"},      {"POST", "/api/device/menu/categories/reorder"},
      {"POST", "/api/device/menu/option-availability"}, {"POST", "/api/admin/menu/upload"},
      {"POST", "/api/device/takings"},          {"POST", "/api/device/cash-session"},
      {"POST", "/api/manage/branch/settings"},
      {"POST", "/api/auth/login"},              {"POST", "/api/device/staff/x/pin"},
      {"POST", "/api/device/orders/x/refund-recorded"}, {"POST", "/api/device/terminal/sale"},
  };
  for (const Route& r : routes) {
    for (const QByteArray& body : bodies) {
      const Json before = snapshot();
      const Answer a = raw(r.method, r.path, body);
      EXPECT_GE(a.status, 400) << r.method << " " << r.path << " " << body.left(40).toStdString();
      EXPECT_LT(a.status, 500) << r.method << " " << r.path << " " << body.left(40).toStdString();
      EXPECT_FALSE(a.json()["message"].is_null()) << r.path;
      EXPECT_TRUE(snapshot() == before) << r.method << " " << r.path << " " << body.left(40).toStdString();
    }
  }
  EXPECT_FALSE(logged("the till's own records could not answer"));
}

TEST_F(Frame, ABodyOverThirtyTwoMebibytesIsRefusedWhole) {
  const QByteArray huge = "{\"name\":\"" + QByteArray(32 * 1024 * 1024, 'a') + "\"}";
  const Json before = snapshot();
  const Answer a = raw("POST", "/api/admin/menu/items", huge);
  EXPECT_EQ(a.status, 413);
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(Frame, AThousandEventStreamsOpenedAndCancelledLeaveNoneBehind) {
  for (int i = 0; i < 1000; ++i) {
    auto stream = await(zone->stream(request("GET", "/api/device/events")));
    ASSERT_EQ(stream->status(), 200);
    EXPECT_EQ(stream->header("content-type"), "text/event-stream; charset=utf-8");
    if (i % 2) stream->cancel();  // the other half are dropped without a word
  }
  EXPECT_EQ(shop->api().openEventStreams(), 0);

  // One left open is closed by the uninstall: its reader sees the end.
  auto open = await(zone->stream(request("GET", "/api/device/events")));
  EXPECT_EQ(shop->api().openEventStreams(), 1);
  bool ended = false;
  auto reader = [&]() -> QCoro::Task<> {
    auto chunk = co_await open->next();
    ended = !chunk.has_value();
  };
  auto task = reader();
  uninstall();
  ASSERT_TRUE(waitUntil([&] { return ended; }));
}

TEST_F(Frame, PicturesArriveWholeUnderTheirOwnName) {
  const QByteArray largest(12582912, 'x');
  const Json taken = post("/api/admin/menu/upload", Json{{"dataBase64", largest.toBase64().toStdString()}, {"contentType", "image/webp"}});
  const QString name = QString::fromStdString(taken["url"].get<std::string>()).section('/', -1);
  EXPECT_TRUE(name.endsWith(".webp"));
  // Written under a temporary name and renamed: only the finished picture is in the folder.
  QDir images(db().imagesDir());
  EXPECT_EQ(images.entryList(QDir::Files), QStringList{name});
  QFile file(images.filePath(name));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), largest);
  const Answer tooLarge = call("POST", "/api/admin/menu/upload", Json{{"dataBase64", (largest + 'y').toBase64().toStdString()}});
  EXPECT_EQ(tooLarge.status, 413);
  EXPECT_EQ(tooLarge.json()["message"], "That picture is too large (12 MB at most).");
  EXPECT_EQ(images.entryList(QDir::Files).size(), 1);
  // Served back by the loopback picture server.
  EXPECT_EQ(call("GET", "/api/menu/img?p=solinimg/" + name).body.size(), largest.size());
}

TEST_F(Frame, TheProfileAndVersionsFollowTheShop) {
  EXPECT_EQ(get("/api/device/me")["branch"]["tenders"], Json::array({"cash", "dojo"}));
  dojo->key = false;
  const Json me = get("/api/device/me");
  EXPECT_EQ(me["branch"]["tenders"], Json::array({"cash", "card_manual"}));
  EXPECT_EQ(me["device"]["terminalId"], "");
  // An in-app card reader is never here, whatever the account says.
  account.cardProvider = QStringLiteral("zettle");
  EXPECT_EQ(get("/api/device/me")["branch"]["tenders"], Json::array({"cash", "card_manual"}));

  {
    SQLite::Database raw(QDir(db().folder()).filePath("shop.db").toStdString(), SQLite::OPEN_READWRITE);
    raw.exec("DELETE FROM meta WHERE key = 'menuAt'");
  }
  EXPECT_EQ(get("/api/device/menu-version")["menuVersion"], "s4-0000000000000-1-joes-acc1");

  // The account's name is the shop's, kept for when the account cannot be read.
  account.businessName = QStringLiteral(" New Name ");
  EXPECT_EQ(get("/api/device/peers")["branchName"], "New Name");
  EXPECT_EQ(db().meta("shopName"), "New Name");

  // The picture server asks for its stored port again at each installation; when another program holds it, the
  // server takes another and the picture version moves with it. The stored port is one held here (a port just let
  // go could be taken by anybody).
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
  const quint16 port = squatter.serverPort();
  db().setMeta("imagePort", QString::number(port));
  uninstall();
  install();
  EXPECT_NE(shop->pictures()->port(), port);
  const QString moved = jr::textOr(get("/api/device/bootstrap"), {"imageVersion"});
  EXPECT_TRUE(moved.endsWith(QLatin1Char('-') + QString::number(shop->pictures()->port()))) << qPrintable(moved);
  EXPECT_EQ(db().meta("imagePort"), QString::number(shop->pictures()->port()));
}

}  // namespace
