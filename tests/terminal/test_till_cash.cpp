// The till's cash drawer as its role app makes it: a cash sale charged at the till's checkout lands in the open
// shift (and the sale book lets go of the drawer when the till stops), and a close while the office refuses goes to
// the office through the device session, once, when the session is in touch with it again.

#include "till_env.h"

#include "checkout/checkout_host.h"
#include "checkout/checkout_state.h"
#include "register/register_host.h"
#include "register/register_state.h"
#include "roles/terminal/cash/cash_drawer.h"
#include "services/menu_repo.h"
#include "support/confirming_asker.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

class TillCash : public TillTest {
 protected:
  TillCash() {
    sales.asker = &asker;
    sales.checkoutTimings.summarySecondMs = 5;
  }
  void serveChips() {
    Json boot{{"menuVersion", "v1"},
              {"menu",
               {{"categories", Json::array({Json{{"_id", "c1"}, {"name", "Sides"}}})},
                {"items", Json::array({Json{{"_id", "chips"}, {"name", "Chips"}, {"price", 2.8}, {"categoryId", "c1"}}})}}},
              {"staff", Json::array()}};
    cloud.respond("GET", "/api/device/menu-version", ScriptedResponse::json(Json{{"menuVersion", "v1"}}));
    cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(boot));
  }
  ConfirmingAsker asker;
};

TEST_F(TillCash, ACashSaleAtTheCheckoutLandsInTheOpenShift) {
  pair();
  serveChips();
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::make(503));
  auto till = newTill();
  ASSERT_NE(till->cash(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return till->menu()->hasMenu(); }));
  await(till->cash()->open("Ada", 20));

  QQuickItem screen;
  RegisterState* reg = till->sales()->registers().openFor(&screen, RegisterInputs{});
  reg->tapProduct(QStringLiteral("chips"));
  ASSERT_TRUE(waitUntil([&] { return reg->core().lines.size() == 1; }));
  reg->mainKey();
  checkout::CheckoutHost& host = till->sales()->checkout();
  ASSERT_TRUE(waitUntil([&] { return host.current() != nullptr; }));
  auto* state = qobject_cast<checkout::CheckoutState*>(host.current());
  ASSERT_NE(state, nullptr);
  state->press(QStringLiteral("5"));
  state->cashKey();
  // Five pounds given, 2.20 handed back: 2.80 kept in the drawer.
  ASSERT_TRUE(waitUntil([&] { return till->cash()->sales() > 0; }));
  EXPECT_NEAR(till->cash()->sales(), 2.8, 1e-9);
  EXPECT_NEAR(till->cash()->expected(), 22.8, 1e-9);
  delete reg;

  // Gone with the till: the sale book, which outlives it, keeps no hold on its drawer.
  till->stop();
  checkout::FinishedSale later;
  later.ref = QStringLiteral("after-the-till");
  later.atMs = clock.nowMs();
  later.row = Json{{"ref", "after-the-till"}, {"total", 1.0}};
  later.cashTaken = 1;
  book->record(later);
  EXPECT_TRUE(waitUntil([&] { return book->recorded(QStringLiteral("after-the-till")); }));
}

TEST_F(TillCash, ACloseWhileTheOfficeRefusesReachesItOnceWhenTheSessionIsBackInTouch) {
  pair();
  cloud.respond("POST", "/api/device/cash-session", ScriptedResponse::make(503));
  auto till = newTill();
  cash::CashDrawer& drawer = *till->cash();
  await(drawer.open("Ada", 50));
  const Json cashUp = await(drawer.close(50, QString(), "Ada"));
  EXPECT_FALSE(drawer.isOpen());
  EXPECT_EQ(drawer.unsent(), 1);
  EXPECT_TRUE(logged("the cash-up did not reach the office yet"));
  auto posts = [&] { return cloud.requestsTo("POST", "/api/device/cash-session"); };
  ASSERT_EQ(posts().size(), 1);

  // The session reads its profile while the office still refuses cash-ups: offered again, kept again. (The
  // drawer's own timer is a minute away: only the session's answer brings these.)
  await(session->refreshMaster());
  ASSERT_TRUE(waitUntil([&] { return posts().size() == 2 && !drawer.sending(); }));
  EXPECT_EQ(drawer.unsent(), 1);

  // The office takes them again: the next answer of the session sends it, once.
  cloud.respond("POST", "/api/device/cash-session", ScriptedResponse::json({{"ok", true}}));
  await(session->refreshMaster());
  ASSERT_TRUE(waitUntil([&] { return drawer.unsent() == 0 && !drawer.sending(); }));
  ASSERT_EQ(posts().size(), 3);
  EXPECT_EQ(posts().back().json(), cashUp);
  EXPECT_EQ(posts().back().header("x-device-token"), kTillToken.toUtf8());
  EXPECT_TRUE(logged("cash-up sent to the office"));
  const Json* waiting = prefs().value(cash::CashDrawer::kUnsentKey);
  ASSERT_NE(waiting, nullptr);
  EXPECT_TRUE(waiting->empty());

  // A later answer finds nothing waiting: no round starts, and the cash-up is never sent twice.
  await(session->refreshMaster());
  EXPECT_FALSE(drawer.sending());
  EXPECT_EQ(posts().size(), 3);
}

}  // namespace
