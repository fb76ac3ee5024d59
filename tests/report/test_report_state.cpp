// The Report tab's state against fakes on 127.0.0.1: the whole shop's day from the write base and then the API base
// (with the steps a load shows), the refusals with picked hours and the silent empty day otherwise, answers that are
// no day report, this till's day book and journal (a row that cannot be read left out, named once), the hub's book
// over either scope, overlapping loads (the newest wins), a trading day after a bank day, and printing.

#include "roles/terminal/report/report_state.h"

#include "core/platform/secure_store.h"
#include "core/storage/local_store.h"
#include "lan/fake_hub.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"
#include "printing/station_printer.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/fake_tcp_printer.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"
#include "tickets/golden.h"


using namespace tavrin;
using namespace tavrin::report;
using namespace tavrin::test;

namespace {

// Both fake servers are scripted and counted under this one path, so a test tells the write base
// from the API base by which server was asked.
const QString kDay = QStringLiteral("/api/device/report/day");

// One cash tender equals the takings, so the figures agree with each other. Tests pass a different
// order count (12, 3, 77) to see which answer ended up on screen.
Json shopDay(int orders = 12) {
  return Json{{"day", "2026-03-02"}, {"currency", "GBP"}, {"dayStartsAt", 4}, {"tradingDayStartHour", 4},
              {"orders", orders}, {"takings", 40.5}, {"tenders", Json::array({{{"method", "cash"}, {"amount", 40.5}, {"count", 3}}})}};
}

// The single payment equals the total, so tenders and takings add up alike. Json::array is spelled
// out so that one payment stays a list holding an object.
Json sale(const char* ref, const char* at, double total, Json items = Json::array()) {
  return Json{{"ref", ref}, {"at", at}, {"total", total}, {"items", items},
              {"payments", Json::array({{{"method", "cash"}, {"amount", total}}})}};
}

// Stands in for everything the state reads from outside. A test scripts the servers, fills the
// book, the journal or the menu, calls make(), runs a load and then checks the map, the recorded
// steps and the notices.
class ReportFlow : public DataTest {
 protected:
  // Noon on 2 March lies inside the trading day that begins at 04:00, so "today" is 2026-03-02
  // throughout. The services must exist before make(), which takes the printers from the graph.
  ReportFlow() {
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
    PrinterTimeouts t;
    t.connectMs = 1000;
    t.writeMs = 1000;
    graph.makeServices(t);
    store = std::make_unique<LocalStore>(data.support() + "/tavrin.db", prefs(), log(), clock);
  }
  // The order matters: the state holds callbacks into this fixture and gets raw pointers to the
  // link clients, so it goes first. The links are then stopped before they are destroyed, and the
  // services go last.
  ~ReportFlow() override {
    state.reset();
    for (auto& l : links) await(l->stop());
    links.clear();
    graph.dropServices();
  }

  // Builds a fresh state in place of any earlier one, so picked hours, view and scope start over,
  // while steps and notices carry on. loadAtStart and hubTimeoutMs are overwritten whatever the
  // caller passes; its other options are kept.
  ReportState& make(ReportOptions options = {}) {
    options.loadAtStart = false;
    options.hubTimeoutMs = 1500;
    ReportServices s{clock, log(), graph.http, graph.printers.get()};
    // The callbacks read the fixture's members at the time of the call, so a test may change the
    // journal, the menu or the start hour after make() and the next reading sees it.
    s.currency = [this] { return currency; };
    s.startHour = [this] { return startHour; };
    s.writeBase = [this] { return writeBase.baseUrl(); };
    s.apiBase = [this] { return apiBase.baseUrl(); };
    s.headers = [] { return HttpHeaders{{"x-device-token", "tok"}}; };
    s.shopName = [] { return QStringLiteral("The Crown"); };
    s.tillName = [] { return QStringLiteral("Front till"); };
    s.dayBook = [this] { return store ? store->path() : QString(); };
    // The span is half open: an entry exactly at `to` belongs to the next span, so neighbouring
    // spans never count it twice. An entry whose time cannot be read is left out.
    s.journal = [this](const QDateTime& from, const QDateTime& to) {
      std::vector<Json> out;
      for (const Json& e : journal) {
        const auto at = jr::time(e, {"at"});
        if (at && *at >= from && *at < to) out.push_back(e);
      }
      return out;
    };
    s.menu = [this] { return menu; };
    // The list begins with a null client even when no hub is linked, so each load also has to cope
    // with an empty place among its clients.
    s.hubClients = [this] {
      std::vector<lan::MasterClient*> out{nullptr};
      for (auto& l : links) out.push_back(l.get());
      return out;
    };
    state = std::make_unique<ReportState>(std::move(s), options);
    // A status is kept only when it is not empty and differs from the last one kept, because
    // `changed` can fire several times during one step. The test lists therefore name each step
    // once in a row.
    QObject::connect(state.get(), &ReportState::changed, [this] {
      if (!state->status().isEmpty() && (steps.isEmpty() || steps.back() != state->status())) steps << state->status();
    });
    QObject::connect(state.get(), &ReportState::notice, [this](const QString& t) { notices << t; });
    return *state;
  }

  void loadNow() { await(state->loadNow()); }
  // Needs a report to be held. The map is const, so reading a key it lacks is not allowed; a test
  // that is unsure of a key asks contains() first.
  const Json& map() const { return *state->report(); }

  // Waits for the greeting, so a load started right afterwards finds a working link. The clients
  // are held by pointer, which keeps the returned reference good when `links` grows.
  lan::MasterClient& linkTo(FakeHub& hub) {
    lan::MasterClientTimings t;
    t.beaconPort = 0;
    links.push_back(std::make_unique<lan::MasterClient>(Json{{"name", "Front till"}}, nullptr, nullptr, log(), clock,
                                                        registry, nullptr, nullptr, t));
    links.back()->setBranch("shop-secret-key", "b1");
    await(links.back()->start(hub.url(), std::nullopt, false));
    EXPECT_TRUE(waitUntil([&] { return links.back()->greeted(); }));
    return *links.back();
  }

  // Declared before `graph`, which takes a reference to it while being built.
  MemorySecureStore secrets;
  ServiceGraph graph{GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs(); },
                                [this]() -> DevLog& { return log(); }}};
  FakeHttpServer writeBase;
  FakeHttpServer apiBase;
  std::unique_ptr<LocalStore> store;
  std::vector<Json> journal;
  std::vector<std::pair<QString, double>> menu;
  lan::LanRegistry registry;
  std::vector<std::unique_ptr<lan::MasterClient>> links;
  QString currency = QStringLiteral("GBP");
  int startHour = 4;
  // `steps` and `notices` stand below and would be destroyed before the state that writes to them
  // through its signals, another reason for the destructor to reset it by hand.
  std::unique_ptr<ReportState> state;
  QStringList steps;
  QStringList notices;
};

TEST_F(ReportFlow, TheShopsDayComesFromTheWriteBaseElseTheApiBase) {
  writeBase.respond("GET", kDay, ScriptedResponse::make(503));
  apiBase.respond("GET", kDay, ScriptedResponse::json(shopDay()));
  make();
  EXPECT_TRUE(state->busy());  // busy from the start, with nothing to show
  loadNow();
  EXPECT_FALSE(state->busy());
  EXPECT_TRUE(state->error().isEmpty());
  EXPECT_EQ(map()["orders"], 12);
  // The count in the second step comes from the answer itself, so that step can only appear once a
  // day report has been read.
  EXPECT_EQ(steps, QStringList({"Asking the hub for the whole shop's day…", "Adding up 12 orders across the shop…"}));
  EXPECT_TRUE(state->status().isEmpty());
  ASSERT_EQ(writeBase.requestsTo("GET", kDay).size(), 1);
  EXPECT_EQ(writeBase.lastRequest().header("x-device-token"), "tok");
  EXPECT_EQ(apiBase.requestsTo("GET", kDay).size(), 1);

  // The write base's answer is enough when it is a 200; a picked day and the bank view travel in the query.
  writeBase.respond("GET", kDay, ScriptedResponse::json(shopDay(3)));
  // The API base's count below stays at 1, left from the first load, which shows that a 200 from
  // the write base ends the asking.
  state->setDay("2026-02-27");
  state->chooseView(1);
  loadNow();
  EXPECT_EQ(map()["orders"], 3);
  EXPECT_EQ(writeBase.lastRequest().rawQuery, "day=2026-02-27&mode=bank");
  EXPECT_EQ(apiBase.requestsTo("GET", kDay).size(), 1);
}

TEST_F(ReportFlow, WithPickedHoursTheSecondAnswerIsReportedElseAnEmptyDayIsShownSilently) {
  // The third row tells the two answers apart: the write base says 401 and the API base 418, and
  // the text names 418. Had the first refusal been reported, it would read as "not allowed".
  struct Case {
    int write;
    int api;
    const char* error;
  } cases[] = {{503, 401, "This machine is not allowed to read the shop's day."},
               {404, 403, "This machine is not allowed to read the shop's day."},
               {401, 418, "The records answered 418."},
               {403, 200, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.api);
    writeBase.respond("GET", kDay, ScriptedResponse::make(c.write));
    apiBase.respond("GET", kDay, c.api == 200 ? ScriptedResponse::json(shopDay()) : ScriptedResponse::make(c.api));
    make();
    EXPECT_EQ(state->pickHours("2026-03-02T10:30", "2026-03-02T14:00"), "");
    loadNow();
    EXPECT_EQ(state->error(), QString::fromUtf8(c.error));
    EXPECT_EQ(state->hasReport(), c.api == 200);
    // Picked hours travel as from and to in place of the day, and the trading view adds no mode.
    // The test checks only the shape of the query, not how the times are written.
    const QString query = apiBase.lastRequest().rawQuery;
    EXPECT_TRUE(query.startsWith("from=") && query.contains("&to=") && !query.contains("mode=")) << query.toStdString();

    // The same refusal on the trading day is not said: an empty day from the start hour stands in.
    make();
    loadNow();
    EXPECT_TRUE(state->error().isEmpty());
    ASSERT_TRUE(state->hasReport());
    if (c.api != 200) {
      EXPECT_EQ(map()["orders"], 0);
      EXPECT_EQ(map()["hours"][0]["hour"], "04");
      EXPECT_EQ(map()["day"], "2026-03-02");
    }
  }
}

TEST_F(ReportFlow, AnswersThatAreNoDayReportEndAsARefusalNeverACrash) {
  // Well-formed JSON of a little over 140,000 bytes: each of the 70,000 ones becomes "1,". Only
  // its size, against the limit of 100,000 set below, can refuse it.
  QByteArray huge = "{\"orders\": [";
  huge += QByteArray(70000, '1').replace(QByteArray("1"), QByteArray("1,"));
  huge += "1]}";
  struct Case {
    const char* name;
    ScriptedResponse answer;
    bool shown;  // the map is shown as it came
  } cases[] = {
      {"a list", ScriptedResponse::json(Json::array({1, 2})), false},
      {"text", ScriptedResponse::make(200, "<html>busy</html>", "text/html"), false},
      {"too large", ScriptedResponse::make(200, huge, "application/json"), false},
      {"too slow", ScriptedResponse::json(shopDay()).delay(3000), false},
      {"wrong kinds", ScriptedResponse::json({{"orders", "x"}, {"tenders", 5}, {"hours", "y"}, {"sitting", 1},
                                              {"discounts", "z"}, {"busiest", 2}, {"top", {1, "a"}}}), true},
  };
  // Both bases give the same answer, so the second cannot make up for the first. The timeouts of
  // 400 ms lie well below the 3000 ms delay of the slow case.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBase.respond("GET", kDay, c.answer);
    apiBase.respond("GET", kDay, c.answer);
    ReportOptions options;
    options.maxAnswerBytes = 100000;
    options.writeTimeoutMs = 400;
    options.apiTimeoutMs = 400;
    make(options);
    loadNow();
    ASSERT_TRUE(state->hasReport());
    EXPECT_TRUE(state->error().isEmpty());
    EXPECT_EQ(map().contains("hours") && map()["hours"].is_array(), !c.shown);
    EXPECT_FALSE(state->view().isEmpty());
    // With picked hours the same answer is a refusal with its reason.
    state->pickHours("2026-03-02T10:30", "2026-03-02T11:00");
    loadNow();
    EXPECT_EQ(state->error().isEmpty(), c.shown) << state->error().toStdString();
  }
}

TEST_F(ReportFlow, ThisTillAddsUpItsBookAndJournalAndLeavesOutARowItCannotRead) {
  // The book files a sale under its time in milliseconds, separately from the "at" inside the
  // sale. The text must parse, as the result is used unchecked.
  const auto ms = [](const char* t) { return jr::parseTime(t)->toMSecsSinceEpoch(); };
  store->logSale("s1", ms("2026-03-02T09:00:00"), sale("s1", "2026-03-02T09:00:00", 10,
                                                         Json::array({{{"name", "Soup"}, {"qty", 1}, {"subtotal", 10}}})));
  store->logSale("s2", ms("2026-03-02T11:30:00"), sale("s2", "2026-03-02T11:30:00", 4.5));
  // Filed at 10:00, inside the day, but its total is text. Because the filed time alone places the
  // row, it counts as left out of this day and not of another.
  store->logSale("bad", ms("2026-03-02T10:00:00"), Json{{"ref", "bad"}, {"total", "ten"}});
  store->logSale("old", ms("2026-03-01T22:00:00"), sale("old", "2026-03-01T22:00:00", 99));  // the day before
  // Only pos-1 falls in the trading day; pos-0 at 03:00 comes before the 04:00 start and belongs
  // to the day before. The tea carries no price, so the menu's 2.25 is used: 2 × 2.25 gives the
  // 4.5 rung.
  journal = {Json{{"cid", "pos-1"}, {"at", "2026-03-02T10:59:00"},
                  {"payload", {{"takenBy", "Ada"}, {"items", Json::array({{{"name", "Tea"}, {"quantity", 2}}})}}}},
             Json{{"cid", "pos-0"}, {"at", "2026-03-02T03:00:00"}, {"payload", Json::object()}}};
  menu = {{"Tea", 2.25}};
  writeBase.respond("GET", kDay, ScriptedResponse::make(500));
  make();
  state->setWholeShop(false);
  // Changing the scope starts a load of its own, so the steps seen so far are dropped before the
  // load under test.
  steps.clear();
  loadNow();
  ASSERT_TRUE(state->hasReport()) << state->error().toStdString();
  // Two bills are s1 and s2, which make takings of 10 + 4.5 = 14.5. The unreadable row and the
  // sale from the evening before are not counted, and a single order is named in the singular.
  EXPECT_EQ(steps, QStringList({"Opening this till's book…", "Reading the money this till took…",
                                "Reading what this till rang…", "Adding up 2 paid bills and 1 order…"}));
  EXPECT_DOUBLE_EQ(map()["takings"].get<double>(), 14.5);
  EXPECT_EQ(map()["orders"], 1);
  EXPECT_EQ(map()["rung"], 4.5);
  EXPECT_EQ(map()["staff"][0]["name"], "Ada");
  EXPECT_EQ(map()["hours"][0]["hour"], "04");
  EXPECT_EQ(state->leftOutNote(), "1 sale in this till's book could not be read and is left out of these figures.");
  EXPECT_EQ(logCount("a sale in this till's book could not be read and was left out of the report"), 1);
  EXPECT_TRUE(logLine("a sale in this till's book could not be read and was left out of the report")
                  ->detail.value_or("").startsWith("bad: "));
  EXPECT_EQ(writeBase.requestCount(), 0);  // this till asks nobody

  // Read again: named in the log only once.
  loadNow();
  EXPECT_EQ(logCount("a sale in this till's book could not be read and was left out of the report"), 1);

  // Picked hours of this till: the rows of that span, their hour rows from its first hour.
  steps.clear();
  // From 10:30 on, only s2 at 11:30 remains. The unreadable row filed at 10:00 is now outside the
  // span, which is why the note about left-out sales is empty again.
  EXPECT_EQ(state->pickHours("2026-03-02T10:30", "2026-03-02T14:00"), "");
  loadNow();
  EXPECT_EQ(steps, QStringList({"Opening this till's book…"}));
  EXPECT_EQ(map()["takings"], 4.5);
  EXPECT_EQ(map()["hours"][0]["hour"], "10");
  EXPECT_TRUE(state->leftOutNote().isEmpty());
}

TEST_F(ReportFlow, TheHubsBookIsLaidOverTheWholeShopAndOverThisTill) {
  FakeHub hub;
  bool withOrders = true;
  int asked = 0;
  // The payments come to 30 + 12, and the 12 in cash was refunded in full, so takings are 30 and
  // the refunds 12. The tip of 2 is not added to the takings.
  hub.onFrame = [&](std::size_t link, const Json& f) {
    if (f["type"] == "takingsGet") {
      ++asked;
      hub.send(link, Json{{"type", "takings"}, {"bank", f.value("bank", false)},
                          {"takings", Json::array({{{"id", "p1"}, {"at", "2026-03-02T11:00:00"}, {"amount", 30.0},
                                                    {"method", "card"}, {"tip", 2.0}},
                                                   {{"id", "p2"}, {"at", "2026-03-02T11:30:00"}, {"amount", 12.0},
                                                    {"method", "cash"}, {"refunds", {{{"amount", 12.0}}}}}})}});
    }
    if (f["type"] == "dayOrdersGet" && withOrders)
      hub.send(link, Json{{"type", "dayOrders"}, {"orders", Json::array({{{"totalAmount", 28.0}, {"paymentStatus", "paid"},
                                                                        {"createdAt", "2026-03-02T10:45:00"},
                                                                        {"items", {{{"name", "Pie"}, {"quantity", 4}}}}}})}});
  };
  linkTo(hub);
  writeBase.respond("GET", kDay, ScriptedResponse::json(shopDay()));
  make();
  loadNow();
  EXPECT_EQ(map()["moneyFrom"], "hub");
  EXPECT_EQ(map()["takings"], 30.0);
  EXPECT_EQ(map()["refundedToday"], 12.0);
  // The hub's single order replaces the 12 the write base reported, while keys the hub does not
  // supply, such as the currency, stay as they were.
  EXPECT_EQ(map()["orders"], 1);
  EXPECT_EQ(map()["top"][0]["name"], "Pie");
  EXPECT_EQ(map()["currency"], "GBP");  // the base's own keys stay
  EXPECT_EQ(map()["hours"][0]["hour"], "04");
  EXPECT_EQ(asked, 1);

  // The hub's takings without its orders: only the money is laid over this till's figures.
  withOrders = false;
  state->setWholeShop(false);
  loadNow();
  EXPECT_EQ(map()["takings"], 30.0);
  EXPECT_EQ(map()["orders"], 0);
  EXPECT_EQ(map()["fromTheRoom"], false);
}

TEST_F(ReportFlow, OnlyTheNewestLoadIsShown) {
  // The whole shop answers slowly; meanwhile the scope turns to this till, whose load ends first.
  writeBase.respond("GET", kDay, ScriptedResponse::json(shopDay(77)).delay(600));
  store->logSale("s1", jr::parseTime("2026-03-02T09:00:00")->toMSecsSinceEpoch(), sale("s1", "2026-03-02T09:00:00", 6));
  make();
  // The task is kept and not awaited, so the slow load is still running when the scope changes.
  // Waiting for its request makes sure it has really asked the write base before it is overtaken.
  QCoro::Task<> slow = state->loadNow();
  ASSERT_TRUE(writeBase.waitForRequests(1));
  state->setWholeShop(false);
  // The older load is run to its end first, so its late answer of 77 orders has had its chance to
  // overwrite the newer figures before they are checked.
  await(std::move(slow));
  ASSERT_TRUE(waitUntil([&] { return !state->busy(); }));
  EXPECT_EQ(map()["takings"], 6.0);
  EXPECT_NE(map()["orders"], 77);
  EXPECT_TRUE(state->windowLine().endsWith("this till"));
  EXPECT_FALSE(steps.contains("Adding up 77 orders across the shop…"));
  EXPECT_TRUE(state->status().isEmpty());
}

TEST_F(ReportFlow, ATradingDayAfterABankDayStartsAtTheShopsHour) {
  // Differs from the fixture's usual 4, so the 05 expected below can only come from the shop's
  // setting. A bank day runs from midnight, and its 0 must not linger when the view turns back.
  startHour = 5;
  make();
  state->setWholeShop(false);
  state->chooseView(1);
  loadNow();
  EXPECT_EQ(map()["hours"][0]["hour"], "00");
  EXPECT_EQ(state->dayStartsAt(), 0);
  state->chooseView(0);
  loadNow();
  EXPECT_EQ(map()["hours"][0]["hour"], "05");
  EXPECT_EQ(state->dayStartsAt(), 5);
}

TEST_F(ReportFlow, PrintingSaysPrintedOnlyWhenAPrinterTookTheSlip) {
  writeBase.respond("GET", kDay, ScriptedResponse::json(shopDay()));
  make();
  await(state->printDayNow());  // nothing on screen: nothing prints
  EXPECT_TRUE(notices.isEmpty());
  loadNow();
  await(state->printDayNow());
  // No printer has been added yet, so the slip is built but nobody takes it, and the notice says
  // so instead of "Printed".
  EXPECT_EQ(notices, QStringList({"The day report did not print — no printer took it."}));

  FakeTcpPrinter counter;
  graph.printers->add(StationPrinter("counter", "127.0.0.1", false, StationPrinterOptions{.port = counter.port()}));
  await(state->printDayNow());
  EXPECT_EQ(notices.back(), "Printed");
  // The printer runs on its own socket, so its finished job may show up after the notice; reading
  // the jobs without waiting could find none.
  ASSERT_TRUE(waitUntil([&] { return !counter.jobs().isEmpty(); }));
  // The bytes the counter printer took, as they print.
  EXPECT_GOLDEN("day_turnover_printed.bin", counter.jobs().back());

  // A figure of the wrong kind cannot be printed, and says why.
  writeBase.respond("GET", kDay, ScriptedResponse::json({{"takings", "lots"}}));
  loadNow();
  await(state->printDayNow());
  EXPECT_TRUE(notices.back().startsWith("Could not print: ")) << notices.back().toStdString();
}

}  // namespace
