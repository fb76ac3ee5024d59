// Reading orders and order lines from the JSON of the cloud, the hub and the local backend.
#include "core/domain/order.h"
#include "core/platform/preferences.h"
#include "core/storage/printed_registry.h"

#include <QFile>
#include <functional>
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::DataTest;

namespace {

// Checks how order JSON becomes an Order with its lines, payments, history and details, and which
// key wins when several can supply one value. The short helpers here turn a text into a record,
// and the cases compare its fields. Some values of the wrong kind fail the whole order with
// JsonError while others are passed over, and both sides are pinned down. Later cases cover
// identifiers of printed orders, taking payment facts from another copy of an order, and equal
// lines and details being held once in memory.
Json j(const char* text) { return Json::parse(text); }
Order order(const char* text) { return Order::fromJson(j(text)); }
OrderItem item(const char* text) { return OrderItem::fromJson(j(text)); }
// Expected texts with signs such as the bullets of a card label are UTF-8 in the source and have
// to be decoded as such.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }
// The trailing Z in the text makes this a UTC time. A text that cannot be parsed gives an invalid
// QDateTime and no error.
QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

}  // namespace

class OrderRead : public DataTest {};

// An empty map is a valid order. Currency, source and payment status get real defaults, while the
// status stays empty.
TEST_F(OrderRead, EmptyMapGivesTheDefaults) {
  const Order o = order("{}");
  EXPECT_EQ(o.id, "");
  EXPECT_EQ(o.orderNumber, "");
  EXPECT_EQ(o.status, "");
  EXPECT_EQ(o.currency, "GBP");
  EXPECT_EQ(o.source, "online");
  EXPECT_EQ(o.paymentStatus, "unpaid");
  EXPECT_FALSE(o.tableNumber);
  EXPECT_FALSE(o.createdAt);
  EXPECT_FALSE(o.paidAt);
  EXPECT_FALSE(o.paymentMethod);
  EXPECT_FALSE(o.printed);
  EXPECT_FALSE(o.freeReward);
  EXPECT_EQ(o.total, 0);
  EXPECT_EQ(o.cardRefundable, 0);
  EXPECT_TRUE(o.items.isEmpty());
  EXPECT_TRUE(o.history.isEmpty());
  EXPECT_FALSE(o.hasAllergens());
}

// The id comes from "_id", then "id", then "clientOrderId", and a null passes on to the next key.
// "comment" beats "note", and "callout" beats "number". The payment method is looked for in
// "paymentMethod", the "payment" map, the "payments" list and then "tender"; an empty map or list
// does not stop the search.
TEST_F(OrderRead, KeysAndTheirPrecedence) {
  // shortRef() gives what follows the last hyphen: "pos-1700000000000-K3F" gives "K3F", "517" has
  // no hyphen and stays whole, and "a-" gives empty text.
  struct Case {
    const char* json;
    // Each row brings its own accessor, so one table can cover text, optional and numeric fields.
    // Rows that check several fields join them into one text.
    std::function<QString(const Order&)> field;
    // "none" marks an optional that stayed unset. An empty sitting or addTo and a blank mergedFrom
    // all read as unset, but of the last two just mergedFrom is trimmed: " a1 " keeps its spaces.
    const char* want;
  } cases[] = {
      {R"({"_id": null, "id": "b", "clientOrderId": "c"})", [](auto& o) { return o.id; }, "b"},
      {R"({"_id": "a", "id": "b"})", [](auto& o) { return o.id; }, "a"},
      {R"({"clientOrderId": "pos-1"})", [](auto& o) { return o.id + "|" + *o.clientOrderId; }, "pos-1|pos-1"},
      {R"({"id": 12})", [](auto& o) { return o.id; }, "12"},
      {R"({"orderNumber": "  A12 "})", [](auto& o) { return o.orderNumber; }, "A12"},
      {R"({"callout": 101, "number": "x"})", [](auto& o) { return o.orderNumber; }, "101"},
      {R"({"code": "Z9"})", [](auto& o) { return o.orderNumber; }, "Z9"},
      {R"({"orderNumber": "pos-1700000000000-K3F"})", [](auto& o) { return o.shortRef(); }, "K3F"},
      {R"({"orderNumber": "517"})", [](auto& o) { return o.shortRef(); }, "517"},
      {R"({"orderNumber": "a-"})", [](auto& o) { return o.shortRef(); }, ""},
      {R"({"note": "n", "comment": "c"})", [](auto& o) { return *o.note; }, "c"},
      {R"({"orderNotes": "o", "instructions": "i"})", [](auto& o) { return *o.note; }, "o"},
      {R"({"device": "Till 2"})", [](auto& o) { return *o.deviceName; }, "Till 2"},
      {R"({"deviceName": "Till 1", "device": "Till 2"})", [](auto& o) { return *o.deviceName; }, "Till 1"},
      {R"({"tableNumber": 7})", [](auto& o) { return *o.tableNumber; }, "7"},
      {R"({"customerDetails": {"name": "Ann", "phone": 7700, "email": null}})",
       [](auto& o) { return o.details->customerName + "|" + o.details->customerPhone + "|" + o.details->customerEmail; }, "Ann|7700|"},
      {R"({"sitting": ""})", [](auto& o) { return o.details->sitting.value_or("none"); }, "none"},
      {R"({"sitting": "s1", "sessionId": 4})", [](auto& o) { return *o.details->sitting + *o.details->sessionId; }, "s14"},
      {R"({"mergedFrom": "  "})", [](auto& o) { return o.details->mergedFrom.value_or("none"); }, "none"},
      {R"({"mergedFrom": " m1 "})", [](auto& o) { return *o.details->mergedFrom; }, "m1"},
      {R"({"addTo": " a1 "})", [](auto& o) { return *o.details->addTo; }, " a1 "},
      {R"({"addTo": ""})", [](auto& o) { return o.details->addTo.value_or("none"); }, "none"},
      {R"({"paymentMethod": "cash", "payment": {"method": "card"}})", [](auto& o) { return *o.paymentMethod; }, "cash"},
      {R"({"payment": {"method": "card"}, "tender": "cash"})", [](auto& o) { return *o.paymentMethod; }, "card"},
      {R"({"payment": {}, "payments": [{"method": "voucher"}]})", [](auto& o) { return *o.paymentMethod; },
       "voucher"},
      {R"({"payments": [], "tender": "cash"})", [](auto& o) { return *o.paymentMethod; }, "cash"},
      {R"({"totalAmount": 12.5, "serviceCharge": 1})",
       [](auto& o) { return QString::number(o.total) + "|" + QString::number(o.serviceCharge); }, "12.5|1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.field(order(c.json)), q(c.want));
  }
}

// An empty station map must not count as all delivered, although a plain "all of them" test over
// nothing would be true; the order then keeps its own status. One station still at "ready" is
// enough to hold the order back.
TEST_F(OrderRead, StationStatusAllDeliveredDeliversTheOrderUnlessCancelledOrRefunded) {
  struct Case {
    const char* json;
    const char* status;
  } cases[] = {
      {R"({"status": "ready", "stationStatus": {"grill": "delivered", "bar": "delivered"}})", "delivered"},
      {R"({"status": "ready", "stationStatus": {"grill": "delivered", "bar": "ready"}})", "ready"},
      {R"({"status": "cancelled", "stationStatus": {"grill": "delivered"}})", "cancelled"},
      {R"({"status": "refunded", "stationStatus": {"grill": "delivered"}})", "refunded"},
      {R"({"status": "ready", "stationStatus": {}})", "ready"},
      {R"({"stationStatus": {"grill": "delivered"}})", "delivered"},
  };
  for (const auto& c : cases) EXPECT_EQ(order(c.json).status, q(c.status)) << c.json;
  // Station values that are not text are turned into text and do not fail the order.
  const Order o = order(R"({"stationStatus": {"grill": 2, "bar": true}})");
  EXPECT_EQ(o.stationStatus.value("grill"), "2");
  EXPECT_EQ(o.stationStatus.value("bar"), "true");
}

// A "paidAt" that is present makes the order paid, except where the status already says refunded
// or partially refunded. A null counts as not present.
TEST_F(OrderRead, PaymentStatus) {
  struct Case {
    const char* json;
    const char* paymentStatus;
    bool paidAt;
  } cases[] = {
      {R"({"paidAt": "2026-01-15T12:00:00Z"})", "paid", true},
      {R"({"paymentStatus": "refunded", "paidAt": "2026-01-15T12:00:00Z"})", "refunded", true},
      {R"({"paymentStatus": "partially_refunded", "paidAt": "2026-01-15T12:00:00Z"})", "partially_refunded", true},
      {R"({"paymentStatus": "pending", "paidAt": "garbage"})", "paid", false},
      {R"({"paymentStatus": "pending"})", "pending", false},
      {R"({"paymentStatus": "paid"})", "paid", false},
      {R"({"paidAt": null})", "unpaid", false},
  };
  for (const auto& c : cases) {
    const Order o = order(c.json);
    EXPECT_EQ(o.paymentStatus, q(c.paymentStatus)) << c.json;
    // The time is set just when it can be read: with "garbage" the order is paid but has no
    // paidAt, so code that uses the time must check for it.
    EXPECT_EQ(o.paidAt.has_value(), c.paidAt) << c.json;
  }
}

// Six entries give three payments. The text "true" is no success, the voided payment is left out,
// and the plain text at the end is passed over. A plain text as the first entry, with no method
// given elsewhere, throws, as the list of bad values further down shows.
TEST_F(OrderRead, PaymentsCardLabelsCardNameAndPaidAt) {
  const Order o = order(R"({
    "payments": [
      {"isSuccess": "true", "amount": 99, "method": "card", "at": "2026-01-15T13:00:00Z"},
      {"isSuccess": true, "amount": 5, "method": "card", "at": "2026-01-15T12:30:00Z",
       "voidedAt": "2026-01-15T12:31:00Z", "response": {"cardName": " Card Holder ", "cardNumber": "4111111111111234", "cardType": "Visa"}},
      {"isSuccess": true, "amount": 10.5, "method": "card", "at": "2026-01-15T12:40:00Z",
       "response": {"cardName": " JANE SMITH ", "cardNumber": "123", "cardType": "Visa"}},
      {"isSuccess": true, "amount": 2, "method": "card", "at": "bad",
       "response": {"cardName": "Other", "cardNumber": "55554444", "cardType": ""}},
      {"isSuccess": true, "method": "cash"},
      "not a map"
    ]})");
  ASSERT_EQ(o.payments.size(), 3);
  EXPECT_EQ(o.payments[0].amount, 10.5);
  // The card number "123" is too short to give four last digits, so the label is the card type
  // alone.
  EXPECT_EQ(o.payments[0].card, "Visa");
  EXPECT_EQ(o.payments[0].at, utc("2026-01-15T12:40:00Z"));
  // The reverse case: the type is empty, so the label is just the last four digits.
  EXPECT_EQ(o.payments[1].card, q("••4444"));
  // An unreadable time leaves the payment in the list without a time.
  EXPECT_FALSE(o.payments[1].at);
  EXPECT_EQ(o.payments[2].amount, 0);
  EXPECT_EQ(o.payments[2].method, "cash");
  EXPECT_EQ(o.payments[2].card, "");
  // The text "Card Holder" is not accepted as a name, so the search moves on to the next payment
  // and trims what it finds. Being voided is not the reason: the voided payment below does supply
  // its name.
  EXPECT_EQ(o.details->cardName, "JANE SMITH");
  // The latest successful payment time, voided ones included; the text "true" is not a success.
  EXPECT_EQ(o.paidAt, utc("2026-01-15T12:40:00Z"));
  // A payment time fills paidAt but does not make the order paid; a "paidAt" key on the order
  // itself does, as the PaymentStatus case shows.
  EXPECT_EQ(o.paymentStatus, "unpaid");

  // "voidedAt" need not be a readable time: the text "x" already voids the payment.
  const Order voidedName = order(R"({"payments": [{"isSuccess": true, "voidedAt": "x",
      "response": {"cardName": "Ann Lee", "cardNumber": "4111111111111234", "cardType": "Visa"}}]})");
  EXPECT_TRUE(voidedName.payments.isEmpty());
  EXPECT_EQ(voidedName.details->cardName, "Ann Lee");
  const Order both = order(R"({"payments": [{"isSuccess": true,
      "response": {"cardNumber": "4111111111111234", "cardType": "Visa"}}]})");
  EXPECT_EQ(both.payments[0].card, q("Visa ••1234"));
}

// Counts successful payments that are not voided and have the right provider and a reference that
// is neither empty nor "free_reward". A refund lowers the sum even without a reference: 5 - 2
// leaves 3. An order already marked refunded has nothing left.
TEST_F(OrderRead, CardRefundableOnlyFromDojoPaymentsWithAReference) {
  struct Case {
    const char* json;
    // Sums below half a penny count as nothing: 0.004 gives 0, while 0.005 is kept as it is and
    // not rounded. A numeric reference such as 77 is as good as text.
    double refundable;
  } cases[] = {
      {R"({"payments": [{"isSuccess": true, "provider": "dojo", "providerRef": "", "method": "card", "amount": 5}]})",
       0},
      {R"({"payments": [{"isSuccess": true, "provider": "dojo", "providerRef": "pi_1", "amount": 5},
                        {"isSuccess": true, "provider": "dojo", "method": "refund", "amount": -2}]})",
       3},
      {R"({"paymentStatus": "refunded", "payments": [{"isSuccess": true, "provider": "dojo", "providerRef": "pi_1",
           "amount": 5}]})",
       0},
      {R"({"payments": [{"isSuccess": true, "provider": "dojo", "providerRef": "pi_1", "amount": 0.004}]})", 0},
      {R"({"payments": [{"isSuccess": true, "provider": "dojo", "providerRef": "pi_1", "amount": 0.005}]})", 0.005},
      {R"({"payments": [{"isSuccess": true, "provider": "dojo", "providerRef": "free_reward", "amount": 5}]})", 0},
      {R"({"payments": [{"isSuccess": true, "provider": "zettle", "providerRef": "z1", "amount": 5}]})", 0},
      {R"({"payments": [{"isSuccess": true, "provider": "dojo", "providerRef": "pi_1", "amount": 5,
           "voidedAt": "2026-01-15T12:00:00Z"}]})",
       0},
      {R"({"payments": [{"isSuccess": false, "provider": "dojo", "providerRef": "pi_1", "amount": 5}]})", 0},
      {R"({"payments": [{"isSuccess": true, "provider": "dojo", "providerRef": 77, "amount": 4}]})", 4},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(order(c.json).cardRefundable, c.refundable) << c.json;
}

// The marker is found in the order's "cardRef", in the "payment" map or in an entry of "payments".
TEST_F(OrderRead, FreeReward) {
  EXPECT_TRUE(order(R"({"cardRef": "free_reward"})").freeReward);
  EXPECT_TRUE(order(R"({"payment": {"providerRef": "free_reward"}})").freeReward);
  EXPECT_TRUE(order(R"({"payments": [{"providerRef": "free_reward"}]})").freeReward);
  // The same word as a plain "payment" text does not count. It does not throw either, because
  // "paymentMethod" is given and the text is not searched for a method.
  EXPECT_FALSE(
      order(R"({"paymentMethod": "cash", "payment": "free_reward", "payments": [{"providerRef": "pi"}]})").freeReward);
}

TEST_F(OrderRead, RemovedLinesAndCardUnconfirmed) {
  const Order o = order(R"({"removedLines": [{"name": "Chips", "qty": 2.9, "reason": "out", "by": "Sam",
      "station": "fryer"}, {"name": "Cola"}, 3], "cardUnconfirmed": {"amount": 4.5, "ref": "x"}})");
  // Three entries were sent; the bare number is passed over.
  ASSERT_EQ(o.details->removedLines.size(), 2);
  EXPECT_EQ(o.details->removedLines[0].qty, 2);
  EXPECT_EQ(o.details->removedLines[0].by, "Sam");
  EXPECT_EQ(o.details->removedLines[0].station, "fryer");
  // A removed line without a quantity counts as 1. An ordinary order line without one reads as 0
  // instead.
  EXPECT_EQ(o.details->removedLines[1].qty, 1);
  EXPECT_EQ(o.details->removedLines[1].reason, "");
  ASSERT_TRUE(o.details->cardUnconfirmed);
  // The value is kept as the JSON it came as, so it is compared through its compact dump.
  EXPECT_EQ(o.details->cardUnconfirmed->dump(), R"({"amount":4.5,"ref":"x"})");
  // Anything but a map, here a list, reads as not set.
  EXPECT_FALSE(order(R"({"cardUnconfirmed": [1]})").details->cardUnconfirmed);
}

// History is merged from the "statusHistory" list, the "steps" map and the "readyAt" and
// "deliveredAt" times. The result has one entry per status, sorted by time. Entries with an empty
// status or of the wrong kind are passed over, and so is the "cancelled" step, whose time cannot
// be read.
TEST_F(OrderRead, StatusHistoryStages) {
  const Order o = order(R"({
    "statusHistory": [
      {"status": "ready", "at": "2026-01-15T12:20:00Z", "byStaffId": "s1"},
      {"status": "received", "at": "2026-01-15T12:00:00Z"},
      {"status": "ready", "at": "2026-01-15T12:10:00Z", "byStaffId": "s2"},
      {"status": "", "at": "2026-01-15T12:00:00Z"},
      {"status": "preparing"},
      "x"
    ],
    "steps": {"accepted": {"at": "2026-01-15T12:01:00Z", "by": ""}, "cancelled": {"at": "nope"}, "odd": 5},
    "readyAt": "2026-01-15T12:30:00Z",
    "deliveredAt": "2026-01-15T12:40:00Z"})");
  // The later "ready" entry in the list wins whatever its time; "readyAt" does not replace it.
  struct Want {
    const char* status;
    // A list entry without a time, such as "preparing", gets time zero and so sorts first. It is
    // not dropped the way a step with an unreadable time is.
    QDateTime at;
    // An empty "by", as on the accepted step, reads as unset. The entry made from "deliveredAt" is
    // credited to "hub".
    std::optional<QString> by;
  } want[] = {
      {"preparing", QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), std::nullopt},
      {"received", utc("2026-01-15T12:00:00Z"), std::nullopt},
      {"accepted", utc("2026-01-15T12:01:00Z"), std::nullopt},
      {"ready", utc("2026-01-15T12:10:00Z"), QStringLiteral("s2")},
      {"delivered", utc("2026-01-15T12:40:00Z"), QStringLiteral("hub")},
  };
  // Stops here on a wrong count, because the loop indexes the history by the positions of the
  // expected list.
  ASSERT_EQ(o.history.size(), static_cast<qsizetype>(std::size(want)));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(want[i].status);
    EXPECT_EQ(o.history[i].status, q(want[i].status));
    EXPECT_EQ(o.history[i].at, want[i].at);
    EXPECT_EQ(o.history[i].by, want[i].by);
  }

  // A "steps" entry replaces the list's; "readyAt" fills in only a missing "ready" step.
  const Order replaced = order(R"({"statusHistory": [{"status": "ready", "at": "2026-01-15T12:10:00Z"}],
      "steps": {"ready": {"at": "2026-01-15T12:15:00Z", "by": "KDS 2"}}})");
  ASSERT_EQ(replaced.history.size(), 1);
  EXPECT_EQ(replaced.history[0].at, utc("2026-01-15T12:15:00Z"));
  EXPECT_EQ(replaced.history[0].by, QStringLiteral("KDS 2"));
  // "steps" of the wrong kind is passed over, and the entry built from "readyAt" is credited to
  // "kitchen".
  const Order fromReadyAt = order(R"({"readyAt": "2026-01-15T12:30:00Z", "steps": "none"})");
  ASSERT_EQ(fromReadyAt.history.size(), 1);
  EXPECT_EQ(fromReadyAt.history[0].by, QStringLiteral("kitchen"));
}

TEST_F(OrderRead, AllergensOnceInTheFormOfTheirFirstAppearance) {
  const Order o = order(R"({"allergens": [" Peanuts ", "", null],
      "items": [{"name": "A", "allergens": ["peanuts", "Milk ", 7]},
                {"name": "B", "allergens": ["MILK", "Gluten"]}, 4]})");
  // The order's own list comes first, then the lines in turn, compared trimmed and in any case.
  // "Peanuts" hides the later "peanuts", and "Milk " becomes "Milk" and hides "MILK". The number 7
  // becomes text.
  EXPECT_EQ(o.allergens, (QStringList{"Peanuts", "Milk", "7", "Gluten"}));
  EXPECT_TRUE(o.hasAllergens());
  // A line keeps its allergens as sent.
  EXPECT_EQ(o.items[0].allergens, (QStringList{"peanuts", "Milk ", "7"}));
  // On the order a plain text is passed over, but on a line the same mistake fails the whole
  // order, as the next case shows.
  EXPECT_TRUE(order(R"({"allergens": "milk"})").allergens.isEmpty());
}

// One bad value anywhere in this list loses the whole order, including values inside lines,
// options, payments and removed lines. The row with a null deviceName shows the fallback at work:
// null moves on to "device", whose kind is then checked as well.
TEST_F(OrderRead, ValuesOfTheWrongKindFailTheRecord) {
  const char* bad[] = {
      R"({"orderType": 3})",
      R"({"currency": ["GBP"]})",
      R"({"source": false})",
      R"({"deviceName": 5})",
      R"({"deviceName": null, "device": {}})",
      R"({"totalAmount": "12.50"})",
      R"({"serviceCharge": true})",
      R"({"items": {}})",
      R"({"items": [{"name": 5}]})",
      R"({"items": [{"quantity": "2"}]})",
      R"({"items": [{"unitPrice": "2"}]})",
      R"({"items": [{"subtotal": "2"}]})",
      R"({"items": [{"seat": "A"}]})",
      R"({"items": [{"eatIn": "yes"}]})",
      R"({"items": [{"allergens": "milk"}]})",
      R"({"items": [{"selectedOptions": {}}]})",
      R"({"items": [{"selectedOptions": [{"optionName": "extra", "value": "x", "price": "1"}]}]})",
      R"({"items": [{"selectedOptions": [{"optionName": "size", "value": "L", "quantity": "2"}]}]})",
      R"({"payments": {}})",
      R"({"payments": [{"isSuccess": true, "amount": "5"}]})",
      R"({"removedLines": [{"qty": "1"}]})",
      R"({"removedLines": {}})",
      R"({"statusHistory": {}})",
      R"({"stationStatus": []})",
      R"({"customerDetails": "Ann"})",
      R"({"payment": "card"})",
      R"({"payments": ["card"]})",
  };
  for (const char* json : bad) EXPECT_THROW(order(json), JsonError) << json;

  // The same kinds where the reader never looks do no harm.
  const char* fine[] = {
      R"({"paymentMethod": "cash", "payment": "card"})",
      R"({"payments": [{"isSuccess": false, "amount": "5"}]})",
      R"({"payments": [{"isSuccess": true, "voidedAt": "x", "amount": "5"}]})",
      R"({"items": [{"selectedOptions": [{"optionName": "no", "value": "x", "price": "1"}]}]})",
      R"({"steps": [], "prints": "x", "allergens": {}})",
      R"({"_id": {"oid": 1}, "status": 5})",
  };
  // A kind is checked just where the value is used. "payment" is not needed once "paymentMethod"
  // is there, the amounts of failed or voided payments are not read, and neither is the price of a
  // "no" option. Making the reader look at more fields would turn some of these orders into
  // failures.
  for (const char* json : fine) EXPECT_NO_THROW(order(json)) << json;
}

TEST_F(OrderRead, HugeNumbersAreClamped) {
  // 1e19 is just beyond the 64-bit limit of about 9.2e18, and 1e300 is far beyond it. Both ends
  // are covered, as the seat is negative.
  const Order o = order(R"({"items": [{"quantity": 1e300, "seat": -1e300, "unitPrice": 1}],
      "removedLines": [{"qty": 1e19}]})");
  EXPECT_EQ(o.items[0].quantity, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(o.items[0].seat, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(o.details->removedLines[0].qty, std::numeric_limits<std::int64_t>::max());
}

// An order is printed when "printed" is the boolean true or when an entry of "prints" is a map
// with status "printed". The text "true", a queued print and a plain text entry do not count.
TEST_F(OrderRead, PrintedOrdersAreRegistered) {
  struct Case {
    const char* json;
    bool printed;
  } cases[] = {
      {R"({"id": "o1", "orderNumber": "pos-1-517", "clientOrderId": "c1", "printed": true})", true},
      {R"({"id": "o2", "prints": {"kitchen": {"status": "printed"}}})", true},
      {R"({"id": "o3", "printed": "true"})", false},
      {R"({"id": "o4", "prints": {"kitchen": {"status": "queued"}}})", false},
      {R"({"id": "o5", "prints": {"kitchen": "printed"}})", false},
  };
  QStringList batch;
  for (const auto& c : cases) {
    EXPECT_EQ(order(c.json).printed, c.printed) << c.json;
    // Works on the raw JSON and not on the Order, so identifiers can be collected from a whole
    // batch, including orders that cannot be read.
    batch << Order::printedIds(j(c.json));
  }
  // The first order gives its id, order number and client id, the second has just an id, and the
  // three unprinted ones add nothing.
  EXPECT_EQ(batch, (QStringList{"o1", "pos-1-517", "c1", "o2"}));
  // Reading wrote nothing.
  EXPECT_FALSE(prefs().contains(PrintedRegistry::kKey));
  // An empty order number is not an identifier.
  EXPECT_EQ(Order::printedIds(j(R"({"id": "o6", "orderNumber": " ", "printed": true})")), QStringList{"o6"});
  // A printed order that fails on a later field still gives its identifiers, so no copy of it prints again.
  const Json broken = j(R"({"id": "o7", "clientOrderId": "c7", "printed": true, "totalAmount": "12.50"})");
  EXPECT_THROW(Order::fromJson(broken), JsonError);
  EXPECT_EQ(Order::printedIds(broken), (QStringList{"o7", "c7"}));
  // Not even a map: nothing, and no throw.
  EXPECT_TRUE(Order::printedIds(Json::array({1})).isEmpty());
}

// Option names are matched in any case. "No" goes to the removals, "Extra" gets a plus sign, a
// note gets a pencil sign, and other options show their value. Options with an empty value and
// entries that are not maps are left out.
TEST(OrderItemRead, OptionsRemovalsExtrasAndNotes) {
  const OrderItem it = item(R"({"name": "Burger", "quantity": 2, "subtotal": 17,
    "selectedOptions": [
      {"optionName": "No", "value": "onion"},
      {"optionName": "Extra", "value": "cheese", "price": 0.5, "quantity": 2},
      {"optionName": "note", "value": "well done"},
      {"optionName": "Size", "value": "Large", "price": 1.5},
      {"optionName": "Sauce", "value": ""},
      {"optionName": "no", "value": ""},
      "x"
    ],
    "note": "no salt"})");
  EXPECT_EQ(it.removedLabels, QStringList{"onion"});
  EXPECT_EQ(it.optionLabels, (QStringList{"+ cheese", q("✎ well done"), "Large"}));
  // The amount covers the option's quantity: 0.5 times 2 gives 1.0 for the cheese.
  EXPECT_EQ(it.pricedOptions, (QList<PricedOption>{{"+ cheese", 1.0}, {q("✎ well done"), 0.0}, {"Large", 1.5}}));
  // Pairs keep the option name next to the value. Notes and removals are not among them.
  EXPECT_EQ(it.optionPairs, (QList<OptionPair>{{"Extra", "cheese"}, {"Size", "Large"}}));
  // The line's own note comes before those sent as options, which appear here without the pencil
  // sign.
  EXPECT_EQ(it.notes(), (QStringList{"no salt", "well done"}));
  // A price of zero adds no amount to the label.
  EXPECT_EQ(it.pricedLabels(), (QStringList{q("+ cheese +£1.00"), q("✎ well done"), q("Large +£1.50")}));
}

TEST(OrderItemRead, QuantitySubtotalStationAndDefaults) {
  const OrderItem noQty = item(R"({"name": "Tea", "unitPrice": 2.5})");
  // A missing quantity reads as 0, yet the subtotal below is the price of one, 2.5, and not 0.
  EXPECT_EQ(noQty.quantity, 0);
  EXPECT_DOUBLE_EQ(noQty.subtotal, 2.5);
  EXPECT_EQ(noQty.station, "kitchen");
  EXPECT_TRUE(noQty.eatIn);
  EXPECT_EQ(noQty.seat, 0);
  EXPECT_FALSE(noQty.note);

  const OrderItem three = item(R"({"quantity": 3.9, "unitPrice": 2, "station": "  Bar ", "eatIn": false,
      "seat": 2.7, "instruction": "x", "notes": "y"})");
  EXPECT_EQ(three.quantity, 3);
  // The quantity is cut before it is multiplied: 3 times 2 gives 6, where 3.9 would give 7.8.
  EXPECT_DOUBLE_EQ(three.subtotal, 6);
  EXPECT_EQ(three.station, "Bar");
  EXPECT_FALSE(three.eatIn);
  EXPECT_EQ(three.seat, 2);
  // "notes" wins over "instruction".
  EXPECT_EQ(three.note, QStringLiteral("y"));
  EXPECT_EQ(item(R"({"station": "   "})").station, "kitchen");
  // A subtotal that was sent is kept even when it is 0. It is worked out just when missing, which
  // would give 10 here.
  EXPECT_EQ(item(R"({"subtotal": 0, "unitPrice": 5, "quantity": 2})").subtotal, 0);
}

// notes() trims, drops blanks and lists equal texts once, whether they come from the line or its
// options: " rare " and " rare" give one "rare". A line note such as "Person 2" is left out.
TEST(OrderItemRead, Notes) {
  struct Case {
    const char* json;
    QStringList notes;
  } cases[] = {
      {R"({"note": "Person 2"})", {}},
      {R"({"note": "  Person 2 "})", {}},
      {R"({"note": "  "})", {}},
      {R"({"note": " rare ", "selectedOptions": [{"optionName": "note", "value": " rare"},
          {"optionName": "note", "value": "  "}, {"optionName": "note", "value": "cut in half"}]})",
       {"rare", "cut in half"}},
      {R"({"selectedOptions": [{"optionName": "note", "value": "a"}, {"optionName": "NOTE", "value": "a"}]})", {"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(item(c.json).notes(), c.notes) << c.json;
}

TEST(OrderAccessors, LinesForMatchesTrimmedAnyCase) {
  const Order o = Order::fromJson(j(R"({"items": [{"name": "A", "station": "Grill"}, {"name": "B", "station": "bar"},
      {"name": "C", "station": "GRILL"}, {"name": "D"}]})"));
  auto names = [](const QList<OrderItem>& items) {
    QStringList out;
    for (const auto& i : items) out << i.name;
    return out;
  };
  EXPECT_EQ(names(o.linesFor(QStringLiteral(" grill "))), (QStringList{"A", "C"}));
  // Line D was sent without a station and is found under the default, "kitchen".
  EXPECT_EQ(names(o.linesFor(QStringLiteral("KITCHEN"))), QStringList{"D"});
  // An empty station asks for the lines of all stations, while an unknown one gives none.
  EXPECT_EQ(names(o.linesFor(QString())), (QStringList{"A", "B", "C", "D"}));
  EXPECT_TRUE(o.linesFor(QStringLiteral("pizza")).isEmpty());
}

// The result keeps its own status and takes payment facts from the other copy, but just those the
// other copy has.
TEST(OrderAccessors, WithPaymentFromTakesWhatTheOtherCopyRecords) {
  Order mine;
  mine.status = QStringLiteral("delivered");
  mine.paidAt = utc("2026-01-15T12:00:00Z");
  mine.payments = {OrderPayment{10, std::nullopt, QString(), QStringLiteral("cash")}};
  mine.paymentMethod = QStringLiteral("cash");
  mine.cardRefundable = 3;
  mine.paymentStatus = QStringLiteral("paid");

  // This copy has no paid time, payments, method or refundable amount, so none of them may wipe
  // out what the first copy knows.
  Order other;
  other.status = QStringLiteral("ready");
  other.paymentStatus = QStringLiteral("unpaid");
  const Order kept = mine.withPaymentFrom(other);
  EXPECT_EQ(kept.status, "delivered");
  EXPECT_EQ(kept.paidAt, mine.paidAt);
  EXPECT_EQ(kept.payments.size(), 1);
  EXPECT_EQ(kept.paymentMethod, QStringLiteral("cash"));
  EXPECT_EQ(kept.cardRefundable, 3);
  // The payment status is the exception: it is taken from the other copy even when nothing else
  // is, so it can say "unpaid" next to a paid time that was kept.
  EXPECT_EQ(kept.paymentStatus, "unpaid");

  other.paidAt = utc("2026-01-15T13:00:00Z");
  other.payments = {OrderPayment{4, std::nullopt, QString(), QStringLiteral("card")},
                    OrderPayment{6, std::nullopt, QString(), QStringLiteral("card")}};
  other.paymentMethod = QStringLiteral("card");
  other.cardRefundable = 10;
  other.paymentStatus = QStringLiteral("paid");
  const Order taken = mine.withPaymentFrom(other);
  EXPECT_EQ(taken.status, "delivered");
  EXPECT_EQ(taken.paidAt, other.paidAt);
  // The other copy's list replaces the first one and is not joined to it: two payments, not three.
  // Likewise the refundable amount becomes 10, not 13.
  EXPECT_EQ(taken.payments.size(), 2);
  EXPECT_EQ(taken.paymentMethod, QStringLiteral("card"));
  EXPECT_EQ(taken.cardRefundable, 10);
  EXPECT_EQ(taken.paymentStatus, "paid");
}

// Equal lines read in two orders are held once; lines that differ anywhere are each their own, and read as sent.
TEST(OrderLines, EqualLinesAreHeldOnceAndDifferentOnesApart) {
  const Json line = j(R"({"name":"Wrap","quantity":2,"subtotal":16,"station":"grill","seat":1,"eatIn":false,
      "note":"well done","allergens":["Milk"],"selectedOptions":[{"optionName":"Sauce","value":"Garlic","price":0},
      {"optionName":"extra","value":"Cheese","price":0.5},{"optionName":"no","value":"Onion"}]})");
  // Wraps a line in an order of its own, so each call goes through the full order reader.
  auto orderWith = [](const Json& l) { return Order::fromJson(Json{{"_id", "a"}, {"items", Json::array({l})}}); };
  const Order first = orderWith(line);
  const Order same = orderWith(line);
  // Equal data pointers mean that both lists use one buffer. Comparing the values instead would
  // also pass for two separate copies.
  EXPECT_EQ(first.items.constData(), same.items.constData());
  EXPECT_EQ(first.items[0].pricedOptions.constData(), same.items[0].pricedOptions.constData());

  // Each entry changes one key of the line above, and the options are varied in name, price and
  // kind. A new line field needs an entry here: if the comparison of lines missed it, an order
  // could show the data of another order's line.
  const std::vector<std::pair<const char*, Json>> changes{
      {"name", "Roll"},      {"quantity", 3},    {"subtotal", 17},       {"station", "bar"},
      {"seat", 2},           {"eatIn", true},    {"note", "rare"},       {"allergens", Json::array({"Egg"})},
      {"selectedOptions", Json::array({Json{{"optionName", "Sauce"}, {"value", "Garlic"}, {"price", 0.2}}})},
      {"selectedOptions", Json::array({Json{{"optionName", "Dip"}, {"value", "Garlic"}, {"price", 0}}})},
      {"selectedOptions", Json::array({Json{{"optionName", "no"}, {"value", "Salt"}}})},
  };
  for (const auto& [key, value] : changes) {
    Json changed = line;
    changed[key] = value;
    const Order other = orderWith(changed);
    const Order alone = Order::fromJson(Json{{"_id", "b"}, {"items", Json::array({changed})}});
    ASSERT_EQ(other.items.size(), 1) << key;
    // Checks that the lists are kept apart; the field checks below then show that the changed
    // value really arrived.
    EXPECT_NE(other.items.constData(), first.items.constData()) << key;
    const OrderItem& a = other.items[0];
    // The same JSON read as a single line serves as the yardstick for each field.
    const OrderItem& b = OrderItem::fromJson(changed);
    EXPECT_EQ(a.name, b.name) << key;
    EXPECT_EQ(a.quantity, b.quantity) << key;
    EXPECT_EQ(a.subtotal, b.subtotal) << key;
    EXPECT_EQ(a.optionLabels, b.optionLabels) << key;
    EXPECT_EQ(a.pricedOptions, b.pricedOptions) << key;
    EXPECT_EQ(a.optionPairs, b.optionPairs) << key;
    EXPECT_EQ(a.removedLabels, b.removedLabels) << key;
    EXPECT_EQ(a.note, b.note) << key;
    EXPECT_EQ(a.station, b.station) << key;
    EXPECT_EQ(a.eatIn, b.eatIn) << key;
    EXPECT_EQ(a.seat, b.seat) << key;
    EXPECT_EQ(a.allergens, b.allergens) << key;
    EXPECT_EQ(alone.items.constData(), other.items.constData()) << key;  // read again alike: held once
  }
  // The first order's line is as it was read.
  EXPECT_EQ(first.items[0].name, "Wrap");
  // Garlic and Cheese. The removed onion is not a priced option.
  EXPECT_EQ(first.items[0].pricedOptions.size(), 2);
}

// Orders without details hold one record of them; one that has details holds its own, and a write to an order's
// details never reaches an order it was copied from.
TEST(OrderDetails, HeldOnceUntilAnOrderHasItsOwn) {
  const Order plain = Order::fromJson(j(R"({"_id":"a","clientOrderId":"a"})"));
  // An empty customer map counts as no details, so this order uses the common record too.
  const Order other = Order::fromJson(j(R"({"_id":"b","customerDetails":{}})"));
  EXPECT_TRUE(plain.details.sameRecord(other.details));
  EXPECT_TRUE(plain.details.sameRecord(Order{}.details));
  // The client order id that repeats the id is the id's own text.
  EXPECT_EQ(plain.clientOrderId->constData(), plain.id.constData());

  // Each of these is enough to give an order its own record. That includes an empty
  // "cancelReason", which is kept as an empty text and is different from none.
  const std::vector<std::pair<const char*, std::function<bool(const OrderDetails&)>>> cases{
      {R"({"customerDetails":{"name":"Ann"}})", [](const OrderDetails& d) { return d.customerName == "Ann"; }},
      {R"({"pickupAt":"2026-03-02T12:30:00Z"})", [](const OrderDetails& d) { return d.pickupAt.has_value(); }},
      {R"({"cancelReason":""})", [](const OrderDetails& d) { return d.cancelReason == QString(""); }},
      {R"({"sessionId":"s1","sitting":"t1"})", [](const OrderDetails& d) { return d.sitting == QString("t1"); }},
      {R"({"removedLines":[{"name":"Chips"}]})", [](const OrderDetails& d) { return d.removedLines.size() == 1; }},
  };
  for (const auto& [text, holds] : cases) {
    const Order o = Order::fromJson(j(text));
    EXPECT_FALSE(o.details.sameRecord(plain.details)) << text;
    EXPECT_TRUE(holds(*o.details)) << text;
  }

  Order copy = plain;
  // edit() has to give the copy its own record before anything is written. Without that step the
  // name would appear in each order that uses the common record, which the checks below rule out
  // for the source, an unrelated order and a new one.
  copy.details.edit().customerName = QStringLiteral("Bea");
  EXPECT_EQ(copy.details->customerName, "Bea");
  EXPECT_EQ(plain.details->customerName, "");
  EXPECT_EQ(other.details->customerName, "");
  EXPECT_EQ(Order{}.details->customerName, "");
}
