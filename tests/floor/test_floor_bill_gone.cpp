// A bill that goes while its checkout is open (its page let go, or the till disposing of it): the money the checkout
// then answers with still reaches the table store, the paying lock goes, and nothing is said on a screen that has
// gone.

#include "floor_env.h"

#include "lan/lan_wait.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tavrin;
using namespace tavrin::test;
using namespace tavrin::floorplan;

namespace {

// A checkout that stays open until the test answers for it.
class HeldCheckout : public ScriptedPages {
 public:
  lan::OneShot<checkout::CheckoutResult> answer;
  bool open = false;
  QCoro::Task<std::optional<checkout::CheckoutResult>> checkout(checkout::CheckoutInputs) override {
    open = true;
    const lan::OneShot<checkout::CheckoutResult> shot = answer;
    const std::optional<checkout::CheckoutResult> r = co_await shot.wait(std::numeric_limits<int>::max());
    co_return r;
  }
};

struct Gone {
  const char* name;
  bool deleted;  // else disposed of and kept
  bool part;     // a part payment of 10.00, else paid up
};

class FloorBillGone : public FloorTest, public ::testing::WithParamInterface<Gone> {};

}  // namespace

TEST_P(FloorBillGone, TheMoneyTheCheckoutAnswersWithStillReachesTheTab) {
  const Gone g = GetParam();
  startTill();
  cloudTakesTableWrites();
  tables->setStaff(QStringLiteral("Ann"));
  const TableTab five = seat("5", {{"Steak", 30, 1}, {"Wine", 10, 1}});

  HeldCheckout checkoutPages;
  FloorServices s = services();
  s.pages = &checkoutPages;
  BillArgs args;
  args.tabId = five.id;
  auto state = std::make_unique<TableDetailScreenState>(s, args);
  hear(state.get());
  await(state->loadNow());
  ASSERT_TRUE(state->loaded());
  bool left = false;
  QObject::connect(state.get(), &TableDetailScreenState::leave, [&] { left = true; });
  state->close();
  ASSERT_TRUE(waitUntil([&] { return checkoutPages.open && tabAt("5") && tabAt("5")->lockedByStaff; }));

  if (g.deleted) state.reset();
  else state->dispose();
  checkout::CheckoutResult r;
  r.method = "card";
  r.orderType = "eatin";
  if (g.part) {
    r.partial = true;
    r.partAmount = 10;
  }
  ASSERT_TRUE(checkoutPages.answer.give(r));

  if (g.part) {
    ASSERT_TRUE(waitUntil([&] { return tabAt("5") && tabAt("5")->paidAmount > 9.99; })) << "the part payment is on the tab";
    EXPECT_EQ(tabAt("5")->payments.size(), 1);
    EXPECT_TRUE(waitUntil([&] { return tabAt("5") && !tabAt("5")->lockedByStaff; })) << "the paying lock went";
  } else {
    EXPECT_TRUE(waitUntil([&] { return !tabAt("5").has_value(); })) << "a paid table never shows as owing";
  }
  if (!g.part) {
    // Paid up, the table closes in the turn the answer arrives, and the flow ends there.
    ASSERT_TRUE(nextTurn());
    EXPECT_FALSE(left) << "a bill that has gone does not ask to leave";
  }
  EXPECT_TRUE(toasts.isEmpty() && errors.isEmpty()) << (toasts + errors).join("; ").toStdString();
  state.reset();
  restart();
  if (g.part) {
    ASSERT_TRUE(tabAt("5").has_value());
    EXPECT_DOUBLE_EQ(tabAt("5")->paidAmount, 10) << "on this till's disk";
  } else {
    EXPECT_FALSE(tabAt("5").has_value()) << "on this till's disk";
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, FloorBillGone,
                         ::testing::Values(Gone{"LetGoPart", true, true}, Gone{"LetGoPaidUp", true, false},
                                           Gone{"DisposedPart", false, true}, Gone{"DisposedPaidUp", false, false}),
                         [](const ::testing::TestParamInfo<Gone>& i) { return std::string(i.param.name); });
