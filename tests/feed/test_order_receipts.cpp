// Order receipts: the total, the card block of a matching card-reader payment, the service charge worked out from
// it, VAT for table orders, the receipt number, the warning lines; and the receipt-printed mark.

#include "feed/order_receipt.h"
#include "feed/receipt_mark.h"
#include "services/card_reader_ledger.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// No zone is given, so this is local time. It is both the orders' creation time and the time
// handed to the receipt builder, and the card payments are placed as offsets from it.
const QDateTime kNoon(QDate(2026, 3, 2), QTime(12, 0));

// The 10% service rate and the 20% VAT rate differ on purpose of the checks below: a search for
// "10%" finds the service line and cannot match a VAT line showing 20%.
ReceiptShop shop() {
  ReceiptShop s;
  s.name = "The Crown";
  s.addressLine = "1 High St";
  s.printedName = "The Crown";
  s.serviceChargeRate = 10;
  s.vatRegistered = true;
  s.vatNumber = "GB123";
  s.vatRate = 20;
  return s;
}

// The subtotal is the price of the whole line, not of one unit: two chips at 8.0 add 8.0 to the
// order, not 16.0.
OrderItem item(const QString& name, std::int64_t quantity, double subtotal) {
  OrderItem i;
  i.name = name;
  i.quantity = quantity;
  i.subtotal = subtotal;
  return i;
}

// The lines add up to 12.0 + 8.0 = 20.0, the default total. Passing 0 leaves the lines as the only
// source of a total. As a paid card order of table 5, it can be matched with the reader payments
// labelled "Table 5".
Order order(double total = 20.0) {
  Order o;
  o.id = "o1";
  o.orderNumber = "pos-1700000000000-ABCD";
  o.status = "delivered";
  o.orderType = "table";
  o.tableNumber = "5";
  o.total = total;
  o.paymentStatus = "paid";
  o.paymentMethod = "card";
  o.createdAt = kNoon;
  o.items = {item("Fish", 1, 12.0),
             item("Chips", 2, 8.0)};
  return o;
}

// The amount is in minor units, so 2200 stands for £22.00. The slip is the same for each payment
// made here, so only label, time and amount tell two payments apart.
CardReaderPayment payment(const QString& label, const QDateTime& at, std::int64_t minor) {
  CardReaderPayment p;
  p.label = label;
  p.takenAt = at;
  p.amountMinor = minor;
  p.slip = {{"brand", "VISA"}, {"last4", "4242"}, {"authCode", "A1"}, {"reference", "R1"}};
  return p;
}

// Joins the left and right columns of a line with " | ", so a search finds an amount printed on
// the right as well as text on the left.
QStringList texts(const Receipt& r) {
  QStringList out;
  for (const auto& l : r.lines()) out << (l.right ? l.text + " | " + *l.right : l.text);
  return out;
}

// Matches part of a line, not the whole of it, so a test can look for an amount without fixing the
// wording around it.
bool has(const Receipt& r, const QString& part) {
  for (const QString& t : texts(r))
    if (t.contains(part)) return true;
  return false;
}

// With a stored total of 0 the receipt adds up the lines, 4.5 + 3.0 = 7.50. The order number
// "pos-1700000000000-ABCD" is cut to "ABCD", and the long middle part must not appear anywhere.
TEST(OrderReceipt, TotalFallsBackToTheLinesAndTheNumberToItsLastPart) {
  Order o = order(0);
  o.items = {item("A", 1, 4.5),
             item("B", 1, 3.0)};
  const Receipt r = order_receipt::build(shop(), o, {}, kNoon);
  EXPECT_TRUE(has(r, "£7.50"));
  EXPECT_TRUE(has(r, "ABCD"));
  EXPECT_FALSE(has(r, "1700000000000"));
}

// Three payments each break one rule: a minute too early, 19 hours late, or labelled "Table 50",
// which a prefix match on "Table 5" would let in. Of the two that remain, the one after 30 minutes
// wins over the one after 45.
TEST(OrderReceipt, TheCardBlockIsTheEarliestPaymentOfTheTableWithinEightHours) {
  const std::vector<CardReaderPayment> payments{
      payment("Table 5", kNoon.addSecs(-60), 2200),        // before the order
      payment("Table 5", kNoon.addSecs(19 * 60 * 60), 2200), // too late
      payment("Table 50", kNoon.addSecs(60), 2200),         // another table
      payment("Table 5", kNoon.addSecs(30 * 60), 2200),
      payment("Table 5", kNoon.addSecs(45 * 60), 9900),
  };
  const auto card = order_receipt::cardBlockFor(order(), "5", payments);
  ASSERT_TRUE(card);
  // 2200 minor units become 22.0; 99.0 would mean that the later payment had been taken.
  EXPECT_DOUBLE_EQ(card->amount, 22.0);
  EXPECT_EQ(card->last4, "4242");
  // Without a table there is nothing to match a payment's label against, so no block is returned
  // even though payments exist. A cash order gets none either, although its table and times fit.
  EXPECT_FALSE(order_receipt::cardBlockFor(order(), "", payments));
  Order cash = order();
  cash.paymentMethod = "cash";
  EXPECT_FALSE(order_receipt::cardBlockFor(cash, "5", payments));
}

// An order of £20.00 with 10% service comes to £22.00. A card amount a penny above that still
// counts as service, and the receipt's total follows the card: £22.01. At £22.05 the gap is too
// wide, so the service line is left out and the total stays at the order's own £20.00.
TEST(OrderReceipt, ServiceChargeIsWorkedOutFromTheCardAmount) {
  struct Case {
    std::int64_t cardMinor;
    bool serviceLine;
    const char* total;
  } cases[] = {{2200, true, "£22.00"}, {2201, true, "£22.01"}, {2205, false, "£20.00"}};
  for (const auto& c : cases) {
    const Receipt r =
        order_receipt::build(shop(), order(20.0), {payment("Table 5", kNoon.addSecs(600), c.cardMinor)}, kNoon);
    EXPECT_EQ(has(r, "10%"), c.serviceLine) << c.cardMinor << "\n" << texts(r).join("\n").toStdString();
    EXPECT_TRUE(has(r, c.total)) << c.cardMinor << "\n" << texts(r).join("\n").toStdString();
  }
}

TEST(OrderReceipt, VatIsShownForTableOrdersOnly) {
  Order counter = order();
  counter.tableNumber = "Counter";
  Order none = order();
  none.tableNumber.reset();
  // A line counts only if it holds both "VAT" and "%", so a line giving just the VAT number is not
  // taken for a tax line.
  const auto vatLines = [](const Receipt& r) {
    int n = 0;
    for (const QString& t : texts(r))
      if (t.contains("VAT") && t.contains("%")) ++n;
    return n;
  };
  EXPECT_GT(vatLines(order_receipt::build(shop(), order(), {}, kNoon)), 0);
  EXPECT_EQ(vatLines(order_receipt::build(shop(), counter, {}, kNoon)), 0);
  EXPECT_EQ(vatLines(order_receipt::build(shop(), none, {}, kNoon)), 0);
}

TEST(OrderReceipt, WarningLinesComeFirstInOrder) {
  Order o = order();
  o.status = "cancelled";
  o.allergens = {"nuts", "milk"};
  const Receipt r = order_receipt::build(shop(), o, {}, kNoon, OrderReceiptArgs{true, "Ann"});
  const auto& l = r.lines();
  // Stops the test here if lines are missing, since the checks below index straight into the list.
  ASSERT_GE(l.size(), 7u);
  EXPECT_EQ(l[0].text, "*** REPRINT ***");
  EXPECT_EQ(l[0].scale, 1);
  EXPECT_EQ(l[1].feed, 1);
  EXPECT_EQ(l[2].text, "*** CANCELLED ***");
  EXPECT_EQ(l[2].scale, 2);
  EXPECT_EQ(l[4].text, "*** ALLERGY ***");
  EXPECT_EQ(l[5].text, "NUTS, MILK");
  EXPECT_TRUE(has(r, "Ann"));
}

// A mark needs a sale reference or at least one order id once blanks are trimmed away; otherwise
// there is no message. The full text is compared, which also fixes the key order, the milliseconds
// and a time without a zone suffix.
TEST(ReceiptMark, TrimsAndLeavesOutWhatIsEmpty) {
  const QDateTime at(QDate(2026, 3, 2), QTime(12, 30, 5));
  EXPECT_FALSE(receipt_mark::message({"  ", ""}, false, "", at));
  const auto sale = receipt_mark::message({}, false, "  S1 ", at);
  ASSERT_TRUE(sale);
  EXPECT_EQ(sale->dump(), R"({"type":"receiptPrinted","saleRef":"S1","reprint":false,"at":"2026-03-02T12:30:05.000"})");
  const auto orders = receipt_mark::message({" o1", " ", "o2 "}, true, "", at);
  ASSERT_TRUE(orders);
  EXPECT_EQ((*orders)["orderIds"].dump(), R"(["o1","o2"])");
  EXPECT_FALSE(orders->contains("saleRef"));
}

}  // namespace
