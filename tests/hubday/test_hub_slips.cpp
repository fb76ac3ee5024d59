// What the Hub tab prints, as golden line lists (tests/hubday/golden/): the day list of an empty day with the
// hub's money, a busy day in euros (ways of payment, the lines printed only above their thresholds, the money
// block), and the single order a payment's receipt stands on when the day holds none of its orders.

#include "roles/terminal/hubday/hub_slips.h"

#include "hub_orders.h"
#include "tickets/golden.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::hubday;
using namespace tavrin::test;

namespace {

const QDateTime kNow(QDate(2026, 3, 2), QTime(22, 5));

QStringList rowsOf(const Receipt& r) {
  QStringList rows;
  for (const ReceiptLine& l : r.lines()) rows << l.text + (l.right ? "=" + *l.right : QString());
  return rows;
}

DayListFacts facts(QList<Order> orders, std::optional<lan::HubBookTotal> book, const char* currency = "GBP") {
  DayListFacts f;
  f.branchName = "The Crown";
  f.deviceName = "Front till";
  f.currency = currency;
  f.now = kNow;
  f.orders = earliestFirst(orders);
  f.totals = dayTotals(f.orders);
  f.book = std::move(book);
  return f;
}

lan::HubBookTotal book(double card, int cards, double cash, int cashes, double refunded = 0) {
  lan::HubBookTotal b;
  b.card = card;
  b.cardCount = cards;
  b.cash = cash;
  b.cashCount = cashes;
  b.refunded = refunded;
  return b;
}

TEST(HubSlips, AnEmptyDayPrintsItsFrameAndTheMoneyBlock) {
  const Receipt slip = dayListSlip(facts({}, book(0, 0, 0, 0)));
  EXPECT_GOLDEN("day_list_empty.json", linesJson(slip));
  EXPECT_EQ(rowsOf(dayListSlip(facts({}, std::nullopt))),
            QStringList({"The Crown", "SALES TODAY — HUB", "Printed 02/03 22:05 · Front till", "", "", "Card=£0.00",
                         "Cash=£0.00", "", "TOTAL=£0.00", "Sales=0", "", }));
}

TEST(HubSlips, ABusyDayInEuros) {
  auto paid = [](const char* cid, const char* number, const char* created, double total, const char* method,
                 double service = 0) {
    return orderWith(hubOrder(cid, number, "delivered", total, created), [&](Json& o) {
      o["paymentStatus"] = "paid";
      o["paymentMethod"] = method;
      o["serviceCharge"] = service;
      o["tableNumber"] = "4";
    });
  };
  QList<Order> day{
      paid("a", "CROW-41", "12:00", 30, "card", 2.5),
      paid("b", "CROW-42", "12:30", 12, "Cash"),
      paid("c", "CROW-43", "13:00", 4, "Voucher"),
      // Paid by its payment's time while its payment status is not "paid": its tender shows, it counts as owed.
      orderWith(hubOrder("d", "CROW-44", "ready", 9, ""), [](Json& o) {
        o["payments"] = Json::array({Json{{"isSuccess", true}, {"at", "2026-03-02T13:10:00"}, {"amount", 9}, {"method", "cash"}}});
      }),
      orderOf(hubOrder("e", "CROW-45", "cancelled", 6, "13:20")),
  };
  const Receipt slip = dayListSlip(facts(day, book(34.4, 1, 12, 1, 0.005), "EUR"));
  EXPECT_GOLDEN("day_list_busy_eur.json", linesJson(slip));
  const QStringList rows = rowsOf(slip);
  EXPECT_TRUE(rows.contains("--:-- #44 Eat in cash=€9.00")) << rows.join("|").toStdString();
  EXPECT_TRUE(rows.contains("Other=€4.00"));
  EXPECT_TRUE(rows.contains("Unpaid (1)=€9.00"));
  EXPECT_TRUE(rows.contains("Given back (already off)=€0.01"));
  EXPECT_TRUE(rows.contains("Overage / tips=€0.40"));
  EXPECT_TRUE(rows.contains("Cancelled (1, not counted)=€6.00"));
}

TEST(HubSlips, TheLinesOnlyAboveTheirThresholds) {
  auto paid = [](double total, const char* method) {
    return orderWith(hubOrder("a", "1", "delivered", total), [&](Json& o) {
      o["paymentStatus"] = "paid";
      o["paymentMethod"] = method;
    });
  };
  const QStringList rows = rowsOf(dayListSlip(facts({paid(10, "card"), paid(0.005, "gift")}, book(10, 1, 0, 0, 0.004))));
  EXPECT_FALSE(rows.join("|").contains("Other"));
  EXPECT_FALSE(rows.join("|").contains("Given back"));
  // Taken less than the paid sales: no overage line.
  EXPECT_FALSE(rows.join("|").contains("Overage"));
}

TEST(HubSlips, APaymentWithoutItsOrdersPrintsAnOrderMadeOfItself) {
  const Taking bare = Taking::fromJson(Json::parse(
      R"({"id": "pay-7", "at": "2026-03-02T14:05:00", "amount": 12.5, "label": "", "device": "Bar", "staff": ""})"));
  const QList<Order> made = paymentReceiptOrders(bare, {}, "EUR", kNow);
  ASSERT_EQ(made.size(), 1);
  const Order& o = made.first();
  EXPECT_EQ(o.id, "pay-7");
  EXPECT_EQ(o.orderNumber, "Sale");
  EXPECT_EQ(o.currency, "EUR");  // the shop's currency
  EXPECT_EQ(o.details->customerName, "Guest");
  ASSERT_EQ(o.items.size(), 1);
  EXPECT_EQ(o.items.first().name, "Counter Sale");
  EXPECT_DOUBLE_EQ(o.items.first().subtotal, 12.5);
  EXPECT_EQ(o.deviceName, QString("Bar"));
  EXPECT_FALSE(o.takenBy.has_value());

  // A number in the label finds the order by its short number; references find theirs, earliest first.
  const QList<Order> day{orderOf(hubOrder("x", "CROW-41", "delivered", 5, "13:00")),
                         orderOf(hubOrder("y", "CROW-42", "delivered", 5, "12:00")),
                         orderOf(hubOrder("z", "CROW-43", "delivered", 5, "11:00"))};
  const Taking labelled = Taking::fromJson(Json::parse(R"({"id": "p", "amount": 5, "label": "Order #41", "orders": ["z"]})"));
  const QList<Order> found = paymentReceiptOrders(labelled, day, "GBP", kNow);
  ASSERT_EQ(found.size(), 2);
  EXPECT_EQ(found[0].orderNumber, "CROW-43");
  EXPECT_EQ(found[1].orderNumber, "CROW-41");
}

}  // namespace
