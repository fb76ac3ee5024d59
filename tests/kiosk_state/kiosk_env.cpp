/*
 * Sets up a kiosk for tests: a paired session, a scripted cloud, an optional fake hub and a
 * KioskState running on short timeouts. pair() comes before start(), because start() loads the
 * state from the session. Orders can reach the hub or the cloud, and hubOrders and postedOrders()
 * show which of them got one. Placed orders and owed slips are collected in the fixture, so they
 * outlast a restart() of the state.
 */
#include "kiosk_env.h"

namespace tavrin::test {

// Optional settings are left out of the profile when unused: without a hub port there is no
// "master" entry, and without payFirst the "payBeforeKitchen" key is absent, not false.
Json kioskProfile(std::optional<int> hubPort, bool payFirst, const QString& terminal) {
  Json profile = Json::parse(R"({
    "device": {"_id": "kiosk-1", "role": "kiosk", "name": "Kiosk 1", "screens": "full", "orientation": "portrait",
               "realtime": "client"},
    "branch": {"name": "The Crown", "subdomain": "b1", "currency": "GBP", "addressLine": "1 High St",
               "postcode": "AB1 2CD", "phone": "01234", "loyaltyCardName": "Crown Card"},
    "branding": {"displayName": "The Crown"}
  })");
  profile["device"]["terminalId"] = jr::ss(terminal);
  if (payFirst) profile["branch"]["payBeforeKitchen"] = true;
  if (hubPort) profile["master"] = Json{{"host", "127.0.0.1"}, {"port", *hubPort}};
  return profile;
}

MenuItem dish(const QString& id, const QString& name, double price, const QString& categoryId) {
  MenuItem m;
  m.id = id;
  m.name = name;
  m.price = price;
  m.takeawayPrice = price;
  m.categoryId = categoryId;
  return m;
}

// Preferences and log are handed over as functions, so filling in the roots does not itself call
// prefs() or log().
KioskTest::KioskTest()
    : ServiceGraph(GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs(); },
                              [this]() -> DevLog& { return log(); }}) {
  clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
  // All of these are milliseconds. The short retry and redial waits let a test go through failures
  // in real time without long pauses.
  options.orderTimeoutMs = 3000;
  options.hubAgainMs = 20;
  options.voucherTimeoutMs = 3000;
  options.loyaltyTimeoutMs = 3000;
  options.earnTimeoutMs = 3000;
  options.identifyTimeoutMs = 3000;
  options.saleTimeoutMs = 3000;
  options.statusTimeoutMs = 3000;
  options.cancelTimeoutMs = 3000;
  hubTimings.ackMs = 1000;
  hubTimings.cleanRedialMs = 50;
  hubTimings.failedRedialMs = 100;
  hubTimings.refusalMs = {50, 50, 50, 50};
  hubTimings.beaconPort = 0;
  menu = {dish("w1", "Chicken Wrap", 6.50), dish("b1", "Burger", 7.00), dish("d1", "Cola", 1.50, "c2")};
  categories = {Category{}, Category{}};
  categories[0].id = "c1";
  categories[0].name = "Mains";
  categories[1].id = "c2";
  categories[1].name = "Drinks";
  // Every order the cloud takes by default.
  cloud.respond("POST", "/api/device/orders",
                ScriptedResponse::json({{"order", {{"orderNumber", "CROW-0042"}, {"_id", "o-1"}}}}, 201));
}

// The state goes first because it was loaded from the session and may still hold a link to the
// hub. The session goes last.
KioskTest::~KioskTest() {
  state.reset();
  hub.reset();
  session.reset();
}

void KioskTest::pair(const Json& profile) {
  SessionOptions so;
  so.defaultCloudBase = cloud.baseUrl();
  // One hour, as with the hub watch interval below, so neither comes due during a test of ordinary
  // length.
  so.heartbeatMs = 3'600'000;
  so.hub.probeTimeoutMs = 500;
  so.hub.watchIntervalMs = 3'600'000;
  so.hub.addresses = [] { return QStringList{}; };
  session = newSession(so);
  await(session->load());
  // Both answers must be in place before session->pair() runs, since pairing claims a token and
  // the profile comes from the second address.
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", kKioskToken.toStdString()}}));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
  await(session->pair(QStringLiteral("123456")));
  await(session->rememberBranchKey(QStringLiteral("shop-secret-key")));
  // The device id is taken once pairing is done, and before start() builds a hub link on this
  // registry.
  lanRegistry.deviceId = session->deviceId();
}

kiosk::KioskState& KioskTest::start() {
  kiosk::KioskServices services{prefs(), log(), clock, http};
  // The state calls this when it wants a link. hubTimings is read at that moment, so a test can
  // change the timings until then.
  services.hubLink = [this](Json identity, lan::MasterClient::MessageFn onMessage, lan::MasterClient::BusyFn busy) {
    return std::make_unique<lan::MasterClient>(identity, std::move(onMessage), [](bool) {}, log(), clock, lanRegistry,
                                               &channels, std::move(busy), hubTimings);
  };
  state = std::make_unique<kiosk::KioskState>(services, options);
  QObject::connect(state.get(), &kiosk::KioskState::placed,
                   [this](const kiosk::PlacedOrder& order) { placed.push_back(order); });
  // Keeps the slip instead of printing it. The co_return makes the lambda a coroutine, which the
  // Task return type needs.
  state->setOwedSlipPrinter([this](kiosk::PlacedOrder order) -> QCoro::Task<> {
    owedPrinted.push_back(std::move(order));
    co_return;
  });
  await(state->load(*session));
  kiosk::KioskBranchInfo branch;
  branch.deviceName = QStringLiteral("Kiosk 1");
  state->setMenu(menu, categories, {}, branch);
  return *state;
}

// Waits for requests and the order queue to settle before dropping the old state. The session and
// hub stay, so the new state starts as the same paired device.
kiosk::KioskState& KioskTest::restart() {
  EXPECT_TRUE(idle());
  state.reset();
  return start();
}

void KioskTest::startHub() {
  hub = std::make_unique<FakeHub>();
  // Only order frames are recorded and answered. The id is noted before the answer is chosen, so
  // an order the hub leaves unanswered still shows in hubOrders. Without a hubAnswer the reply is
  // an ack; a hubAnswer that returns nullopt keeps the hub silent.
  hub->onFrame = [this](std::size_t link, const Json& frame) {
    if (jr::textOr(frame, {"type"}) != QLatin1String("order")) return;
    const QString cid = jr::textOr(frame, {"clientOrderId"});
    hubOrders.push_back(cid);
    std::optional<Json> answer = hubAnswer ? hubAnswer(cid) : std::optional<Json>(Json{{"type", "ack"}});
    if (!answer) return;
    (*answer)["clientOrderId"] = jr::ss(cid);
    hub->send(link, *answer);
  };
}

bool KioskTest::hubUp() {
  // The state and its hub link are checked on each try, as either may not exist yet.
  return waitUntil([&] { return state && state->hub() && state->hub()->greeted(); });
}

QList<Json> KioskTest::postedOrders() const {
  QList<Json> out;
  for (const RecordedRequest& r : cloud.requestsTo("POST", "/api/device/orders")) out.push_back(r.json());
  return out;
}

// Reads the queue through the running state, so start() must have been called.
Json KioskTest::storedQueue() { return state->context().readList(kiosk::KioskOrders::kQueueKey); }

bool KioskTest::idle() {
  // Both conditions are needed: a flush can be between two requests, with none under way at that
  // moment. Without a state only the network counts.
  return waitUntil([&] { return http.network().underWay() == 0 && (!state || !state->orders().flushing()); });
}

}  // namespace tavrin::test
