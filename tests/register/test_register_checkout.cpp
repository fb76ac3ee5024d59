// The register with the till's real checkout behind it: the quick sale goes straight to the card (a card machine
// that approves), the summary confirmed, and the sale recorded with the table store; a counter ticket charged in
// cash through the checkout is recorded paid and its slip printed; a till stopped anywhere on the way from the
// checkout's finish to the order's hand-over starts again with the paid order queued once, as does a till stopped
// while the summary of a card that paid the ticket shows.
#include "register_env.h"

#include "payments/hub_takings.h"
#include "payments/pending_takings.h"
#include "payments/zettle_ledger.h"
#include "checkout/checkout_dialogs.h"
#include "checkout/checkout_host.h"
#include "support/confirming_asker.h"
#include "checkout/sale_book.h"
#include "lan/lan_wait.h"
#include "tables/stored_json.h"
#include "tables/table_drafts.h"

#include <QFile>
#include <QTimer>

#include <limits>
#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class RegisterCheckout : public RegisterTest {
 protected:
  void startCheckout() {
    device = std::make_unique<checkout::SessionCheckoutDevice>(*session, brand);
    pending = std::make_unique<PendingTakings>(data.support(), &log());
    ledger = std::make_unique<ZettleLedger>(prefs(), clock, &log());
    hubTakings = std::make_unique<HubTakings>(store.get(), lanRegistry, log());
    book = std::make_unique<checkout::SaleBook>(
        checkout::SaleBook::Services{store.get(), *hubTakings, *pending, log(), clock, http});
    host = std::make_unique<checkout::CheckoutHost>([this] {
      checkout::CheckoutServices s{log(), clock, http, *device, *book, *pending, *ledger, *hubTakings};
      s.asker = &asker;
      s.printers = printers.get();
      s.registry = &lanRegistry;
      s.timings.summarySecondMs = 5;
      // The checkout owns this closure and may go while a sale is still under way: the machine's work runs in a
      // coroutine of the test's own, which outlives every checkout.
      s.terminalCharge = [this](QString, double amount, TerminalChargeCalls calls) {
        return fakeMachine(amount, std::move(calls));
      };
      return s;
    });
    opener = std::make_unique<CheckoutHostOpener>(*host);
  }

  // The card machine as the device API runs it: a sale carrying the reference of one it already took the money for is
  // answered with that earlier payment, the card not charged again.
  QCoro::Task<TerminalResult> fakeMachine(double amount, TerminalChargeCalls calls) {
    const QString reference = calls.reference.value_or(QString());
    references << reference;
    QFile kept(prefs().path());
    referenceOnDisk << (!reference.isEmpty() && kept.open(QIODevice::ReadOnly) &&
                        kept.readAll().contains(reference.toUtf8()));
    TerminalResult r;
    r.outcome = TerminalOutcome::approved;
    r.card = QStringLiteral("VISA");
    r.last4 = QStringLiteral("4242");
    if (const auto earlier = paidFor.constFind(reference); !reference.isEmpty() && earlier != paidFor.cend()) {
      if (calls.onStarted) co_await calls.onStarted(earlier->first);
      r.ref = earlier->second;
      r.earlier = true;
      co_return r;
    }
    charged << amount;
    const QString at = QStringLiteral("at-%1").arg(charged.size());
    r.ref = QStringLiteral("pi_%1").arg(charged.size());
    if (!reference.isEmpty()) paidFor.insert(reference, {at, r.ref});
    if (calls.onStarted) co_await calls.onStarted(at);
    // The machine takes the card but the till is not there to hear it until the test lets the answer go.
    if (holdAnswers) co_await answerHeld.wait(kHeldLongest);
    co_return r;
  }

  RegisterState& openWithCheckout() {
    reg = std::make_unique<RegisterState>(services(opener.get()), RegisterInputs{});
    reg->setAsks(&asks);
    QObject::connect(reg.get(), &RegisterState::toast, [this](const QString& text, bool error, int) {
      toasts.append(error ? QStringLiteral("!") + text : text);
    });
    return *reg;
  }

  ~RegisterCheckout() override {
    reg.reset();
    host.reset();
    book.reset();
    hubTakings.reset();
  }

  // Confirms every summary, unless told to leave them showing.
  class Asker : public ConfirmingAsker {
   public:
    bool holdSummaries = false;
    int summariesShown = 0;
    void show(const QString& kind, QObject* live) override {
      if (auto* summary = qobject_cast<checkout::SaleSummary*>(live); summary && holdSummaries) {
        summary->hold();
        ++summariesShown;
        return;
      }
      ConfirmingAsker::show(kind, live);
    }
  };
  Asker asker;
  // While set, the card machine's answers are left unheard until `answerHeld` is given (or, should a test never give
  // it, for the longest a test runs).
  bool holdAnswers = false;
  lan::OneShot<bool> answerHeld;
  static constexpr int kHeldLongest = 10 * 60 * 1000;
  QList<double> charged;
  // The reference each card sale carried, whether it was on disk as the machine was asked, and the sales the
  // machine took the money for by reference (its handle and payment reference).
  QStringList references;
  QList<bool> referenceOnDisk;
  QHash<QString, std::pair<QString, std::optional<QString>>> paidFor;
  std::unique_ptr<checkout::SessionCheckoutDevice> device;
  std::unique_ptr<PendingTakings> pending;
  std::unique_ptr<ZettleLedger> ledger;
  std::unique_ptr<HubTakings> hubTakings;
  std::unique_ptr<checkout::SaleBook> book;
  std::unique_ptr<checkout::CheckoutHost> host;
  std::unique_ptr<CheckoutHostOpener> opener;
};

// The checkout as the till's, but the register never hears how it ended: as a till stopped right after the
// checkout finished the sale.
class UnheardCheckout : public CheckoutOpener {
 public:
  explicit UnheardCheckout(CheckoutOpener& real) : real_(real) {}
  QCoro::Task<std::optional<checkout::CheckoutResult>> open(checkout::CheckoutInputs inputs) override {
    const std::optional<checkout::CheckoutResult> r = co_await real_.open(std::move(inputs));
    heard = r.has_value();
    co_return std::nullopt;
  }
  bool heard = false;

 private:
  CheckoutOpener& real_;
};

}  // namespace

TEST_F(RegisterCheckout, QuickSaleThroughTheCheckout) {
  startTill();
  startCheckout();
  RegisterState& r = openWithCheckout();
  tap(QStringLiteral("cola"));
  asks.typed = {QStringLiteral("7,25")};
  run(r.sending().quickSale());
  EXPECT_EQ(charged, QList<double>{7.25}) << "the checkout went straight to the card";
  EXPECT_TRUE(toasted(QStringLiteral("Quick sale £7.25 recorded")));
  EXPECT_TRUE(logged(QStringLiteral("Quick sale of £7.25 paid by card")));
  EXPECT_EQ(r.core().lines.size(), 1) << "the ticket is left as it was";
  ASSERT_TRUE(waitUntil([&] { return postedCids().size() == 1; }));
  const Json order = cloud.requestsTo("POST", "/api/device/orders").back().json();
  EXPECT_EQ(order["orderType"], "collection");
  EXPECT_EQ(order["items"][0]["name"], "Quick sale");
  EXPECT_EQ(host->openCount(), 0);
}

TEST_F(RegisterCheckout, ACounterTicketChargedInCash) {
  startTill();
  startCheckout();
  RegisterState& r = openWithCheckout();
  tap(QStringLiteral("chips"));
  tap(QStringLiteral("chips"));
  const int roll = ownRollJobs();
  QCoro::Task<> charging = r.sending().charge();
  ASSERT_TRUE(waitUntil([&] { return host->current() != nullptr; }));
  auto* state = qobject_cast<checkout::CheckoutState*>(host->current());
  ASSERT_NE(state, nullptr);
  for (const char* key : {"1", "0"}) state->press(QString::fromLatin1(key));
  state->cashKey();
  ASSERT_TRUE(waitUntil([&] { return toasted(QStringLiteral("Payment recorded")); }));
  EXPECT_TRUE(logged(QStringLiteral("Counter sale of £5.60 paid by cash")));
  EXPECT_TRUE(r.core().lines.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return postedCids().size() == 1; }));
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/orders").back().json()["paymentMethod"], "cash");
  EXPECT_TRUE(waitUntil([&] { return ownRollJobs() > roll; })) << "the paid slip (invoice setting auto)";
  await(std::move(charging));
}

// The ticket a till keeps across a restart leaves it as soon as the paid sale is queued on the till, not once the
// hand-over has been awaited: a till stopped in between starts again without the paid lines on its ticket.
TEST_F(RegisterCheckout, APaidCounterTicketIsNoLongerKeptOnceItsSaleIsQueued) {
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));  // the sale stays queued
  startTill();
  startCheckout();
  RegisterState& r = openWithCheckout();
  const auto keptLines = [&] {
    const std::optional<Json> kept = tables::readStored(prefs(), TableDrafts::kDraftsKey);
    std::size_t n = 0;
    if (kept && kept->is_object())
      for (const auto& [key, lines] : kept->items()) n += lines.is_array() ? lines.size() : 0;
    return n;
  };
  tap(QStringLiteral("chips"));
  ASSERT_EQ(keptLines(), 1u);
  QCoro::Task<> charging = r.sending().charge();
  ASSERT_TRUE(waitUntil([&] { return host->current() != nullptr; }));
  auto* state = qobject_cast<checkout::CheckoutState*>(host->current());
  ASSERT_NE(state, nullptr);
  for (const char* key : {"1", "0"}) state->press(QString::fromLatin1(key));
  state->cashKey();
  ASSERT_TRUE(waitUntil([&] { return !postedCids().isEmpty(); }));  // queued, and its hand-over under way
  EXPECT_FALSE(toasted(QStringLiteral("Payment recorded")));
  EXPECT_EQ(keptLines(), 0u);
  clock.advance(8000);  // the watch of the hand-over ends
  ASSERT_TRUE(waitUntil([&] { return toasted(QStringLiteral("Payment recorded")); }));
  await(std::move(charging));
}

// A paid counter sale is never lost when the till stops on its way to the queue, nor queued twice: the till is
// started again (its register and table store made anew on the same data) at each moment from the checkout's finish
// to the hand-over, and the order it queued is there once, with the sale's payment and reference, and the paid
// lines are no longer kept for its ticket.
enum class Stop { checkoutFinished, numbering, handOver };

class RegisterCheckoutStops : public RegisterCheckout, public ::testing::WithParamInterface<Stop> {};

TEST_P(RegisterCheckoutStops, APaidSaleIsQueuedOnceWhereverTheTillStops) {
  const Stop where = GetParam();
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));  // nothing leaves the queue
  startTill();
  startCheckout();
  UnheardCheckout unheard(*opener);
  CheckoutOpener* through = where == Stop::checkoutFinished ? static_cast<CheckoutOpener*>(&unheard) : opener.get();
  reg = std::make_unique<RegisterState>(services(through), RegisterInputs{});
  reg->setAsks(&asks);
  tap(QStringLiteral("chips"));
  tap(QStringLiteral("chips"));

  // The stop: the till's register and table store go, and new ones start on the same data.
  bool stopped = false;
  const auto stop = [&] {
    if (stopped) return;
    stopped = true;
    restartTill();
  };
  // While the number is stored: the turn of the event loop after the register logged the sale.
  QMetaObject::Connection numbering;
  if (where == Stop::numbering)
    numbering = QObject::connect(&log(), &DevLog::changed, [&] {
      if (!log().lines().empty() && log().lines().back().message.startsWith(QStringLiteral("Counter sale of ")))
        QTimer::singleShot(0, [&] { stop(); });
    });
  QCoro::Task<> charging = reg->sending().charge();
  ASSERT_TRUE(waitUntil([&] { return host->current() != nullptr; }));
  auto* state = qobject_cast<checkout::CheckoutState*>(host->current());
  ASSERT_NE(state, nullptr);
  for (const char* key : {"1", "0"}) state->press(QString::fromLatin1(key));
  state->cashKey();
  if (where == Stop::checkoutFinished) {
    ASSERT_TRUE(waitUntil([&] { return unheard.heard; }));
    stop();
  } else if (where == Stop::handOver) {
    ASSERT_TRUE(waitUntil([&] { return !postedCids().isEmpty(); }));
    stop();
  }
  ASSERT_TRUE(waitUntil([&] { return stopped; }));
  QObject::disconnect(numbering);
  ASSERT_TRUE(waitUntil([&] { return charging.isReady(); }));

  const std::vector<Json> sold = store->sales(0, std::numeric_limits<std::int64_t>::max());
  ASSERT_EQ(sold.size(), 1u);
  const std::vector<OrderPayload>& queued = tables->orderOutbox().entries();
  ASSERT_EQ(queued.size(), 1u) << "the paid order is queued once";
  const OrderPayload& order = queued.front();
  EXPECT_EQ(order.saleRef.value_or(QString()), jr::textOr(sold[0], {"ref"}));
  EXPECT_EQ(order.paymentMethod, QStringLiteral("cash"));
  ASSERT_EQ(order.paidWith.size(), 1);
  EXPECT_EQ(order.paidWith[0], (PaidPart{QStringLiteral("cash"), 5.6, 0}));
  EXPECT_EQ(order.items.size(), 1u);
  if (where == Stop::handOver) {
    EXPECT_FALSE(order.number().isEmpty()) << "the number it was given is kept";
  }
  EXPECT_FALSE(registerTables->draftFor(QStringLiteral("__counter__")).has_value())
      << "the paid lines are still kept for the ticket";
}

INSTANTIATE_TEST_SUITE_P(Moments, RegisterCheckoutStops,
                         ::testing::Values(Stop::checkoutFinished, Stop::numbering, Stop::handOver),
                         [](const ::testing::TestParamInfo<Stop>& info) {
                           switch (info.param) {
                             case Stop::checkoutFinished: return std::string("AsTheCheckoutFinished");
                             case Stop::numbering: return std::string("WhileTheNumberIsStored");
                             case Stop::handOver: return std::string("WhileTheHandOverIsAwaited");
                           }
                           return std::string();
                         });

// A till stopped while the summary of the card that paid a counter ticket still shows (the card charged, the staff
// not done with the summary): started again, it has the sale and its paid order queued once, by card with the
// machine's reference, the paid lines no longer on the ticket, and the card was charged once.
TEST_F(RegisterCheckout, ATillStoppedWhileACardsSummaryShowsKeepsThePaidOrder) {
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));  // nothing leaves the queue
  startTill();
  startCheckout();
  asker.holdSummaries = true;
  UnheardCheckout unheard(*opener);  // the register hears nothing more once the summary shows
  reg = std::make_unique<RegisterState>(services(&unheard), RegisterInputs{});
  reg->setAsks(&asks);
  tap(QStringLiteral("chips"));
  QCoro::Task<> charging = reg->sending().charge();
  ASSERT_TRUE(waitUntil([&] { return host->current() != nullptr; }));
  auto* state = qobject_cast<checkout::CheckoutState*>(host->current());
  ASSERT_NE(state, nullptr);
  state->cardKey();
  ASSERT_TRUE(waitUntil([&] { return asker.summariesShown == 1; }));

  // The stop: the checkout goes with the summary showing, then the register and table store; new ones start on the
  // same data.
  host.reset();
  ASSERT_TRUE(waitUntil([&] { return charging.isReady(); }));
  restartTill();

  EXPECT_EQ(charged.size(), 1);
  const std::vector<Json> sold = store->sales(0, std::numeric_limits<std::int64_t>::max());
  ASSERT_EQ(sold.size(), 1u) << "the card's sale is not in the day book";
  const std::vector<OrderPayload>& queued = tables->orderOutbox().entries();
  ASSERT_EQ(queued.size(), 1u) << "the paid order is not queued once";
  const OrderPayload& order = queued.front();
  EXPECT_EQ(order.saleRef.value_or(QString()), jr::textOr(sold[0], {"ref"}));
  EXPECT_EQ(order.paymentMethod, QStringLiteral("card"));
  EXPECT_EQ(order.cardRef.value_or(QString()), QStringLiteral("pi_1"));
  ASSERT_EQ(order.paidWith.size(), 1);
  EXPECT_EQ(order.paidWith[0].method, QStringLiteral("card"));
  EXPECT_FALSE(registerTables->draftFor(QStringLiteral("__counter__")).has_value())
      << "the paid lines are still kept for the ticket";
}

// A till stopped while the card machine works on a counter ticket (the card taken, the till never hearing it):
// started again, the ticket it kept is rung again under the same identity, which was on disk before the machine
// was asked, so the machine answers with the payment it already took; the sale is booked once with its one order,
// and the card charged once. The next ticket, after that sale is recorded, carries an identity of its own.
TEST_F(RegisterCheckout, ATicketRungAgainAfterTheTillStoppedDuringItsCardSaleIsNotChargedTwice) {
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));  // nothing leaves the queue
  startTill();
  startCheckout();
  holdAnswers = true;
  // The ticket charged to its end, paid by card at the checkout.
  const auto payByCard = [&](RegisterState& r) {
    const int opened = host->openCount();
    QCoro::Task<> charging = r.sending().charge();
    ASSERT_TRUE(waitUntil([&] { return host->openCount() > opened && host->current() != nullptr; }));
    auto* state = qobject_cast<checkout::CheckoutState*>(host->current());
    ASSERT_NE(state, nullptr);
    const std::size_t queued = tables->orderOutbox().entries().size();
    state->cardKey();
    ASSERT_TRUE(waitUntil([&] { return tables->orderOutbox().entries().size() > queued; }));
    clock.advance(8000);  // the watch of the hand-over ends
    ASSERT_TRUE(waitUntil([&] { return charging.isReady(); })) << "the checkout did not end";
  };
  RegisterState& first = openWithCheckout();
  tap(QStringLiteral("chips"));
  QCoro::Task<> charging = first.sending().charge();
  ASSERT_TRUE(waitUntil([&] { return host->current() != nullptr; }));
  auto* state = qobject_cast<checkout::CheckoutState*>(host->current());
  ASSERT_NE(state, nullptr);
  state->cardKey();
  ASSERT_TRUE(waitUntil([&] { return charged.size() == 1; }));

  // The stop, the machine still working: the checkout goes, then the register and the table store.
  host.reset();
  ASSERT_TRUE(waitUntil([&] { return charging.isReady(); }));
  restartTill();
  holdAnswers = false;
  startCheckout();
  RegisterState& again = openWithCheckout();
  ASSERT_TRUE(waitUntil([&] { return again.core().lines.size() == 1; })) << "the kept ticket did not come back";
  payByCard(again);
  ASSERT_TRUE(waitUntil([&] { return toasted(QStringLiteral("Payment recorded")); }));

  ASSERT_EQ(references.size(), 2);
  EXPECT_FALSE(references[0].isEmpty()) << "the card sale carried no identity of its ticket";
  EXPECT_EQ(references[1], references[0]) << "the ticket rung again carried another identity";
  EXPECT_TRUE(referenceOnDisk[0]) << "the identity was not on disk as the machine was asked";
  EXPECT_EQ(charged.size(), 1) << "the card was charged again";
  const std::vector<Json> sold = store->sales(0, std::numeric_limits<std::int64_t>::max());
  ASSERT_EQ(sold.size(), 1u);
  const std::vector<OrderPayload>& queued = tables->orderOutbox().entries();
  ASSERT_EQ(queued.size(), 1u) << "the paid order is not queued once";
  EXPECT_EQ(queued.front().saleRef.value_or(QString()), jr::textOr(sold[0], {"ref"}));
  EXPECT_EQ(queued.front().paymentMethod, QStringLiteral("card"));
  EXPECT_EQ(queued.front().cardRef.value_or(QString()), QStringLiteral("pi_1"));

  // The next ticket, with the same lines: a basket of its own.
  tap(QStringLiteral("chips"));
  payByCard(again);
  ASSERT_TRUE(waitUntil([&] { return toasts.count(QStringLiteral("Payment recorded")) == 2; }));
  ASSERT_EQ(references.size(), 3);
  EXPECT_FALSE(references[2].isEmpty());
  EXPECT_NE(references[2], references[0]) << "a new ticket was sent under the sold ticket's identity";
  EXPECT_EQ(charged.size(), 2);
  EXPECT_EQ(store->sales(0, std::numeric_limits<std::int64_t>::max()).size(), 2u);

  // The first machine's answer, to nobody now: the machine's coroutine ends as it is given.
  EXPECT_TRUE(answerHeld.give(true));
}
