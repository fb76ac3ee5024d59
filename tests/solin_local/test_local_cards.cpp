// Cash-ups, takings and the card terminals: deduplication, the end-of-day backup, refunds booked once, recovery
// of interrupted card payments, and card routes that outlive the installed shop.

#include "core/platform/dev_log.h"
#include "solin_local/shop_fixture.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Drives the cash-up, takings and card terminal routes against a fake Dojo and checks the replies,
// the stored documents and the calls Dojo received. Answers are set before the request that needs
// them: `sales` and `refunds` are queues, while `statuses` and `reads` are keyed by a session's
// address. The till's status route uses `statuses`; refund polls and recovery use `reads`. Started
// sales are logged in `card_attempts`, where refunds find the intent and recovery finds unfinished
// payments. Shut gates hold calls midway so that tests can interleave them.
class Cards : public ShopTest {
 protected:
  void SetUp() override { install(); }
  // Dereferences the lookup, so the order must exist. The result is a copy: changes count only
  // after `db().put`.
  Json order(const QString& id) { return *db().get("orders", id); }
  Json attempts() {
    Json list = Json::array();
    // Keeps the order of `all`; tests take the first entry as the oldest attempt and `back()` as
    // the newest.
    for (Json& a : db().all("card_attempts")) list.push_back(std::move(a));
    return list;
  }
  // An order paid by card on terminal `tpi` through the given terminal session.
  void cardOrder(const QString& id, double amount, const QString& session, const QString& tpi = "T100") {
    // Session `ts_1` gets intent `pi_ts_1`. The order posted below carries only the session as
    // `cardRef`, so the intent can be found only through the attempt this sale logs.
    dojo->sales.push_back(FakeDojo::started("pi_" + session, session, amount));
    post("/api/device/terminal/sale", Json{{"terminalId", tpi.toStdString()}, {"amount", amount}});
    Json o = orderPayload(id, amount);
    o["alreadyPaid"] = true;
    o["paymentMethod"] = "card";
    o["cardRef"] = session.toStdString();
    post("/api/device/orders", o);
  }
  static QString refundAt(const QString& session) {
    return QLatin1String(FakeDojo::kHost) + "/terminal-sessions/" + session + "#" + session;
  }
  void refundStarts(const QString& session) {
    // The address queued here has to equal the key a test later puts in `reads`, which is why both
    // come from `refundAt`.
    dojo->refunds.push_back(DojoAnswer{202, Json{{"ok", true}, {"at", refundAt(session).toStdString()},
                                                 {"requestId", "r"}, {"session", session.toStdString()}}});
  }
  Json cashUp(const char* opened, const char* closed) { return Json{{"openedAt", opened}, {"closedAt", closed}, {"float", 50}}; }
};

TEST_F(Cards, ACashUpIsStoredOnceAndStartsOneBackup) {
  const Json first = post("/api/device/cash-session", cashUp("2026-01-15T06:00:00Z", "2026-01-15T11:00:00Z"));
  // The same two times with stray spaces: they are trimmed before comparing, so this returns the
  // first cash-up's id.
  const Json again = post("/api/device/cash-session", cashUp(" 2026-01-15T06:00:00Z", "2026-01-15T11:00:00Z "));
  EXPECT_EQ(again["_id"], first["_id"]);
  EXPECT_EQ(again["deduplicated"], true);
  post("/api/device/cash-session", cashUp("2026-01-15T11:00:00Z", "2026-01-15T12:00:00Z"));
  // Three posts but two backups, because the repeated cash-up starts none.
  ASSERT_TRUE(waitUntil([&] { return daysClosed == 2; }));
  EXPECT_EQ(db().count("cashsessions"), 2);

  // Without both times nothing is stored and no backup starts: later cash-ups are not taken for this one.
  for (const Json& bad : {cashUp("", "2026-01-15T12:00:00Z"), cashUp("2026-01-15T12:00:00Z", " "), Json::object()}) {
    EXPECT_EQ(call("POST", "/api/device/cash-session", bad).status, 400) << bad.dump();
  }
  // Valid JSON that is not an object is refused as well.
  EXPECT_EQ(raw("POST", "/api/device/cash-session", "[]").status, 400);
  EXPECT_EQ(db().count("cashsessions"), 2);
  post("/api/device/cash-session", cashUp("2026-01-15T12:00:00Z", "2026-01-15T13:00:00Z"));
  // The count goes from 2 to 3, so none of the four refused posts had started a backup.
  ASSERT_TRUE(waitUntil([&] { return daysClosed == 3; }));
}

TEST_F(Cards, ABackupThatCannotStartIsLoggedAndTheCashUpStands) {
  // `SetUp` has already installed the shop with the usual hook, so it is taken down and installed
  // again with the throwing one.
  uninstall();
  dayClosed = [] { throw std::runtime_error("no account"); };
  install();
  // The times need only be non-blank, so "a" and "b" are accepted. The exception from the hook
  // reaches the log, not the answer.
  EXPECT_EQ(call("POST", "/api/device/cash-session", cashUp("a", "b")).status, 200);
  ASSERT_TRUE(waitUntil([&] { return logged("the backup at the end of the day did not start"); }));
  EXPECT_EQ(logLine("the backup at the end of the day did not start")->detail, "no account");
}

TEST_F(Cards, TakingsAreRoundedAndSortedByMethod) {
  // Amounts may come as text. 10.125 is exactly representable in binary, so it is a true tie and
  // rounds up to 10.13; the unknown method is stored as cash.
  post("/api/device/takings", Json{{"id", "t1"}, {"amount", "10.125"}, {"method", "voucher"}});
  EXPECT_EQ((*db().get("takings", "t1"))["amount"], 10.13);
  EXPECT_EQ((*db().get("takings", "t1"))["method"], "cash");
  EXPECT_EQ(call("POST", "/api/device/takings", Json{{"id", " "}, {"amount", 5}}).status, 400);
}

TEST_F(Cards, SalesAreNotedAndTheirMerchantIdCheckedOnce) {
  dojoShop->failNotes = false;
  post("/api/device/terminal/sale", Json{{"terminalId", "T100"}, {"amount", 3}});  // Dojo refuses: 402
  ASSERT_EQ(attempts().size(), 1u);
  // A refused sale is logged too, already finished, so recovery has no reason to ask about it.
  EXPECT_EQ(attempts()[0]["result"], "NOT_STARTED");
  EXPECT_FALSE(attempts()[0]["finishedAt"].is_null());
  EXPECT_EQ(dojo->saleCalls[0]["terminalApiId"], "tm_1");
  post("/api/device/terminal/sale", Json{{"terminalId", "T200"}, {"amount", 3}});
  EXPECT_EQ(dojo->saleCalls[1]["terminalApiId"], "");  // not the shop's terminal: the client looks it up

  dojo->sales.push_back(FakeDojo::started("pi_7", "ts_7", 9));
  post("/api/device/terminal/sale", Json{{"terminalId", "T100"}, {"amount", 9}});
  const QString at = FakeDojo::saleAt("pi_7", "ts_7");
  dojo->statuses[at] = DojoAnswer{200, Json{{"finished", true}, {"ok", true}, {"result", "SUCCESSFUL"}}};
  // The address is itself a URL, so it is percent-encoded to arrive whole as one query value.
  const QString path = "/api/device/terminal/status?at=" + QUrl::toPercentEncoding(at);
  get(path);
  get(path);
  // Both polls saw the same finished sale, yet the merchant id was captured once.
  EXPECT_EQ(dojoShop->captured.size(), 1);
  EXPECT_EQ(dojoShop->captured[0]["mid"], "12345678");
  // A refund session seen finished is no sale.
  const QString other = FakeDojo::saleAt("pi_8", "ts_8");
  dojo->statuses[other] = DojoAnswer{200, Json{{"finished", true}, {"ok", true}, {"kind", "UnlinkedRefund"}}};
  dojoShop->failNotes = true;
  EXPECT_EQ(call("GET", "/api/device/terminal/status?at=" + QUrl::toPercentEncoding(other)).status, 200);
  EXPECT_EQ(dojoShop->captured.size(), 1);
  // No sale with session `ts_8` was started here: the status poll itself adds this attempt, with
  // both ids taken from the address.
  const Json last = attempts().back();
  EXPECT_EQ(last["sessionId"], "ts_8");
  EXPECT_EQ(last["intentId"], "pi_8");
  // The answer carried no `result`, so the attempt gets this general one.
  EXPECT_EQ(last["result"], "FINISHED");
}

TEST_F(Cards, RefundAmountsTerminalsAndIntents) {
  cardOrder("o1", 20, "ts_1");
  auto doc = order("o1");
  // Refunds are negative payments: 20 taken less 5 returned leaves 15 to refund.
  doc["payments"].push_back(Json{{"_id", "r0"}, {"method", "refund"}, {"amount", -5}, {"isSuccess", true}});
  db().put("orders", doc);
  // Zero asks for all that is left, 15; 4 passes unchanged; 50 is capped at 15. The remainder
  // stays 15 in each round because no refund is polled to its end, so none is booked.
  for (auto [asked, sent] : std::vector<std::pair<double, double>>{{0, 15}, {4, 4}, {50, 15}}) {
    refundStarts("ts_r");
    const Json a = post("/api/device/orders/o1/terminal-refund", Json{{"amount", asked}});
    EXPECT_EQ(a["amount"], sent);
    EXPECT_EQ(dojo->refundCalls.back()["amount"], sent);
    EXPECT_EQ(dojo->refundCalls.back()["intentId"], "pi_ts_1");  // found in the card-attempt log
    EXPECT_EQ(a["chosenBy"], "the order");
  }
  // A card payment whose reference is the intent itself.
  Json paid = orderPayload("o2", 8);
  paid["alreadyPaid"] = true;
  paid["paymentMethod"] = "card";
  // No sale was started for `ts_free`, so the attempt log cannot supply an intent for this order.
  paid["cardRef"] = "ts_free";
  post("/api/device/orders", paid);
  doc = order("o2");
  // A reference that is already an intent is used directly, without the log.
  doc["payments"][0]["providerRef"] = "pi_direct";
  db().put("orders", doc);
  refundStarts("ts_s");
  post("/api/device/orders/o2/terminal-refund", Json{{"terminalId", "T200"}});
  EXPECT_EQ(dojo->refundCalls.back()["intentId"], "pi_direct");
  EXPECT_EQ(dojo->refundCalls.back()["terminalId"], "T200");
  EXPECT_EQ(dojo->refundCalls.back()["terminalApiId"], "");

  // No terminal anywhere.
  dojoShop->terminal.clear();
  Json cash = orderPayload("o3", 8);
  post("/api/device/orders", cash);
  const Answer none = call("POST", "/api/device/orders/o3/terminal-refund", Json::object());
  EXPECT_EQ(none.status, 409);
  EXPECT_EQ(none.json()["needsTerminal"], true);
  // With a terminal named, the same order fails on its payments instead, which shows that the
  // terminal is settled first.
  EXPECT_EQ(call("POST", "/api/device/orders/o3/terminal-refund", Json{{"terminalId", "T100"}}).json()["message"],
            "Nothing has been taken on this order.");
  dojo->key = false;
  EXPECT_EQ(call("POST", "/api/device/orders/o1/terminal-refund", Json::object()).json()["message"],
            "This shop has no Connect key saved. Add your Dojo API key under Card machine.");
}

TEST_F(Cards, TwoPollsOfOneRefundBookItOnce) {
  cardOrder("o1", 12, "ts_1");
  call("PATCH", "/api/device/orders/o1/status", Json{{"status", "ready"}});
  refundStarts("ts_9");
  post("/api/device/orders/o1/terminal-refund", Json::object());
  dojo->reads[refundAt("ts_9")] = Json{{"finished", true}, {"ok", true}, {"result", "REFUNDED"}, {"ref", "ts_9"}};
  dojo->gate.shut = true;
  std::vector<int> statuses;
  // A coroutine lambda reaches its captures through the closure object, so `poll` and `statuses`
  // have to outlive both runs.
  auto poll = [&]() -> QCoro::Task<> {
    const HttpResponse r = co_await zone->send(request("GET", "/api/device/orders/o1/terminal-status"));
    statuses.push_back(r.status);
  };
  auto first = poll();
  auto second = poll();
  // Both polls must be past their check for an open refund before either gets its answer;
  // otherwise the second would simply arrive late and the race would go untested.
  ASSERT_TRUE(waitUntil([&] { return dojo->gate.waiting == 2; }));
  dojo->gate.open();
  ASSERT_TRUE(waitUntil([&] { return statuses.size() == 2; }));
  // Either poll may win, so the statuses are sorted. The loser finds the refund already booked and
  // gets 404.
  std::sort(statuses.begin(), statuses.end());
  EXPECT_EQ(statuses, (std::vector<int>{200, 404}));
  const Json o = order("o1");
  ASSERT_EQ(o["payments"].size(), 2u);
  EXPECT_EQ(o["payments"][1]["amount"], -12.0);
  EXPECT_EQ(o["paymentStatus"], "refunded");
  EXPECT_EQ(o["status"], "cancelled");
  EXPECT_EQ(o["cancelReason"], "Refunded in full");
  // Clearing the request is what leaves a further poll nothing to book.
  EXPECT_FALSE(o.contains("terminalRequest"));

  // A delivered order stays delivered.
  cardOrder("o2", 5, "ts_2");
  call("PATCH", "/api/device/orders/o2/status", Json{{"status", "delivered"}});
  EXPECT_EQ(post("/api/device/orders/o2/refund-recorded", Json::object())["order"]["status"], "delivered");
}

TEST_F(Cards, RecoveryBooksWhatTheTillNeverHeard) {
  auto sale = [&](const QString& session, double amount, int minutesAgo) {
    // Sets the clock back so that the attempt is stamped in the past, then forward by the same
    // amount: 180 minutes is 10,800,000 ms each way.
    clock.advance(-std::int64_t(minutesAgo) * 60000);
    dojo->sales.push_back(FakeDojo::started("pi_" + session, session, amount));
    post("/api/device/terminal/sale", Json{{"terminalId", "T100"}, {"amount", amount}});
    clock.advance(std::int64_t(minutesAgo) * 60000);
  };
  // The ages straddle both limits of recovery: 2 minutes is too fresh to ask about, 60 and 180
  // minutes are asked about, and 21 hours is given up as abandoned.
  sale("ts_new", 3, 2);
  sale("ts_old", 7.5, 180);
  sale("ts_dead", 9, 21 * 60);
  sale("ts_open", 4, 60);
  dojo->reads[FakeDojo::saleAt("pi_ts_old", "ts_old")] = Json{{"finished", true}, {"ok", true}, {"result", "SUCCESSFUL"}};
  post("/api/device/terminal/sale", Json{{"terminalId", "T100"}, {"amount", 1}});  // refused: never looked at

  Json r = post("/api/device/terminal/recover", Json::object());
  EXPECT_EQ(r["open"], 2);
  ASSERT_EQ(r["recovered"].size(), 1u);
  EXPECT_EQ(r["recovered"][0]["ref"], "ts_old");
  EXPECT_EQ(r["recovered"][0]["amount"], 7.5);
  EXPECT_EQ(dojo->readCalls.size(), 2);  // the old one and the open one; not the new, the dead or the refused
  // The taking's id is built from the session, so an order that arrives later with that `cardRef`
  // can be matched to it.
  const Json taking = *db().get("takings", "dojo-ts_old");
  EXPECT_EQ(taking["label"], "Card payment · till closed");
  EXPECT_EQ(taking["request"], (Json{{"terminal", "T100"}, {"intent", "pi_ts_old"}}));
  EXPECT_EQ(dojoShop->captured.size(), 1);

  r = post("/api/device/terminal/recover", Json::object());
  // The recovered payment is settled in the log, so a second run does not book it again.
  EXPECT_EQ(r["recovered"].size(), 0u);
  bool abandoned = false;
  for (const Json& a : attempts()) abandoned |= a["sessionId"] == "ts_dead" && a["result"] == "ABANDONED";
  EXPECT_TRUE(abandoned);

  // The order that records the payment arrives late: the recovered taking goes.
  Json late = orderPayload("late", 7.5);
  late["alreadyPaid"] = true;
  late["paymentMethod"] = "card";
  late["cardRef"] = "ts_old";
  post("/api/device/orders", late);
  // If it stayed, the 7.5 would stand both as a taking and on the order.
  EXPECT_FALSE(db().get("takings", "dojo-ts_old"));

  // Without a key, recovery answers with an empty result rather than an error.
  dojo->key = false;
  EXPECT_EQ(post("/api/device/terminal/recover", Json::object()), (Json{{"ok", true}, {"recovered", Json::array()}, {"open", 0}}));
}

// A till stopped while the card machine took a ticket's card starts again with the ticket still on it, and staff
// ring it again: the same basket (its reference) is answered 409 with the payment the machine already took for it,
// and the card is not charged again. A basket whose earlier sale took nothing, another amount, or no reference is a
// sale of its own.
TEST_F(Cards, ABasketSoldAgainIsItsEarlierPaymentNotASecondCharge) {
  struct Case {
    const char* name;
    const char* reference;
    double amount;     // of the sale asked again (the first is 12.5)
    const char* seen;  // how the first sale's end is known: "polled" (the till saw it), "unseen" (nobody saw it),
                       // "declined" (polled, nothing taken), "going" (still on the machine)
    bool paidBefore;
  } cases[] = {
      {"approved, the till saw it end", "ticket-a", 12.5, "polled", true},
      {"approved, nobody saw it end", "ticket-b", 12.5, "unseen", true},
      {"declined", "ticket-c", 12.5, "declined", false},
      {"still on the machine", "ticket-d", 12.5, "going", false},
      {"another amount", "ticket-e", 13, "polled", false},
      {"no reference", "", 12.5, "polled", false},
  };
  // All cases share one store and attempt log. Each uses two fresh sessions, `ts_1` and `ts_2`,
  // then `ts_3` and `ts_4`, and non-empty references differ, so no case meets another's payment.
  int session = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString first = QStringLiteral("ts_%1").arg(++session);
    const QString firstAt = FakeDojo::saleAt("pi_" + first, first);
    dojo->sales.push_back(FakeDojo::started("pi_" + first, first, 12.5));
    Json sale{{"terminalId", "T100"}, {"amount", 12.5}, {"reference", c.reference}};
    ASSERT_EQ(call(QStringLiteral("POST"), QStringLiteral("/api/device/terminal/sale"), sale).status, 202);
    const QString seen = QString::fromLatin1(c.seen);
    const Json approved{{"finished", true}, {"ok", true}, {"result", "SUCCESSFUL"}, {"amount", 12.5}};
    const Json declined{{"finished", true}, {"ok", false}, {"result", "DECLINED"}};
    // Going through the status route puts the outcome in the attempt log before the basket is sold
    // again.
    if (seen == QLatin1String("polled") || seen == QLatin1String("declined")) {
      dojo->statuses[firstAt] = DojoAnswer{200, seen == QLatin1String("polled") ? approved : declined};
      call(QStringLiteral("GET"), QStringLiteral("/api/device/terminal/status?at=") +
                                      QString::fromLatin1(QUrl::toPercentEncoding(firstAt)));
    }
    // Known only to Dojo: the second sale request has to ask how the first one ended before it can
    // refuse.
    if (seen == QLatin1String("unseen")) dojo->reads[firstAt] = approved;

    const QString again = QStringLiteral("ts_%1").arg(++session);
    // Queued even where no sale should start, so that a wrong second charge would succeed and show
    // in the number of sale calls.
    dojo->sales.push_back(FakeDojo::started("pi_" + again, again, c.amount));
    const auto calls = dojo->saleCalls.size();
    sale["amount"] = c.amount;
    const Answer answer = call(QStringLiteral("POST"), QStringLiteral("/api/device/terminal/sale"), sale);
    const Json body = answer.json();
    if (c.paidBefore) {
      EXPECT_EQ(answer.status, 409);
      // The till gets the address of the earlier session, not of a new one.
      EXPECT_EQ(body["at"], firstAt.toStdString());
      EXPECT_EQ(body["paidAmount"], 12.5);
      EXPECT_EQ(body["alreadyPaid"], true);
      EXPECT_EQ(dojo->saleCalls.size(), calls) << "the card was charged again";
      // The queued answer was not used; left there, it would be taken by the next case's first
      // sale.
      dojo->sales.clear();
    } else {
      EXPECT_EQ(answer.status, 202);
      EXPECT_EQ(dojo->saleCalls.size(), calls + 1);
    }
  }
}

TEST_F(Cards, ACardRouteResumingAfterUninstallBooksAndThenLetsTheStoreGo) {
  cardOrder("o1", 6, "ts_1");
  refundStarts("ts_9");
  post("/api/device/orders/o1/terminal-refund", Json::object());
  dojo->reads[refundAt("ts_9")] = Json{{"finished", true}, {"ok", true}, {"result", "REFUNDED"}, {"ref", "ts_9"}};
  dojo->gate.shut = true;
  std::optional<HttpResponse> answer;
  auto poll = [&]() -> QCoro::Task<> {
    HttpResponse r = co_await zone->send(request("GET", "/api/device/orders/o1/terminal-status"));
    answer = std::move(r);
  };
  auto task = poll();
  ASSERT_TRUE(waitUntil([&] { return dojo->gate.waiting == 1; }));

  // An event stream asked for meanwhile, still waiting for the card key, opens none once it goes on.
  dojo->loadGate.shut = true;
  std::unique_ptr<HttpStream> events;
  auto listen = [&]() -> QCoro::Task<> { events = co_await zone->stream(request("GET", "/api/device/events")); };
  auto listening = listen();
  ASSERT_TRUE(waitUntil([&] { return dojo->loadGate.waiting == 1; }));

  // Watches the store without owning it, so the test can tell when the last owner lets go.
  std::weak_ptr<ShopDb> store = db_;
  // Read now, because the store is out of reach after the reset and its folder is needed to open
  // it again.
  const QString folder = db().folder();
  // Gives up the test's own share; after `uninstall` only the two held requests keep the store
  // open.
  db_.reset();
  uninstall();
  EXPECT_FALSE(store.expired());  // the waiting requests still hold it

  dojo->loadGate.open();
  ASSERT_TRUE(waitUntil([&] { return events != nullptr; }));
  // The caller still gets a stream object, but it ends at once without an event.
  EXPECT_FALSE(await(events->next()).has_value());

  dojo->gate.open();
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(answer->status, 200);
  // `events` is still alive at this point, so an ended stream does not hold the store either.
  EXPECT_TRUE(store.expired());  // closed once the last request let go
  // Opening the folder afresh shows that the refund reached the disk, although the shop was
  // uninstalled before it was booked.
  auto reopened = ShopDb::openIn(folder, clock, random);
  const Json o = *reopened->get("orders", "o1");
  EXPECT_EQ(o["paymentStatus"], "refunded");
  EXPECT_FALSE(o.contains("terminalRequest"));
}

}  // namespace
