// The kiosk's basket and its orders against a fake device API and a fake shop hub on 127.0.0.1: the body a counter
// order goes as and its headers, the hub first (asked twice), the cloud's answers, the offline queue with its local
// numbers, and the flush of the queue.

#include "kiosk_env.h"

#include "roles/kiosk/state/kiosk_orders.h"

#include <QTcpServer>

using namespace tavrin;
using namespace tavrin::test;
using kiosk::PlacementResult;

namespace {

// The keys come back in the object's own iteration order, so comparing the list also checks the
// order in which the body was built, not just which keys it has.
QStringList keysOf(const Json& body) {
  QStringList keys;
  for (auto it = body.begin(); it != body.end(); ++it) keys << QString::fromStdString(it.key());
  return keys;
}

// A port on 127.0.0.1 where nobody listens.
quint16 deadPort() {
  // Port 0 lets the system pick a free port. The server is local, so it closes when the function
  // returns, and a later connection to that number is refused at once instead of hanging until a
  // timeout.
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

class KioskPlaceTest : public KioskTest {
 protected:
  // The default name carries spaces on both sides on purpose: tests expect "Sam" in the body and
  // on the slip, which shows the trimming. A refused order comes out of this call as an exception,
  // not as a result.
  PlacementResult place(const QString& name = QStringLiteral("  Sam ")) { return await(state->placeOrder(name)); }
  // The cloud cannot be reached at all.
  void cloudGone() {
    // This overwrites the configured base, so a test that wants the cloud back must save
    // cloudBase() first and set it again afterwards.
    session->config().setCloudBase(QStringLiteral("http://127.0.0.1:%1").arg(deadPort()));
  }
};

TEST_F(KioskPlaceTest, ACounterOrderGoesOnceWithItsBodyInOrderAndOnlyTheKiosksHeaders) {
  pair();
  start();
  state->setDineMode(kiosk::DineMode::eatIn);
  state->add(menu[0], 2, {});
  state->add(menu[2], 1, {});
  state->add(menu[0], 1, {});  // the same line again
  state->toggleAllergen(QStringLiteral("Peanuts"));
  // The third add merges into the first line: 2 + 1 of menu[0] and 1 of menu[2] make 4 items on 2
  // lines, and 3 × 6.50 + 1.50 = 21.00.
  ASSERT_EQ(state->lines().size(), 2);
  EXPECT_EQ(state->cartCount(), 4);
  EXPECT_DOUBLE_EQ(state->payable(), 21.0);

  const PlacementResult r = place();
  EXPECT_EQ(r.callout, QStringLiteral("0042"));
  EXPECT_EQ(r.orderId, QStringLiteral("o-1"));
  EXPECT_FALSE(r.offline);
  ASSERT_EQ(postedOrders().size(), 1);
  const Json body = postedOrders().at(0);
  // A list comparison is sensitive to order, so a field that is moved, added or left out fails
  // here.
  EXPECT_EQ(keysOf(body), (QStringList{"items", "orderType", "source", "deviceName", "paymentMethod", "comment",
                                       "guest", "clientOrderId", "tradingDay", "allergens"}));
  EXPECT_EQ(body["items"][0]["quantity"], 3);
  // The price sent is for one item, 6.50, not the 19.50 the line of three comes to.
  EXPECT_EQ(body["items"][0]["unitPrice"], 6.5);
  // The dine mode chosen above has no field of its own among the keys; it travels as the text of
  // the comment.
  EXPECT_EQ(body["comment"], "EAT IN");
  EXPECT_EQ(body["deviceName"], "Kiosk 1");
  EXPECT_EQ(body["guest"]["name"], "Sam");
  EXPECT_EQ(body["paymentMethod"], "pay_at_counter");
  EXPECT_EQ(body["tradingDay"], "20260302");
  // The id differs from run to run, so only its shape is checked. The anchors make the pattern
  // cover the whole text: the prefix, digits, then exactly ten lower-case letters or digits.
  EXPECT_TRUE(QString::fromStdString(body["clientOrderId"].get<std::string>())
                  .contains(QRegularExpression(QStringLiteral("^kiosk-[0-9]+-[0-9a-z]{10}$"))));

  const RecordedRequest sent = cloud.requestsTo("POST", "/api/device/orders").at(0);
  EXPECT_EQ(sent.header("content-type"), QByteArray("application/json"));
  EXPECT_EQ(sent.header("x-device-token"), kKioskToken.toUtf8());
  // These are headers the HTTP client adds by itself. They are left out so that the loop fails on
  // any other header the kiosk starts to send beyond the content type and its token.
  const QSet<QByteArray> transport{"content-length", "host", "connection", "accept-encoding", "accept-language",
                                   "user-agent"};
  for (const auto& [name, value] : sent.headerList) {
    if (!transport.contains(name)) {
      EXPECT_TRUE(name == "content-type" || name == "x-device-token") << name.constData();
    }
  }

  // Told once for its slip; the basket is cleared for the next customer.
  ASSERT_EQ(placed.size(), 1);
  EXPECT_EQ(placed[0].callout, QStringLiteral("0042"));
  EXPECT_EQ(placed[0].name, QStringLiteral("Sam"));
  // A counter order asks for its slip to be printed straight away; a pay-first card sale tells the
  // same with this flag false, as its pay screen prints.
  EXPECT_TRUE(placed[0].printHere);
  EXPECT_EQ(placed[0].lines.size(), 2);
  EXPECT_EQ(placed[0].dineMode, kiosk::DineMode::eatIn);
  EXPECT_EQ(placed[0].body, body);
  EXPECT_TRUE(state->lines().isEmpty());
  EXPECT_TRUE(idle());
  // Counted again once the state is idle, so a second post made in the background after the first
  // answer would show up.
  EXPECT_EQ(postedOrders().size(), 1);
}

// Each row gives the cloud one answer and says how placing must end: with a callout when `thrown`
// is empty, otherwise with an exception carrying that text. A success status is enough for the
// order to count as placed, even when the body has no order or is not JSON; the callout is then
// empty. "A-0042" is cut to what follows the hyphen, while "A-" has nothing after it and is kept
// whole. A refusal shows the cloud's message only if that is a string, else the status.
TEST_F(KioskPlaceTest, TheCloudsAnswersEndInTheNumberOrInTheirText) {
  pair();
  start();
  struct Case {
    const char* name;
    ScriptedResponse answer;
    QString callout;
    std::optional<QString> thrown;
  } cases[] = {
      {"A-0042", ScriptedResponse::json({{"order", {{"orderNumber", "A-0042"}, {"_id", "x"}}}}, 201), "0042", {}},
      {"a number ending in a hyphen stays", ScriptedResponse::json({{"order", {{"orderNumber", "A-"}}}}, 200), "A-", {}},
      {"no order", ScriptedResponse::json(Json::object(), 201), "", {}},
      {"an HTML page", ScriptedResponse::make(200, "<html>ok</html>", "text/html"), "", {}},
      {"sold out", ScriptedResponse::json({{"message", "Sold out"}}, 422), "", "Sold out"},
      {"a teapot", ScriptedResponse::make(418, "<html>no</html>", "text/html"), "", "Order failed (418)"},
      {"a message of the wrong kind", ScriptedResponse::json({{"message", Json::array()}}, 400), "",
       "Order failed (400)"},
  };
  for (const Case& c : cases) {
    cloud.queue("POST", "/api/device/orders", c.answer);
    state->add(menu[1], 1, {});
    placed.clear();
    try {
      const PlacementResult r = place();
      // Reached only when nothing was thrown, so this is what catches a refusal that was wrongly
      // taken as placed.
      EXPECT_FALSE(c.thrown) << c.name;
      EXPECT_EQ(r.callout, c.callout) << c.name;
      EXPECT_TRUE(state->lines().isEmpty()) << c.name;
      EXPECT_EQ(placed.size(), 1) << c.name;
    } catch (const std::exception& e) {
      // This has to be an ASSERT: it leaves the test before the next line dereferences an empty
      // optional, and it prints the unexpected exception's text.
      ASSERT_TRUE(c.thrown) << c.name << ": " << e.what();
      EXPECT_EQ(QString::fromUtf8(e.what()), *c.thrown) << c.name;
      // A refusal leaves the basket as it was and tells no slip.
      EXPECT_EQ(state->lines().size(), 1) << c.name;
      EXPECT_TRUE(placed.isEmpty()) << c.name;
      // The refused basket is still there, so without this the next row would order two of the
      // item instead of one.
      state->clearCart();
    }
  }
  // An order the cloud has answered is never put in the offline queue here, whether it was refused
  // or accepted with an unreadable body.
  EXPECT_EQ(state->queuedCount(), 0);
}

TEST_F(KioskPlaceTest, WithNoNetworkOrdersAreQueuedWithLocalNumbers) {
  pair();
  start();
  // Cut off only after start(), so the kiosk comes up against a working cloud and loses it before
  // the first order.
  cloudGone();
  state->add(menu[0], 1, {});
  PlacementResult r = place();
  EXPECT_EQ(r.callout, QStringLiteral("K001"));
  EXPECT_TRUE(r.offline);
  state->add(menu[1], 1, {});
  r = place(QStringLiteral("Jo"));
  EXPECT_EQ(r.callout, QStringLiteral("K002"));
  EXPECT_EQ(state->queuedCount(), 2);
  // Memory and disk are compared separately: queuedCount() is the running state's view,
  // storedQueue() what is on disk for the next start to read.
  EXPECT_EQ(storedQueue().size(), 2u);
  ASSERT_EQ(placed.size(), 2);
  EXPECT_TRUE(placed[1].offline);
  EXPECT_EQ(placed[1].name, QStringLiteral("Jo"));
  // The queue survives a restart.
  restart();
  EXPECT_EQ(state->queuedCount(), 2);
}

TEST_F(KioskPlaceTest, ACloudTooSlowToAnswerQueuesTheOrderAndTheFlushIsNotTakenTwice) {
  // The cloud's answer is held back 1500 ms, so the order gives up after 300 ms, well before it.
  // The fake has received the request by then, which is the case where a queued copy could become
  // a second order.
  options.orderTimeoutMs = 300;
  pair();
  start();
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"order", Json::object()}}, 201).delay(1500));
  state->add(menu[0], 1, {});
  const PlacementResult r = place();
  EXPECT_EQ(r.callout, QStringLiteral("K001"));
  EXPECT_TRUE(r.offline);
  EXPECT_EQ(state->queuedCount(), 1);
  // The records have it by the time of the flush: their 409 counts as delivered.
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"message", "already have it"}}, 409));
  await(state->flushQueue());
  EXPECT_EQ(state->queuedCount(), 0);
  // A 409 removes the order from the queue just as a success does, so it must not leave the log
  // line of a refused order.
  EXPECT_FALSE(logged(QStringLiteral("a queued order was refused and dropped")));
}

// Each row scripts the hub's answer to each ask. The cloud must see no post in any of them,
// because an order the hub has acknowledged would otherwise reach the kitchen twice. The third row
// still gets K001, as the hub's own numbers 17 and 18 used up no local ones.
TEST_F(KioskPlaceTest, TheHubTakesTheOrderSoTheCloudNeverSeesIt) {
  startHub();
  pair(kioskProfile(hub->port()));
  start();
  ASSERT_TRUE(hubUp());
  struct Case {
    const char* name;
    std::vector<std::optional<Json>> answers;  // per ask
    QString callout;
    int asks;
    const char* logged;
  } cases[] = {
      {"ack", {Json{{"type", "ack"}, {"callout", "17"}}}, "17", 1, "the hub took it — the kitchen has it already"},
      {"nack then ack", {Json{{"type", "nack"}}, Json{{"type", "ack"}, {"callout", "18"}}}, "18", 2,
       "the hub took it on the second ask"},
      // The hub has it but gave no number: a local one, and no queued copy.
      {"ack without a number", {Json{{"type", "ack"}}}, "K001", 1, "the hub took it without a number — calling it K001"},
  };
  for (const Case& c : cases) {
    hubOrders.clear();
    std::size_t asked = 0;
    // The last scripted answer repeats if the hub is asked more often than the row expects. With
    // one answer, a second ask takes min(1, 0) = 0, the same ack again, so the surplus shows as a
    // wrong count of asks and not as an out-of-range exception.
    hubAnswer = [&](const QString&) { return c.answers.at(std::min(asked++, c.answers.size() - 1)); };
    state->add(menu[0], 1, {});
    const PlacementResult r = place();
    EXPECT_EQ(r.callout, c.callout) << c.name;
    EXPECT_FALSE(r.offline) << c.name;
    EXPECT_TRUE(r.accepted) << c.name;
    // The hub's ack brings a callout at most, so there is no order id as there would be from the
    // cloud.
    EXPECT_TRUE(r.orderId.isEmpty()) << c.name;
    EXPECT_EQ(hubOrders.size(), c.asks) << c.name;
    EXPECT_TRUE(logged(QString::fromUtf8(c.logged))) << c.name;
    EXPECT_TRUE(state->lines().isEmpty()) << c.name;
  }
  EXPECT_EQ(requests("POST", "/api/device/orders"), 0);
  EXPECT_EQ(state->queuedCount(), 0);
  ASSERT_TRUE(idle());
  // Nothing is posted or queued later either.
  await(state->flushQueue());
  EXPECT_EQ(requests("POST", "/api/device/orders"), 0);
}

TEST_F(KioskPlaceTest, AHubThatRefusesTwiceIsPassedOverForTheCloud) {
  startHub();
  pair(kioskProfile(hub->port()));
  start();
  ASSERT_TRUE(hubUp());
  // Every ask is turned down, so the order takes the full path: two asks of the hub, then a single
  // post to the cloud, whose number 0042 becomes the callout.
  hubAnswer = [](const QString&) { return Json{{"type", "nack"}}; };
  state->add(menu[0], 1, {});
  const PlacementResult r = place();
  EXPECT_EQ(r.callout, QStringLiteral("0042"));
  EXPECT_EQ(hubOrders.size(), 2);
  EXPECT_EQ(requests("POST", "/api/device/orders"), 1);
  EXPECT_TRUE(logged(QStringLiteral("the hub did not take it — going round by the cloud")));
}

TEST_F(KioskPlaceTest, TheFlushKeepsWhatMayStillGoAndDropsWhatWasRefusedForGoodSayingSo) {
  pair();
  start();
  // Kept so the same fake cloud can be put back once the ten orders have been queued without it.
  const QString cloudBase = session->config().cloudBase();
  cloudGone();
  // One counter order and one paid order per answer.
  for (int i = 0; i < 10; ++i) {
    state->add(menu[0], 1, {});
    // Odd numbers become paid orders with a card ref and an amount, even ones counter orders. The
    // parity matters below: order 8 gets the 400 and is a counter order, order 9 gets the 422 and
    // is a paid one.
    if (i % 2) {
      state->setCardReceipt(Json::array());
      await(state->placeOrder(QStringLiteral("P%1").arg(i), QStringLiteral("ref-%1").arg(i), 6.5));
    } else {
      place(QStringLiteral("C%1").arg(i));
    }
  }
  ASSERT_EQ(state->queuedCount(), 10);
  session->config().setCloudBase(cloudBase);
  // A copy taken before the flush, used both to match ids to statuses and to prove that the kept
  // entries come through unchanged.
  const Json queued = storedQueue();
  const int statuses[] = {201, 409, 401, 403, 408, 429, 503, 500, 400, 422};
  std::map<std::string, int> answerOf;
  // The queue keeps the order of placing, so entry i belongs to order i. Answers are looked up by
  // client id, so the result does not depend on the order in which the flush posts.
  for (int i = 0; i < 10; ++i) answerOf[queued[i]["clientOrderId"].get<std::string>()] = statuses[i];
  cloud.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (r.path != QLatin1String("/api/device/orders")) return std::nullopt;
    return ScriptedResponse::json({{"message", "no thanks"}}, answerOf.at(r.json()["clientOrderId"].get<std::string>()));
  });
  await(state->flushQueue());
  // Kept: 401, 403, 408, 429, 503, 500.
  EXPECT_EQ(state->queuedCount(), 6);
  const Json left = storedQueue();
  ASSERT_EQ(left.size(), 6u);
  // The first two (201, 409) were delivered and the last two (400, 422) dropped, so entries 2 to 7
  // remain, in their old order and with the same content.
  for (std::size_t i = 0; i < left.size(); ++i) EXPECT_EQ(left[i], queued[i + 2]);
  // The counter order refused (400) and the paid one (422), each with its line.
  EXPECT_TRUE(logged(QStringLiteral("a queued order was refused and dropped")));
  // A dropped paid order means money taken with no order behind it, so it gets a line of its own
  // with the amount and card ref staff need to settle it.
  const std::optional<LogLine> paid = logLine(QStringLiteral("A PAID ORDER WAS REFUSED — £6.50 card ref ref-9; settle it with the customer"));
  ASSERT_TRUE(paid);
  EXPECT_TRUE(paid->detail.value_or(QString()).contains(QStringLiteral("http=422  no thanks")));
}

TEST_F(KioskPlaceTest, OneFlushAtATimeAndWhatIsQueuedMeanwhileSurvives) {
  pair();
  start();
  const QString cloudBase = session->config().cloudBase();
  cloudGone();
  for (int i = 0; i < 3; ++i) {
    state->add(menu[0], 1, {});
    place();
  }
  session->config().setCloudBase(cloudBase);
  // The delay on every post keeps the first flush running long enough for a second request and a
  // late order to arrive in the middle of it.
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"order", Json::object()}}, 201).delay(150));
  auto first = state->flushQueue();
  // Waits until one more request has reached the cloud, so the first flush is known to be in the
  // middle of a post when the next one is asked for.
  ASSERT_TRUE(cloud.waitForRequests(cloud.requestCount() + 1));
  // Asked again meanwhile (the sync tick, a screen), and an order queued meanwhile.
  auto second = state->flushQueue();
  await(std::move(second));
  // The second call has already returned while the first run is still busy, so it neither waited
  // for that run nor posted alongside it.
  EXPECT_TRUE(state->orders().flushing());
  const Json late = Json{{"clientOrderId", "kiosk-late"}, {"items", Json::array()}};
  // Put straight into the queue, past the basket, while entries are being sent. If the run wrote
  // back the list it had started with, this order would be lost.
  await(state->orders().appendToQueue(late));
  await(std::move(first));
  ASSERT_TRUE(idle());
  // Each posted once, the late one in the run asked for meanwhile.
  QMap<std::string, int> posts;
  for (const Json& b : postedOrders()) posts[b["clientOrderId"].get<std::string>()] += 1;
  // Three orders from the basket and the late one. Counting per id tells an order sent twice apart
  // from one that was never sent.
  EXPECT_EQ(posts.size(), 4);
  for (auto it = posts.begin(); it != posts.end(); ++it) EXPECT_EQ(it.value(), 1) << it.key();
  EXPECT_EQ(state->queuedCount(), 0);
  EXPECT_EQ(storedQueue().size(), 0u);
}

TEST_F(KioskPlaceTest, TheFlushGoesToTheHubServerWhenOneIsKnown) {
  pair();
  start();
  cloudGone();
  state->add(menu[0], 1, {});
  place();
  FakeHttpServer hubServer;
  hubServer.respond("GET", "/healthz", ScriptedResponse::json({{"ok", true}}));
  hubServer.respond("POST", "/api/device/orders", ScriptedResponse::json({{"order", Json::object()}}, 201));
  // The cloud base still points at a dead port, so the queue can only empty through the address
  // adopted here.
  await(session->hubLink().adopt(Json{{"host", "127.0.0.1"}, {"port", int(hubServer.port())}}));
  ASSERT_TRUE(session->hubLink().address());
  await(state->flushQueue());
  EXPECT_EQ(hubServer.requestsTo("POST", "/api/device/orders").size(), 1);
  EXPECT_EQ(hubServer.requestsTo("POST", "/api/device/orders").at(0).header("x-device-token"), kKioskToken.toUtf8());
  EXPECT_EQ(state->queuedCount(), 0);
}

TEST_F(KioskPlaceTest, AnUnreadableQueueIsMovedAsideAndNotOverwritten) {
  pair();
  // Cut-off JSON, written before start() because that is when the stored queue is read.
  prefs().setString(kiosk::KioskOrders::kQueueKey, QStringLiteral("[{\"clientOrderId\": \"kiosk-1\""));
  start();
  EXPECT_EQ(state->queuedCount(), 0);
  const std::optional<LogLine> line = logLine(QStringLiteral("kiosk.orderQueue could not be read — moved aside"));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->level, LogLevel::error);
  // The new key is the old one with a timestamp from the fixture's fixed clock, so the test can
  // name it exactly.
  const Json* aside = prefs().value("kiosk.orderQueue.unreadable.20260302120000000");
  ASSERT_TRUE(aside);
  // The damaged text is kept as a plain string, character for character, so it can still be
  // recovered by hand.
  EXPECT_EQ(*aside, Json("[{\"clientOrderId\": \"kiosk-1\""));
  // A new order still queues, beside what was moved aside.
  cloudGone();
  state->add(menu[0], 1, {});
  place();
  EXPECT_EQ(state->queuedCount(), 1);
}

}  // namespace
