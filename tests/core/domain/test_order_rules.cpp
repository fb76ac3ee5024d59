// Status, station and payment rules over a parsed order.
#include "core/domain/order_rules.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// Each row is read the way a stored order is, so a key left out of the JSON takes whatever value
// the parser gives it; that is how a bare `{}` item comes to count for the kitchen below.
Order order(const char* text) { return Order::fromJson(Json::parse(text)); }
// The trailing Z makes the time UTC, so comparisons do not depend on the machine's time zone. A
// mistyped string gives an invalid QDateTime, not an error.
QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

}  // namespace

// `nextStatuses` knows the order type, while the static `nextFrom` sees the status alone. They
// part at one row: a ready delivery goes to "out_for_delivery" by the first and straight to
// "delivered" by the second. Statuses match by exact case, so "Ready" has no next step, just like
// an unknown or finished one.
TEST(OrderRules, NextStatuses) {
  struct Case {
    const char* status;
    const char* type;
    // List equality counts order, so the forward step must come first and "cancelled" last.
    QStringList next;
    QStringList from;
  } cases[] = {
      {"received", "collection", {"preparing", "cancelled"}, {"preparing", "cancelled"}},
      {"accepted", "table", {"preparing", "cancelled"}, {"preparing", "cancelled"}},
      {"preparing", "delivery", {"ready", "cancelled"}, {"ready", "cancelled"}},
      {"ready", "delivery", {"out_for_delivery", "cancelled"}, {"delivered", "cancelled"}},
      {"ready", "collection", {"delivered", "cancelled"}, {"delivered", "cancelled"}},
      {"out_for_delivery", "delivery", {"delivered"}, {"delivered"}},
      {"delivered", "delivery", {}, {}},
      {"cancelled", "", {}, {}},
      {"refunded", "", {}, {}},
      {"", "", {}, {}},
      {"Ready", "", {}, {}},
  };
  for (const auto& c : cases) {
    // The fields are set directly, so the empty and wrongly cased statuses reach the rule exactly
    // as written, with no parsing between.
    Order o;
    o.status = QString::fromLatin1(c.status);
    o.orderType = QString::fromLatin1(c.type);
    EXPECT_EQ(o.nextStatuses(), c.next) << c.status << " " << c.type;
    EXPECT_EQ(Order::nextFrom(o.status), c.from) << c.status;
  }
}

// A recorded history entry gives the time and the person. Without one, the step is inferred from
// the order's status or its stations' progress, timed at `createdAt`, or at `now` when that is
// missing. "received" and "accepted" do not fall back to `now`: without `createdAt` there is no
// step. Delivery by stations needs them all: grill delivered with bar only ready gives nothing,
// both delivered gives "Pass".
TEST(OrderSteps, WhenAndByWhomEachStepHappened) {
  const QDateTime created = utc("2026-01-15T12:00:00Z");
  // Three hours after `created`, so a step timed by the wrong fallback cannot pass.
  const QDateTime now = utc("2026-01-15T15:00:00Z");
  struct Case {
    const char* json;
    const char* asked;
    // Empty means no step is returned at all, not a step with an unknown time.
    std::optional<QDateTime> at;
    // Empty beside a set time means the step happened but nobody is named; beside an empty time it
    // is not compared.
    std::optional<QString> by;
  } cases[] = {
      // History wins, even when the order has moved on.
      {R"({"status": "delivered", "createdAt": "2026-01-15T12:00:00Z",
          "statusHistory": [{"status": "ready", "at": "2026-01-15T12:20:00Z", "byStaffId": "s9"}]})",
       "ready", utc("2026-01-15T12:20:00Z"), QStringLiteral("s9")},
      {R"({"status": "delivered", "createdAt": "2026-01-15T12:00:00Z"})", "ready", created, QStringLiteral("KDS")},
      {R"({"status": "delivered"})", "ready", now, QStringLiteral("KDS")},
      {R"({"status": "received", "createdAt": "2026-01-15T12:00:00Z", "takenBy": "Sam", "device": "Till 1"})",
       "received", created, QStringLiteral("Sam")},
      {R"({"status": "received", "createdAt": "2026-01-15T12:00:00Z", "device": "Till 1"})", "accepted", created,
       QStringLiteral("Till 1")},
      {R"({"status": "received", "createdAt": "2026-01-15T12:00:00Z"})", "accepted", created, std::nullopt},
      {R"({"status": "received"})", "received", std::nullopt, std::nullopt},
      {R"({"status": "preparing", "device": "Kiosk 1"})", "preparing", now, QStringLiteral("Kiosk 1")},
      {R"({"status": "received", "stationStatus": {"grill": "ready"}, "createdAt": "2026-01-15T12:00:00Z"})",
       "preparing", created, QStringLiteral("Kitchen")},
      {R"({"status": "received"})", "preparing", std::nullopt, std::nullopt},
      {R"({"status": "preparing", "stationStatus": {"bar": "delivered"}})", "ready", now, QStringLiteral("KDS")},
      {R"({"status": "preparing"})", "ready", std::nullopt, std::nullopt},
      {R"({"status": "ready", "stationStatus": {"grill": "delivered", "bar": "ready"}})", "delivered", std::nullopt,
       std::nullopt},
      {R"({"status": "ready", "stationStatus": {"grill": "delivered", "bar": "delivered"}})", "delivered", now,
       QStringLiteral("Pass")},
      {R"({"status": "delivered", "createdAt": "2026-01-15T12:00:00Z"})", "delivered", created,
       QStringLiteral("Pass")},
      {R"({"status": "cancelled"})", "cancelled", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.json) + " asked " + c.asked);
    const auto step = order(c.json).step(QString::fromLatin1(c.asked), now);
    // This must stop the test on a mismatch, since both optionals are dereferenced below.
    ASSERT_EQ(step.has_value(), c.at.has_value());
    if (!step) continue;
    EXPECT_EQ(step->at, *c.at);
    EXPECT_EQ(step->by, c.by);
  }
}

// Stations come out once each and sorted by name, not in item order, and a station of "none" in
// either case is left out. A station missing from `stationStatus` reads "received" when there are
// several, but takes the order's own status when it is the sole one: grill alone on a preparing
// order is "preparing".
TEST(OrderRules, StationRowsAndReadyStations) {
  struct Case {
    const char* json;
    QList<StationRow> rows;
    QStringList ready;
    // True while some stations are ready and the order itself is not: the same grill and kitchen
    // pair gives true at "preparing" and false at "ready".
    bool partly;
  } cases[] = {
      {R"({"status": "preparing", "items": [{"station": "grill"}, {"station": "bar"}, {"station": "grill"}]})",
       {{"bar", "received"}, {"grill", "received"}},
       {},
       false},
      {R"({"status": "preparing", "items": [{"station": "grill"}]})", {{"grill", "preparing"}}, {}, false},
      {R"({"status": "preparing", "items": [{"station": "Grill"}], "stationStatus": {"grill": "ready"}})",
       {{"Grill", "ready"}},
       {},
       false},
      {R"({"status": "preparing", "items": [{"station": "grill"}, {}], "stationStatus": {"grill": "ready"}})",
       {{"grill", "ready"}, {"kitchen", "received"}},
       {"grill"},
       true},
      {R"({"status": "ready", "items": [{"station": "grill"}, {}], "stationStatus": {"grill": "ready"}})",
       {{"grill", "ready"}, {"kitchen", "received"}},
       {"grill"},
       false},
      {R"({"status": "preparing", "items": [{"station": "NONE"}, {"station": "bar"}]})",
       {{"bar", "preparing"}},
       {},
       false},
      {R"({"status": "preparing", "items": [{"station": "none"}]})", {}, {}, false},
      {R"({"status": "preparing"})", {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Order o = order(c.json);
    EXPECT_EQ(kitchen_summary::stationRows(o), c.rows);
    EXPECT_EQ(o.stationsReady(), c.ready);
    EXPECT_EQ(o.partlyReady(), c.partly);
  }
  // A line built without a station counts as the kitchen's.
  Order built;
  built.status = QStringLiteral("preparing");
  OrderItem line;
  // Clearing replaces whatever station a new line starts with, so the rule itself has to handle
  // the empty name.
  line.station.clear();
  built.items = {line};
  // With a single station, a failed lookup would show the order's "preparing", so "ready" proves
  // the empty station was matched to this key.
  built.stationStatus = {{"kitchen", "ready"}};
  EXPECT_EQ(kitchen_summary::stationRows(built), (QList<StationRow>{{"kitchen", "ready"}}));
  EXPECT_EQ(built.stationsReady(), QStringList{"kitchen"});
}

// Paid and unpaid are not opposites: a cancelled or refunded order is neither. The kiosk
// collection rows need confirming until someone takes them, and a `takenBy` of spaces counts as
// nobody. The trimmed `takenBy` also wins over the source as the name shown.
TEST(OrderRules, PaidUnpaidConfirmingAndPlacedBy) {
  struct Case {
    const char* json;
    bool paid;
    bool unpaid;
    bool confirm;
    const char* placedBy;
  } cases[] = {
      {R"({"paymentStatus": "paid"})", true, false, false, "Online"},
      {R"({"paidAt": "2026-01-15T12:00:00Z", "paymentStatus": "refunded"})", false, true, false, "Online"},
      {R"({"paidAt": "2026-01-15T12:00:00Z", "paymentStatus": "refunded", "status": "refunded"})", false, false,
       false, "Online"},
      {R"({"status": "cancelled"})", false, false, false, "Online"},
      {R"({"orderType": "collection", "source": "kiosk"})", false, true, true, "Self order"},
      {R"({"orderType": "collection", "source": "kiosk", "takenBy": "   "})", false, true, true, "Self order"},
      {R"({"orderType": "collection", "source": "kiosk", "takenBy": " Sam "})", false, true, false, "Sam"},
      {R"({"orderType": "collection", "source": "online", "paymentStatus": "paid"})", true, false, false, "Online"},
      {R"({"orderType": "collection", "source": "pos"})", false, true, false, "Counter"},
      {R"({"orderType": "collection", "source": "waiter"})", false, true, false, "Counter"},
      {R"({"orderType": "table", "source": "kiosk"})", false, true, false, "Self order"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Order o = order(c.json);
    EXPECT_EQ(o.isPaid(), c.paid);
    EXPECT_EQ(o.isUnpaid(), c.unpaid);
    EXPECT_EQ(o.needsConfirming(), c.confirm);
    EXPECT_EQ(o.placedBy(), QString::fromLatin1(c.placedBy));
  }
  // `isPaid` also holds for a paid time set on a record built by hand.
  Order built;
  built.paidAt = QDateTime::currentDateTimeUtc();
  // The status text disagrees on purpose, so the paid time alone must decide.
  built.paymentStatus = QStringLiteral("unpaid");
  EXPECT_TRUE(built.isPaid());
}

// Delivery and online collection win over a table number, and a real table number wins over the
// items. "Counter" and "?" are not tables, and "TABLE 3" gets no second prefix. An item without
// `eatIn` counts as eating in, so `[{"eatIn": false}, {}]` gives both. On a kiosk order the note
// overrides such an item. Note matching minds case: "EAT IN" is found, "eat in" is not.
TEST(OrderRules, OrderPlace) {
  struct Case {
    const char* json;
    const char* place;
  } cases[] = {
      {R"({"orderType": "delivery", "source": "pos", "tableNumber": "4"})", "Delivery"},
      {R"({"source": "online", "tableNumber": "4"})", "Online collection"},
      {R"({"source": "pos", "tableNumber": " 12 "})", "Table 12"},
      {R"({"source": "waiter", "tableNumber": "TABLE 3"})", "TABLE 3"},
      {R"({"source": "kiosk", "tableNumber": "Patio 2"})", "Table Patio 2"},
      {R"({"source": "pos", "tableNumber": "Counter", "items": [{}, {"eatIn": true}]})", "Eat in"},
      {R"({"source": "pos", "tableNumber": "Counter", "items": [{"eatIn": false}]})", "Take away"},
      {R"({"source": "pos", "items": [{"eatIn": false}, {}]})", "Eat in + Take away"},
      {R"({"source": "kiosk", "note": "please take away", "items": [{}]})", "Kiosk · Take away"},
      {R"({"source": "kiosk", "note": "Eat in, no take-out", "items": [{}]})", "Kiosk · Eat in"},
      {R"({"source": "kiosk", "items": [{"eatIn": false}]})", "Kiosk · Take away"},
      {R"({"source": "kiosk", "tableNumber": "?"})", "Kiosk · Take away"},
      {R"({"source": "pos", "tableNumber": "?"})", "Eat in · table not set"},
      {R"({"source": "pos", "orderType": "table"})", "Eat in"},
      {R"({"source": "pos", "note": "EAT IN"})", "Eat in"},
      {R"({"source": "pos", "note": "eat in"})", "Take away"},
      {R"({"source": "pos"})", "Take away"},
  };
  // The expected text holds a "·", which takes two bytes in UTF-8 and would become two characters
  // if read as Latin-1.
  for (const auto& c : cases) EXPECT_EQ(order_models::orderPlace(order(c.json)), QString::fromUtf8(c.place)) << c.json;
}

// Names agree when they share a whole word, ignoring case, titles and hyphens: "DR. A. B.
// JONES-SMITH" and "smith" meet at "smith". Part of a word is not enough, so "Anne" differs from
// "Annette". A name that is empty, or just titles or initials, offers nothing to contradict and
// does not differ.
TEST(OrderRules, CardNameDiffers) {
  struct Case {
    const char* a;
    const char* b;
    bool differs;
  } cases[] = {
      {"MR J SMITH", "John Smith", false},
      {"DR. A. B. JONES-SMITH", "smith", false},
      {"J K", "John Smith", false},
      {"", "John Smith", false},
      {"Mrs Ms", "John Smith", false},
      {"JANE DOE", "John Smith", true},
      {"Zoë Adams", "zo adams", false},
      {"Anne", "Annette", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(order_models::cardNameDiffers(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.differs)
        << c.a << " / " << c.b;
    // Swapping the names must not change the answer, so callers need not mind which one comes
    // first.
    EXPECT_EQ(order_models::cardNameDiffers(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), c.differs);
  }
}
