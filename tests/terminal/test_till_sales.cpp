// The till rings and takes money through its own objects: the register host its Sales tab asks, the checkout host
// that shows each checkout, the till layout link, and the recovery of interrupted payments in its card-reader slot.
// A counter ticket charged in cash at the till is recorded once in the day book, its kitchen ticket and paid slip
// reach printers on 127.0.0.1; a card sale the till never heard the end of is settled after a restart.

#include "till_env.h"

#include "lan/fake_hub.h"
#include "checkout/checkout_dialogs.h"
#include "checkout/checkout_host.h"
#include "support/confirming_asker.h"
#include "checkout/checkout_state.h"
#include "register/register_host.h"
#include "register/register_state.h"
#include "roles/terminal/till_sales.h"
#include "services/menu_repo.h"
#include "support/fake_hub_book.h"
#include "support/fake_tcp_printer.h"

#include <QTimer>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class TillSalesTest : public TillTest {
 protected:
  TillSalesTest() {
    sales.asker = &asker;
    sales.checkoutTimings.summarySecondMs = 5;
  }
  static Json profile() {
    Json p = tillProfile();
    p["device"]["prints"] = "kitchen";
    p["device"]["invoice"] = "auto";
    return p;
  }
  void serveChips() {
    Json boot{{"menuVersion", "v1"},
              {"menu",
               {{"categories", Json::array({Json{{"_id", "c1"}, {"name", "Sides"}, {"group", "food"}}})},
                {"items", Json::array({Json{{"_id", "chips"}, {"name", "Chips"}, {"price", 2.8},
                                            {"categoryId", "c1"}, {"station", "kitchen"}}})}}},
              {"staff", Json::array()}};
    cloud.respond("GET", "/api/device/menu-version", ScriptedResponse::json(Json{{"menuVersion", "v1"}}));
    cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(boot));
  }
  std::vector<Json> sold() { return store->sales(0, std::numeric_limits<std::int64_t>::max()); }

  ConfirmingAsker asker;
};

TEST_F(TillSalesTest, ACounterTicketChargedInCashIsRecordedOnceAndPrintsItsKitchenTicketAndSlip) {
  pair(profile());
  serveChips();
  // The cloud is down: the till prints the kitchen ticket itself at once.
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  tablesOptions.counterWatchMs = 0;
  FakeTcpPrinter kitchen;
  FakeTcpPrinter counter;
  graph.printers->add(StationPrinter(QStringLiteral("kitchen"), kitchen.host(), true, {.port = int(kitchen.port())}));
  graph.printers->add(StationPrinter(QStringLiteral("counter"), counter.host(), true, {.port = int(counter.port())}));
  auto till = newTill();
  ASSERT_NE(till->sales(), nullptr);
  EXPECT_EQ(till->registerHostObject(), &till->sales()->registers());
  ASSERT_TRUE(waitUntil([&] { return till->menu()->hasMenu(); }));

  // The Sales tab's register, as its screen asks the host for it.
  QQuickItem screen;
  RegisterState* reg = till->sales()->registers().openFor(&screen, RegisterInputs{});
  reg->tapProduct(QStringLiteral("chips"));
  ASSERT_TRUE(waitUntil([&] { return reg->core().lines.size() == 1; }));
  reg->mainKey();
  checkout::CheckoutHost& host = till->sales()->checkout();
  ASSERT_TRUE(waitUntil([&] { return host.current() != nullptr; })) << "the charge opened the till's checkout";
  auto* state = qobject_cast<checkout::CheckoutState*>(host.current());
  ASSERT_NE(state, nullptr);
  state->press(QStringLiteral("5"));
  state->cashKey();

  ASSERT_TRUE(waitUntil([&] { return host.current() == nullptr && sold().size() == 1; }));
  const QString ref = jr::textOr(sold().front(), {"ref"});
  EXPECT_TRUE(store->hasSale(ref));
  EXPECT_TRUE(waitUntil([&] { return reg->core().lines.isEmpty(); })) << "the ticket is cleared once recorded";
  // The counter printer opens the drawer (a few bytes) and prints the paid slip (a drawn picture).
  auto slips = [&] {
    const QList<QByteArray> jobs = counter.jobs();
    return std::count_if(jobs.begin(), jobs.end(), [](const QByteArray& j) { return j.size() > 1000; });
  };
  ASSERT_TRUE(waitUntil([&] { return !kitchen.jobs().isEmpty() && slips() == 1; }))
      << "the kitchen ticket and the paid slip";
  // Nothing more: one sale, one kitchen ticket, once the outbox tried the cloud again.
  await(till->tables()->kickSync());
  EXPECT_EQ(sold().size(), 1u);
  EXPECT_EQ(kitchen.jobs().size(), 1);
  EXPECT_EQ(slips(), 1);

  delete reg;
  till->stop();
  EXPECT_EQ(till->sales(), nullptr);
}

TEST_F(TillSalesTest, ACardSaleTheTillNeverHeardTheEndOfIsSettledOnTheHubWhenTheTillStartsAgain) {
  // A till that follows the shop hub.
  FakeHub hub;
  FakeHubBook hubBook{hub};
  hub.welcome["branchId"] = "the-crown";
  Json followsHub = tillProfile();
  followsHub["master"] = Json{{"host", "127.0.0.1"}, {"port", hub.port()}};
  pair(followsHub);
  cloud.respond("GET", "/api/device/terminal/status",
                ScriptedResponse::json(Json{{"finished", true}, {"ok", true}, {"result", "approved"},
                                            {"card", "VISA"}, {"last4", "4242"}, {"ref", "pi_9"}}));
  // What a crash during a card charge left on disk.
  PendingTaking taking;
  taking.id = QStringLiteral("sale-pos-1-7-card-1");
  taking.method = QStringLiteral("card");
  taking.amountMinor = 1250;
  taking.at = clock.now().addSecs(-300);
  taking.label = QStringLiteral("Counter");
  taking.sale = QStringLiteral("at-7");
  await(pending->put(taking));

  auto till = newTill();
  ASSERT_TRUE(waitUntil([&] { return hubTakings->connected(); }));
  // The tab shell starts the recovery once it is on screen.
  till->payments()->startRecovery();
  ASSERT_TRUE(waitUntil([&] { return await(pending->all()).isEmpty(); }));
  ASSERT_TRUE(waitUntil([&] { return hubBook.takings.size() == 1; }));
  EXPECT_EQ(hubBook.takings.front()["amount"], 12.5);
  EXPECT_EQ(cloud.requestsTo("GET", "/api/device/terminal/status").front().query.value("at"), "at-7");
  EXPECT_TRUE(logged("The card machine approved a card the till never heard back about — put in the book"));
  till->stop();
}

}  // namespace
