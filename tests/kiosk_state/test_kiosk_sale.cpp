// The kiosk's card sale against a fake device API and card machine on 127.0.0.1: the start's answers, the watch,
// the held sale written before each step that asks for money or sends the order, and the recovery at start of what
// a stopped run left at the machine.

#include "kiosk_env.h"

#include "roles/kiosk/state/kiosk_card_sale.h"

#include <QTcpServer>

using namespace tavrin;
using namespace tavrin::test;
using kiosk::KioskCardSale;

namespace {

// Reads the owed-slip record straight from the preferences, so it also works while no state
// exists. Only a missing key gives nullopt; text that does not parse gives a discarded value, as
// exceptions are turned off in the parse call.
std::optional<Json> state_record(Preferences& prefs) {
  const std::optional<QString> raw = prefs.getString(kiosk::KioskOrders::kSlipOwedKey);
  if (!raw) return std::nullopt;
  return Json::parse(raw->toStdString(), nullptr, false);
}

class KioskSaleTest : public KioskTest {
 protected:
  // Pairs with the pay-first profile before starting. The default terminal id has spaces around
  // it, and tests expect "tm-1" in what is sent; an empty id stands for a kiosk with no card
  // machine.
  void startPayFirst(const QString& terminal = QStringLiteral(" tm-1 ")) {
    pair(kioskProfile(std::nullopt, true, terminal));
    start();
  }
  // This is the copy on disk, the one a restart would find, whereas state->heldSale() is the copy
  // in memory. Tests check both where a sale must be gone for good.
  std::optional<Json> storedHeld() { return state->context().readObject(KioskCardSale::kHeldKey); }
};

// A start ends in either a handle to watch or an error code, never both. A 409 that says the sale
// is already paid counts as a start, since its handle can still be watched. Failures split into a
// machine reported offline, a start that was turned down, and a service that gave no usable
// answer, be it a 502 page or a refused connection.
TEST_F(KioskSaleTest, TheStartsAnswersEndInAHandleOrACode) {
  startPayFirst();
  struct Case {
    const char* name;
    std::optional<ScriptedResponse> answer;  // none: the machine's service cannot be reached
    std::optional<QString> at;
    std::optional<QString> error;
  } cases[] = {
      {"202", ScriptedResponse::json({{"at", "s-1"}}, 202), "s-1", {}},
      {"409 already paid", ScriptedResponse::json({{"at", "s-2"}, {"paidAmount", 6.5}}, 409), "s-2", {}},
      {"terminal offline", ScriptedResponse::json({{"message", "Terminal offline"}}, 500), {}, "pay_terminal_offline"},
      {"400", ScriptedResponse::json(Json::object(), 400), {}, "pay_would_not_start"},
      {"HTML", ScriptedResponse::make(502, "<html>bad gateway</html>", "text/html"), {}, "pay_unreachable"},
      {"refused", std::nullopt, {}, "pay_unreachable"},
  };
  const QString base = session->config().cloudBase();
  for (const Case& c : cases) {
    state->add(menu[0], 1, {});
    // The order is held before the machine is asked, so that a handle has a record to be written
    // into.
    await(state->holdSaleForPayment(QStringLiteral("Sam"), state->payable()));
    if (c.answer) {
      session->config().setCloudBase(base);
      cloud.queue("POST", "/api/device/terminal/sale", *c.answer);
    } else {
      // Listening and closing again yields a port number that nobody answers on, so the connection
      // is refused at once.
      QTcpServer gone;
      gone.listen(QHostAddress::LocalHost, 0);
      const quint16 port = gone.serverPort();
      gone.close();
      cloud.respond("GET", "/api/device/me", ScriptedResponse::json(kioskProfile(std::nullopt, true)));
      session->config().setCloudBase(QStringLiteral("http://127.0.0.1:%1").arg(port));
    }
    const kiosk::SaleStart s = await(state->startCardPaymentForAmount(6.5));
    EXPECT_EQ(s.at, c.at) << c.name;
    EXPECT_EQ(s.error, c.error) << c.name;
    // The handle is on disk before the machine is asked how the sale goes.
    const std::optional<Json> held = storedHeld();
    ASSERT_TRUE(held) << c.name;
    // On a failed start both sides are empty: the held sale stays on disk but carries no handle.
    EXPECT_EQ(jr::text(*held, {"terminalAt"}), c.at) << c.name;
    // Lets go of the hold so the next row begins with a new one and cannot inherit this row's
    // handle.
    await(state->releaseUnpaidHold());
    state->clearCart();
  }
  session->config().setCloudBase(base);
  // Each start named the machine, the amount and the order it is for.
  const RecordedRequest first = cloud.requestsTo("POST", "/api/device/terminal/sale").at(0);
  EXPECT_EQ(first.json()["terminalId"], "tm-1");
  EXPECT_EQ(first.json()["amount"], 6.5);
  EXPECT_EQ(first.json()["currency"], "GBP");
  EXPECT_TRUE(first.json()["reference"].get<std::string>().starts_with("kiosk-"));
  EXPECT_EQ(first.header("x-device-token"), kKioskToken.toUtf8());
}

TEST_F(KioskSaleTest, WithNoMachinePairedNothingIsAskedOfTheMachine) {
  startPayFirst(QString());
  state->add(menu[0], 1, {});
  await(state->holdSaleForPayment(QString(), state->payable()));
  // Counted after the start, so the reads the start itself made do not hide whether the payment
  // attempt made a new one.
  const int profileReads = requests("GET", "/api/device/me");
  const kiosk::SaleStart s = await(state->startCardPaymentForAmount(6.5));
  EXPECT_EQ(s.error, QStringLiteral("pay_no_terminal"));
  // Before giving up, the kiosk reads its profile again, so a machine paired since the start would
  // be noticed.
  EXPECT_GT(requests("GET", "/api/device/me"), profileReads);
  EXPECT_EQ(requests("POST", "/api/device/terminal/sale"), 0);
  EXPECT_TRUE(logged(QStringLiteral("no card machine paired with this kiosk")));
}

TEST_F(KioskSaleTest, TheHeldOrderFollowsTheBasketBeforeTheMachineIsAskedAndKeepsItsId) {
  startPayFirst();
  state->add(menu[0], 1, {});
  await(state->holdSaleForPayment(QStringLiteral("Sam"), state->payable()));
  // Taken before the basket changes, to prove that rewriting the held order keeps the id it was
  // first given.
  const std::string cid = (*state->heldSale())["payload"]["clientOrderId"];
  state->add(menu[1], 1, {});  // the customer went back and added a burger
  cloud.queue("POST", "/api/device/terminal/sale", ScriptedResponse::json({{"at", "s-9"}}, 202));
  // Starting the payment brings the held order up to date with the basket first: 6.50 + 7.00 =
  // 13.50 in the hold on disk and in the amount asked of the machine. Otherwise the customer could
  // pay for two items and have an order for one.
  await(state->startCardPaymentForAmount(state->payable()));
  const std::optional<Json> held = storedHeld();
  ASSERT_TRUE(held);
  EXPECT_EQ((*held)["payload"]["clientOrderId"], cid);
  EXPECT_EQ((*held)["payload"]["items"].size(), 2u);
  EXPECT_EQ((*held)["total"], 13.5);
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/terminal/sale").at(0).json()["amount"], 13.5);
}

// `paid` has three states: empty while the outcome is unknown, true when approved, false when
// declined. A missing `finished` counts as still running. A 500 stays unknown even though its body
// says finished and ok, so a failed request can never pass for a payment; nor can a page that is
// not JSON.
TEST_F(KioskSaleTest, TheWatchSaysWhatTheMachineShowsUntilItEnds) {
  startPayFirst();
  struct Case {
    const char* name;
    ScriptedResponse answer;
    std::optional<bool> paid;
    std::optional<QString> showing;
    std::optional<QString> ref;
  } cases[] = {
      {"running", ScriptedResponse::json({{"finished", false}, {"showing", "PRESENT_CARD"}}), {}, "PRESENT_CARD", {}},
      {"no finished", ScriptedResponse::json({{"showing", "PIN_ENTRY"}}), {}, "PIN_ENTRY", {}},
      {"approved", ScriptedResponse::json({{"finished", true}, {"ok", true}, {"ref", "AUTH1"}, {"result", "SUCCESSFUL"}}),
       true, {}, "AUTH1"},
      {"declined", ScriptedResponse::json({{"finished", true}, {"ok", false}, {"result", "DECLINED"}}), false, {}, {}},
      {"500", ScriptedResponse::json({{"finished", true}, {"ok", true}}, 500), {}, {}, {}},
      {"HTML", ScriptedResponse::make(200, "<html></html>", "text/html"), {}, {}, {}},
  };
  for (const Case& c : cases) {
    cloud.queue("GET", "/api/device/terminal/status", c.answer);
    // The space and the ampersand are there to test the encoding: sent raw, the ampersand would
    // end the `at` parameter and cut the handle short.
    const kiosk::SaleWatch w = await(state->watchTerminal(QStringLiteral("s 1&x")));
    EXPECT_EQ(w.paid, c.paid) << c.name;
    EXPECT_EQ(w.showing, c.showing) << c.name;
    EXPECT_EQ(w.ref, c.ref) << c.name;
  }
  // The handle travels encoded as a query component.
  EXPECT_EQ(cloud.requestsTo("GET", "/api/device/terminal/status").at(0).rawQuery, QStringLiteral("at=s%201%26x"));
}

// Follows a pay-first sale in its required order: hold, mark paid, set the receipt, place. The
// client id made at the hold must be the one posted, so that a copy sent again later can be
// recognised as the same order.
TEST_F(KioskSaleTest, APaidSaleIsSentOnceWithItsPaymentAndLetGo) {
  startPayFirst();
  state->add(menu[0], 2, {});
  await(state->holdSaleForPayment(QStringLiteral("Sam"), 13.0));
  const std::string cid = (*state->heldSale())["payload"]["clientOrderId"];
  await(state->markHeldSalePaid(QStringLiteral("AUTH1"), 13.0));
  // The payment is on disk before the order is sent. A stop between the two would otherwise leave
  // a paid sale that looks unpaid at the next start.
  ASSERT_TRUE(storedHeld());
  EXPECT_TRUE((*storedHeld())["paid"].get<bool>());
  state->setCardReceipt(Json::array({"VISA", "AUTH1"}));
  const kiosk::PlacementResult r = await(state->placeOrder(QStringLiteral("Sam"), QStringLiteral("AUTH1"), 13.0));
  EXPECT_EQ(r.callout, QStringLiteral("0042"));
  ASSERT_EQ(postedOrders().size(), 1);
  const Json body = postedOrders().at(0);
  EXPECT_EQ(body["clientOrderId"], cid);
  EXPECT_EQ(body["paymentMethod"], "card_online");
  EXPECT_EQ(body["alreadyPaid"], true);
  EXPECT_EQ(body["payment"]["amount"], 13.0);
  EXPECT_EQ(body["payment"]["receipt"], Json::array({"VISA", "AUTH1"}));
  EXPECT_FALSE(state->heldSale());
  // Gone from disk as well as from memory; a leftover would be taken at the next start for a paid
  // order still to be sent.
  EXPECT_FALSE(storedHeld());
  // Pay first: the pay screen prints and clears.
  ASSERT_EQ(placed.size(), 1);
  EXPECT_FALSE(placed[0].printHere);
  EXPECT_EQ(placed[0].paidBy, QStringLiteral("card"));
}

TEST_F(KioskSaleTest, AnUnconfirmedSaleGoesToTheCounterAsOwed) {
  startPayFirst();
  state->add(menu[0], 1, {});
  await(state->holdSaleForPayment(QStringLiteral("Sam"), 6.5));
  // Used when the machine never said how the sale ended. The second argument is the sale's handle,
  // not a card ref, and it goes along so staff can look the payment up.
  const kiosk::PlacementResult r =
      await(state->placeUnconfirmedSale(QStringLiteral("Sam"), QStringLiteral("s-1"), 6.5));
  EXPECT_EQ(r.callout, QStringLiteral("0042"));
  const Json body = postedOrders().at(0);
  EXPECT_EQ(body["paymentMethod"], "pay_at_counter");
  // The order must not claim to be paid; what is known of the attempt goes under `cardUnconfirmed`
  // instead, with the amount, machine and handle.
  EXPECT_FALSE(body.contains("alreadyPaid"));
  EXPECT_EQ(body["cardUnconfirmed"]["amount"], 6.5);
  EXPECT_EQ(body["cardUnconfirmed"]["terminalId"], "tm-1");
  EXPECT_EQ(body["cardUnconfirmed"]["ref"], "s-1");
  EXPECT_FALSE(storedHeld());
}

// Each row writes a held sale as an earlier run would have left it, starts the kiosk and checks
// the outcome. A sale marked paid is sent without asking the machine. One with a handle is asked
// about: approved is sent as paid, declined is not sent, and no clear answer is sent as owed at
// the counter. One with neither payment nor handle cannot be asked about, so staff are only told
// to check the terminal.
TEST_F(KioskSaleTest, WhatTheLastRunLeftAtTheMachineIsSettledAtStart) {
  pair(kioskProfile(std::nullopt, true));
  // The held body says pay_at_counter even for a card sale, so the rows expecting card_online show
  // that recovery rewrites the method once the payment is known.
  const Json payload = Json{{"items", Json::array()}, {"clientOrderId", "kiosk-1-aaaaaaaaaa"}, {"paymentMethod", "pay_at_counter"}};
  struct Case {
    const char* name;
    Json held;
    std::optional<ScriptedResponse> machine;  // the machine's one answer, for a sale with a handle
    int posted;
    const char* paymentMethod;
    const char* logged;
  } cases[] = {
      {"paid", {{"payload", payload}, {"total", 6.5}, {"at", "2026-03-02T11:59:00"}, {"paid", true}, {"ref", "AUTH1"},
                {"amount", 6.5}, {"paidAt", "2026-03-02T11:59:30"}},
       {}, 1, "card_online", "a paid order survived the restart — sending it now"},
      {"unpaid", {{"payload", payload}, {"total", 6.5}, {"at", "2026-03-02T11:59:00"}, {"paid", false}}, {}, 0, "",
       "a basket was at the card machine when this screen last stopped — check the terminal for £6.50"},
      {"at the machine, approved",
       {{"payload", payload}, {"total", 6.5}, {"at", "2026-03-02T11:59:00"}, {"paid", false}, {"terminalAt", "s-1"}},
       ScriptedResponse::json({{"finished", true}, {"ok", true}, {"ref", "AUTH7"}}), 1, "card_online",
       "a paid order survived the restart — sending it now"},
      {"at the machine, declined",
       {{"payload", payload}, {"total", 6.5}, {"at", "2026-03-02T11:59:00"}, {"paid", false}, {"terminalAt", "s-1"}},
       ScriptedResponse::json({{"finished", true}, {"ok", false}, {"result", "DECLINED"}}), 0, "",
       "a basket was at the card machine when this screen last stopped — check the terminal for £6.50"},
      {"at the machine, no answer",
       {{"payload", payload}, {"total", 6.5}, {"at", "2026-03-02T11:59:00"}, {"paid", false}, {"terminalAt", "s-1"}},
       ScriptedResponse::json({{"message", "busy"}}, 503), 1, "pay_at_counter",
       "sent to the counter as owed"},
  };
  for (const Case& c : cases) {
    // The old state goes first, so it cannot touch the held sale that is written below for the new
    // one to find.
    state.reset();
    cloud.clearRequests();
    if (c.machine) cloud.queue("GET", "/api/device/terminal/status", *c.machine);
    prefs().setString(KioskCardSale::kHeldKey, QString::fromStdString(c.held.dump()));
    start();
    ASSERT_TRUE(idle()) << c.name;
    EXPECT_FALSE(state->heldSale()) << c.name;
    // Whatever the outcome, the hold is cleared, so a second start does not settle the same sale
    // again.
    EXPECT_FALSE(prefs().contains(KioskCardSale::kHeldKey)) << c.name;
    ASSERT_EQ(postedOrders().size(), c.posted) << c.name;
    if (c.posted) {
      // The held id is used unchanged, which lets the records recognise the order if the stopped
      // run had already sent it.
      EXPECT_EQ(postedOrders()[0]["clientOrderId"], "kiosk-1-aaaaaaaaaa") << c.name;
      EXPECT_EQ(postedOrders()[0]["paymentMethod"], c.paymentMethod) << c.name;
    }
    EXPECT_TRUE(logged(QString::fromUtf8(c.logged))) << c.name;
    EXPECT_EQ(state->queuedCount(), 0) << c.name;
  }
}

// A pay-first sale stopped between the approval and the pay screen's slip: each case runs the steps a run got
// through, drops the state there as a kill would, and starts a new one on the same preferences. A slip owed is
// printed once at that start, with the number the order was given; one the pay screen printed is not printed again.
TEST_F(KioskSaleTest, APaidCustomerStoppedBeforeTheSlipGetsItOnceAtTheNextStart) {
  pair(kioskProfile(std::nullopt, true));
  // How far the run gets before it is stopped. The last value leaves the normal path: the paid
  // order goes into the queue and is not placed.
  enum class Upto { paid, placed, placedAndPrinted, refusedAndQueued };
  struct Case {
    const char* name;
    Upto upto;
    int slips;            // printed at the first start after the stop
    const char* callout;  // the number on it ("K…": a local one)
  } cases[] = {
      {"stopped once paid, before the order went", Upto::paid, 1, "K"},
      {"stopped once placed, before the slip", Upto::placed, 1, "0042"},
      {"stopped after the slip printed", Upto::placedAndPrinted, 0, ""},
      {"stopped once queued after a refusal, before the slip", Upto::refusedAndQueued, 1, "K"},
  };
  for (const Case& c : cases) {
    state.reset();
    // An order queued in an earlier round would otherwise be sent in this one.
    prefs().remove(kiosk::KioskOrders::kQueueKey);
    cloud.clearRequests();
    start();
    // Cleared after the start, so only slips printed by the start that follows the stop are
    // counted.
    owedPrinted.clear();
    state->add(menu[0], 2, {});
    await(state->holdSaleForPayment(QStringLiteral("Sam"), 13.0));
    await(state->markHeldSalePaid(QStringLiteral("AUTH1"), 13.0));
    // `paid` matches neither branch, so that round stops with the sale marked paid and the order
    // still unsent.
    if (c.upto == Upto::refusedAndQueued) {
      await(state->queuePaidSale());
    } else if (c.upto != Upto::paid) {
      await(state->placeOrder(QStringLiteral("Sam"), QStringLiteral("AUTH1"), 13.0));
      // This is the pay screen's report that the slip came out. It settles the debt, so the next
      // start has nothing to print.
      if (c.upto == Upto::placedAndPrinted) await(state->slipPrinted());
    }
    // The kill, and the start after it.
    ASSERT_TRUE(idle()) << c.name;
    state.reset();
    start();
    ASSERT_TRUE(idle()) << c.name;
    ASSERT_EQ(owedPrinted.size(), c.slips) << c.name;
    if (c.slips) {
      const kiosk::PlacedOrder& slip = owedPrinted[0];
      // Only the beginning is compared, because a local number depends on how many were given in
      // earlier rounds. A sale recovered before its order went is also called by a local number,
      // not by the cloud's 0042.
      EXPECT_TRUE(slip.callout.startsWith(QString::fromUtf8(c.callout))) << c.name << " " << slip.callout.toStdString();
      EXPECT_EQ(slip.paidBy, QStringLiteral("card")) << c.name;
      EXPECT_EQ(slip.name, QStringLiteral("Sam")) << c.name;
      // The lines come from the stored record, as the new state's basket knows nothing of the
      // earlier sale: one line with a quantity of 2.
      ASSERT_EQ(slip.lines.size(), 1) << c.name;
      EXPECT_EQ(slip.lines[0].quantity, 2) << c.name;
      EXPECT_EQ(slip.lines[0].name, menu[0].name) << c.name;
    }
    // The record must be gone whether the slip was printed now or by the pay screen before the
    // stop.
    EXPECT_FALSE(prefs().contains(kiosk::KioskOrders::kSlipOwedKey)) << c.name;
    // Never twice: the start after that prints nothing.
    owedPrinted.clear();
    restart();
    ASSERT_TRUE(idle()) << c.name;
    EXPECT_TRUE(owedPrinted.isEmpty()) << c.name;
  }
}

// A start stopped while it printed an owed slip does not print it again at the one after (at most one print more
// than owed, never a run of them).
TEST_F(KioskSaleTest, AnOwedSlipTriedAtAStartIsNotTriedAgain) {
  pair(kioskProfile(std::nullopt, true));
  start();
  state->add(menu[0], 1, {});
  await(state->holdSaleForPayment(QStringLiteral("Sam"), 6.5));
  await(state->markHeldSalePaid(QStringLiteral("AUTH1"), 6.5));
  await(state->placeOrder(QStringLiteral("Sam"), QStringLiteral("AUTH1"), 6.5));
  ASSERT_TRUE(idle());
  state.reset();
  // What the start leaves on disk before it prints.
  const std::optional<Json> stored = state_record(prefs());
  ASSERT_TRUE(stored);
  Json record = *stored;
  // The record counts the starts that have tried to print it; after placing, none has.
  EXPECT_EQ(record["starts"], 0);
  // Raising it to 1 by hand imitates a start that wrote its attempt down and was stopped while
  // printing. The next start sees the attempt, removes the record and logs that the slip is not
  // printed again.
  record["starts"] = 1;
  prefs().setString(kiosk::KioskOrders::kSlipOwedKey, QString::fromStdString(record.dump()));
  owedPrinted.clear();
  start();
  ASSERT_TRUE(idle());
  EXPECT_TRUE(owedPrinted.isEmpty());
  EXPECT_FALSE(prefs().contains(kiosk::KioskOrders::kSlipOwedKey));
  EXPECT_TRUE(logged(QStringLiteral("not printed again")));
}

TEST_F(KioskSaleTest, AnUnreadableHeldSaleIsMovedAsideNotLost) {
  pair(kioskProfile(std::nullopt, true));
  // Cut-off JSON that cannot be read as a sale. It has to be in place before start(), which looks
  // for a held sale.
  prefs().setString(KioskCardSale::kHeldKey, QStringLiteral("{\"payload\": "));
  start();
  EXPECT_FALSE(state->heldSale());
  const Json* aside = prefs().value("kiosk.saleAtTheMachine.unreadable.20260302120000000");
  ASSERT_TRUE(aside);
  // Kept word for word under the new key, since it may be the only trace of a payment.
  EXPECT_EQ(*aside, Json("{\"payload\": "));
  EXPECT_TRUE(logged(QStringLiteral("kiosk.saleAtTheMachine could not be read — moved aside")));
}

TEST_F(KioskSaleTest, APaidSaleWithoutAnOrderStillGivesANumberAndTellsTheStaff) {
  startPayFirst();
  // Nothing is held at this point, so there is no order to queue. The customer still gets a number
  // to be called by, and the log tells staff that money was taken.
  const kiosk::PlacementResult none = await(state->queuePaidSale());
  EXPECT_EQ(none.callout, QStringLiteral("K001"));
  EXPECT_TRUE(logged(QStringLiteral("A PAID SALE HAS NO ORDER. Money taken, nothing to queue — called K001 at the counter")));
  state->add(menu[0], 1, {});
  await(state->holdSaleForPayment(QString(), 6.5));
  await(state->markHeldSalePaid(QStringLiteral("AUTH2"), 6.5));
  const kiosk::PlacementResult queued = await(state->queuePaidSale());
  // The local numbers carry on from the sale without an order, so two customers are not called by
  // the same one.
  EXPECT_EQ(queued.callout, QStringLiteral("K002"));
  EXPECT_EQ(state->queuedCount(), 1);
  // The card ref given when the sale was marked paid is stored with the queued order, so a later
  // refusal can name the payment.
  EXPECT_EQ(storedQueue()[0]["cardRef"], "AUTH2");
  EXPECT_FALSE(state->heldSale());
}

TEST_F(KioskSaleTest, PayScreensAreCountedNeverBelowNothing) {
  startPayFirst();
  // Closing with none open must leave the count at 0. If it went to -1, the open below would only
  // bring it back to 0 and saleAtMachine() would be false with a pay screen showing.
  state->payScreenClosed();
  EXPECT_EQ(state->cardSale().payScreensOpen(), 0);
  state->payScreenOpened();
  EXPECT_TRUE(state->cardSale().saleAtMachine());
  state->payScreenClosed();
  EXPECT_FALSE(state->cardSale().saleAtMachine());
}

}  // namespace
