// The register with the till's real checkout behind it: the quick sale goes straight to the card (a card machine
// that approves), the summary confirmed, and the sale recorded with the table store; a counter ticket charged in
// cash through the checkout is recorded paid and its slip printed.
#include "register_env.h"

#include "payments/hub_takings.h"
#include "payments/pending_takings.h"
#include "payments/zettle_ledger.h"
#include "checkout/checkout_dialogs.h"
#include "checkout/checkout_host.h"
#include "support/confirming_asker.h"
#include "checkout/sale_book.h"
#include "tables/stored_json.h"
#include "tables/table_drafts.h"

#include <QTimer>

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
      s.terminalCharge = [this](QString, double amount, TerminalChargeCalls calls) -> QCoro::Task<TerminalResult> {
        charged << amount;
        if (calls.onStarted) co_await calls.onStarted(QStringLiteral("at-1"));
        TerminalResult r;
        r.outcome = TerminalOutcome::approved;
        r.ref = QStringLiteral("pi_1");
        r.card = QStringLiteral("VISA");
        r.last4 = QStringLiteral("4242");
        co_return r;
      };
      return s;
    });
    opener = std::make_unique<CheckoutHostOpener>(*host);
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

  ConfirmingAsker asker;
  QList<double> charged;
  std::unique_ptr<checkout::SessionCheckoutDevice> device;
  std::unique_ptr<PendingTakings> pending;
  std::unique_ptr<ZettleLedger> ledger;
  std::unique_ptr<HubTakings> hubTakings;
  std::unique_ptr<checkout::SaleBook> book;
  std::unique_ptr<checkout::CheckoutHost> host;
  std::unique_ptr<CheckoutHostOpener> opener;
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
