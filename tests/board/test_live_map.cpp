// The live room map: where its boxes, chips and pulses stand (tables of cases), the card machine's box, the room
// read from the cloud's answer (odd entries skipped, the previous room kept on a failure); and its state over a
// live order feed against a fake cloud on 127.0.0.1: no pulses for the orders there when it opened, three for a new
// paid order, screens that drop and come back, the seen keys bounded over a long day, and timers that stop with it.

#include "feed_env.h"

#include "roles/terminal/board/live_map_rules.h"
#include "roles/terminal/board/live_map_state.h"

#include <cmath>

using namespace tavrin;
using namespace tavrin::test;

namespace {

bool near(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6; }

TEST(LiveMapRules, BoxesAndChips) {
  const live_map::Boxes b = live_map::boxes(1000, 600);
  EXPECT_EQ(b.hub, QRectF(QPointF(380, 204), QPointF(620, 300)));
  EXPECT_EQ(b.card, QRectF(QPointF(770, 60), QPointF(960, 128)));
  EXPECT_EQ(b.cloud, QRectF(QPointF(770, 408), QPointF(960, 476)));
  struct Case {
    int n;
    double firstTop;
  } kiosks[] = {{1, 285}, {5, 300 - (150 + 28) / 2.0}};
  EXPECT_TRUE(live_map::kioskChips(0, 1000, 600).empty());
  for (const Case& c : kiosks) {
    const auto chips = live_map::kioskChips(c.n, 1000, 600);
    ASSERT_EQ(int(chips.size()), c.n);
    EXPECT_DOUBLE_EQ(chips[0].top(), c.firstTop);
    EXPECT_DOUBLE_EQ(chips[0].left(), 30);
    EXPECT_DOUBLE_EQ(chips[0].right(), 240);
    EXPECT_DOUBLE_EQ(chips.back().top() - chips[0].top(), 37.0 * (c.n - 1));
  }
  const auto row = live_map::screenChips(4, 1000, 600);
  ASSERT_EQ(row.size(), 4u);
  EXPECT_DOUBLE_EQ(row[1].left(), 190 + 155);
  EXPECT_DOUBLE_EQ(row[1].width(), 155 - 7);
  EXPECT_DOUBLE_EQ(row[1].top(), 504);
}

TEST(LiveMapRules, PulsesRunTheirLinkAndFade) {
  const QLineF link(QPointF(0, 0), QPointF(900, 0));
  struct Case {
    qint64 age;
    double x, fade;
    bool caption;
  } cases[] = {{0, 0, 1, true}, {450, 450, 1, true}, {900, 900, 1, false}, {2000, 900, 0, false}};
  for (const Case& c : cases) {
    const auto at = live_map::pulseAt(link, c.age);
    ASSERT_TRUE(at.has_value()) << c.age;
    EXPECT_DOUBLE_EQ(at->at.x(), c.x) << c.age;
    EXPECT_NEAR(at->fade, c.fade, 1e-9) << c.age;
    EXPECT_EQ(at->caption, c.caption) << c.age;
  }
  EXPECT_FALSE(live_map::pulseAt(link, -1).has_value());  // not started yet
  EXPECT_FALSE(live_map::pulseAt(link, 2001).has_value());
  // Without a live kiosk an arrival starts at (0.24W, 0.5H).
  EXPECT_TRUE(near(live_map::pathLine(live_map::kArrival, 1000, 600, std::nullopt).p1(), QPointF(240, 300)));
  EXPECT_TRUE(near(live_map::pathLine(live_map::kArrival, 1000, 600, QRectF(30, 10, 210, 30)).p1(), QPointF(240, 25)));
  EXPECT_DOUBLE_EQ(live_map::flashStrength(std::nullopt), 0);
  EXPECT_DOUBLE_EQ(live_map::flashStrength(0), 1);
  EXPECT_DOUBLE_EQ(live_map::flashStrength(2000), 0.5);
  EXPECT_DOUBLE_EQ(live_map::flashStrength(5000), 0);
}

TEST(LiveMapRules, CardMachineAndTheCloudsRoom) {
  struct Case {
    QStringList tenders;
    const char* terminal;
    const char* title;
  } cases[] = {{{"cash", "zettle"}, "tm-1", "Zettle"},
               {{"cash"}, " ", "Card machine"},
               {{"cash", "dojo"}, "", "Dojo"},
               {{"cash"}, "tm-1", "Dojo"}};
  for (const Case& c : cases) EXPECT_EQ(live_map::cardMachine(c.tenders, c.terminal).title, c.title);

  const Json fresh = Json::parse(R"({"roomFresh": true, "attached": [{"name": "Pass", "role": "kitchen"}, 5, "x",
      {"name": "Hub", "role": "hub"}, {"host": "10.0.0.4"}], "devices": [{"online": true, "name": "Never"}]})");
  const auto room = live_map::roomFromAnswer(fresh);
  ASSERT_TRUE(room.has_value());
  ASSERT_EQ(room->size(), 2);
  EXPECT_EQ((*room)[0], (RoomScreen{"Pass", "kitchen", ""}));
  EXPECT_EQ((*room)[1], (RoomScreen{"", "kiosk", "10.0.0.4"}));
  const Json stale = Json::parse(R"({"roomFresh": false, "attached": [{"name": "Old"}], "devices": [
      {"online": true, "name": "K1", "role": "kiosk"}, {"online": false, "name": "Off"},
      {"online": true, "name": "Hub", "role": "hub"}, {"online": "yes", "name": "Odd"}]})");
  const auto devices = live_map::roomFromAnswer(stale);
  ASSERT_TRUE(devices.has_value());
  ASSERT_EQ(devices->size(), 1);
  EXPECT_EQ((*devices)[0].name, "K1");
  EXPECT_FALSE(live_map::roomFromAnswer(Json::array()).has_value());

  Order o;
  o.orderNumber = "CROW-42";
  o.source = "kiosk";
  EXPECT_EQ(live_map::arrivalCaption(o), "#42 kiosk");
  EXPECT_EQ(live_map::arrivalKey(o), "CROW-42");
  o.id = "o1";
  o.clientOrderId = "k-1";
  EXPECT_EQ(live_map::arrivalKey(o), "k-1");
  EXPECT_EQ(live_map::droppedLabel(QDateTime(QDate(2026, 3, 2), QTime(9, 5))), "09:05 dropped");
}

Order paidOrder(const QString& id, const QString& payment = QStringLiteral("paid")) {
  Order o;
  o.id = id;
  o.orderNumber = "CROW-" + id;
  o.status = "received";
  o.source = "kiosk";
  o.paymentStatus = payment;
  OrderItem item;
  item.name = "Chips";
  item.quantity = 1;
  o.items << item;
  o.createdAt = QDateTime(QDate(2026, 3, 2), QTime(11, 59));
  return o;
}

class LiveMap : public FeedTest {
 protected:
  LiveMap() { withKitchenPrinter = false; }
  ~LiveMap() override { map.reset(); }

  void open() {
    pairAs(deviceProfile("pos", "Front till"));
    start();
    board::LiveMapServices s{*feed, clock, http, &log()};
    s.token = [] { return std::optional<QString>(kToken); };
    s.apiBase = [this] { return session->config().apiBase(); };
    s.reloadMs = 3'600'000;
    s.frameMs = 3'600'000;
    map = std::make_unique<board::LiveMapState>(std::move(s));
  }
  void answerRoom(const Json& body, int status = 200) {
    cloud.respond("GET", "/api/device/room", ScriptedResponse::json(body, status));
  }
  // The feed shows `list` and tells its listeners, as its own read does.
  void apply(QList<Order> list) {
    await(feed->applyOrders(std::move(list)));
    Q_EMIT feed->changed();
  }
  std::vector<int> paths() const {
    std::vector<int> out;
    for (const auto& p : map->pulses()) out.push_back(p.path);
    return out;
  }
  std::unique_ptr<board::LiveMapState> map;
};

TEST_F(LiveMap, OnlyOrdersThatArriveAfterOpeningSendPulses) {
  open();
  answerRoom(Json::object());
  apply({paidOrder("a"), paidOrder("b")});
  map->opened();
  // The feed was read before: one pulse to the cloud, none for the orders already there.
  EXPECT_EQ(paths(), std::vector<int>({live_map::kCloud}));
  const qint64 at = clock.nowMs();
  apply({paidOrder("a"), paidOrder("b"), paidOrder("c")});
  std::vector<int> arrival;
  for (const auto& p : map->pulses())
    if (p.path != live_map::kCloud) arrival.push_back(p.path);
  EXPECT_EQ(arrival, std::vector<int>({live_map::kArrival, live_map::kPassedOn, live_map::kPaid}));
  for (const auto& p : map->pulses()) {
    if (p.path == live_map::kPassedOn) {
      EXPECT_EQ(p.startAtMs, at + 500);
    }
  }
  EXPECT_EQ(map->barOrders(), "3 on the way");
  // An unpaid one sends no pulse to the card machine; every pulse is gone once its 2 s are up.
  apply({paidOrder("d", "unpaid")});
  const std::vector<int> now = paths();
  EXPECT_EQ(std::count(now.begin(), now.end(), int(live_map::kPaid)), 1);
  // The one passed on starts half a second late, so it ends half a second later.
  clock.advance(2001);
  map->onFrame();
  EXPECT_FALSE(map->pulses().empty());
  clock.advance(500);
  map->onFrame();
  EXPECT_TRUE(map->pulses().empty());
}

TEST_F(LiveMap, ScreensThatDropStayAnHourAndFlashWhenTheyComeBack) {
  open();
  answerRoom(Json::parse(R"({"roomFresh": true, "attached": [{"name": "Pass", "role": "kitchen"},
                                                            {"name": "K1", "role": "kiosk"}]})"));
  map->opened();
  ASSERT_TRUE(waitUntil([&] { return map->room().size() == 2; }));
  EXPECT_EQ(map->barTitle(), "Not on the shop network");
  EXPECT_EQ(map->barCounts(), "1 kiosks · 2 screens");
  EXPECT_TRUE(map->cloudOnly());
  EXPECT_TRUE(map->flashes().value("Pass").joined);  // the first build flashes everyone in

  answerRoom(Json::parse(R"({"roomFresh": true, "attached": [{"name": "K1", "role": "kiosk"}]})"));
  await(map->loadRoom());
  ASSERT_TRUE(map->lostScreens().contains("Pass"));
  EXPECT_EQ(map->lostScreens().value("Pass").role, "kitchen");
  EXPECT_FALSE(map->flashes().value("Pass").joined);
  // A failed read keeps the room.
  answerRoom(Json::object(), 500);
  await(map->loadRoom());
  EXPECT_EQ(map->room().size(), 1);

  clock.advance(60 * 60'000);
  map->rebuild();
  EXPECT_TRUE(map->lostScreens().contains("Pass"));
  EXPECT_TRUE(map->flashes().isEmpty());
  clock.advance(60'000);
  map->rebuild();
  EXPECT_FALSE(map->lostScreens().contains("Pass"));

  answerRoom(Json::parse(R"({"roomFresh": true, "attached": [{"name": "K1", "role": "kiosk"},
                                                            {"name": "Pass", "role": "kitchen"}]})"));
  await(map->loadRoom());
  EXPECT_TRUE(map->flashes().value("Pass").joined);
}

TEST_F(LiveMap, ALongDayKeepsTheSeenKeysBoundedAndTheTimersStopWithTheMap) {
  open();
  answerRoom(Json::object());
  map->opened();
  EXPECT_TRUE(map->ticking());
  EXPECT_TRUE(map->reloading());
  for (int batch = 0; batch < 10; ++batch) {
    QList<Order> list;
    for (int i = 0; i < 1000; ++i) list << paidOrder(QString::number(batch * 1000 + i), "unpaid");
    apply(list);
    clock.advance(2501);
    map->onFrame();
  }
  EXPECT_EQ(map->seenCount(), board::LiveMapState::kSeenLimit);
  EXPECT_TRUE(map->pulses().empty());
  map->closed();
  EXPECT_FALSE(map->ticking());
  EXPECT_FALSE(map->reloading());
  map->opened();
  map->dispose();
  EXPECT_FALSE(map->ticking());
  EXPECT_FALSE(map->reloading());
  map->opened();
  EXPECT_FALSE(map->ticking());
}

}  // namespace
