// The kitchen display's rules as tables of cases: station status, which orders show and their order, what a card
// derives, the cancelled tickets it remembers and forgets, the undo bar, the lane steps and the staff gate.

#include "roles/kds/rules/kds_rules.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace tavrin::kds {
namespace {

// The orders are dated back from this fixed instant, and the rules receive it, or an offset from
// it, as the current time. Ages, the 10 minute window and the 6 hour limit can therefore be
// checked to the second.
const QDateTime kNow(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);

// The station goes in exactly as written, with its capitals, spaces or emptiness, because several
// cases check how the rules match such spellings. Seat, options, allergens and the eat-in mark
// keep their defaults until a test sets them.
OrderItem line(const char* station, const char* name = "Burger") {
  OrderItem item;
  item.name = QString::fromUtf8(name);
  item.quantity = 1;
  item.station = QString::fromUtf8(station);
  return item;
}

// Gives a paid table order from the till, so the rule that holds back unpaid online collections
// can't hide it by accident. A test of that rule has to change the type, the source and the
// payment. An empty station list gives an order without lines.
Order order(const char* id, const char* status, std::initializer_list<const char*> stations = {"kitchen"},
            qint64 minsAgo = 5) {
  Order o;
  o.id = QString::fromUtf8(id);
  o.orderNumber = QStringLiteral("WEB-") + o.id;
  o.status = QString::fromUtf8(status);
  o.orderType = QStringLiteral("table");
  o.source = QStringLiteral("pos");
  o.paymentStatus = QStringLiteral("paid");
  // The default of 5 minutes gives 11:55. A test that needs an order without a creation time
  // resets the field afterwards.
  o.createdAt = kNow.addSecs(-60 * minsAgo);
  for (const char* s : stations) o.items.push_back(line(s));
  return o;
}

// Keeps the sequence of the list, so one comparison checks both which orders were chosen and how
// they were sorted.
QStringList ids(const QList<Order>& orders) {
  QStringList out;
  for (const Order& o : orders) out.push_back(o.id);
  return out;
}

// The braces fill `ShowRules` by position: the station, the "all" view, then the flag that lets
// unpaid online collections through. Reordering those fields would change what these helpers ask
// for, and two swapped flags would still compile.
ShowRules live(const char* station = "") { return {QString::fromUtf8(station), false, false}; }
ShowRules all(const char* station = "") { return {QString::fromUtf8(station), true, false}; }

// The status at a station comes from its own entry if there is one. Without an entry, an order for
// a single station passes on its own status, while an order split over several stations counts as
// "received" at each of them.
TEST(KdsStationStatus, ByStationEntryAndLines) {
  Order split = order("a", "preparing", {"grill", "bar"});
  // Trimmed and in lower case both lines name the same station, so this is not a split order and
  // "preparing" holds at the grill.
  Order single = order("b", "preparing", {"grill", " Grill "});
  // Copied before the entry goes in, so `split` stays without one and the two differ only in that
  // entry.
  Order entry = split;
  entry.stationStatus.insert(QStringLiteral("grill"), QStringLiteral("ready"));
  Order blank = order("c", "accepted", {"", "kitchen"});
  // `line` made an empty string here; clearing turns it into a null one, which has to count as
  // "kitchen" too.
  blank.items[0].station.clear();
  struct Case {
    const Order* order;
    const char* station;
    const char* status;
  } cases[] = {
      {&split, "", "preparing"},        // no station: the order's own status
      {&split, "grill", "received"},    // two stations without an entry
      {&split, "bar", "received"},
      {&single, "grill", "preparing"},  // one station, however written
      {&entry, "GRILL ", "ready"},      // the entry, looked up in lower case
      {&entry, "bar", "received"},
      {&blank, "kitchen", "accepted"},  // an empty line station counts as "kitchen"
  };
  for (const Case& c : cases)
    EXPECT_EQ(stationStatusOf(*c.order, QString::fromUtf8(c.station)), QString::fromUtf8(c.status))
        << c.order->id.toStdString() << " at '" << c.station << "'";
}

// `shownOrders` writes the first meeting of a cancelled ticket into the `CancelledTickets` it is
// given, so the calls build on each other and their order matters. The 10 minutes run from that
// meeting, not from the order's creation: "fresh" is already 30 minutes old when first shown.
TEST(KdsFilter, CancelledTickets) {
  CancelledTickets tickets;
  const Order fresh = order("fresh", "cancelled", {"kitchen"}, 30);
  const Order old = order("old", "cancelled", {"kitchen"}, 6 * 60);
  Order undated = order("undated", "cancelled");
  undated.createdAt.reset();
  const QList<Order> feed{fresh, old, undated};

  // First met now: shown; 9 minutes later still shown; at 10 minutes gone.
  EXPECT_EQ(ids(shownOrders(feed, live(), kNow, tickets)), QStringList{"fresh"});
  // This second look must not renew the first meeting. If it did, a screen that keeps rebuilding
  // would never let the ticket go.
  EXPECT_EQ(ids(shownOrders(feed, live(), kNow.addSecs(9 * 60), tickets)), QStringList{"fresh"});
  EXPECT_TRUE(shownOrders(feed, live(), kNow.addSecs(10 * 60), tickets).isEmpty());
  // Created 6 hours ago, or without a creation time: never, and not remembered.
  EXPECT_EQ(tickets.seenCount(), 1);
  // The "all" view lists every cancelled order.
  EXPECT_EQ(ids(shownOrders(feed, all(), kNow.addSecs(10 * 60), tickets)).size(), 3);

  // A screen started afresh meets it again for another 10 minutes.
  CancelledTickets afresh;
  // The order is 40 minutes old by now, still under the 6 hours, so an empty memory takes this
  // moment as its first meeting.
  EXPECT_EQ(ids(shownOrders(feed, live(), kNow.addSecs(10 * 60), afresh)), QStringList{"fresh"});

  // A pulled ticket leaves the live view at once and stays in the "all" view.
  afresh.clear(QStringLiteral("fresh"), kNow.addSecs(11 * 60));
  // Only a minute has passed since `afresh` met the ticket, so it is the pull that hides it and
  // not the end of the 10 minutes.
  EXPECT_TRUE(shownOrders(feed, live(), kNow.addSecs(11 * 60), afresh).isEmpty());
  EXPECT_TRUE(ids(shownOrders(feed, all(), kNow.addSecs(11 * 60), afresh)).contains("fresh"));
}

TEST(KdsFilter, CancelledTicketsAreForgottenAfterSixHours) {
  CancelledTickets tickets;
  const QList<Order> feed{order("x", "cancelled", {"kitchen"}, 1)};
  // Called for its effect alone: it records the first meeting at `kNow`, from which the 6 hours
  // below are counted.
  shownOrders(feed, live(), kNow, tickets);
  tickets.clear(QStringLiteral("x"), kNow.addSecs(60));
  ASSERT_EQ(tickets.seenCount(), 1);
  ASSERT_EQ(tickets.clearedCount(), 1);
  // Pulling the ticket a minute later leaves the time of its first meeting as it was.
  ASSERT_EQ(tickets.firstMet(QStringLiteral("x")), kNow);

  // Exactly 6 hours on they are kept; a second more and both are gone, and the order, now older than 6 hours,
  // is not met again.
  shownOrders(feed, live(), kNow.addSecs(6 * 3600), tickets);
  EXPECT_EQ(tickets.seenCount(), 1);
  EXPECT_EQ(tickets.clearedCount(), 1);
  EXPECT_TRUE(shownOrders(feed, live(), kNow.addSecs(6 * 3600 + 1), tickets).isEmpty());
  EXPECT_EQ(tickets.seenCount(), 0);
  // The pull is only 5 h 59 min 1 s old at this point. Its mark goes together with the first
  // meeting, not 6 hours after the pull itself.
  EXPECT_EQ(tickets.clearedCount(), 0);

  // A day of cancellations, one a minute, never holds more than six hours of them.
  CancelledTickets day;
  for (int m = 0; m < 24 * 60; ++m) {
    const QDateTime now = kNow.addSecs(60 * m);
    // The byte array is a temporary that lives until the end of this statement, which is enough
    // because `order` copies the text into its own strings.
    Order o = order(QByteArray::number(m).constData(), "cancelled", {"kitchen"}, 0);
    o.createdAt = now;
    shownOrders({o}, live(), now, day);
    day.clear(o.id, now);
  }
  // With one ticket a minute and an age of exactly 6 hours still kept, the minutes m − 360 to m
  // remain, which makes 361 entries.
  EXPECT_LE(day.seenCount(), 6 * 60 + 1);
  EXPECT_LE(day.clearedCount(), 6 * 60 + 1);
}

// The orders from `unpaid` to `tillCollection` differ by one field each, so every row shows which
// condition lifts the wait: a status past "received", a source other than online, the flag in the
// rules, or the "all" view.
TEST(KdsFilter, LiveViewRules) {
  Order ready = order("ready", "preparing", {"grill", "bar"});
  ready.stationStatus.insert(QStringLiteral("grill"), QStringLiteral("ready"));
  Order unpaid = order("unpaid", "received");
  unpaid.orderType = QStringLiteral("collection");
  unpaid.source = QStringLiteral("online");
  unpaid.paymentStatus = QStringLiteral("unpaid");
  Order unpaidAccepted = unpaid;
  unpaidAccepted.id = QStringLiteral("unpaidAccepted");
  unpaidAccepted.status = QStringLiteral("accepted");
  Order tillCollection = unpaid;
  tillCollection.id = QStringLiteral("till");
  tillCollection.source = QStringLiteral("pos");
  Order none = order("none", "received", {"none", "none"});
  // An order without lines has to show. A plain "all lines are none" test is also true for an
  // empty list and would hide it.
  Order noLines = order("noLines", "received", {});
  struct Case {
    const Order* order;
    ShowRules rules;
    bool shows;
  } cases[] = {
      {&ready, live("grill"), false},  // this station is ready although the order is preparing
      {&ready, live("bar"), true},
      {&ready, live(), true},
      {&ready, live("pastry"), false},  // no line for the station
      {&ready, all("pastry"), false},
      {&unpaid, live(), false},  // unpaid online collection waits while received
      {&unpaid, ShowRules{{}, false, true}, true},
      {&unpaid, all(), true},
      {&unpaidAccepted, live(), true},
      {&tillCollection, live(), true},
      {&none, live(), false},  // every line "none": never
      {&none, all(), false},
      {&noLines, live(), true},
  };
  // None of the orders in this test is cancelled, so sharing one memory between the rows doesn't
  // let one row affect another.
  CancelledTickets tickets;
  for (const Case& c : cases)
    EXPECT_EQ(shows(*c.order, c.rules, kNow, tickets), c.shows)
        << c.order->id.toStdString() << " at '" << c.rules.station.toStdString() << "' all " << c.rules.all;

  // These statuses leave the live view without any time window, unlike "cancelled", and remain
  // listed in the "all" view.
  for (const char* status : {"ready", "delivered", "out_for_delivery", "refunded"}) {
    EXPECT_FALSE(shows(order("s", status), live(), kNow, tickets)) << status;
    EXPECT_TRUE(shows(order("s", status), all(), kNow, tickets)) << status;
  }
}

// The feed is in none of the expected sequences, so a sort that did nothing would fail. "undated"
// has only a "kitchen" line and therefore drops out at the grill.
TEST(KdsFilter, BothSorts) {
  Order undated = order("undated", "received");
  undated.createdAt.reset();
  // Created a minute ago, this is the newest order. It comes last among those being prepared when
  // no station is set, and last of all at the grill, where its status counts as "received".
  Order splitPreparing = order("split", "preparing", {"grill", "bar"}, 1);
  const QList<Order> feed{order("new10", "received", {"grill"}, 10), order("prep2", "preparing", {"grill"}, 2),
                          order("acc20", "accepted", {"grill"}, 20), order("prep9", "preparing", {"grill"}, 9),
                          undated,                                   splitPreparing};
  CancelledTickets tickets;
  // Live: being prepared first, then new and accepted ones, oldest first; no time counts as the earliest.
  EXPECT_EQ(ids(shownOrders(feed, live(), kNow, tickets)),
            (QStringList{"prep9", "prep2", "split", "undated", "acc20", "new10"}));
  // At the grill the split order counts as new.
  EXPECT_EQ(ids(shownOrders(feed, live("grill"), kNow, tickets)),
            (QStringList{"prep9", "prep2", "acc20", "new10", "split"}));
  // All: newest first.
  EXPECT_EQ(ids(shownOrders(feed, all(), kNow, tickets)),
            (QStringList{"split", "prep2", "prep9", "new10", "acc20", "undated"}));
}

TEST(KdsCard, StepsLabelsAndColours) {
  struct Case {
    const char* mine;
    const char* next;   // "" for none
    const char* label;  // of the step
    Argb stepColour;
    const char* statusLabel;
    Argb statusColour;
  } cases[] = {
      {"received", "preparing", "START", kAmber, "NEW", kGrey},
      {"accepted", "preparing", "START", kAmber, "ACCEPTED", kGrey},
      {"preparing", "ready", "READY", kGreen, "PREPARING", kAmber},
      {"ready", "", "", 0, "READY", kGreen},
      {"delivered", "", "", 0, "DONE", kGreen},
      {"out_for_delivery", "delivered", "DONE", kGreen, "OUT_FOR_DELIVERY", kGrey},
      {"cancelled", "", "", 0, "CANCELLED", kRed},
      {"weird", "", "", 0, "WEIRD", kGrey},
  };
  for (const Case& c : cases) {
    const auto step = next(QString::fromUtf8(c.mine));
    // An empty text in the row stands for no next step. Otherwise the assertion has to come before
    // the step is read, since reading an empty optional is undefined.
    if (*c.next) {
      ASSERT_TRUE(step) << c.mine;
      EXPECT_EQ(*step, (NextStep{c.next, c.label, c.stepColour})) << c.mine;
    } else {
      EXPECT_FALSE(step) << c.mine;
    }
    // Statuses without a word of their own are shown in capitals with the underscores kept, as
    // "weird" and "out_for_delivery" show, and in grey.
    EXPECT_EQ(statusLabel(QString::fromUtf8(c.mine)), QString::fromUtf8(c.statusLabel)) << c.mine;
    EXPECT_EQ(statusColor(QString::fromUtf8(c.mine)), c.statusColour) << c.mine;
  }
  // Two stations without an entry: "NEW" and START at both.
  const Order split = order("a", "preparing", {"grill", "bar"});
  // The order itself is "preparing", whose next step would be READY. The step has to come from
  // `mine`, the status at this station, for START to appear.
  for (const char* station : {"grill", "bar"}) {
    EXPECT_EQ(statusLabel(mine(split, station)), "NEW");
    EXPECT_EQ(next(mine(split, station))->label, "START");
  }
}

// Minutes are cut toward zero: 119 s is 1 and −59 s is 0, where rounding down would give −1. From
// a full day on only the days remain, so 1500 minutes, or 25 hours, reads "1d".
TEST(KdsCard, AgeAndItsColour) {
  struct Case {
    qint64 secondsAgo;
    qint64 mins;
    const char* age;
  } cases[] = {
      {59 * 60, 59, "59m"},     {61 * 60, 61, "1h 1m"}, {1500 * 60, 1500, "1d"}, {1439 * 60, 1439, "23h 59m"},
      {60 * 60, 60, "1h 0m"},   {119, 1, "1m"},         {-3 * 60, -3, "-3m"},    {-59, 0, "0m"},
      {2880 * 60, 2880, "2d"},
  };
  for (const Case& c : cases) {
    Order o = order("a", "received");
    o.createdAt = kNow.addSecs(-c.secondsAgo);
    EXPECT_EQ(mins(o, kNow), c.mins) << c.secondsAgo;
    EXPECT_EQ(age(mins(o, kNow)), QString::fromUtf8(c.age)) << c.secondsAgo;
  }
  Order undated = order("a", "received");
  undated.createdAt.reset();
  // A missing creation time counts as no age at all, so such a card starts at 0 minutes and its
  // clock text stays empty.
  EXPECT_EQ(mins(undated, kNow), 0);
  EXPECT_EQ(createdTime(undated), "");
  EXPECT_EQ(createdTime(undated, QTimeZone::systemTimeZone()), "");
  // The clock with the zone given reads as the formatter's, summer and winter.
  for (const QDateTime& at : {kNow, kNow.addDays(120).addSecs(37 * 60), kNow.addDays(240).addSecs(23 * 3600)}) {
    Order o = order("a", "received");
    o.createdAt = at;
    EXPECT_EQ(createdTime(o, QTimeZone::systemTimeZone()), createdTime(o)) << at.toString(Qt::ISODate).toStdString();
  }
  // Lines are for a station as `linesFor` finds them.
  Order lines = order("a", "received", {"grill", " Grill ", "bar", ""});
  for (const char* station : {"", "grill", "GRILL", "bar", "pastry"}) {
    qsizetype n = 0;
    // `isLineFor` adds 0 or 1 per line, so the count must equal the size of the list from
    // `linesFor`. If the two drifted apart, a card could treat a line as its own in one place and
    // not in another.
    for (const OrderItem& item : lines.items) n += isLineFor(item, station);
    EXPECT_EQ(n, lines.linesFor(station).size()) << station;
  }

  struct Colour {
    qint64 mins;
    Argb colour;
  } colours[] = {{-2, kGreen}, {7, kGreen}, {8, kAmber}, {14, kAmber}, {15, kRed}};
  // The limits belong to the later colour: green up to 7 minutes, amber from 8 to 14, red from 15.
  // An order dated slightly in the future stays green.
  for (const Colour& c : colours) EXPECT_EQ(ageColor(c.mins), c.colour) << c.mins;
}

// `std::nullopt` leaves the table or note unset, which is not the same as an empty text. The
// number B7-0042 lets the title cases show that only the part after the dash is used, zeros
// included.
Order placed(const char* type, const char* source, std::optional<const char*> tableNo, std::optional<const char*> note) {
  Order o = order("p", "received");
  o.orderNumber = QStringLiteral("B7-0042");
  o.orderType = QString::fromUtf8(type);
  o.source = QString::fromUtf8(source);
  if (tableNo) o.tableNumber = QString::fromUtf8(*tableNo);
  if (note) o.note = QString::fromUtf8(*note);
  return o;
}

TEST(KdsCard, TableTitlePlaceAndNote) {
  struct Case {
    Order order;
    const char* table;  // "" for none
    const char* title;
    const char* place;
    const char* note;       // "" for none
    const char* placeChip;  // "" for none
  } cases[] = {
      {placed("table", "pos", " 12 ", std::nullopt), "12", "Table 12", "Table 12", "", ""},
      {placed("table", "pos", "counter", std::nullopt), "", "#0042", "EAT IN", "", ""},
      {placed("table", "pos", "COUNTER", std::nullopt), "", "#0042", "EAT IN", "", ""},
      {placed("table", "pos", "?", std::nullopt), "", "#0042", "EAT IN", "", ""},
      {placed("collection", "online", "5", std::nullopt), "", "#0042", "COLLECTION", "", ""},
      {placed("Delivery", "online", "5", std::nullopt), "", "#0042", "DELIVERY", "", "DELIVERY"},
      {placed("takeaway", "kiosk", std::nullopt, "TAKEAWAY"), "", "#0042", "TAKEAWAY", "", ""},
      {placed("", "kiosk", std::nullopt, " eat in "), "", "#0042", "eat in", "", ""},
      {placed("", "kiosk", std::nullopt, std::nullopt), "", "#0042", "KIOSK", "", "KIOSK"},
      {placed("takeaway", "pos", std::nullopt, "ADD TO #0041"), "", "#0042", "ADD TO #0041", "ADD TO #0041",
       "ADD TO #0041"},
      {placed("collection", "pos", std::nullopt, "  no onions please "), "", "#0042", "no onions please",
       "no onions please", "no onions please"},
  };
  for (const Case& c : cases) {
    const std::string what = c.order.orderType.toStdString() + "/" + c.order.tableNumber.value_or("-").toStdString();
    // Only an order of type "table" has a table, and "counter" in any capitals or "?" doesn't
    // count as one. A collection that carries table number 5 therefore keeps its order number as
    // the title.
    EXPECT_EQ(table(c.order).value_or(QString()), QString::fromUtf8(c.table)) << what;
    EXPECT_EQ(title(c.order), QString::fromUtf8(c.title)) << what;
    EXPECT_EQ(place(c.order), QString::fromUtf8(c.place)) << what;
    // A note that only names the service, such as "TAKEAWAY" or " eat in ", is no note for the
    // kitchen, though `place` may still use its words. Other notes are trimmed and also take the
    // place of the order type there.
    EXPECT_EQ(orderNote(c.order).value_or(QString()), QString::fromUtf8(c.note)) << what;
    // The chip stays away where the place is a table, eat in, takeaway or a plain collection, and
    // appears for a delivery, a bare source or a real note.
    EXPECT_EQ(placeChip(c.order).value_or(QString()), QString::fromUtf8(c.placeChip)) << what;
  }
}

TEST(KdsCard, ServiceChip) {
  Order mixed = placed("collection", "pos", std::nullopt, std::nullopt);
  // The marks on the lines outweigh the order's type: one eat-in line makes this collection eat
  // in, and the second line, marked otherwise, gives the joint chip. Rows whose lines have no mark
  // set here are decided by type or note.
  mixed.items[0].eatIn = true;
  mixed.items.push_back(line("kitchen"));
  mixed.items[1].eatIn = false;
  Order away = placed("collection", "pos", std::nullopt, std::nullopt);
  away.items[0].eatIn = false;
  struct Case {
    Order order;
    bool eatIn;
    Chip chip;
  } cases[] = {
      {placed("table", "pos", "4", std::nullopt), true, {"EAT IN", kGreen}},
      {mixed, true, {"EAT IN + TAKE AWAY", kGreen}},
      {away, false, {"TAKE AWAY", kAmber}},
      {placed("delivery", "online", std::nullopt, std::nullopt), false, {"TAKE AWAY", kAmber}},
      {placed("", "kiosk", std::nullopt, "EAT IN"), true, {"EAT IN", kGreen}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eatIn(c.order), c.eatIn) << c.chip.text.toStdString();
    EXPECT_EQ(serviceChip(c.order), c.chip) << c.chip.text.toStdString();
  }
}

TEST(KdsCard, PickupRemovedLinesAndOptions) {
  Order o = order("a", "received");
  EXPECT_FALSE(pickupChip(o));
  o.details.edit().pickupAt = QDateTime(QDate(2026, 3, 2), QTime(9, 5), Qt::UTC);
  EXPECT_EQ(pickupChip(o).value_or(QString()), "09:05 PICKUP");

  // A removed line without a station shows at each station, so "Salt" is in all four rows, while
  // the others match whatever the capitals. The reason is added in brackets only if there is one.
  o.details.edit().removedLines = {RemovedLine{"Ann", "Chips", 2, "changed mind", "Grill"},
                    RemovedLine{"Ann", "Cola", 1, "", "bar"}, RemovedLine{"Bob", "Salt", 1, "", ""}};
  struct Case {
    const char* station;
    QStringList rows;
  } cases[] = {
      {"", {"−2× Chips  (changed mind)", "−1× Cola", "−1× Salt"}},
      {"grill", {"−2× Chips  (changed mind)", "−1× Salt"}},
      {"BAR", {"−1× Cola", "−1× Salt"}},
      {"pastry", {"−1× Salt"}},
  };
  for (const Case& c : cases) EXPECT_EQ(removedRows(removedHere(o, c.station)), c.rows) << c.station;

  const QList<MenuItem> menu{MenuItem::fromJson(Json{
      {"name", "Burger"},
      {"options", Json::array({Json{{"name", "Make it a meal"}}, Json{{"name", "Sauce"}}})}})};
  OrderItem item = line("kitchen");
  // While there are answered pairs the plain labels are not used, so "ignored" must not turn up in
  // the result.
  item.optionPairs = {{"Make it a meal", "None"}, {"Sauce", "None"}, {"Sauce", "Garlic"}};
  item.optionLabels = {"ignored"};
  EXPECT_EQ(optionsLine(item, menu), "None · Garlic");  // a meal question's refusal is quiet, a sauce's is not
  // The answers kept for a menu are the same, asked once or many times.
  QuietOptions kept(menu);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(optionsLine(item, kept), "None · Garlic");
  // Thousands of different answers pass through the same object, and the question after the loop
  // must still get the right reply. The capitals of the question's name don't matter there.
  for (int i = 0; i < 5000; ++i) EXPECT_FALSE(kept.quiet(QStringLiteral("Sauce"), QString::number(i)));
  EXPECT_TRUE(kept.quiet(QStringLiteral("make it a meal"), QStringLiteral("no")));
  item.optionPairs = {{"Make it a meal", "no"}};
  EXPECT_EQ(optionsLine(item, menu), "");
  // Without pairs the line falls back to the labels and leaves out the one marked with a pencil.
  item.optionPairs.clear();
  item.optionLabels = {"Large", "✎ extra hot", "Cheese"};
  EXPECT_EQ(optionsLine(item, menu), "Large · Cheese");

  EXPECT_EQ(lineAllergyChip(item), "");
  item.allergens = {"Nuts", "milk"};
  EXPECT_EQ(lineAllergyChip(item), "NUTS, MILK");
  // The seat number only becomes a prefix here; the allergens keep their sequence and are put in
  // capitals.
  item.seat = 2;
  EXPECT_EQ(lineAllergyChip(item), "P2 · NUTS, MILK");
  EXPECT_EQ(allergyBanner({"Nuts", "sesame"}), "ALLERGY: NUTS, SESAME");
}

TEST(KdsScreenWords, UndoModeWaitingAndLanes) {
  const Order o = order("a", "received");
  struct Undo {
    const char* to;
    const char* text;
  } undos[] = {{"preparing", "#a marked started"}, {"ready", "#a marked ready"},
               {"delivered", "#a marked done"},    {"cancelled", "#a marked cancelled"}};
  // The order number is WEB-a, and the bar shows the part after the dash, as the card's title
  // does.
  for (const Undo& u : undos) EXPECT_EQ(undoText(o, u.to), QString::fromUtf8(u.text)) << u.to;
  struct Count {
    qint64 secs;
    const char* label;
    bool live;
  } counts[] = {{0, "UNDO  60s", true}, {1, "UNDO  59s", true}, {59, "UNDO  1s", true},
                {60, "UNDO  0s", false}, {75, "UNDO  0s", false}, {-5, "UNDO  60s", true}};
  // The label counts 60 minus the seconds passed, held between 0 and 60: 75 s gives 0 and a clock
  // set back by 5 s gives 60. At exactly 60 s the label reads 0 and the undo is no longer live.
  for (const Count& c : counts) {
    EXPECT_EQ(undoLabel(c.secs), QString::fromUtf8(c.label)) << c.secs;
    EXPECT_EQ(undoLive(c.secs), c.live) << c.secs;
  }
  EXPECT_EQ(modeLabel(false, 4), "LIVE");
  EXPECT_EQ(modeLabel(true, 4), "ALL (4)");
  EXPECT_EQ(modeLabel(true, 0), "ALL");
  // 8 orders with 5 on screen leave 3 waiting; with none left over the text is empty, not "+0".
  EXPECT_EQ(waitingText(8, 5), "+3 waiting");
  EXPECT_EQ(waitingText(5, 5), "");

  // Auto → 3 → 4 → 5 → Auto; a chosen 1 or 2 goes up by one.
  int setting = 0;
  QStringList entries;
  // Each round notes the entry before stepping on, so five rounds cover Auto, 3, 4, 5 and the
  // return to Auto.
  for (int i = 0; i < 5; ++i) {
    entries.push_back(lanesEntry(setting));
    setting = nextLaneSetting(setting);
  }
  EXPECT_EQ(entries, (QStringList{"Tickets on screen: Auto", "Tickets on screen: 3", "Tickets on screen: 4",
                                  "Tickets on screen: 5", "Tickets on screen: Auto"}));
  EXPECT_EQ(nextLaneSetting(1), 2);
  EXPECT_EQ(nextLaneSetting(2), 3);
}

TEST(KdsStaffGate, Rules) {
  // The name matters only while sign-in is on; then an empty one keeps the gate shut.
  EXPECT_TRUE(gateOpen(false, QString()));  // sign-in off opens at once
  EXPECT_FALSE(gateOpen(true, QString()));
  EXPECT_TRUE(gateOpen(true, QStringLiteral("Ann")));

  struct Avatar {
    const char* name;
    const char* letter;
  } avatars[] = {{"", "?"}, {"ann", "A"}, {"Émile", "É"}, {"😀 Sam", "😀"}};
  // The emoji takes two UTF-16 units in a `QString`, so taking just the first unit would cut it in
  // half. An empty name gives "?", and capitals must work beyond ASCII.
  for (const Avatar& a : avatars) EXPECT_EQ(avatarLetter(QString::fromUtf8(a.name)), QString::fromUtf8(a.letter));

  EXPECT_EQ(kGateHeading, "Who is on the pass?");
  EXPECT_EQ(kGateSubheading, "Pick your name, then your PIN.");
  EXPECT_EQ(kGateEmptyRoster, "No kitchen staff in the roster yet — add them in the web panel under Staff.");
}

}  // namespace
}  // namespace tavrin::kds
