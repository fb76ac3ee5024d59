// A stand-alone shop's whole life against the stand-in account service: registered, opened, selling (counter and
// table orders, a part payment, a taking, pictures), cashed up (the close backup goes with its photographs), then
// gone from this till and brought back by signing in and restoring. What comes back is the same shop: its export,
// bootstrap, order list, day report and pictures, apart from what makes it this till's.
#include "solin/solin_env.h"

#include "solin/local/local_shop.h"
#include "tools/solin_standin/standin_service.h"

#include <QRegularExpression>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Runs one shop through its life against an account service that the fixture starts on a loopback
// port, then compares what a restore brings back with what was there before. The fixture owns the
// service and the folder given to it; the test replaces the base class's session and stack with
// ones that ask this service. The order of steps carries the proof: the backup and its photograph
// must have gone before the snapshot is taken, the snapshot before the shop's folder is deleted,
// and the restore before the shop is activated again.
class SolinRoundTrip : public SolinTest {
 protected:
  SolinRoundTrip() {
    standin::Options options;
    options.hashRounds = 1000;
    options.say = [](const QString&) {};
    service = std::make_unique<standin::Service>(standinFolder.path(), options);
    // Port 0 lets the system pick a free port, so the address is known only once this has run and
    // is asked for through base().
    EXPECT_TRUE(service->listen(0));
  }

  // Each use below makes a client for one expression; it lives until that expression ends, and so
  // through the await around it.
  SolinApi serviceApi() { return SolinApi(graph.http, [b = service->base()] { return b; }, apiOptions); }
  // Reads the six digits before "(it works" in the last line of the service's codes file.
  // SkipEmptyParts drops the empty piece after the final newline, which last() would otherwise
  // return. A registration must have been started first, since last() needs a line to give.
  QString code() {
    QFile f(service->codesFile());
    f.open(QIODevice::ReadOnly);
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    return QRegularExpression("(\\d{6}) \\(it works").match(lines.last()).captured(1);
  }
  // A status of 300 or more is reported with the request and the body, but the test goes on.
  // Parsing is told not to throw, so a body that is not JSON comes back as a discarded value.
  Json call(const char* method, const QString& path, const std::optional<Json>& body = std::nullopt) {
    const HttpResponse r = device(method, path, body);
    EXPECT_LT(r.status, 300) << method << " " << path.toStdString() << " " << r.body.toStdString();
    return Json::parse(r.body.toStdString(), nullptr, false);
  }
  // An answer without what makes it this till's: versions, the branch key, the picture server's address.
  static std::string mine(const Json& answer) {
    Json a = answer;
    // Erasing by key throws on a JSON list, so a list goes straight to the text step. Only keys at
    // the top level are dropped.
    if (a.is_object())
      for (const char* key : {"menuVersion", "pictureVersion", "imageVersion", "branchKey", "version"}) a.erase(key);
    QString text = QString::fromStdString(a.dump());
    text.replace(QRegularExpression("http://127\\.0\\.0\\.1:\\d+"), "PICTURES");
    return text.toStdString();
  }
  QByteArray pictureBytes(const QString& name) {
    QFile f(QDir(mode().db()->imagesDir()).filePath(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  // Declared before the service, so it is destroyed after it and the folder outlasts whatever uses
  // it.
  QTemporaryDir standinFolder;
  std::unique_ptr<standin::Service> service;
};

TEST_F(SolinRoundTrip, ABackedUpShopComesBackWholeOnAFreshTill) {
  // Registered and opened.
  const SolinRegistration reg = await(serviceApi().registerStart("Joe's Café", session().deviceId(),
                                                                 "joe@example.com", "cafe", "a long password",
                                                                 "+447700900000", "L1 4DQ"));
  const SolinAuth auth = await(serviceApi().registerVerify(reg.registrationId, code(), std::nullopt));
  await(session().signIn(auth.token, auth.account, auth.dojoIds));
  session().setMenuChoice("starter");
  // The account service of this shop is the stand-in.
  stack.reset();
  session_.reset();
  session_ = graph.newSession(quietSession());
  // The installId callback below keeps this raw pointer, so the session has to outlive the stack.
  // That is also why the old stack is let go before the old session.
  DeviceSession* devices = session_.get();
  SolinStackServices s{prefs(), secrets, clock, log(), graph.http, *pins, data.support(), ApiBases::of(devices->config()),
                       [devices] { return devices->installId(); }, [this] { return service->base(); }};
  s.randomSeed = 7;
  stack = std::make_unique<SolinStack>(s);
  // The sign-in above went to the old stack's session. The new stack gets the same prefs and
  // secrets, and load() must come before activate() needs the account.
  await(session().load());
  await(mode().activate(session(), *session_));
  ASSERT_TRUE(session_->isPaired());

  // Selling.
  const Json boot = call("GET", "/api/device/bootstrap");
  ASSERT_FALSE(boot["menu"]["items"].empty());
  const Json item = boot["menu"]["items"][0];
  // By the figures sent, pos-1 comes to 2 × 3.50 = 7.00 and pos-2, with the line twice, to 14.00,
  // so the part payment of 5 does not cover the table.
  const Json line = {{"foodItemId", item["_id"]}, {"name", item["name"]}, {"quantity", 2}, {"unitPrice", 3.5},
                     {"station", "kitchen"}};
  call("POST", "/api/device/orders", Json{{"clientOrderId", "pos-1"}, {"orderType", "collection"},
                                           {"items", Json::array({line})}, {"alreadyPaid", true},
                                           {"paymentMethod", "cash"}});
  call("POST", "/api/device/tables", Json{{"tableNumber", "4"}, {"clientSessionId", "tab-4"}});
  call("POST", "/api/device/orders", Json{{"clientOrderId", "pos-2"}, {"orderType", "table"}, {"tableNumber", "4"},
                                           {"items", Json::array({line, line})}});
  call("POST", "/api/device/tables/tab-4/partial-payment", Json{{"amount", 5}, {"method", "card"}});
  call("POST", "/api/device/takings", Json{{"id", "tk-1"}, {"amount", 2.5}, {"method", "cash"}, {"label", "Tips"}});
  const Json picture = call("POST", "/api/admin/menu/upload",
                            Json{{"dataBase64", QByteArray(2000, 'q').toBase64().toStdString()},
                                 {"contentType", "image/png"}});
  // The item is read whole and put back with just its image changed. The reference matters: the
  // backup lists pictures by the names it finds in the shop's data.
  Json withPicture = call("GET", "/api/admin/menu/items")[0];
  withPicture["image"] = picture["url"];
  call("PUT", "/api/admin/menu/items/" + QString::fromStdString(withPicture["_id"]), withPicture);

  // Cashed up: the close backup goes with its photograph.
  call("POST", "/api/device/cash-session", Json{{"openedAt", "2026-01-15T07:00:00Z"}, {"closedAt", "2026-01-15T11:30:00Z"}});
  // The photographs go up after the backup itself is answered, so the wait is for their log line
  // and not for the backup request.
  ASSERT_TRUE(waitUntil([&] { return logged("1 photographs went with the backup"); }, 10000));
  ASSERT_FALSE(backup().sending());
  // Taken with no selling since the close. A change to the store in between would be in this
  // export and not in the backup.
  const Json before = mode().db()->exportAll();
  const std::string bootBefore = mine(call("GET", "/api/device/bootstrap"));
  const std::string ordersBefore = mine(call("GET", "/api/device/orders"));
  const std::string reportBefore = mine(call("GET", "/api/device/report/day"));
  ASSERT_NE(ordersBefore.find("pos-1"), std::string::npos);
  ASSERT_NE(ordersBefore.find("pos-2"), std::string::npos);
  ASSERT_NE(bootBefore.find("PICTURES/solinimg/"), std::string::npos);
  const QStringList pictures = QDir(mode().db()->imagesDir()).entryList(QDir::Files);
  ASSERT_EQ(pictures.size(), 1);
  const QByteArray pictureBefore = pictureBytes(pictures[0]);

  // Gone from this till.
  await(mode().deactivate(*session_));
  await(session().signOut());
  // With the folder gone, whatever is found later can have come only from the service.
  ASSERT_TRUE(QDir(mode().folderFor(auth.account.id)).removeRecursively());

  // Signed in again and restored.
  const SolinAuth again = await(serviceApi().signIn("joe@example.com", "a long password", session().deviceId()));
  await(session().signIn(again.token, again.account, again.dojoIds));
  EXPECT_TRUE(backup().shopIsEmpty(again.account.id));
  const auto latest = await(serviceApi().latestBackup(again.token));
  ASSERT_TRUE(latest);
  const RestoreResult restored = await(backup().restore(*latest, serviceApi()));
  EXPECT_EQ(restored.missing, 0);
  // Activated after the restore, so that it opens the restored store; the check on seeded() shows
  // it was not filled afresh.
  await(mode().activate(session(), *session_));
  ASSERT_TRUE(session_->isPaired());
  EXPECT_FALSE(mode().shop()->seeded());

  Json after = mode().db()->exportAll();
  Json expected = before;
  for (Json* e : {&after, &expected}) {
    e->erase("exportedAt");
    for (const char* key : {"deviceToken", "branchKey", "imagePort", "menuSerial", "menuAt", "imageSerial"})
      (*e)["meta"].erase(key);
  }
  // Compared as text, so the order of keys and documents has to come back as well.
  EXPECT_EQ(after.dump(), expected.dump());
  // The token was erased from both sides above, so it is checked here by itself: the restored shop
  // must have another one.
  EXPECT_NE(mode().db()->meta("deviceToken"), std::optional<QString>(QString::fromStdString(before["meta"]["deviceToken"])));
  EXPECT_EQ(mine(call("GET", "/api/device/bootstrap")), bootBefore);
  EXPECT_EQ(mine(call("GET", "/api/device/orders")), ordersBefore);
  EXPECT_EQ(mine(call("GET", "/api/device/report/day")), reportBefore);
  EXPECT_EQ(QDir(mode().db()->imagesDir()).entryList(QDir::Files), pictures);
  EXPECT_EQ(pictureBytes(pictures[0]), pictureBefore);
}

}  // namespace
