// The journey's and the shelf's rules as tables of cases.

#include "journey/journey_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace tavrin::journey {
namespace {

// Feeds hand-built orders to the functions behind an order's timeline, payment rows, action bars
// and collection cards, and compares the words, ids and lists they return. Cases start from
// order() and paid(), change the few fields they are about, and mostly sit in tables whose loop
// prints the failing row. The current time is passed in as an offset from kT0, so results do not
// hang on the real clock. kT0 is noon local time, which the expected "12:00" and "12:05" texts
// rely on.
const QDateTime kT0 = QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::LocalTime);

// secs counts from kT0 and may come in any order; with by left out the step has no name to show.
StatusStep at(int secs, const QString& status, std::optional<QString> by = std::nullopt) {
  return StatusStep{kT0.addSecs(secs), std::move(by), status};
}

// An unpaid order for 12.50 with no history, payments or table number. Many expected texts below
// rest on these defaults, such as "Pay £12.50" and "#0042", so changing one breaks tests far from
// here.
Order order(const QString& type = QStringLiteral("collection"), const QString& status = QStringLiteral("received")) {
  Order o;
  o.id = QStringLiteral("o1");
  o.orderNumber = QStringLiteral("B7-0042");
  o.orderType = type;
  o.status = status;
  o.total = 12.5;
  o.createdAt = kT0;
  return o;
}

// Takes the order by value, so the caller's own copy stays unpaid and both can be compared in one
// test.
Order paid(Order o) {
  o.paymentStatus = QStringLiteral("paid");
  return o;
}

TEST(JourneyTimeline, StepsAndBar) {
  Order bare = order();
  bare.takenBy = QStringLiteral("Ann");
  // With no history the timeline falls back to a single step made from the order itself, timed by
  // createdAt and signed with takenBy.
  const QList<StatusStep> one = timeline(bare);
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(stageWords(one[0].status), "Order taken");
  // The first step has no earlier one to measure from, so the line carries no "(+…)" part.
  EXPECT_EQ(stepLine(std::nullopt, one[0]), "12:00   ·  Ann");

  Order none = order();
  // Without createdAt the fallback step has no time, so the timeline is empty rather than holding
  // an undated step.
  none.createdAt.reset();
  EXPECT_TRUE(timeline(none).isEmpty());

  // Unreadable times are left out; the rest sorts oldest first.
  Order mixed = order(QStringLiteral("collection"), QStringLiteral("delivered"));
  // The entry at epoch zero stands for the unreadable time. "ready" is listed before "received" so
  // that list order cannot pass for time order; two of the three entries remain, 300 s apart,
  // hence "+5m".
  mixed.history = {at(300, "ready"), StatusStep{QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), {}, "accepted"},
                   at(0, "received")};
  const QList<StatusStep> sorted = timeline(mixed);
  ASSERT_EQ(sorted.size(), 2);
  EXPECT_EQ(sorted[0].status, "received");
  EXPECT_EQ(stepLine(sorted[0], sorted[1]), "12:05   (+5m)");

  // Only the larger units are shown: 4500 s is 3600 + 900, so "1h 15m". A negative span is held at
  // "0s".
  struct DurCase { std::int64_t secs; const char* text; };
  for (const DurCase& c : {DurCase{45, "45s"}, DurCase{720, "12m"}, DurCase{4500, "1h 15m"}, DurCase{0, "0s"},
                           DurCase{-30, "0s"}})
    EXPECT_EQ(dur(c.secs), c.text) << c.secs;

  // A delivered order with steps at +60 s and +240 s: no running span, weights 250 and 750.
  Order delivered = order(QStringLiteral("collection"), QStringLiteral("delivered"));
  delivered.history = {at(0, "accepted"), at(60, "preparing"), at(240, "ready"), at(240, "delivered")};
  const QList<Segment> segs = segments(delivered, kT0.addSecs(9000));
  // Each span is named after the status that ends it: 0 to 60 s is "preparing", 60 to 240 s is
  // "ready". The empty span between "ready" and "delivered", both at 240 s, is dropped, and the
  // late current time adds nothing because the order is finished.
  ASSERT_EQ(segs, (QList<Segment>{{60, "preparing"}, {180, "ready"}}));
  // Weights are shares of 1000: 60 of 240 s gives 250, 180 of 240 s gives 750.
  EXPECT_EQ(weights(segs), (QList<int>{250, 750}));
  // The tip says what was going on before the ending status came, so the span that ends at
  // "preparing" reads as waiting to start.
  EXPECT_EQ(segTip(segs[0]), "Waiting to start · 1m");
  EXPECT_EQ(segTip(segs[1]), "Cooking · 3m");

  // One live entry: one open span across the bar; a step in the future gives no negative span.
  Order live = order();
  live.history = {at(0, "received")};
  // The open span runs from the last step to the current time and carries kOpen, as no status has
  // ended it yet.
  EXPECT_EQ(segments(live, kT0.addSecs(90)), (QList<Segment>{{90, kOpen}}));
  EXPECT_EQ(segColor(kOpen), "#FFE6E3DE");
  EXPECT_TRUE(segments(live, kT0.addSecs(-90)).isEmpty());
  // All in one second with no next status: the plain bar.
  Order still = order(QStringLiteral("collection"), QStringLiteral("cancelled"));
  still.history = {at(0, "received"), at(0, "cancelled")};
  // A cancelled order gets no open span even 500 s later, and the zero-length span between its two
  // steps is dropped.
  EXPECT_TRUE(segments(still, kT0.addSecs(500)).isEmpty());
}

TEST(JourneyTimeline, WordsIconsColours) {
  struct WhoCase { std::optional<QString> by; std::optional<QString> shown; };
  // The "device:" prefix is cut off. What is left is hidden when it is a 24-digit hex id, but a
  // 15-digit one is shown as a name; blank text counts as nobody.
  const WhoCase whoCases[] = {
      {QStringLiteral("device:0123456789abcdef01234567"), std::nullopt},
      {QStringLiteral("0123456789abcde"), QStringLiteral("0123456789abcde")},
      {QStringLiteral("device:Front till"), QStringLiteral("Front till")},
      {QStringLiteral("  "), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const WhoCase& c : whoCases) EXPECT_EQ(who(c.by), c.shown) << c.by.value_or("none").toStdString();

  struct StageCase { const char* status; const char* words; const char* icon; const char* colour; };
  // A station prefix is turned into words, but its icon and colour stay at the defaults:
  // "bar:preparing" gets "circle", not the "pot" of plain "preparing". An unknown status is shown
  // as it came.
  const StageCase stages[] = {
      {"received", "Order taken", "receipt", "primary"},   {"preparing", "Kitchen started", "pot", "#FFB45309"},
      {"ready", "Ready to serve", "bell", "#FF2E7D32"},    {"delivered", "Served / closed", "tick", "#FF2E7D32"},
      {"refunded", "Refunded", "undo", "#FFB91C1C"},       {"bar:preparing", "Bar · started", "circle", "primary"},
      {"grill:ready", "Grill · ready", "circle", "primary"}, {"weird", "weird", "circle", "primary"},
  };
  for (const StageCase& c : stages) {
    EXPECT_EQ(stageWords(c.status), c.words) << c.status;
    EXPECT_EQ(icon(c.status), c.icon) << c.status;
    EXPECT_EQ(color(c.status), c.colour) << c.status;
  }

  struct PayCase { const char* method; const char* words; };
  // Letter case does not matter, and an unknown method is shown with its underscores turned into
  // spaces.
  for (const PayCase& c : {PayCase{"CARD", "Card"}, PayCase{"card_manual", "Card, keyed by hand"},
                           PayCase{"pay_at_counter", "At the counter"}, PayCase{"gift_voucher", "gift voucher"}})
    EXPECT_EQ(payWords(c.method), c.words) << c.method;
}

TEST(JourneySheet, PaymentRows) {
  Order table = paid(order(QStringLiteral("table"), QStringLiteral("delivered")));
  table.tableNumber = QStringLiteral("7");
  table.paymentMethod = QStringLiteral("card");
  table.paidAt = QDateTime(QDate(2026, 3, 2), QTime(12, 40), Qt::LocalTime);
  // A paid order without listed payments gets one row built from its own method and paidAt, with
  // the amount left empty.
  EXPECT_EQ(payRows(table), (QList<PayRow>{{"Paid with Table 7  ·  Card  ·  12:40", ""}}));
  // "Counter" in tableNumber is not a real table, so the "with Table" words go.
  table.tableNumber = QStringLiteral("Counter");
  EXPECT_EQ(payRows(table)[0].words, "Paid  ·  Card  ·  12:40");
  EXPECT_TRUE(payRows(order()).isEmpty());
  Order listed = order();
  // Listed payments give rows with their own amounts, even though this order is not marked paid.
  listed.payments = {OrderPayment{12.5, std::nullopt, QStringLiteral("VISA ••4242"), QStringLiteral("card")}};
  EXPECT_EQ(payRows(listed), (QList<PayRow>{{"Card  ·  VISA ••4242", "£12.50"}}));
}

TEST(JourneySheet, ActionBar) {
  struct Case {
    const char* name;
    Order o;
    bool tables;
    QStringList bar;
  };
  Order readyDelivery = order(QStringLiteral("delivery"), QStringLiteral("ready"));
  Order outDelivery = order(QStringLiteral("delivery"), QStringLiteral("out_for_delivery"));
  Order doneCollection = order(QStringLiteral("collection"), QStringLiteral("delivered"));
  Order reward = paid(order(QStringLiteral("collection"), QStringLiteral("delivered")));
  reward.freeReward = true;
  Order refundable = paid(order(QStringLiteral("collection"), QStringLiteral("delivered")));
  refundable.cardRefundable = 5;
  Order counter = order(QStringLiteral("table"), QStringLiteral("ready"));
  counter.tableNumber = QStringLiteral("Counter");
  // Cancel goes once an order is out or delivered, while pay stays until it is paid. Without
  // tables a collection loses "service", but the counter order, already of type "table", keeps it.
  const Case cases[] = {
      {"ready delivery", readyDelivery, true, {"print", "cancel", "pay"}},
      {"out for delivery", outDelivery, true, {"print", "collect", "pay"}},
      {"delivered unpaid collection", doneCollection, true, {"print", "pay"}},
      {"free reward", reward, true, {"print", "freeReward"}},
      {"refundable", refundable, true, {"print", "refund"}},
      {"counter", counter, false, {"print", "cancel", "service", "collect", "pay"}},
      {"new collection", order(), true, {"print", "cancel", "service", "addItems", "pay"}},
      {"new collection, no tables", order(), false, {"print", "cancel", "addItems", "pay"}},
  };
  for (const Case& c : cases) EXPECT_EQ(actionBar(c.o, c.tables, false), c.bar) << c.name;
  // A payment waiting in the store's queue is not offered again.
  EXPECT_FALSE(actionBar(order(), true, true).contains("pay"));

  EXPECT_EQ(collectLabel(counter), "Collect");
  EXPECT_EQ(serviceLabel(counter), "To a table");
  // Only the table number differs from counter, and that alone turns both labels round.
  Order seven = counter;
  seven.tableNumber = QStringLiteral("7");
  EXPECT_EQ(collectLabel(seven), "Served");
  EXPECT_EQ(serviceLabel(seven), "To takeaway");
  EXPECT_EQ(collectLabel(outDelivery), "Delivered");
  EXPECT_EQ(payLabel(order()), "Pay £12.50");
  EXPECT_EQ(refundLabel(refundable), "Refund card £5.00");

  struct WireCase { const char* method; Order o; const char* wire; };
  // The same "card" choice is sent as card_at_door for the delivery and card_online for the
  // collection; "split" goes out as cash.
  for (const WireCase& c : {WireCase{"card", outDelivery, "card_at_door"}, WireCase{"card", order(), "card_online"},
                            WireCase{"cash", outDelivery, "cash"}, WireCase{"split", order(), "cash"}})
    EXPECT_EQ(wireMethod(c.method, c.o), c.wire) << c.method;
}

TEST(JourneySheet, TextsLeaveTheTillClean) {
  struct Case { QString in; QString out; };
  // Ends are trimmed, control characters inside are dropped and the length stops at 500. In the
  // second row the escape \x1B ends only because "l" is no hex digit; a letter from a to f there
  // would become part of it.
  const Case cases[] = {
      {QStringLiteral("  Duplicate order \n"), QStringLiteral("Duplicate order")},
      {QStringLiteral("No\x01 cut\x1Blery"), QStringLiteral("No cutlery")},
      {QString(600, QLatin1Char('x')), QString(500, QLatin1Char('x'))},
      {QStringLiteral(" \t "), QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanText(c.in), c.out) << c.in.toStdString();
}

TEST(CollectionCard, SumsChipsAndStatus) {
  Order a = order();
  Order b = paid(order());
  b.id = QStringLiteral("o2");
  b.orderNumber = QStringLiteral("B7-0043");
  b.total = 0.1;
  Order c = order();
  c.total = 0.2;
  EXPECT_EQ(payChip({paid(a)}), "PAID");
  EXPECT_EQ(payChip({a, b}), "PART PAID");
  EXPECT_EQ(payChip({a}), "UNPAID");
  EXPECT_DOUBLE_EQ(cardTotal({b, c}), 0.3);
  // Totals are summed in pence; what the hub or the cloud sends as a total never wraps the sum round.
  constexpr double kMost = double(std::numeric_limits<std::int64_t>::max()) / 100;
  constexpr double kLeast = double(std::numeric_limits<std::int64_t>::min()) / 100;
  struct TotalCase { std::vector<double> totals; double sum; };
  const TotalCase totals[] = {
      {{1e17, 1e17}, kMost},
      {{9e16, 9e16, 9e16}, kMost},
      {{-1e17, -1e17}, kLeast},
      {{12.5, 7.25}, 19.75},
  };
  for (const TotalCase& t : totals) {
    QList<Order> orders;
    for (double total : t.totals) {
      Order o = order();
      o.total = total;
      orders.push_back(o);
    }
    EXPECT_DOUBLE_EQ(cardTotal(orders), t.sum) << t.totals.front();
  }
  // Only the part of the number after the dash is shown.
  EXPECT_EQ(refs({a, b}), "#0042 + #0043");

  struct StatusCase { QStringList statuses; const char* group; };
  // The group takes the status furthest back in the work, wherever it stands in the list, so one
  // accepted order holds back a ready one. "cancelled" comes before even "received".
  const StatusCase ladder[] = {
      {{"ready", "accepted", "preparing"}, "accepted"},
      {{"cancelled", "received"}, "cancelled"},
      {{"ready", "out_for_delivery"}, "ready"},
  };
  for (const StatusCase& s : ladder) {
    QList<Order> group;
    for (const QString& st : s.statuses) group.push_back(order(QStringLiteral("collection"), st));
    EXPECT_EQ(groupStatus(group), s.group) << s.statuses.join(",").toStdString();
  }
  EXPECT_EQ(statusChip("ready"), "READY");
  EXPECT_EQ(statusChip("out_for_delivery"), "OUT FOR DELIVERY");

  // The limit is inclusive: 1199 s is not late, 1200 s is.
  EXPECT_FALSE(late({a}, kT0.addSecs(19 * 60 + 59)));
  EXPECT_TRUE(late({a}, kT0.addSecs(20 * 60)));
  // A current time before createdAt counts as no wait, not a negative one.
  EXPECT_EQ(waited({a}, kT0.addSecs(-60)), 0);
  Order timeless = a;
  timeless.createdAt.reset();
  // No createdAt gives no value instead of 0, so an unknown wait is not taken for a fresh order.
  EXPECT_FALSE(waited({timeless}, kT0).has_value());
}

TEST(CollectionCard, ActionsMenuAndWarnings) {
  Order online = order();
  online.source = QStringLiteral("online");
  Order unconfirmed = online;
  // The first rows below need online to stay without this record, so the edit must touch only this
  // copy.
  unconfirmed.details.edit().cardUnconfirmed = Json{{"device", "Front"}, {"amount", 12.5}, {"at", "2026-03-02T11:58:00"},
                                     {"terminalId", "T9"}};
  struct Case { const char* name; QList<Order> orders; bool collected, tables, canAccept; QStringList actions; };
  Order second = paid(online);
  second.id = QStringLiteral("o2");
  // "accept" and "handOver" take each other's place by canAccept. "toTable" needs tables and a
  // single order, one unpaid order is enough for "takePayment", and a collected card drops
  // everything else whatever the flags say.
  const Case cases[] = {
      {"new, accept given", {online}, false, true, true, {"more", "toTable", "addItems", "takePayment", "accept"}},
      {"new on Auto", {online}, false, false, false, {"more", "addItems", "takePayment", "handOver"}},
      {"two orders never to a table", {online, second}, false, true, true,
       {"more", "addItems", "takePayment", "accept"}},
      {"card may be taken", {unconfirmed}, false, false, false,
       {"more", "addItems", "paidOnMachine", "takePayment", "handOver"}},
      {"collected", {online}, true, true, true, {"collected"}},
  };
  for (const Case& c : cases) EXPECT_EQ(cardActions(c.orders, c.collected, c.tables, c.canAccept), c.actions) << c.name;

  EXPECT_EQ(moreMenu({online}), (QList<MenuItemOf>{{"Cancel order", "all"}}));
  Order b = online;
  b.id = QStringLiteral("o2");
  b.orderNumber = QStringLiteral("B7-0043");
  // With several orders each gets an entry keyed by its own id, and "all" comes last; a single
  // order has just the "all" entry.
  EXPECT_EQ(moreMenu({online, b}), (QList<MenuItemOf>{{"Cancel #0042 only", "o1"},
                                                      {"Cancel #0043 only", "o2"},
                                                      {"Cancel all (#0042 + #0043)", "all"}}));

  const QString head = QStringLiteral("Card may have been taken — check the card machine before taking money\n");
  EXPECT_EQ(cardUnconfirmedLine(unconfirmed), head + "Front · £12.50 · 11:58 · machine T9");
  Order empty = online;
  // An empty record still counts as a warning: the first line stays, with nothing after its line
  // break.
  empty.details.edit().cardUnconfirmed = Json::object();
  EXPECT_EQ(cardUnconfirmedLine(empty), head);
  Order wordy = online;
  // An amount that is not a number is left out and must not cost the cashier the warning itself.
  wordy.details.edit().cardUnconfirmed = Json{{"amount", "twelve"}};
  EXPECT_EQ(cardUnconfirmedLine(wordy), head);

  EXPECT_EQ(unpaidNote("Staff meal", std::nullopt), "HANDED OVER UNPAID · Staff meal · by unknown");
  EXPECT_EQ(unpaidNote("Staff meal", QStringLiteral("Ann")), "HANDED OVER UNPAID · Staff meal · by Ann");
  EXPECT_EQ(pickupLine(online), "Collection ASAP");
  Order pos = order();
  // With no pickup time only the online order promises "ASAP"; one from the till shows nothing
  // until a time is set.
  pos.source = QStringLiteral("pos");
  EXPECT_EQ(pickupLine(pos), "");
  pos.details.edit().pickupAt = QDateTime(QDate(2026, 3, 2), QTime(18, 30), Qt::UTC);
  EXPECT_EQ(pickupLine(pos), "Collection 18:30");
  for (const char* s : {"online", "WEB", "app"}) {
    Order o = order();
    o.source = QString::fromLatin1(s);
    EXPECT_TRUE(fromOutside(o)) << s;
  }
}

TEST(CollectionsShelf, ListsCountsAndBadge) {
  struct Case { const char* name; Order o; bool confirm; };
  // source is left at its default here, and such an order still has to be confirmed. Each later
  // row changes one thing, and each change is enough to take the order off that list.
  Order online = order();
  Order pos = online;
  pos.source = QStringLiteral("pos");
  Order waiter = online;
  waiter.source = QStringLiteral("waiter");
  Order taken = online;
  taken.takenBy = QStringLiteral("Ann");
  Order accepted = order(QStringLiteral("collection"), QStringLiteral("accepted"));
  const Case cases[] = {{"online new", online, true}, {"pos", pos, false},        {"waiter", waiter, false},
                        {"paid", paid(online), false}, {"taken", taken, false}, {"accepted", accepted, false}};
  for (const Case& c : cases) EXPECT_EQ(toConfirm(c.o), c.confirm) << c.name;
  // The same pair is split between the two lists: online is to be confirmed, pos is waiting.
  EXPECT_EQ(toConfirmOf({online, pos}).size(), 1);
  EXPECT_EQ(waitingOf({online, pos}).size(), 1);

  EXPECT_EQ(shelfTitle(0), "Collections");
  EXPECT_EQ(shelfTitle(3), "Collections · 3");
  // The first argument picks the chip and the second is its count, which is left out at zero.
  EXPECT_EQ(chipLabel(0, 1), "To confirm · 1");
  EXPECT_EQ(chipLabel(2, 0), "Collected");
  EXPECT_EQ(emptyText(2), "Nothing collected yet today.");

  Order timeless = online;
  timeless.createdAt.reset();
  const QList<Order> three{online, online, timeless};
  // An order without a time is counted but can never make the badge late: three orders turn late
  // at 20 minutes because of the two dated ones, while the undated one alone stays false at 99.
  EXPECT_EQ(badge(three, kT0.addSecs(19 * 60)), (Badge{3, false}));
  EXPECT_EQ(badge(three, kT0.addSecs(20 * 60)), (Badge{3, true}));
  EXPECT_EQ(badge({timeless}, kT0.addSecs(99 * 60)), (Badge{1, false}));
  EXPECT_EQ(badge({}, kT0), (Badge{0, false}));
}

}  // namespace
}  // namespace tavrin::journey
