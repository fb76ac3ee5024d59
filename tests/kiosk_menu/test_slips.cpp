// The kiosk's slips against fake printers on 127.0.0.1 and a scripted own roll: what a slip says, when it is kept
// for the done screen and when it prints by itself, a numbered slip printed once for its order, the printers tried
// in their order, and the remote print jobs through the device agent over a fake device API.

#include "kiosk_env.h"
#include "roles/kiosk/rules/order_body.h"
#include "roles/kiosk/slips/kiosk_slips.h"
#include "services/api_bases.h"
#include "services/device_agent.h"
#include "support/fake_tcp_printer.h"
#include "support/held_port.h"

#include <gtest/gtest.h>

namespace tavrin::test {
namespace {

// Drives KioskSlips through a fixture that wires it to two places where paper can come out: a fake
// TCP printer for the counter and a scripted handler for the own roll. The tests build orders from
// one sample wrap, read the drawn Receipt back as text, or count the jobs each printer took. The
// fixture's clock decides whether printSlip keeps a slip or prints it. Remote jobs come in through
// a DeviceAgent that polls a fake API, and its posted results are compared with the counts.
kiosk::CartLine wrapLine(int qty = 1) {
  kiosk::CartLine l;
  l.foodItemId = QStringLiteral("w1");
  l.name = QStringLiteral("Custom Wrap");
  l.basePrice = 6.5;
  l.options = {{QStringLiteral("Wrap filling"), QStringLiteral("Chicken"), 0, false},
               {QStringLiteral("Sauces"), QStringLiteral("Garlic"), 0.5, false}};
  l.quantity = qty;
  return l;
}

// Two wraps at 6.50 plus 0.50 for the sauce make (6.50 + 0.50) x 2 = £14.00, the total the slip
// tests look for. The default id and number together form the key "kiosk-1|0042", so two default
// orders count as the same slip.
KioskPlacedOrder order(const QString& callout = QStringLiteral("0042"), const QString& cid = QStringLiteral("kiosk-1")) {
  KioskPlacedOrder o;
  o.lines = {wrapLine(2)};
  o.clientOrderId = cid;
  o.callout = callout;
  o.customerName = QStringLiteral("Ann");
  return o;
}

// Puts the left and the right text of a line in separate entries, left first, so a label and its
// amount are never found as one string. Lines without text, such as a paper feed or a bare QR
// code, add nothing.
QStringList texts(const Receipt& r) {
  QStringList out;
  for (const ReceiptLine& l : r.lines()) {
    if (!l.text.isEmpty()) out << l.text;
    if (l.right) out << *l.right;
  }
  return out;
}

bool hasQr(const Receipt& r) {
  return std::any_of(r.lines().begin(), r.lines().end(), [](const ReceiptLine& l) { return l.modules.has_value(); });
}

// The own roll as the native side answers it: each job recorded, answered as set.
struct Roll {
  // While set, a print job gets an error and is not added to jobs, so jobs counts only what the
  // roll accepted.
  bool refuse = false;
  int jobs = 0;
  // The handler keeps a pointer to this Roll, so the Roll has to stay where it is for as long as
  // the channel can be called.
  void install(NativeChannels& channels) {
    channels.setHandler(QStringLiteral("tavrin/printer"), [this](const QString& method, const QVariant&) {
      if (method == QLatin1String("printBytes")) {
        if (refuse) return MethodResult::error("offline", "the roll is off");
        ++jobs;
        return MethodResult::success(QVariantMap{{"ok", true}});
      }
      return MethodResult::notImplemented();
    });
  }
};

class KioskSlipsTest : public KioskTest {
 protected:
  KioskSlipsTest() {
    roll.install(channels);
    makeServices();
  }
  // The slips go before the printers and the session they point to. This body runs before the
  // members are destroyed, so the roll and the counter printer are still there for whatever
  // printsEnded() has to see through.
  ~KioskSlipsTest() override {
    slips.reset();
    printsEnded();
  }
  // The slips hold a pointer to the station's printer list rather than a copy, so a printer added
  // or removed after this call still counts. The agent is needed only for remote jobs and stays
  // null otherwise.
  KioskSlips& makeSlips(DeviceAgent* agent = nullptr) {
    slips = std::make_unique<KioskSlips>(
        KioskSlipServices{log(), clock, *receiptPrinter, printers.get(), session.get(), &brand, agent});
    kiosk::KioskShop shop;
    shop.deviceName = QStringLiteral("Kiosk 2");
    shop.branchName = QStringLiteral("The Crown");
    shop.addressLine = QStringLiteral("1 High St");
    slips->setShop(shop);
    return *slips;
  }
  void addCounter(quint16 port) {
    printers->add(StationPrinter(QStringLiteral("counter"), QStringLiteral("127.0.0.1"), true, {.port = int(port)}));
  }
  // A job reaches the fake printer over a socket, so it is given time to settle before the jobs
  // are counted; counting at once could miss one still arriving.
  int counterJobs() {
    counter.settle();
    return int(counter.jobs().size());
  }

  Roll roll;
  FakeTcpPrinter counter;
  std::unique_ptr<KioskSlips> slips;
};

// Each case draws a slip with buildSlip and never prints it. The words every slip needs are
// checked in the loop, the words that depend on payment come from the table.
TEST_F(KioskSlipsTest, WhatTheSlipSays) {
  pair();
  makeSlips();
  struct Case {
    bool paid;
    bool unconfirmed;
    double discount;
    QStringList present;
    QStringList absent;
  };
  // The first case owes the full £14.00. The second must not ask for money, because the card may
  // already have been charged. The third is paid with 2.50 off, so it shows 14.00 - 2.50 = £11.50
  // and the discount itself.
  const Case cases[] = {
      {false, false, 0, {"Pay at the counter", "£14.00"}, {"CARD PAYMENT NOT CONFIRMED"}},
      {false, true, 0, {"CARD PAYMENT NOT CONFIRMED", "Show this at the counter. Please do not pay again."},
       {"Pay at the counter"}},
      {true, false, 2.5, {"£11.50", "£2.50"}, {"Pay at the counter", "CARD PAYMENT NOT CONFIRMED"}},
  };
  for (const Case& c : cases) {
    KioskPlacedOrder o = order();
    o.paid = c.paid;
    o.unconfirmed = c.unconfirmed;
    o.discount = c.discount;
    o.paidBy = c.paid ? QStringLiteral("card") : QString();
    const QString all = texts(slips->buildSlip(o)).join(QLatin1Char('\n'));
    // "Chicken Wrap" is not the line's name: the line is called "Custom Wrap", and the chosen
    // filling takes the place of "Custom". The date is day first, with two spaces before the time.
    for (const char* words : {"0042", "Chicken Wrap", "Garlic", "TAKE AWAY", "Kiosk 2", "Ann", "02/03/2026  12:00"})
      EXPECT_TRUE(all.contains(QString::fromUtf8(words))) << words << "\n" << all.toStdString();
    // The filling is already in the item's name, so its option group must not be printed as well.
    EXPECT_FALSE(all.contains(QLatin1String("Wrap filling")));
    for (const QString& p : c.present) EXPECT_TRUE(all.contains(p)) << p.toStdString() << "\n" << all.toStdString();
    for (const QString& a : c.absent) EXPECT_FALSE(all.contains(a)) << a.toStdString();
  }
  KioskPlacedOrder eatIn = order();
  eatIn.dineMode = kiosk::DineMode::eatIn;
  EXPECT_TRUE(texts(slips->buildSlip(eatIn)).join(QLatin1Char('\n')).contains(QLatin1String("EAT IN")));
}

TEST_F(KioskSlipsTest, TheEarnedVoucherGoesOnlyOnItsOwnOrdersSlip) {
  pair();
  makeSlips();
  KioskPlacedOrder o = order();
  // The expiry is stored as an ISO date and printed in words: 2027-03-05 becomes "5 March 2027".
  o.earnedVoucher = lan::EarnedVoucher{QStringLiteral("AB-12-3C"), 3, 10, QStringLiteral("2027-03-05")};
  o.earnedFor = QStringLiteral("kiosk-0");  // another order's
  // The voucher belongs to kiosk-0 while the order is kiosk-1, so neither the rule nor the drawn
  // slip may let it through. Setting earnedFor to the order's own id is all that changes below.
  EXPECT_FALSE(KioskSlips::voucherGoesOn(o));
  EXPECT_FALSE(hasQr(slips->buildSlip(o)));
  o.earnedFor = QStringLiteral("kiosk-1");
  ASSERT_TRUE(KioskSlips::voucherGoesOn(o));
  const Receipt slip = slips->buildSlip(o);
  EXPECT_TRUE(hasQr(slip));
  const QString all = texts(slip).join(QLatin1Char('\n'));
  EXPECT_TRUE(all.contains(QLatin1String("AB-12-3C"))) << all.toStdString();
  EXPECT_TRUE(all.contains(QLatin1String("5 March 2027"))) << all.toStdString();
}

// Runs each case through printSlip and compares hasPendingSlip() with the counter's job count. A
// kept slip must leave the count alone until printPendingSlip() is called, so by the end all seven
// slips have been printed once.
TEST_F(KioskSlipsTest, KeptForTheDoneScreenOrPrintedByItself) {
  pair();  // the defaults: "ask" from 23:00, the trading day from 04:00
  addCounter(counter.port());
  makeSlips();
  struct Case {
    QTime at;
    bool always;
    bool voucher;
    const char* callout;
    bool kept;
  };
  // The times sit on the edges: 23:00 already prints by itself, 03:59 still belongs to the night
  // before, and 04:00 starts a new day in which slips are kept again. The last three are at noon,
  // where only the always flag, the voucher or the missing number stops the slip from being kept.
  const Case cases[] = {
      {QTime(12, 0), false, false, "0042", true},
      {QTime(23, 0), false, false, "0043", false},
      {QTime(3, 59), false, false, "0044", false},
      {QTime(4, 0), false, false, "0045", true},
      {QTime(12, 0), true, false, "0046", false},   // an offline order's slip
      {QTime(12, 0), false, true, "0047", false},   // it carries an earned voucher
      {QTime(12, 0), false, false, "", false},      // no number: never kept
  };
  int printed = 0;
  for (const Case& c : cases) {
    clock.set(QDateTime(QDate(2026, 3, 2), c.at));
    // Each numbered case has its own number because the client order id is the same throughout; a
    // repeated number would be taken for a slip already printed.
    KioskPlacedOrder o = order(QString::fromLatin1(c.callout));
    if (c.voucher) {
      o.earnedVoucher = lan::EarnedVoucher{QStringLiteral("V1"), 2, 0, {}};
      o.earnedFor = o.clientOrderId;
    }
    await(slips->printSlip(o, c.always));
    EXPECT_EQ(slips->hasPendingSlip(), c.kept) << c.callout;
    if (!c.kept) ++printed;
    EXPECT_EQ(counterJobs(), printed) << c.callout;
    if (c.kept) {
      await(slips->printPendingSlip());  // the customer asks on the done screen
      EXPECT_FALSE(slips->hasPendingSlip());
      EXPECT_EQ(counterJobs(), ++printed) << c.callout;
    }
  }
  EXPECT_EQ(roll.jobs, 0);
}

TEST_F(KioskSlipsTest, TwoPrintSlipCallsForOneOrderPrintOnce) {
  pair();
  addCounter(counter.port());
  makeSlips();
  // Late enough for the slip to print by itself; at noon it would be kept and nothing would reach
  // the counter.
  clock.set(QDateTime(QDate(2026, 3, 2), QTime(23, 30)));
  // Two at once, then the same again later.
  bool ended = false;
  // The lambda captures nothing and takes references as parameters, since a coroutine may outlive
  // the lambda object that started it, and captures would go with that object. The wait on ended
  // below keeps both references valid until the coroutine is through.
  runDetached([](KioskSlips& s, bool& done) -> QCoro::Task<> {
    co_await s.printSlip(order());
    done = true;
  }(*slips, ended), [](const QString&) {});
  await(slips->printSlip(order()));
  ASSERT_TRUE(waitUntil([&] { return ended; }));
  // The always flag overrides keeping the slip, not the check for one already printed, so the
  // count stays at 1.
  await(slips->printSlip(order(), true));
  EXPECT_EQ(counterJobs(), 1);
  EXPECT_EQ(slips->lastSlipKey(), QStringLiteral("kiosk-1|0042"));
  // Another number or another order prints; a slip without a number is never held back.
  await(slips->printSlip(order(QStringLiteral("0043"))));
  // The key needs both parts to match: 0043 for kiosk-1 and 0043 for kiosk-2 are two slips. With
  // the two unnumbered ones the count goes from 1 to 5.
  await(slips->printSlip(order(QStringLiteral("0043"), QStringLiteral("kiosk-2"))));
  await(slips->printSlip(order(QString())));
  await(slips->printSlip(order(QString())));
  EXPECT_EQ(counterJobs(), 5);
}

TEST_F(KioskSlipsTest, ASlipNoCounterPrinterTookGoesToTheOwnRoll) {
  pair();
  HeldPort nobody;
  addCounter(nobody.port());
  makeSlips();
  // printRaw gets a drawn receipt and no order, so it neither keeps the slip at noon nor holds
  // back the second print of the same order below.
  await(slips->printRaw(slips->buildSlip(order())));
  EXPECT_EQ(roll.jobs, 1);
  // Without printers of the station: the own roll alone.
  printers->removeAt(0);
  await(slips->printRaw(slips->buildSlip(order())));
  EXPECT_EQ(roll.jobs, 2);
}

// Follows three jobs from the poll to the posted result. Remote jobs try the own roll first and
// the counter second, the reverse of the order used for slips.
TEST_F(KioskSlipsTest, RemoteJobsThroughTheDeviceAgent) {
  pair();
  AgentOptions options;
  // An hour between polls, so that the jobs are fetched by the explicit pollOnce() calls and the
  // counts after each one belong to a single job.
  options.pollMs = 3'600'000;
  // Replaces the agent's way of ending the process, which would take the test run with it.
  options.exit = [](int) {};
  DeviceAgent agent(AgentServices{http, log(), clock, ApiBases::fixed(api.baseUrl())}, options);
  agent.start([] { return HttpHeaders{{"x-device-token", "tok"}}; });
  makeSlips(&agent);
  slips->registerPrintHandler();
  ASSERT_TRUE(agent.hasPrintHandler());
  const QString jobs = QStringLiteral("/api/device/me/jobs");
  api.respond("POST", jobs + "/5", ScriptedResponse::json({{"ok", true}}));
  api.respond("POST", jobs + "/6", ScriptedResponse::json({{"ok", true}}));
  api.respond("POST", jobs + "/7", ScriptedResponse::json({{"ok", true}}));

  // {"text": "Hi"}: printed on the own roll; the log names the job's keys, never its text.
  api.queue("GET", jobs, ScriptedResponse::json({{"jobs", {{{"id", 5}, {"verb", "print"}, {"arg", "{\"text\":\"Hi\"}"}}}}}));
  await(agent.pollOnce());
  EXPECT_EQ(roll.jobs, 1);
  EXPECT_EQ(api.requestsTo("POST", jobs + "/5").front().json()["result"], "Printed.");
  EXPECT_EQ(logLine(QStringLiteral("received remote print job"))->detail, QStringLiteral("keys: text"));
  EXPECT_TRUE(logged(QStringLiteral("printed via built-in ReceiptPrinter: ")));
  for (const LogLine& l : log().lines()) {
    // A message is checked only under the "print" tag, a detail under any tag.
    EXPECT_FALSE(l.message.contains(QLatin1String("Hi")) && l.tag == QLatin1String("print")) << l.message.toStdString();
    EXPECT_FALSE(l.detail.value_or(QString()).contains(QLatin1String("Hi")));
  }

  // The own roll refuses: the counter's printer takes it.
  roll.refuse = true;
  // The slips were made before this printer was added and still find it, as they read the shared
  // list at print time.
  addCounter(counter.port());
  api.queue("GET", jobs, ScriptedResponse::json({{"jobs", {{{"id", 6}, {"verb", "print"}}}}}));
  await(agent.pollOnce());
  EXPECT_EQ(counterJobs(), 1);
  EXPECT_EQ(api.requestsTo("POST", jobs + "/6").front().json()["result"], "Printed.");
  EXPECT_TRUE(logged(QStringLiteral("ReceiptPrinter failed: ")));

  // Neither prints: the agent says so, not "Printed.".
  HeldPort nobody;
  // Takes the working counter printer out and puts one on a port where nobody prints in its place.
  // The roll still refuses, so both ways fail.
  printers->removeAt(0);
  addCounter(nobody.port());
  api.queue("GET", jobs, ScriptedResponse::json({{"jobs", {{{"id", 7}, {"verb", "print"}, {"arg", "{\"text\":\"x\"}"}}}}}));
  await(agent.pollOnce());
  EXPECT_EQ(api.requestsTo("POST", jobs + "/7").front().json()["result"], "The printer did not answer.");

  // The agent is local to this test and is destroyed before the fixture's slips, so the handler
  // has to come off while both exist.
  slips->dispose();
  EXPECT_FALSE(agent.hasPrintHandler());
}

// Builds a body as the checkout does, adds the payment fields case by case, and checks what
// fromBody reads back out of it.
TEST_F(KioskSlipsTest, APlacedOrderFromItsBody) {
  kiosk::PlacedBasket basket;
  basket.lines = {wrapLine()};
  basket.dineMode = kiosk::DineMode::eatIn;
  basket.guestName = QStringLiteral("Ann");
  basket.clientOrderId = QStringLiteral("kiosk-9");
  Json body = kiosk::basketAsOrder(basket);
  struct Case {
    const char* paidRef;  // none: pay at the counter
    double rewardOff;
    bool paid;
    const char* paidBy;
  };
  // How an order was paid is worked out from two fields. No payment reference means the counter,
  // and an ordinary reference means card. "free_reward" means a voucher, unless the body also has
  // a loyalty discount above zero, which makes it a loyalty reward.
  const Case cases[] = {{nullptr, 0, false, ""},
                        {"ref-1", 0, true, "card"},
                        {"free_reward", 0, true, "voucher"},
                        {"free_reward", 6.5, true, "loyalty_reward"}};
  for (const Case& c : cases) {
    // A fresh copy for each case, so payment fields from one case do not carry over into the next.
    Json b = body;
    if (c.paidRef) kiosk::addPaidFields(b, QString::fromLatin1(c.paidRef), 7, Json::array());
    if (c.rewardOff > 0) b["loyaltyDiscount"] = c.rewardOff;
    const KioskPlacedOrder o = KioskPlacedOrder::fromBody(b, basket.lines, QStringLiteral("0042"));
    EXPECT_EQ(o.clientOrderId, QStringLiteral("kiosk-9"));
    EXPECT_EQ(o.customerName, QStringLiteral("Ann"));
    EXPECT_EQ(o.dineMode, kiosk::DineMode::eatIn);
    EXPECT_EQ(o.callout, QStringLiteral("0042"));
    EXPECT_EQ(o.paid, c.paid) << (c.paidRef ? c.paidRef : "counter");
    EXPECT_EQ(o.paidBy, QString::fromLatin1(c.paidBy)) << (c.paidRef ? c.paidRef : "counter");
    EXPECT_EQ(o.body, b);
  }
  basket.dineMode = kiosk::DineMode::takeaway;
  basket.clientOrderId.clear();
  const KioskPlacedOrder away = KioskPlacedOrder::fromBody(kiosk::basketAsOrder(basket), basket.lines, {});
  EXPECT_EQ(away.dineMode, kiosk::DineMode::takeaway);
  // An empty id in the basket comes back as no id at all, not as an empty string.
  EXPECT_FALSE(away.clientOrderId);
}

TEST_F(KioskSlipsTest, TheRemoteJobsTicket) {
  const QStringList hi = texts(KioskSlips::remoteJobReceipt(Json{{"text", "Hi"}}));
  EXPECT_EQ(hi, QStringList{"Hi"});
  const Receipt hiReceipt = KioskSlips::remoteJobReceipt(Json{{"text", "Hi"}});
  // The second line is only a paper feed of 2. It has no text, which is why texts() above returned
  // a single entry.
  ASSERT_EQ(hiReceipt.lines().size(), 2u);
  EXPECT_TRUE(hiReceipt.lines()[0].bold);
  EXPECT_EQ(hiReceipt.lines()[0].align, LineAlign::center);
  EXPECT_EQ(hiReceipt.lines()[1].feed, 2);
  // An empty job, an empty receipt and lines that are not a list all have nothing to print, so
  // each falls back to the test ticket instead of a blank one.
  for (const Json& job : {Json::object(), Json{{"receipt", Json::array()}}, Json{{"lines", "x"}}})
    EXPECT_EQ(texts(KioskSlips::remoteJobReceipt(job)),
              (QStringList{QStringLiteral("Test Print — Tavrin Kiosk"), QStringLiteral("Printer: Built-in / USB")}));
  const QStringList card = texts(KioskSlips::remoteJobReceipt(Json{{"lines", {"APPROVED", "VISA"}}}));
  EXPECT_TRUE(card.contains(QStringLiteral("APPROVED")));
  // When a job has both fields, receipt wins over lines.
  EXPECT_EQ(texts(KioskSlips::remoteJobReceipt(Json{{"receipt", {"A"}}, {"lines", {"B"}}})).first(), "A");
}

}  // namespace
}  // namespace tavrin::test
