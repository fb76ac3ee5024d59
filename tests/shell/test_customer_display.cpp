// The customer display: where the window goes over two monitors, and what the customer sees through a sale.
#include "shell/customer_display.h"
#include "support/shell/shell_bench.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Checks how one window is laid over two monitors, then drives a CustomerDisplay through
// switching, ordering, paying and thanking. The placement and line-key tests call their code
// directly with plain values. The other tests share a fixture whose bench records window calls as
// text and whose counter follows the changed signal. A sale moves through the phases idle, sale,
// payment and thanks, and each call's effect depends on the phase it arrives in. The last tests
// read the same order through the list model, first by role and then by the row signals it emits.
TEST(CustomerWindow, PlacementOverThePrimaryAndTheFirstOtherDisplay) {
  struct Case {
    const char* what;
    QList<QRectF> displays;
    QRectF primary;
    // Empty when no listed display differs from the primary, which is also the answer for mirrored
    // monitors.
    std::optional<WindowPlacement> placement;
  };
  const QRectF main(0, 0, 1920, 1080);
  // The window is the bounding box of the primary and the chosen display, and both areas are
  // measured from its top left corner. With a monitor at x = -1280, the window starts at -1280 and
  // is 1280 + 1920 = 3200 wide, so the application area moves to x = 1280 and the customer area to
  // 0. With three monitors the third adds nothing to the width: 1920 + 1280 = 3200.
  const Case cases[] = {
      {"one monitor", {main}, main, std::nullopt},
      {"mirrored monitors", {main, main}, main, std::nullopt},
      {"second monitor to the right",
       {main, QRectF(1920, 0, 1024, 768)},
       main,
       WindowPlacement{QRectF(0, 0, 2944, 1080), QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1024, 768)}},
      {"second monitor to the left",
       {main, QRectF(-1280, 0, 1280, 1024)},
       main,
       WindowPlacement{QRectF(-1280, 0, 3200, 1080), QRectF(1280, 0, 1920, 1080), QRectF(0, 0, 1280, 1024)}},
      {"listed before the primary, above it",
       {QRectF(0, -768, 1024, 768), main},
       main,
       WindowPlacement{QRectF(0, -768, 1920, 1848), QRectF(0, 768, 1920, 1080), QRectF(0, 0, 1024, 768)}},
      {"three monitors: the first other one",
       {main, QRectF(1920, 0, 1280, 1024), QRectF(3200, 0, 800, 600)},
       main,
       WindowPlacement{QRectF(0, 0, 3200, 1080), QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024)}},
      {"same place, another size counts as another display",
       {main, QRectF(0, 0, 1280, 720)},
       main,
       WindowPlacement{QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1280, 720)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = placeWindow(c.displays, c.primary);
    // Has to be an ASSERT: if only one side held a value, the lines below would read an empty
    // optional.
    ASSERT_EQ(p.has_value(), c.placement.has_value());
    if (!p) continue;
    EXPECT_EQ(p->window, c.placement->window);
    EXPECT_EQ(p->appArea, c.placement->appArea);
    EXPECT_EQ(p->customerArea, c.placement->customerArea);
  }
}

TEST(CustomerWindow, LineKeyUsesPlainDecimals) {
  // Options are joined by commas without spaces. The amount keeps at least one decimal, so 6.0
  // does not shorten to 6, and a line without options still gets its brackets.
  EXPECT_EQ((CustomerLine{2, "Latte", {"Oat", "Large"}, 6.4}).key(), "2×Latte(Oat,Large)=6.4");
  EXPECT_EQ((CustomerLine{1, "Tea", {}, 6.0}).key(), "1×Tea()=6.0");
}

class CustomerDisplayTest : public ::testing::Test {
 protected:
  CustomerDisplayTest() {
    // The bench is a member, so it is already built when this constructor body asks it for the
    // display.
    QObject::connect(display(), &CustomerDisplay::changed, [this] { ++notified; });
  }
  CustomerDisplay* display() { return bench.customerDisplay.get(); }
  ShellBench bench{60};  // the thank-you lasts 60 ms here
  int notified = 0;
  // Each amount is for the whole line, not for one piece: 7.0 for two flat whites plus 3.2 gives
  // the 10.2 the tests pass as total.
  const QList<CustomerLine> order{{2, "Flat white", {"Oat milk"}, 7.0}, {1, "Croissant", {}, 3.2}};
};

TEST_F(CustomerDisplayTest, SwitchIsOffByDefaultAndStoredWhenSet) {
  display()->load();
  EXPECT_FALSE(display()->enabled());
  EXPECT_EQ(display()->settingsSubtitle(), "Show the order and the total on the second monitor.");
  display()->setEnabled(true);
  EXPECT_EQ(bench.prefs->getBool("customerDisplay"), std::optional<bool>(true));
  // One monitor: on, but not split; full screen.
  EXPECT_FALSE(display()->split());
  // The list also covers load(), so loading with the switch off must leave the window alone.
  EXPECT_EQ(bench.window.calls, QStringList({"fullScreen"}));
  EXPECT_EQ(display()->settingsSubtitle(), "On, but only one monitor is connected.");
}

TEST_F(CustomerDisplayTest, TwoMonitorsSplitTheWindowAndSwitchingOffGoesBackToFullScreen) {
  // The monitors must be in place before the switch goes on, because setEnabled() places the
  // window at once.
  bench.window.screens = {QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1024, 768)};
  display()->setEnabled(true);
  EXPECT_TRUE(display()->split());
  // The order is part of the check: full screen is left and the frame dropped before the bounds
  // are set. The width is 1920 + 1024 = 2944.
  EXPECT_EQ(bench.window.calls, QStringList({"leaveFullScreen", "frameless", "bounds 0,0 2944x1080"}));
  EXPECT_EQ(display()->appArea(), std::optional<QRectF>(QRectF(0, 0, 1920, 1080)));
  EXPECT_EQ(display()->customerArea(), std::optional<QRectF>(QRectF(1920, 0, 1024, 768)));
  EXPECT_EQ(display()->settingsSubtitle(), "On: the second monitor shows the customer their order.");
  // Cleared so that the next comparison sees only what switching off does.
  bench.window.calls.clear();
  display()->setEnabled(false);
  EXPECT_FALSE(display()->split());
  EXPECT_EQ(bench.window.calls, QStringList({"fullScreen"}));
}

TEST_F(CustomerDisplayTest, FailuresMeanNoCustomerScreen) {
  bench.window.screens = {QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1024, 768)};
  // The monitors alone would allow a split here, so a false split() comes from the refused bounds.
  bench.window.boundsFail = true;
  display()->setEnabled(true);
  EXPECT_FALSE(display()->split());
  bench.window.boundsFail = false;
  bench.window.enumeratorFails = true;
  bench.window.calls.clear();
  // The switch is still on, so the window can be placed again without toggling it. When the
  // monitors cannot be listed, it falls back to full screen.
  display()->applyWindow();
  EXPECT_FALSE(display()->split());
  EXPECT_EQ(bench.window.calls, QStringList({"fullScreen"}));
}

TEST_F(CustomerDisplayTest, AnUnreadableSwitchCountsAsOff) {
  // Text is stored where load() expects a boolean.
  bench.prefs->setString("customerDisplay", "yes please");
  display()->load();
  EXPECT_FALSE(display()->enabled());
}

TEST_F(CustomerDisplayTest, TheSameOrderTwiceChangesNothing) {
  display()->showCart(order, "GBP", 10.2);
  EXPECT_EQ(display()->phaseName(), "sale");
  EXPECT_EQ(notified, 1);
  display()->showCart(order, "GBP", 10.2);
  EXPECT_EQ(notified, 1);
  // The lines are equal and only the total differs, which is enough to notify again.
  display()->showCart(order, "GBP", 10.3);
  EXPECT_EQ(notified, 2);
  // An empty order ends the sale but still carries its currency into the view.
  display()->showCart({}, "GBP", 0);
  EXPECT_EQ(display()->phaseName(), "idle");
  EXPECT_EQ(display()->view().currency, "GBP");
  EXPECT_TRUE(display()->view().lines.isEmpty());
}

TEST_F(CustomerDisplayTest, PaymentHoldsTheAmountUntilItEnds) {
  display()->showCart(order, "GBP", 10.2);
  display()->payment(10.2, "GBP");
  EXPECT_EQ(display()->phaseName(), "payment");
  EXPECT_EQ(display()->totalText(), "£10.20");
  // Another order meanwhile leaves the amount on screen.
  display()->showCart({{1, "Tea", {}, 2.5}}, "GBP", 2.5);
  EXPECT_EQ(display()->phaseName(), "payment");
  display()->paymentCancelled();
  EXPECT_EQ(display()->phaseName(), "sale");
  // The tea order shown during payment is not brought up by the cancel: the view returns to the
  // order that was being paid, with its 10.2 and not 2.5.
  EXPECT_EQ(display()->view().lines, order);
  EXPECT_DOUBLE_EQ(display()->view().total, 10.2);
  // Outside payment, a cancel does nothing.
  const int before = notified;
  display()->paymentCancelled();
  EXPECT_EQ(notified, before);
}

TEST_F(CustomerDisplayTest, ThankYouStaysFiveSecondsUnlessANewOrderComes) {
  display()->showCart(order, "GBP", 10.2);
  display()->payment(10.2, "GBP");
  display()->paid();
  EXPECT_EQ(display()->phaseName(), "thanks");
  EXPECT_TRUE(display()->view().lines.isEmpty());
  // An empty order keeps the thank-you up.
  display()->showCart({}, "GBP", 0);
  EXPECT_EQ(display()->phaseName(), "thanks");
  // The limit of 2000 ms is only a ceiling for slow machines; the wait ends as soon as the phase
  // turns idle.
  ASSERT_TRUE(waitUntil([&] { return display()->phaseName() == "idle"; }, 2000));
  // After the thank-you the same order shows again (the remembered order was forgotten).
  display()->showCart({}, "GBP", 0);
  display()->paid();
  // The new order cuts the thank-you short. Its timer has to stop as well, or it could fire during
  // the sale and turn the screen idle.
  display()->showCart(order, "GBP", 10.2);
  EXPECT_EQ(display()->phaseName(), "sale");
  EXPECT_FALSE(display()->thanksRunning());
}

TEST_F(CustomerDisplayTest, PaidWhileIdleStillThanks) {
  // No order or payment comes first, so paid() must not depend on the phase before it.
  display()->paid();
  EXPECT_EQ(display()->phaseName(), "thanks");
  EXPECT_TRUE(display()->thanksRunning());
  ASSERT_TRUE(waitUntil([&] { return display()->phaseName() == "idle"; }, 2000));
}

TEST_F(CustomerDisplayTest, LinesForTheScreen) {
  display()->showCart(order, "EUR", 10.2);
  // A reference to the live model, so the count after paid() shows the rows going without fetching
  // the model again.
  const CustomerLinesModel& lines = display()->lines();
  ASSERT_EQ(lines.count(), 2);
  const QHash<int, QByteArray> roles = lines.roleNames();
  // Looks the role number up by its name, so the test depends on the names and not on the numbers
  // behind them.
  const auto value = [&](int row, const char* name) { return lines.data(lines.index(row), roles.key(name)); };
  EXPECT_EQ(value(0, "qty").toInt(), 2);
  EXPECT_EQ(value(0, "name").toString(), "Flat white");
  EXPECT_EQ(value(0, "options").toString(), "Oat milk");
  EXPECT_EQ(value(0, "price").toString(), "€7.00");
  EXPECT_EQ(value(1, "options").toString(), "");
  EXPECT_EQ(display()->totalText(), "€10.20");
  // Paid: the thank-you shows no lines.
  display()->paid();
  EXPECT_EQ(lines.count(), 0);
}

// Each change of the order touches only the rows of the lines that changed, so the customer screen keeps the
// others as they are drawn.
TEST_F(CustomerDisplayTest, EachChangeOfTheOrderTouchesOnlyItsOwnRows) {
  const CustomerLine tea{1, "Tea", {}, 2.5};
  const CustomerLine latte{1, "Latte", {"Oat"}, 3.4};
  const CustomerLine twoLattes{2, "Latte", {"Oat"}, 6.8};
  // Same name, quantity and amount as the oat latte; only the options tell them apart, so swapping
  // them is one removal and one insertion, not a change in place.
  const CustomerLine soyLatte{1, "Latte", {"Soy"}, 3.4};
  struct Case {
    const char* what;
    QList<CustomerLine> from;
    QList<CustomerLine> to;
    // These three count signals, not rows.
    int inserted;
    int removed;
    int changed;
  } cases[] = {
      {"a line added at the end", {tea}, {tea, latte}, 1, 0, 0},
      {"a line's quantity up", {tea, latte}, {tea, twoLattes}, 0, 0, 1},
      {"a line taken away", {tea, latte, soyLatte}, {tea, soyLatte}, 0, 1, 0},
      {"the same line twice, one more", {latte}, {latte, latte}, 1, 0, 0},
      {"the same line twice, the second taken away", {latte, latte, tea}, {latte, tea}, 0, 1, 0},
      {"other options are another line", {tea, latte}, {tea, soyLatte}, 1, 1, 0},
  };
  const CustomerLinesModel& lines = display()->lines();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Shown before the spies exist, so the rows it touches on the way from the previous case are
    // not counted.
    display()->showCart(c.from, "GBP", 1);
    QSignalSpy reset(&lines, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&lines, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&lines, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&lines, &QAbstractItemModel::dataChanged);
    // The total goes from 1 to 2 in each case, yet a line merely added expects no dataChanged: the
    // total alone must not touch a row.
    display()->showCart(c.to, "GBP", 2);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), c.inserted);
    EXPECT_EQ(removed.count(), c.removed);
    EXPECT_EQ(changed.count(), c.changed);
    // Stops before the loop could index past the model's rows.
    ASSERT_EQ(lines.count(), c.to.size());
    for (int i = 0; i < c.to.size(); ++i) {
      EXPECT_EQ(lines.rows()[std::size_t(i)].name, c.to[i].name);
      EXPECT_EQ(lines.rows()[std::size_t(i)].qty, c.to[i].qty);
    }
  }
}

}  // namespace
