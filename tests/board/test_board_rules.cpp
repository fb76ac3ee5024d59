// The Orders tab's rules as tables: waits and heat, the advance step (which stations one tap moves), lanes and
// list rows, stamps, today's history with each server's takings, the orders paid together, which orders the tab
// shows, the working strip, "… ago" and the hub link dot; and bad input that must neither crash nor mislead.
#include "board_orders.h"

#include "core/domain/order_rules.h"
#include "roles/terminal/board/board_rules.h"
#include "roles/terminal/board/board_view.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The one reading of the clock that waits, ages and "today" are measured from, so results never
// depend on when the tests run.
const QDateTime kNow = boardNoon();

// A positive number of seconds puts the order in the past, a negative one in the future. One
// kitchen station carries the status, so no second station can pull the order's stage elsewhere.
Order createdAgo(int seconds, const QString& status = QStringLiteral("received")) {
  return boardOrder("o", {{"kitchen", status}}, kNow.addSecs(-seconds));
}

// The advance rules take station rows, not orders, so this goes through the same stationRows()
// that the bad input test calls directly.
QList<StationRow> rows(std::initializer_list<QPair<QString, QString>> stations) {
  return kitchen_summary::stationRows(boardOrder("o", stations));
}

// Waits count in whole minutes, and the border steps up at 5, 10, 15 and 25 of them. So 24 min 59
// s is 24 minutes and keeps the colour of the 15 minute step, and one second more moves it to the
// next. Delivered, cancelled and out for delivery stay plain even after 90 minutes.
TEST(BoardRules, HeatByWaitAndStatus) {
  struct Case {
    int seconds;
    const char* status;
    orders::Argb border;
    double width;
  } cases[] = {
      {4 * 60 + 59, "received", 0xFFE6E3DE, 1.0}, {5 * 60, "accepted", 0xFFF59E0B, 2.0},
      {10 * 60, "preparing", 0xFFF97316, 2.5},    {15 * 60, "ready", 0xFFEF4444, 3.0},
      {24 * 60 + 59, "ready", 0xFFEF4444, 3.0},   {25 * 60, "received", 0xFFDC2626, 3.5},
      {90 * 60, "delivered", 0xFFE6E3DE, 1.0},    {90 * 60, "cancelled", 0xFFE6E3DE, 1.0},
      {90 * 60, "out_for_delivery", 0xFFE6E3DE, 1.0},
      {-30 * 60, "received", 0xFFE6E3DE, 1.0},  // created in the future
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 s %2").arg(c.seconds).arg(c.status).toStdString());
    const orders::Heat h = orders::heat(createdAgo(c.seconds, c.status), kNow);
    EXPECT_EQ(h.border, c.border);
    EXPECT_EQ(h.width, c.width);
    // Hot has no column of its own in the table: it must agree with the width, where 1.0 is the
    // plain border and anything wider is hot.
    EXPECT_EQ(h.hot(), c.width > 1);
    // The same from the status and the wait worked out in UTC, as the board's rows do.
    const Order o = createdAgo(c.seconds, c.status);
    // Both instants are converted, so the minutes between them must not change. A wait taken from
    // local clock readings instead would drift by the UTC offset.
    EXPECT_EQ(orders::heat(o.status, orders::waitMins(o.createdAt->toUTC(), kNow.toUTC())), h);
  }
  // An order without a creation time counts as waiting 0 minutes, which keeps it below the first
  // heat step instead of making it look very old.
  Order timeless = createdAgo(0);
  timeless.createdAt.reset();
  EXPECT_EQ(orders::waitMins(timeless, kNow), 0);
  EXPECT_FALSE(orders::heat(timeless, kNow).hot());
  // A creation time ten minutes ahead gives 0, not -10. rowAge() differs here: it keeps the minus
  // sign.
  EXPECT_EQ(orders::waitMins(createdAgo(-600), kNow), 0);
}

// The hour form starts at exactly 60 minutes and keeps its zero, "1h 0m". ageLabel() does not
// clamp, so a negative age shows as "-2m".
TEST(BoardRules, WaitAndAgeLabels) {
  struct Case {
    int minutes;
    const char* label;
  } cases[] = {{0, "0m"}, {59, "59m"}, {60, "1h 0m"}, {125, "2h 5m"}, {-2, "-2m"}};
  for (const Case& c : cases) EXPECT_EQ(orders::ageLabel(c.minutes), c.label) << c.minutes;
  // 125 minutes and 30 seconds are 7530 s, or 125 whole minutes: the half minute is dropped, not
  // rounded up, leaving 2 h and 5 min.
  EXPECT_EQ(orders::waitLabel(createdAgo(125 * 60 + 30), kNow), "2h 5m");
}

// The station furthest behind sets the target, and the stations at its stage move together.
// Received and accepted are one stage, so a kitchen accepted beside a bar received both go to
// preparing. Cancelled stations are passed over, and when nothing is left to move there is no
// target. With the kitchen preparing and the grill ready, the kitchen alone moves and the grill
// waits for it.
TEST(BoardRules, TheAdvanceStepMovesExactlyTheLeastAdvancedStage) {
  struct Case {
    const char* name;
    std::initializer_list<QPair<QString, QString>> stations;
    const char* target;  // "" none
    QStringList moved;
    const char* label;
    bool green;
  } cases[] = {
      {"kitchen received, bar preparing", {{"kitchen", "received"}, {"bar", "preparing"}}, "preparing", {"kitchen"},
       "START", false},
      {"both ready", {{"kitchen", "ready"}, {"bar", "ready"}}, "delivered", {"bar", "kitchen"}, "DONE", true},
      {"kitchen accepted, bar received", {{"kitchen", "accepted"}, {"bar", "received"}}, "preparing",
       {"bar", "kitchen"}, "START", false},
      {"both received", {{"kitchen", "received"}, {"bar", "received"}}, "preparing", {"bar", "kitchen"}, "START",
       false},
      {"kitchen cancelled", {{"kitchen", "cancelled"}, {"bar", "received"}}, "preparing", {"bar"}, "START", false},
      {"preparing to ready", {{"kitchen", "preparing"}, {"grill", "ready"}}, "ready", {"kitchen"}, "READY", true},
      {"all cancelled", {{"kitchen", "cancelled"}, {"bar", "cancelled"}}, "", {}, "", false},
      {"all delivered", {{"kitchen", "delivered"}, {"bar", "delivered"}}, "", {}, "", false},
      {"an unknown word ranks lowest", {{"bar", "pending_payment"}, {"kitchen", "preparing"}}, "", {}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<StationRow> r = rows(c.stations);
    const auto target = orders::advanceTarget(r);
    // An empty target in the table means that no step exists. The remaining columns have no
    // meaning for such a row, and the checks below would dereference an empty optional, so the
    // loop goes on to the next case.
    if (!*c.target) {
      EXPECT_FALSE(target.has_value());
      continue;
    }
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(*target, c.target);
    // The target comes from the same rows, and the stations are found by working back from it: for
    // "preparing" these are the ones still received or accepted. The names come out alphabetically
    // even where the table gives the kitchen first.
    EXPECT_EQ(orders::advanceStations(r, *target), c.moved);
    EXPECT_EQ(orders::advanceLabel(*target), c.label);
    EXPECT_EQ(orders::advanceIsGreen(*target), c.green);
  }
  // No stations at all is treated like nothing left to move.
  EXPECT_FALSE(orders::advanceTarget({}).has_value());
  // A status without a button word of its own falls back to the status in capitals.
  EXPECT_EQ(orders::advanceLabel("collected"), "COLLECTED");
  EXPECT_EQ(orders::closeTitle(boardOrder("7", {{"kitchen", "ready"}})), "Close T-7?");
}

// A status entered twice is stamped once, with its first time: preparing at 09:05 and again at
// 09:07 gives "started 09:05". Statuses that are not a kitchen step, such as paid, leave no stamp.
TEST(BoardRules, StampsTellTheFirstStepOfEachStatus) {
  Order o = boardOrder("s", {{"kitchen", "ready"}});
  const QDate d = kNow.date();
  // The entries are not in time order: ready comes first here, yet the stamps must read rung,
  // started, ready.
  o.history = {{QDateTime(d, QTime(9, 20)), std::nullopt, "ready"},
               {QDateTime(d, QTime(9, 5)), std::nullopt, "preparing"},
               {QDateTime(d, QTime(9, 2)), std::nullopt, "received"},
               {QDateTime(d, QTime(9, 7)), std::nullopt, "preparing"},
               {QDateTime(d, QTime(9, 8)), std::nullopt, "paid"}};
  EXPECT_EQ(orders::stamps(o), "rung 09:02  ·  started 09:05  ·  ready 09:20");
  // No received entry is set here, so the rung time falls back to the creation time. Once that is
  // cleared too, the text is empty and not a label without a time.
  Order fresh = boardOrder("f", {{"kitchen", "received"}}, QDateTime(d, QTime(8, 4)));
  EXPECT_EQ(orders::stamps(fresh), "rung 08:04");
  fresh.createdAt.reset();
  EXPECT_EQ(orders::stamps(fresh), "");
}

TEST(BoardRules, TileTexts) {
  Order o = boardOrder("n", {{"kitchen", "received"}});
  // The tile adds up quantities, so this single line reads "3 items". The history row's text
  // further down counts lines, so the same order ends in "1 item" there.
  o.items[0].quantity = 3;
  o.takenBy = "Ada";
  EXPECT_EQ(orders::tileItems(o), "3 items · Ada");
  EXPECT_EQ(orders::rowLine(o).section(" · ", -1), "1 item");
  // A note that merely repeats how the order is taken is hidden, whatever its case and the spaces
  // around it. An empty note gives an empty text, without the "Note: " prefix.
  for (const char* hidden : {"take away", " Take Away ", "EAT IN", "collection", "takeaway", ""}) {
    o.note = hidden;
    EXPECT_EQ(orders::tileNote(o), "") << hidden;
  }
  o.note = "  no onions  ";
  EXPECT_EQ(orders::tileNote(o), "Note: no onions");
  o.details.edit().pickupAt = QDateTime(kNow.date(), QTime(7, 5), Qt::UTC);
  o.tableNumber = "4";
  EXPECT_EQ(orders::orderTypeLabel(o), "Table 4 · 07:05");

  // An option that is both a label and a priced option is written once, with its price. The
  // zero-priced "✎" entry is left out although it stands in both lists, and a removed ingredient
  // gets "no " before it.
  OrderItem line;
  line.optionLabels = {"Large", "✎ warm"};
  line.pricedOptions = {{"Large", 0.5}, {"✎ warm", 0}};
  line.removedLabels = {"cheese"};
  EXPECT_EQ(orders::lineDetail(line), "Large +£0.50 · no cheese");
  EXPECT_EQ(orders::lineDetail(OrderItem{}), "");
}

// Station names match whatever their case, and pastry and bakery share a colour. An empty or
// unlisted name gets a common default colour, so a new station needs no entry here to be drawn.
TEST(BoardRules, StationColoursAndStages) {
  struct Case {
    const char* station;
    orders::Argb colour;
  } colours[] = {{"Kitchen", 0xFFEA580C}, {"BAR", 0xFF7C3AED}, {"grill", 0xFFB91C1C}, {"Pastry", 0xFFDB2777},
                 {"bakery", 0xFFDB2777}, {"", 0xFF0891B2},     {"pizza oven", 0xFF0891B2}};
  for (const Case& c : colours) EXPECT_EQ(orders::stationColor(c.station), c.colour) << c.station;
  // An unknown status reads WAITING, the same as received, so a strip never goes without a word.
  struct Stage {
    const char* status;
    const char* word;
  } stages[] = {{"preparing", "PREPARING"}, {"ready", "READY"}, {"delivered", "SERVED"},
                {"cancelled", "VOID"},      {"received", "WAITING"}, {"whatever", "WAITING"}};
  for (const Stage& s : stages) EXPECT_EQ(orders::stationStage(s.status).word, s.word) << s.status;
}

// An order stands in each lane where one of its stations has work: "split" is in the second lane
// for its kitchen and in the third for its bar. "new" has two stations in one lane and still gets
// a single tile. Cancelled and out for delivery orders are in no lane. The list has one row per
// order, and leaves out the served one that the third lane still shows.
TEST(BoardRules, LanesAndListRows) {
  const auto& lanes = orders::lanes();
  const QList<Order> board = {
      boardOrder("split", {{"kitchen", "preparing"}, {"bar", "ready"}}),
      boardOrder("served", {{"kitchen", "delivered"}}),
      boardOrder("void", {{"kitchen", "cancelled"}}),
      boardOrder("away", {{"kitchen", "out_for_delivery"}}),
      boardOrder("new", {{"kitchen", "received"}, {"bar", "accepted"}}),
  };
  auto idsIn = [&](const orders::Lane& lane) {
    QStringList ids;
    for (const auto& r : board::tileRows(board, lane, kNow)) ids << r.key;
    return ids;
  };
  EXPECT_EQ(idsIn(lanes[0]), QStringList({"new"}));
  EXPECT_EQ(idsIn(lanes[1]), QStringList({"split"}));
  EXPECT_EQ(idsIn(lanes[2]), QStringList({"split", "served"}));
  QStringList listed;
  for (const auto& r : board::listRows(board, kNow)) listed << r.key;
  EXPECT_EQ(listed, QStringList({"split", "new"}));

  // Each tile shows the stations at its lane's stages only.
  const auto preparing = board::tileRows(board, lanes[1], kNow);
  // A row's values have no names: each sits at the position its role has in tileRoles(), so a
  // value is looked up through indexOf() and survives a reordering of the roles.
  const QVariantList strips = preparing[0].values[board::tileRoles().indexOf("strips")].toList();
  ASSERT_EQ(strips.size(), 1);
  EXPECT_EQ(strips[0].toMap()["name"].toString(), "KITCHEN");
  // All served: in "TO SERVE" with no button.
  const auto served = board::tileRows(board, lanes[2], kNow);
  // Index 1 is "served", because the lane keeps the order of the board and "split" comes before
  // it.
  EXPECT_FALSE(served[1].values[board::tileRoles().indexOf("canAdvance")].toBool());

  // A row is late from 12 whole minutes, so 11 min 59 s is not late yet. A creation time 150 s
  // ahead is cut towards zero to -2 and shown as such, not clamped as waitMins() does.
  struct Age {
    int seconds;
    bool late;
    const char* label;
  } ages[] = {{11 * 60 + 59, false, "11m"}, {12 * 60, true, "12m"}, {-150, false, "-2m"}, {61 * 60, true, "1h 1m"}};
  for (const Age& a : ages) {
    const auto age = orders::rowAge(createdAgo(a.seconds), kNow);
    ASSERT_TRUE(age.has_value());
    EXPECT_EQ(orders::rowLate(age), a.late) << a.seconds;
    EXPECT_EQ(orders::ageLabel(*age), a.label) << a.seconds;
    EXPECT_EQ(orders::rowAge(createdAgo(a.seconds).createdAt->toUTC(), kNow.toUTC()), age) << a.seconds;
  }
  Order timeless = createdAgo(0);
  timeless.createdAt.reset();
  // Here a missing creation time gives no age at all rather than 0, and an absent age is never
  // late.
  EXPECT_FALSE(orders::rowAge(timeless, kNow).has_value());
  EXPECT_FALSE(orders::rowLate(std::nullopt));
  EXPECT_EQ(orders::rowStatusWord("received"), "WAITING");
  EXPECT_EQ(orders::rowStatusWord("ready"), "READY");
  EXPECT_EQ(orders::rowStatusColour("ready", false), 0xFF2E7D32u);
  EXPECT_EQ(orders::rowStatusColour("ready", true), 0xFFB91C1Cu);
  EXPECT_EQ(orders::rowStatusColour("preparing", false), 0xFF854F0Bu);
  EXPECT_EQ(orders::rowStatusColour("accepted", false), 0xFF0C447Cu);
}

// Builds a served and paid order. Table, payment status and payment time are what paidTogether()
// groups by, so a case that must not group changes one of them.
Order paidAt(const QString& id, const QString& table, const QDateTime& at, double total = 10) {
  Order o = boardOrder(id, {{"kitchen", "delivered"}});
  o.tableNumber = table;
  o.paymentStatus = "paid";
  o.paidAt = at;
  o.total = total;
  return o;
}

TEST(BoardRules, HistoryServersChipsAndFilter) {
  auto by = [](const QString& id, std::optional<QString> server, double total) {
    Order o = boardOrder(id, {{"kitchen", "delivered"}});
    o.takenBy = server;
    o.total = total;
    return o;
  };
  const QList<Order> oneNamed = {by("1", "Ada", 5), by("2", std::nullopt, 7)};
  // One named server beside unnamed orders leaves nothing worth filtering, so the chips stay
  // hidden. With a filter set they must show all the same, or there would be no chip to tap to
  // take it off.
  EXPECT_FALSE(orders::chipRowShown(orders::serverTotals(oneNamed), std::nullopt));
  EXPECT_TRUE(orders::chipRowShown(orders::serverTotals(oneNamed), QStringLiteral("Ada")));

  // Names are trimmed before adding up: "Ada" and "Ada " make one server with two orders and 5 + 4
  // = 9. A name of spaces alone counts under "Unassigned", as a missing one would not name anybody
  // either.
  const QList<Order> day = {by("1", "Ada", 5), by("2", "Bo", 8), by("3", "Ada ", 4), by("4", "  ", 1)};
  const auto totals = orders::serverTotals(day);
  ASSERT_EQ(totals.size(), 3);
  EXPECT_EQ(totals[0], (orders::ServerTotal{"Ada", 2, 9}));
  EXPECT_EQ(totals[1], (orders::ServerTotal{"Bo", 1, 8}));
  EXPECT_EQ(totals[2], (orders::ServerTotal{"Unassigned", 1, 1}));
  EXPECT_TRUE(orders::chipRowShown(totals, std::nullopt));
  // The filter compares trimmed names as well. Otherwise the list would show one order while the
  // chip for Ada counts two.
  EXPECT_EQ(orders::listedOrders(day, QStringLiteral("Ada")).size(), 2);
  EXPECT_TRUE(orders::listedOrders(day, QStringLiteral("Cy")).isEmpty());

  // An empty chip stands for everyone. Tapping the chosen server again clears the filter just as
  // the everyone chip does, and tapping another server switches straight over.
  struct Tap {
    std::optional<QString> filter, chip, after;
  } taps[] = {{std::nullopt, "Ada", "Ada"}, {"Ada", "Ada", std::nullopt}, {"Ada", std::nullopt, std::nullopt},
              {"Ada", "Bo", "Bo"}};
  for (const Tap& t : taps) EXPECT_EQ(orders::filterAfterTap(t.filter, t.chip), t.after);

  const QVariantList chips = board::staffChips(day, QStringLiteral("Bo"), "GBP");
  // The everyone chip comes first and the three servers follow in the order of the totals, which
  // puts Bo at index 2. Its sum is 5 + 8 + 4 + 1 = 18.
  ASSERT_EQ(chips.size(), 4);
  EXPECT_EQ(chips[0].toMap()["sums"].toString(), "4 · £18.00");  // everyone, while the list shows Bo's only
  EXPECT_FALSE(chips[0].toMap()["selected"].toBool());
  EXPECT_TRUE(chips[2].toMap()["selected"].toBool());
  EXPECT_EQ(orders::orderCount(1), "1 order");
  EXPECT_EQ(orders::orderCount(3), "3 orders");
}

// Received and delivered are ordinary steps and get no chip. An unknown status is shown as its own
// word in grey, so it stays visible instead of vanishing.
TEST(BoardRules, StatusChips) {
  EXPECT_FALSE(orders::statusUi("received").has_value());
  EXPECT_FALSE(orders::statusUi("delivered").has_value());
  struct Case {
    const char* status;
    const char* label;
    orders::Argb colour;
  } cases[] = {{"out_for_delivery", "On the way", 0xFF1D4ED8}, {"pending_payment", "Awaiting payment", 0xFFB45309},
               {"refunded", "Refunded", 0xFFB91C1C},            {"weird", "weird", 0xFF6B7280}};
  for (const Case& c : cases) {
    const auto ui = orders::statusUi(c.status);
    ASSERT_TRUE(ui.has_value()) << c.status;
    EXPECT_EQ(ui->label, c.label);
    EXPECT_EQ(ui->colour, c.colour);
  }
}

// Orders group when they share a real table, are paid and were paid at nearly the same time.
// "Counter" and "?" name no single table, so equal times there do not join them. An unpaid order
// stands alone even with a payment time set.
TEST(BoardRules, PaidTogether) {
  // Five seconds past the minute leaves room for the order paid 30 seconds later to fall at
  // 12:40:35, inside the same minute.
  const QDateTime minute(kNow.date(), QTime(12, 40, 5));
  Order unpaid = paidAt("u", "5", minute);
  unpaid.paymentStatus = "unpaid";
  const QList<Order> list = {paidAt("a", "5", minute),       paidAt("c1", "Counter", minute),
                             paidAt("b", "5", minute.addSecs(30)), paidAt("c2", "Counter", minute), unpaid,
                             paidAt("lone", "7", minute),    paidAt("q", "?", minute), paidAt("q2", "?", minute)};
  QStringList shape;
  for (const auto& entry : orders::paidTogether(list)) {
    QStringList ids;
    for (const Order& o : entry) ids << o.id;
    shape << ids.join("+");
  }
  // The group takes the place of its first order, so "b" moves up beside "a" past the counter
  // order between them. The others keep their places.
  EXPECT_EQ(shape, QStringList({"a+b", "c1", "c2", "u", "lone", "q", "q2"}));

  // Three of table 4 paid together are one header with three rows; the history says so.
  QList<Order> four = {paidAt("x", "4", minute, 10), paidAt("y", "4", minute, 12.5), paidAt("z", "4", minute, 3)};
  four[0].paymentMethod = "card";
  // Same table, but paid an hour later, so it stays outside the group and its 10 is not in the
  // group's sum.
  four << paidAt("w", "4", minute.addSecs(3600));
  const auto rows = board::historyRows(four, "GBP");
  // One header, three grouped rows and the lone order make five. The header's sum is 10 + 12.50 +
  // 3 = 25.50, row 3 closes the group and row 4 belongs to none.
  ASSERT_EQ(rows.size(), 5u);
  const auto& roles = board::historyRoles();
  EXPECT_EQ(rows[0].values[roles.indexOf("kind")].toString(), "group");
  EXPECT_EQ(rows[0].values[roles.indexOf("groupTitle")].toString(), "Table 4 · paid together · Card · 12:40");
  EXPECT_EQ(rows[0].values[roles.indexOf("groupSum")].toString(), "3 orders · £25.50");
  EXPECT_TRUE(rows[3].values[roles.indexOf("groupEnd")].toBool());
  EXPECT_FALSE(rows[4].values[roles.indexOf("inGroup")].toBool());
}

// An order can be in the pending list and in the feed at once. "lan-1" and "cloud-1" share a
// client order id, and the feed's copy wins; "cloud-2" is in both lists under one id and shows
// once.
TEST(BoardRules, WhichOrdersTheTabShows) {
  Order local = boardOrder("lan-1", {{"kitchen", "received"}}, kNow.addSecs(-30));
  local.clientOrderId = "cid-1";
  Order taken = boardOrder("cloud-1", {{"kitchen", "accepted"}}, kNow.addSecs(-30));
  taken.clientOrderId = "cid-1";
  Order other = boardOrder("lan-2", {{"kitchen", "received"}}, kNow.addSecs(-600));
  other.clientOrderId = "cid-2";
  Order sameId = boardOrder("cloud-2", {{"kitchen", "received"}}, kNow.addSecs(-20));
  Order empty = boardOrder("empty", {{"kitchen", "ready"}});
  // Without items there is nothing to make, so this order is missing from the active view although
  // its status is ready. The day's history still lists it.
  empty.items.clear();
  Order timeless = boardOrder("timeless", {{"kitchen", "preparing"}}, std::nullopt);
  Order yesterday = boardOrder("old", {{"kitchen", "delivered"}}, kNow.addDays(-1));
  Order done = boardOrder("done", {{"kitchen", "delivered"}}, kNow.addSecs(-7200));
  const QList<Order> pending = {local, other, sameId};
  const QList<Order> feed = {timeless, taken, empty, yesterday, done, sameId};

  auto ids = [](const QList<Order>& list) {
    QStringList out;
    for (const Order& o : list) out << o.id;
    return out;
  };
  // The active view runs from the oldest, "lan-2" at 600 s, to the newest, and the order without a
  // creation time goes last instead of being lost.
  EXPECT_EQ(ids(orders::chooseOrders(pending, feed, "active", kNow, 4)),
            QStringList({"lan-2", "cloud-1", "cloud-2", "timeless"}));
  // History runs the other way, newest first, and takes the served order from two hours ago. An
  // order without a creation time cannot be placed in a day and is left out, as is yesterday's.
  EXPECT_EQ(ids(orders::chooseOrders(pending, feed, "all", kNow, 4)),
            QStringList({"cloud-2", "cloud-1", "empty", "lan-2", "done"}));
}

// While attached, up to 2 queued changes stay silent, 3 show the strip and 25 turn it red. Refused
// changes come before everything else: with 2 of them, neither the 40 queued nor the missing hub
// is mentioned. Detached, the strip shows even with nothing queued, and adds a count as low as 2.
TEST(BoardRules, TheWorkingStrip) {
  struct Case {
    int queued, aside;
    bool attached, shown, red;
    const char* text;
  } cases[] = {
      {2, 0, true, false, false, ""},
      {3, 0, true, true, false, "3 change(s) waiting to be sent."},
      {24, 0, true, true, false, "24 change(s) waiting to be sent."},
      {25, 0, true, true, true, "25 changes have not reached the records. The kitchen may not be seeing these."},
      {0, 0, false, true, false, "Working on this till alone — not attached to the shop hub."},
      {2, 0, false, true, false, "Working on this till alone — not attached to the shop hub. 2 waiting."},
      {0, 1, true, true, true, "1 change(s) the records would not take. Check those orders before they go out."},
      {40, 2, false, true, true, "2 change(s) the records would not take. Check those orders before they go out."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const orders::Strip s = orders::workingStrip(c.queued, c.aside, c.attached);
    EXPECT_EQ(s.shown, c.shown);
    EXPECT_EQ(s.red, c.red);
    EXPECT_EQ(s.text, c.text);
  }
}

// Less than a full minute reads "just now", and so does a time in the future, so clocks that
// disagree never give a negative age. The count of displays appears only in the master's title.
TEST(BoardRules, DisplaysDialogAndTheDot) {
  EXPECT_EQ(orders::ago(kNow.addSecs(-59), kNow), "just now");
  EXPECT_EQ(orders::ago(kNow.addSecs(-5 * 60), kNow), "5m ago");
  EXPECT_EQ(orders::ago(kNow.addSecs(-61 * 60), kNow), "1h 1m ago");
  EXPECT_EQ(orders::ago(kNow.addSecs(600), kNow), "just now");
  EXPECT_EQ(orders::displaysTitle(true, 0), "Connected displays (0)");
  EXPECT_EQ(orders::displaysTitle(false, 3), "Not the branch master");

  // Hosting decides before the link does, so a hosting till reads HUB and not LAN. With neither,
  // the third flag picks between the two labels that are not blue.
  struct Case {
    bool hosting, linked, master;
    bool blue;
    const char* label;
  } cases[] = {{true, true, false, true, "HUB"},
               {false, true, true, true, "LAN"},
               {false, false, false, false, "ON ITS OWN"},
               {false, false, true, false, "OFFLINE"}};
  for (const Case& c : cases) {
    const orders::Dot d = orders::connectionDot(c.hosting, c.linked, c.master, 3);
    EXPECT_EQ(d.blue, c.blue) << c.label;
    EXPECT_EQ(d.flashing, c.blue) << c.label;
    EXPECT_EQ(d.label, c.label);
  }
  EXPECT_EQ(orders::connectionDot(true, true, false, 3).tooltip, "This machine IS the hub — 3 screen(s) attached");
  EXPECT_EQ(orders::connectionDot(false, false, true, 0).tooltip,
            "On its own: orders are held here until the hub answers");
  // The narrow layout ends at 520 exactly, which already counts as wide.
  EXPECT_TRUE(orders::narrow(519));
  EXPECT_FALSE(orders::narrow(520));
}

// Puts an empty station, "none", a 200 character name with an unknown status, a very long note and
// hundreds of lines into one order, created five years ahead.
TEST(BoardRules, BadInputNeitherCrashesNorMisleads) {
  Order odd = boardOrder("odd", {{"", "received"}, {"none", "received"}, {QString(200, 'x'), "mystery"}});
  odd.note = QString(10000, 'n');
  for (int i = 0; i < 300; ++i) odd.items << odd.items.front();
  odd.createdAt = kNow.addYears(5);
  const QList<Order> list = {odd, Order{}};
  // The rows are thrown away: here it is enough that building them returns, also for the
  // default-made order that has nothing filled in.
  for (const auto& lane : orders::lanes()) board::tileRows(list, lane, kNow);
  board::listRows(list, kNow);
  board::historyRows(list, "GBP");
  EXPECT_EQ(orders::waitMins(odd, kNow), 0);
  // A line without a station is the kitchen's, "none" has no row, and a stage of an unknown word never moves.
  const QList<StationRow> rows = kitchen_summary::stationRows(odd);
  ASSERT_EQ(rows.size(), 2);
  // An unknown status does not block a station that is still received. Beside a kitchen already
  // preparing it does, as the advance table shows, because the unknown one then ranks behind it
  // and has no next step.
  EXPECT_EQ(orders::advanceTarget(rows), QStringLiteral("preparing"));
  EXPECT_EQ(orders::advanceStations(rows, "preparing"), QStringList({"kitchen"}));
  // About two thousand years are over 60 billion seconds, more than a 32-bit int holds, but only
  // about a billion minutes, which fit. The seconds must be counted in a wider type, or the wait
  // could turn negative and the order look fresh.
  Order far = odd;
  far.createdAt = QDateTime(QDate(1, 1, 1), QTime(0, 0));
  EXPECT_GT(orders::waitMins(far, kNow), 0);
  EXPECT_TRUE(orders::heat(far, kNow).hot());
}

}  // namespace

namespace {

// What is kept is looked up for an order but must follow its content. If the id alone decided, the
// next copy would still show the old strips and note. Strips are held per lane, and a lane where
// no station has work holds an invalid value.
TEST(BoardViews, WhatIsKeptOfAnOrderFollowsEveryNewVersionOfIt) {
  board::OrderViews views;
  Order o = boardOrder("v", {{"kitchen", "received"}, {"bar", "received"}});
  EXPECT_TRUE(views.of(o).strips[0].isValid());
  EXPECT_FALSE(views.of(o).strips[1].isValid());
  // The feed's next copy: the kitchen is preparing, and a note came.
  Order next = o;
  next.stationStatus.insert("kitchen", "preparing");
  next.note = "no salt";
  EXPECT_TRUE(views.of(next).strips[1].isValid());
  EXPECT_EQ(views.of(next).note.toString(), "Note: no salt");
  Order moreLines = next;
  // Two lines, one for each station, and a copy of the first make three items. The count has to
  // follow although status and note are unchanged.
  moreLines.items << moreLines.items.front();
  EXPECT_EQ(views.of(moreLines).items.toString(), "3 items");
  // Orders not named here are dropped, so the views do not grow with each order that has left the
  // board.
  views.keepOnly({});
  EXPECT_EQ(views.size(), 0);
}

// The 20 s tick: a tile whose wait and heat moved tells the views those roles only (so its lines and strips are not
// laid out again), and the model then holds the new values of every role.
TEST(BoardViews, AKeptTileTellsOnlyTheRolesThatMoved) {
  board::OrderViews views;
  // A wait of 4 min 50 s is 4 whole minutes and still plain. Twenty seconds later it is 5 min 10
  // s, which passes both the minute and the first heat step in one tick.
  const QList<Order> shown{boardOrder("t", {{"kitchen", "received"}}, kNow.addSecs(-4 * 60 - 50))};
  board::BoardRowsModel lane(board::tileRoles());
  lane.sync(board::tileRows(shown, 0, kNow, views));
  ASSERT_EQ(lane.count(), 1);
  // Attached after the first sync, so filling the empty model does not count among the changes.
  QSignalSpy changed(&lane, &QAbstractItemModel::dataChanged);
  const auto later = board::tileRows(shown, 0, kNow.addSecs(20), views);  // 5 minutes: hot now
  lane.sync(later);
  ASSERT_EQ(changed.count(), 1);
  QStringList told;
  // The third argument of dataChanged is the list of changed roles. An empty list would mean that
  // any role may have changed, and views would refresh the whole tile.
  for (int role : changed.front().at(2).value<QList<int>>()) told << QString::fromLatin1(lane.roleNames().value(role));
  told.sort();
  EXPECT_EQ(told, QStringList({"border", "fill", "heatWidth", "hot", "wait"}));  // its text stays dark at 5 minutes
  // Role numbers start at Qt::UserRole and follow tileRoles(), so number i of one is position i of
  // the other. This catches a value that moved without being told.
  for (int i = 0; i < board::tileRoles().size(); ++i)
    EXPECT_EQ(lane.data(lane.index(0), Qt::UserRole + i), later.front().values[i]) << board::tileRoles()[i].data();
  // Nothing moved: nothing told.
  lane.sync(board::tileRows(shown, 0, kNow.addSecs(20), views));
  // The same orders at the same clock give equal rows, and syncing those must stay silent.
  EXPECT_EQ(changed.count(), 1);
}

}  // namespace

namespace {

// The rows made with the views kept from one rebuild to the next are those a first build makes, whatever moved in
// between: the clock within a minute and past it, the order's stations, its note, and a wait that makes it late;
// and every lane's tiles and the list's rows made at once are those made lane by lane.
TEST(BoardViews, KeptRowsAreThoseAFirstBuildMakes) {
  // The clock is counted from the first build, not from the step before. The order starts at 4 min
  // 30 s: 20 s on it is still in its fourth minute, 65 s on it is at 5 min 35 s and hot, and after
  // 13 minutes it is at 17 min 30 s, past the 12 where a row is late.
  struct Step {
    const char* what;
    int clockSecs;  // since the first build
    const char* kitchen;
    const char* note;
  } steps[] = {
      {"first build", 0, "received", ""},      {"the same minute", 20, "received", ""},
      {"a minute on", 65, "received", ""},     {"the kitchen moves on", 65, "preparing", ""},
      {"a note came", 65, "preparing", "no salt"}, {"late now", 13 * 60, "preparing", "no salt"},
      {"ready", 13 * 60, "ready", "no salt"},
  };
  // Two separate sets, both living through all the steps. With one shared set, boardRows() could
  // pass by using what the lane by lane calls had just stored.
  board::OrderViews kept, keptAtOnce;
  // One order the feed hands on from list to list, its copies sharing their lines, beside two that stay as they are
  // (one ready at the grill, one with its bar drink being made and its kitchen done).
  Order o = boardOrder("k", {{"kitchen", "received"}, {"bar", "received"}}, kNow.addSecs(-4 * 60 - 30));
  const Order ready = boardOrder("r", {{"grill", "ready"}}, kNow.addSecs(-9 * 60));
  const Order making = boardOrder("m", {{"bar", "preparing"}, {"kitchen", "ready"}}, kNow.addSecs(-2 * 60));
  for (const Step& step : steps) {
    // Written only when the value differs, so a step where just the clock moves hands on an order
    // that was not touched.
    if (o.stationStatus.value("kitchen") != QLatin1String(step.kitchen))
      o.stationStatus.insert("kitchen", QString::fromLatin1(step.kitchen));
    if (o.note != QLatin1String(step.note)) o.note = QString::fromLatin1(step.note);
    const QList<Order> shown{ready, o, making};
    const QDateTime now = kNow.addSecs(step.clockSecs);
    const board::BoardRows atOnce = board::boardRows(shown, now, keptAtOnce);
    for (std::size_t lane = 0; lane < orders::lanes().size(); ++lane) {
      // A new, empty set for each lane, so the expected rows cannot take anything from an earlier
      // step or another lane.
      board::OrderViews first;
      const std::vector<board::BoardRow> firstRows = board::tileRows(shown, lane, now, first);
      EXPECT_EQ(board::tileRows(shown, lane, now, kept), firstRows) << step.what << ", lane " << lane;
      EXPECT_EQ(atOnce.lanes[lane], firstRows) << step.what << ", lane " << lane << " at once";
    }
    // Empty again for the list, whose expected rows must not lean on what the lanes have built.
    board::OrderViews first;
    const std::vector<board::BoardRow> firstList = board::listRows(shown, now, first);
    EXPECT_EQ(board::listRows(shown, now, kept), firstList) << step.what;
    EXPECT_EQ(atOnce.list, firstList) << step.what << ", at once";
  }
}

}  // namespace
