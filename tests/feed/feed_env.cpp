/*
 * Puts together the bench the feed tests run on, in layers: printing services, then a session
 * paired against the fake cloud, then the feed over both. A test calls pairAs and then start;
 * restart tears down the feed, or everything above the disk and the secret store, and goes through
 * start again. Cloud answers have to be scripted before the step that asks for them. The option
 * members and hooks are read when a session or feed is made, so a later change reaches only the
 * next one.
 */
#include "feed_env.h"

#include "session/session_keys.h"

#include <QFile>

namespace tavrin::test {

Json deviceProfile(const QString& role, const QString& name, const QString& station, std::optional<int> masterPort) {
  Json profile = Json::parse(R"({
    "device": {"_id": "dev-1", "screens": "full", "orientation": "landscape", "hasDrawer": true,
               "prints": "kitchen", "invoice": "auto", "terminalId": " tm-1 ", "realtime": "client"},
    "branch": {"name": "The Crown", "subdomain": "b1", "currency": "GBP", "addressLine": "1 High St",
               "postcode": "AB1 2CD", "phone": "01234", "syncMode": "hybrid", "cloudSync": "instant"},
    "branding": {"displayName": "The Crown"}
  })");
  profile["device"]["role"] = jr::ss(role);
  profile["device"]["name"] = jr::ss(name);
  profile["device"]["station"] = jr::ss(station);
  // Without a port the "master" key is missing altogether, which is how a test says that the cloud
  // names no master.
  if (masterPort) profile["master"] = Json{{"host", "127.0.0.1"}, {"port", *masterPort}};
  return profile;
}

Json orderRow(const QString& id, const QString& status, const QString& number, const QString& cid,
              const QString& station) {
  Json row = Json::object();
  row["_id"] = jr::ss(id);
  // An empty number is made from the id: "c-1" gives "CROW-c-1".
  row["orderNumber"] = jr::ss(number.isEmpty() ? QStringLiteral("CROW-") + id : number);
  row["status"] = jr::ss(status);
  row["orderType"] = "collection";
  row["source"] = "pos";
  row["paymentStatus"] = "paid";
  if (!cid.isEmpty()) row["clientOrderId"] = jr::ss(cid);
  row["items"] =
      Json::array({Json{{"name", "Chips"}, {"quantity", 1}, {"subtotal", 3.5}, {"station", jr::ss(station)}}});
  // Five minutes before the noon at which the fake clock starts.
  row["createdAt"] = "2026-03-02T11:55:00";
  return row;
}

// Preferences and log are passed as functions, not objects, because a process restart calls
// reopen() and later uses must get the current ones.
FeedTest::FeedTest()
    : ServiceGraph(GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs(); },
                              [this]() -> DevLog& { return log(); }}) {
  clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
  feedOptions = options();
  ticketDevice.base = cloud.baseUrl();
  roll.install(channels);
}

// The feed was loaded with the session, so it goes first. ServiceGraph is a base and would
// otherwise be destroyed only after members such as the kitchen printer and the roll.
FeedTest::~FeedTest() {
  feed.reset();
  session.reset();
  // While the printers and the own roll the prints talk to are still here.
  dropServices();
}

FeedOptions FeedTest::options() {
  FeedOptions o;
  o.tickMs = 3'600'000;  // the tests run the ticks themselves
  o.refundPollMs = 5;
  o.eventsDebounceMs = 20;
  o.refreshTimeoutMs = 2000;
  o.statusTimeoutMs = 2000;
  o.hubTimings.helloMs = 300;
  o.hubTimings.cleanRedialMs = 50;
  o.hubTimings.failedRedialMs = 100;
  o.hubTimings.beaconPort = 0;  // no beacon from the shop's network reaches a test
  return o;
}

void FeedTest::makePrinting() {
  PrinterTimeouts timeouts;
  timeouts.connectMs = 1000;
  timeouts.writeMs = 1000;
  makeServices(timeouts);
}

SessionOptions FeedTest::sessionOptions() {
  SessionOptions so;
  so.defaultCloudBase = cloud.baseUrl();
  so.heartbeatMs = 3'600'000;
  so.hub.probeTimeoutMs = 500;
  so.hub.watchIntervalMs = 3'600'000;
  so.hub.addresses = [] { return QStringList{}; };
  // Runs last, so a test's edit wins over the values above.
  if (sessionEdit) sessionEdit(so);
  return so;
}

void FeedTest::addKitchenPrinter() {
  printers->add(StationPrinter(QStringLiteral("kitchen"), kitchen.host(), true, {.port = int(kitchen.port())}));
}

void FeedTest::pairAs(const Json& profile) {
  makePrinting();
  if (withKitchenPrinter) addKitchenPrinter();
  session = newSession(sessionOptions());
  await(session->load());
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", kToken.toStdString()}}));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
  await(session->pair(QStringLiteral("123456")));
  if (withBranchKey) await(session->rememberBranchKey(kBranchKey));
  // The registry belongs to the fixture and outlives restarts, so the id is set only here.
  lanRegistry.deviceId = session->deviceId();
}

void FeedTest::makeFeed() {
  FeedLinks links;
  links.bell = &bell;
  links.lan = &lanRegistry;
  // Applied after the defaults, so a test can replace the bell or registry as well as add links.
  if (feedLinks) feedLinks(links);
  feed = std::make_unique<TerminalState>(feedServices(), links, feedOptions);
  feed->setPrinters(printers.get());
}

// A missing first read is recorded as a failure but the feed is still returned, since gtest's
// fatal assertions need a void function.
TerminalState& FeedTest::start(const Json& rows, int boardDelayMs) {
  cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(rows).delay(boardDelayMs));
  cloud.respond("GET", "/api/device/print-template", ScriptedResponse::make(404));
  makeFeed();
  await(feed->load(*session));
  // The first read starts with the load; wait for it to be applied.
  if (session->isPaired() && !waitUntil([&] { return feed->lastSync().has_value(); }))
    ADD_FAILURE() << "the feed's first read of the board did not arrive";
  return *feed;
}

// The disk content in onDisk counts only together with process; otherwise session and services
// stay and only the feed is new.
TerminalState& FeedTest::restart(const Json& rows, bool process, std::optional<QByteArray> onDisk) {
  feed.reset();
  if (process) {
    session.reset();
    dropServices();
    reopen();
    if (onDisk) {
      QFile file(data.prefsFile());
      if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(*onDisk);
    }
    makePrinting();
    SessionOptions so = sessionOptions();
    // Set after sessionOptions() has run, so it also overrides a probe timeout chosen by
    // sessionEdit.
    so.hub.probeTimeoutMs = SessionOptions{}.hub.probeTimeoutMs;  // the restarted process keeps the default
    session = newSession(so);
    // Loaded but not paired again: the pairing has to come back from what was stored.
    await(session->load());
  }
  return start(rows);
}

// Changes only the scripted answer; nothing is read until readBoard() or a read of the feed's own.
void FeedTest::board(const Json& rows) { cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(rows)); }

void FeedTest::readBoard() { await(feed->refresh()); }

// Having no feed counts as settled, so this can be called after a test has dropped it.
bool FeedTest::printsSettled(int timeoutMs) {
  return waitUntil([&] { return !feed || feed->printQueueIdle(); }, timeoutMs);
}

}  // namespace tavrin::test
