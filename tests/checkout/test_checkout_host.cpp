// Opening a checkout through the host (shown as current while open, off the screen after), the screens' map of
// inputs, recording orders paid together from the result, and a table bill's share and discount callbacks.

#include "checkout_env.h"

#include "checkout/checkout_host.h"

using namespace tavrin;
using namespace tavrin::test;
using checkout::CheckoutHost;

namespace {

// The id is the number with a prefix, so "41" gets "id-41". The total matters too: orders paid
// together share a discount and service in proportion to it.
Order order(QString number, double total) {
  Order o;
  o.id = QStringLiteral("id-") + number;
  o.orderNumber = number;
  o.total = total;
  return o;
}

}  // namespace

TEST_F(CheckoutTest, TheHostShowsTheCheckoutWhileOpenAndHandsBackItsResult) {
  CheckoutHost host([this] { return services(); });
  CheckoutInputs in;
  in.lines = {billLine(QStringLiteral("Burger"), 12.50, 1, false)};
  in.currency = QStringLiteral("GBP");
  in.title = QStringLiteral("Checkout");

  // Gone back before any money was taken: none, and nothing on screen.
  std::optional<std::optional<CheckoutResult>> first;
  // The outer optional says whether open() has finished, the inner one whether a sale came of it.
  // The inputs go in by value, so the caller may change them for the next opening, while the host
  // and the result slot are references and must outlive the task.
  auto track = [](CheckoutHost& h, CheckoutInputs i,
                  std::optional<std::optional<CheckoutResult>>& out) -> QCoro::Task<> {
    out = co_await h.open(std::move(i));
  };
  // A QCoro task starts running at once and returns here at its first wait, so the checkout is
  // already current on the next line.
  QCoro::Task<> a = track(host, in, first);
  ASSERT_NE(host.current(), nullptr);
  EXPECT_EQ(host.openCount(), 1);
  EXPECT_TRUE(host.current()->back());
  ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
  // Set on the outside and empty inside: open() has finished, and no sale was made.
  EXPECT_FALSE(*first);
  EXPECT_EQ(host.current(), nullptr);

  // Cash for the bill: the finished sale's result.
  std::optional<std::optional<CheckoutResult>> second;
  in.presetTender = QStringLiteral("cash");
  // With the tender preset, no key is pressed. 20.00 against a bill of 12.50 leaves 7.50 change.
  in.tendered = 20;
  QCoro::Task<> b = track(host, in, second);
  ASSERT_TRUE(waitUntil([&] { return second.has_value(); }));
  ASSERT_TRUE(*second);
  EXPECT_EQ((*second)->method, QStringLiteral("cash"));
  EXPECT_DOUBLE_EQ((*second)->change, 7.5);
  EXPECT_EQ(host.current(), nullptr);
  // One sale after two openings, so going back recorded none.
  EXPECT_EQ(sales().size(), 1u);
}

TEST(CheckoutHostMaps, TheScreensInputsAreReadStrictly) {
  // Good and bad values are mixed on purpose: the second line has a quantity that is no number and
  // a subtotal of "nan", the tendered amount is infinite, and one key is not known.
  const QVariantMap m{
      {"lines", QVariantList{QVariantMap{{"name", "Pint"}, {"qty", 2}, {"subtotal", 9.8}, {"eatIn", true}, {"seat", 3}},
                             QVariantMap{{"name", "Odd"}, {"qty", "x"}, {"subtotal", "nan"}}}},
      {"currency", "EUR"},
      {"paidBefore", 5},
      {"startMode", "equal"},
      {"tendered", std::numeric_limits<double>::infinity()},
      {"tableDiscount", QVariantMap{{"reason", "Staff"}, {"pct", 10}}},
      {"paidPlates", QVariantList{QVariantMap{{"i", 0}, {"u", 1}, {"n", "Pint"}}}},
      {"tabId", "tab-4"},
      {"unknown", 1}};
  const CheckoutInputs in = checkout::inputsFromMap(m);
  ASSERT_EQ(in.lines.size(), 2);
  EXPECT_EQ(in.lines[0].name, QStringLiteral("Pint"));
  EXPECT_EQ(in.lines[0].qty, 2);
  EXPECT_DOUBLE_EQ(in.lines[0].subtotal, 9.8);
  EXPECT_TRUE(in.lines[0].eatIn);
  EXPECT_EQ(in.lines[0].seat, 3);
  // An unreadable quantity becomes 1 but an unreadable subtotal becomes 0, so the bad line stays
  // on the bill without adding to it.
  EXPECT_EQ(in.lines[1].qty, 1);
  EXPECT_DOUBLE_EQ(in.lines[1].subtotal, 0);
  EXPECT_EQ(in.currency, QStringLiteral("EUR"));
  EXPECT_DOUBLE_EQ(in.paidBefore, 5);
  EXPECT_EQ(in.startMode, QStringLiteral("equal"));
  // Infinity is not accepted as money handed over, since it would spoil the change worked out from
  // it.
  EXPECT_DOUBLE_EQ(in.tendered, 0);
  ASSERT_TRUE(in.tableDiscount);
  EXPECT_EQ(jr::textOr(*in.tableDiscount, {"reason"}), QStringLiteral("Staff"));
  EXPECT_EQ(in.paidPlates.size(), 1u);
  EXPECT_EQ(in.tabId, QStringLiteral("tab-4"));
  // A tender that was not given stays unset, so no payment method is assumed.
  EXPECT_FALSE(in.presetTender);
  // An empty map: a takeaway bill in pounds, whole.
  const CheckoutInputs none = checkout::inputsFromMap({});
  EXPECT_EQ(none.currency, QStringLiteral("GBP"));
  EXPECT_EQ(none.startMode, QStringLiteral("whole"));
  EXPECT_TRUE(none.paidPlates.is_array());
}

TEST(CheckoutHostMaps, OrdersPaidTogetherAreEachRecordedWithTheirShare) {
  // Totals of 10 and 30 weigh one to three. The discount of 4 splits into 1.00 and 3.00. The
  // service of 2.01 splits into 0.5025 and 1.5075, seen below as 0.50 and 1.51, which still add up
  // to 2.01.
  const QList<Order> orders{order(QStringLiteral("41"), 10), order(QStringLiteral("42"), 30)};
  CheckoutResult r;
  r.method = QStringLiteral("card");
  r.discount = 4;
  r.service = 2.01;
  r.discountReason = QStringLiteral("Staff");
  // How a card is recorded depends on both flags: at the door only for a delivery without the
  // shelf flag, and online in the other two cases.
  struct Case {
    bool delivery;
    bool shelf;
    const char* method;
  };
  for (const Case c : {Case{false, false, "card_online"}, Case{true, false, "card_at_door"},
                       Case{true, true, "card_online"}}) {
    // Declared inside the loop so that each case starts with an empty list.
    QStringList seen;
    await(checkout::settleOrdersPaid(
        orders, r, c.delivery, c.shelf,
        [&seen](Order o, QString method, std::optional<QString> reason, double discount,
                double service) -> QCoro::Task<> {
          // The first call fills %1 to %3. Each later one fills the lowest marker left, so the
          // discount lands in %4 and the service in %5.
          seen << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(o.orderNumber, method, reason.value_or(QString()))
                      .arg(discount, 0, 'f', 2)
                      .arg(service, 0, 'f', 2);
          co_return;
        }));
    const QString m = QString::fromLatin1(c.method);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("41 %1 Staff 1.00 0.50").arg(m),
                                 QStringLiteral("42 %1 Staff 3.00 1.51").arg(m)}));
  }
  // The flags are those that turned a card into "card_at_door", yet cash keeps its name.
  r.method = QStringLiteral("cash");
  QString method;
  await(checkout::settleOrdersPaid({orders[0]}, r, true, false,
                                   [&method](Order, QString m, std::optional<QString>, double, double) -> QCoro::Task<> {
                                     method = m;
                                     co_return;
                                   }));
  EXPECT_EQ(method, QStringLiteral("cash"));
  EXPECT_EQ(checkout::ordersPaidNotice(orders), QStringLiteral("#41 + #42 paid"));
}

TEST(CheckoutHostMaps, ATableBillWritesItsSharesAndDiscountToTheTable) {
  FakeTables tables;
  const checkout::TableRef tab{QStringLiteral("tab-4"), QStringLiteral("4")};
  checkout::CheckoutInputs::Share share;
  share.amount = 12.5;
  share.method = QStringLiteral("card");
  share.person = 2;
  share.serviceShare = 1.25;
  // The factory returns a callback bound to this table, and awaiting the call means the write has
  // finished before the fake is read.
  await(checkout::tableShareWriter(tables, tab)(share));
  ASSERT_EQ(tables.shares.size(), 1);
  EXPECT_EQ(tables.shares[0].person, 2);
  EXPECT_DOUBLE_EQ(tables.shares[0].amount, 12.5);
  EXPECT_DOUBLE_EQ(tables.shares[0].serviceShare, 1.25);
  await(checkout::tableDiscountKeeper(tables, tab)(Json{{"reason", "Staff"}, {"amount", 3}}));
  ASSERT_TRUE(tables.keptDiscount);
  EXPECT_EQ((*tables.keptDiscount)["amount"], 3);
  // Each callback made one call, in this order, and named the table by its id "tab-4", not by its
  // number "4".
  EXPECT_EQ(tables.calls, (QStringList{QStringLiteral("partial tab-4"), QStringLiteral("discount tab-4")}));
}
