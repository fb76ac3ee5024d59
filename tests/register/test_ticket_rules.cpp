// The ticket's signature, pickup moment, serve-mode prices, the ticket panel's amounts, keys and groups, the
// lines handed to the checkout, parked tickets' rows, the left-over question, allergies in force and typed amounts.
#include "menu_fixtures.h"
#include "register/rules/amount_entry.h"
#include "register/rules/ticket_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrin;
using namespace tavrin::reg;
using namespace tavrin::test;

namespace {
// Times are local and fall in March 2026, on the 2nd unless a day is given. A case that crosses
// midnight passes day 3.
QDateTime at(int h, int m, int day = 2) { return QDateTime(QDate(2026, 3, day), QTime(h, m)); }
}  // namespace

TEST(TicketRules, CartSignatures) {
  const MenuItem a1 = plainItem("a1", "Latte", 3.5);
  const MenuItem b7 = plainItem("b7", "Scone", 2, 1.8);
  // Same item as the plain b7 line, with a note and a seat added. Both rows must give the same
  // signature, so a change to either field alone cannot be noticed by comparing signatures.
  PosLine noted = lineOf(b7);
  noted.note = "warm";
  noted.seat = 3;
  struct Case {
    QList<PosLine> lines;
    // The takeaway row shows that the serve mode does count, through the price: b7 reads 1.80
    // instead of 2.00. A custom item has "customx" where others have their id. The double nearest
    // to 1.005 lies just below it, which is why two decimals give 1.00.
    const char* sig;
  } cases[] = {
      {{}, ""},
      {{lineOf(a1, 2), lineOf(b7)}, "a1x2@7.00|b7x1@2.00"},
      {{lineOf(a1, 2), noted}, "a1x2@7.00|b7x1@2.00"},  // notes and seats leave it as it was
      {{lineOf(b7, 1, false)}, "b7x1@1.80"},
      {{lineOf(MenuItem::custom(QStringLiteral("Cake"), QStringLiteral("bar"), 3.2))}, "customx1@3.20"},
      {{lineOf(plainItem("c", "C", 1.005))}, "cx1@1.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(s(cartSig(c.lines)), c.sig);
}

// A chosen time that has passed by up to 300 seconds still means today. At 12:05:00 a pickup for
// 12:00 stays today; one second later it becomes 12:00 on the 3rd. A time still ahead, such as
// 18:30 at 12:06, stays today.
TEST(TicketRules, PickupMomentSwitchesToTomorrowAfterFiveMinutes) {
  struct Case {
    QTime chosen;
    QDateTime now;
    // The clock-change row needs the date moved on and the time of day kept. Adding 86400 seconds
    // to 12:00 on 28 March would land on 13:00 in a zone that loses an hour that night. In a zone
    // without the change both ways agree.
    QDateTime expected;
  } cases[] = {
      {QTime(12, 0), at(12, 4), at(12, 0)},
      {QTime(12, 0), QDateTime(QDate(2026, 3, 2), QTime(12, 5)), at(12, 0)},  // exactly 300 s: still today
      {QTime(12, 0), QDateTime(QDate(2026, 3, 2), QTime(12, 5, 1)), at(12, 0, 3)},
      {QTime(12, 0), at(12, 6), at(12, 0, 3)},
      {QTime(18, 30), at(12, 6), at(18, 30)},
      // The night the clocks go forward: the same time of day tomorrow.
      {QTime(12, 0), QDateTime(QDate(2026, 3, 28), QTime(13, 0)), QDateTime(QDate(2026, 3, 29), QTime(12, 0))},
  };
  for (const auto& c : cases) EXPECT_EQ(pickupAt(c.chosen, c.now), std::optional<QDateTime>(c.expected)) << c.now.toString(Qt::ISODate).toStdString();
  // With no time chosen there is no moment at all; the current time is not put in its place.
  EXPECT_EQ(pickupAt(std::nullopt, at(12, 0)), std::nullopt);
}

TEST(TicketRules, ServeModeRepricesEveryLineInPlace) {
  MenuItem burger = itemOf(R"({"_id":"b","name":"Burger","price":8,"takeawayPrice":7})");
  PosLine one = lineOf(burger, 2, true, 1);
  // The selection carries both prices, 1 eaten in and 0.8 taken away. The repricing in both
  // directions below depends on neither being lost.
  one.selections = {ChosenOption{QStringLiteral("Cheese"), QStringLiteral("Yes"), 1, 0.8}};
  one.removed = {QStringLiteral("Onion")};
  one.note = QStringLiteral("rare");
  const PosLine two = lineOf(plainItem("c", "Cola", 2, 1.5), 1, true);
  const QList<PosLine> away = reprice({one, two}, false);
  ASSERT_EQ(away.size(), 2);
  // Takeaway base 7 plus the selection's 0.8 gives 7.8. Using only the item's price would give 7,
  // and keeping the eat-in surcharge would give 8.
  EXPECT_DOUBLE_EQ(away[0].unitPrice(), 7.8);
  EXPECT_EQ(away[0].qty, 2);
  EXPECT_EQ(away[0].seat, 1);
  EXPECT_EQ(away[0].removed, one.removed);
  EXPECT_EQ(away[0].note, one.note);
  EXPECT_DOUBLE_EQ(away[1].unitPrice(), 1.5);
  // Switching back gives the first amounts again: (8 + 1) × 2 + 2 = 20. A reprice that overwrote
  // the stored prices would fail here.
  EXPECT_DOUBLE_EQ(cartTotal(reprice(away, true)), 20);
}

// Quantities are held to 1 up to kMaxQty and seats to 0 up to kMaxSeat. A line with a quantity of
// -3 is kept and raised to 1, not dropped, so the list still has both lines.
TEST(TicketRules, LinesFromOutsideAreBounded) {
  PosLine huge = lineOf(plainItem("a", "A", 2), 1'000'000'000);
  huge.seat = -5;
  PosLine none = lineOf(plainItem("b", "B", 2), -3);
  none.seat = 100000;
  const QList<PosLine> b = bounded({huge, none});
  EXPECT_EQ(b[0].qty, kMaxQty);
  EXPECT_EQ(b[0].seat, 0);
  EXPECT_EQ(b[1].qty, 1);
  EXPECT_EQ(b[1].seat, kMaxSeat);
  // The capped line counts kMaxQty × 2 and the raised one 1 × 2, so the total follows the bounded
  // quantities and not those that came in.
  EXPECT_DOUBLE_EQ(cartTotal(b), 2 * kMaxQty + 2);
}

// Service is worked out first and VAT is then taken out of the total, not added to it: 12 at 20%
// holds 12 × 20 / 120 = 2. With 12.5% service the total is 13.5, and the VAT in it is 2.25.
TEST(TicketRules, TotalsWithServiceAndVat) {
  const MenuItem meal = plainItem("m", "Meal", 12, 10);
  struct Case {
    const char* what;
    QList<PosLine> lines;
    // Fields left out of the braces keep their defaults, so each row names only what matters to
    // it.
    TicketTerms terms;
    double service;
    double vat;
    double total;
    // The row can show with an amount of 0: the takeaway tickets and the one with service switched
    // off still expect it. A table round does not, although its terms name a rate and a door.
    bool serviceRow;
  } cases[] = {
      {"10% service on an eat-in counter ticket", {lineOf(meal)},
       TicketTerms{.serviceOn = true, .eatIn = true, .serviceRate = 10, .serviceDoors = {QStringLiteral("dine-in")}},
       1.2, 0, 13.2, true},
      {"the same switched to take away", {lineOf(meal, 1, false)},
       TicketTerms{.serviceOn = true, .eatIn = false, .serviceRate = 10, .serviceDoors = {QStringLiteral("dine-in")}},
       0, 0, 10, true},
      {"take-away lines never carry service, even for collection", {lineOf(meal, 1, false)},
       TicketTerms{.serviceOn = true, .eatIn = false, .serviceRate = 10,
                   .serviceDoors = {QStringLiteral("collection")}},
       0, 0, 10, true},
      {"service switched off", {lineOf(meal)},
       TicketTerms{.serviceOn = false, .eatIn = true, .serviceRate = 10, .serviceDoors = {QStringLiteral("dine-in")}},
       0, 0, 12, true},
      {"VAT registered at 20%", {lineOf(meal)}, TicketTerms{.eatIn = true, .vatRegistered = true, .vatRate = 20}, 0, 2,
       12, false},
      {"VAT over the total with service", {lineOf(meal)},
       TicketTerms{.serviceOn = true, .eatIn = true, .serviceRate = 12.5, .serviceDoors = {QStringLiteral("dine-in")},
                   .vatRegistered = true, .vatRate = 20},
       1.5, 2.25, 13.5, true},
      {"a take-away ticket shows no VAT, as its bill at the checkout does", {lineOf(meal, 1, false)},
       TicketTerms{.eatIn = false, .vatRegistered = true, .vatRate = 20}, 0, 0, 10, false},
      {"no VAT unless registered", {lineOf(meal)}, TicketTerms{.eatIn = true, .vatRate = 20}, 0, 0, 12, false},
      {"a table round: neither", {lineOf(meal)},
       TicketTerms{.tableMode = true, .serviceOn = true, .eatIn = true, .serviceRate = 10,
                   .serviceDoors = {QStringLiteral("dine-in")}, .vatRegistered = true},
       0, 0, 12, false},
      {"service rounds half away from zero", {lineOf(plainItem("x", "X", 0.25))},
       TicketTerms{.serviceOn = true, .eatIn = true, .serviceRate = 10, .serviceDoors = {QStringLiteral("dine-in")}},
       0.03, 0, 0.28, true},
  };
  for (const auto& c : cases) {
    // In the rounding row 10% of 0.25 is 0.025, which becomes 0.03 and makes the total 0.28. The
    // total is therefore built from the rounded service.
    const TicketTotals t = ticketTotals(c.lines, c.terms);
    EXPECT_DOUBLE_EQ(t.service, c.service) << c.what;
    EXPECT_DOUBLE_EQ(t.vat, c.vat) << c.what;
    EXPECT_DOUBLE_EQ(t.ticketTotal, c.total) << c.what;
    EXPECT_EQ(t.serviceRow, c.serviceRow) << c.what;
    // Unlike the service row, the VAT row follows its amount: no VAT, no row.
    EXPECT_EQ(t.vatRow, c.vat > 0) << c.what;
  }
}

// The order of precedence shows in the rows: a table round gives "SEND ORDER" for till and waiter
// alike, a waiter otherwise sends and does not charge, and "pay before the kitchen" turns the
// eat-in key from ordering into charging.
TEST(TicketRules, MainKeyLabelsAndKeys) {
  struct Case {
    const char* what;
    PanelInputs in;
    const char* main;
    // An action is expected even where the key is disabled: the busy and empty tickets still say
    // charge. The action alone does not tell whether the key may be pressed.
    MainAction action;
    bool mainEnabled;
    // Paying before the kitchen switches this key off although there are lines, whereas having no
    // table service leaves it on.
    bool sendKitchen;
    // The quick key is the one that works on an empty ticket; being busy, a table round or a
    // waiter turns it off.
    bool quick;
  } cases[] = {
      {"eat in, table service, pay after", PanelInputs{.hasLines = true, .eatIn = true, .sum = "£12.00"},
       "ORDER  £12.00", MainAction::sendEatIn, true, true, true},
      {"pay before the kitchen", PanelInputs{.hasLines = true, .eatIn = true, .sum = "£12.00", .payBeforeKitchen = true},
       "PAY NOW  £12.00", MainAction::charge, true, false, true},
      {"no table service", PanelInputs{.hasLines = true, .eatIn = true, .sum = "£12.00", .tableService = false},
       "PAY NOW  £12.00", MainAction::charge, true, true, true},
      {"take away", PanelInputs{.hasLines = true, .eatIn = false, .sum = "£3.00"}, "PAY NOW  £3.00",
       MainAction::charge, true, true, true},
      {"busy", PanelInputs{.hasLines = true, .busy = true, .sum = "£3.00"}, "…", MainAction::charge, false, false, false},
      {"empty ticket: only quick", PanelInputs{.sum = "£0.00"}, "PAY NOW  £0.00", MainAction::charge, false, false, true},
      {"table round", PanelInputs{.hasLines = true, .tableMode = true, .eatIn = true}, "SEND ORDER",
       MainAction::sendToTable, true, false, false},
      {"table round, busy", PanelInputs{.hasLines = true, .busy = true, .tableMode = true}, "Sending…",
       MainAction::sendToTable, false, false, false},
      {"waiter", PanelInputs{.hasLines = true, .orderOnly = true, .eatIn = false, .sum = "£5.00"},
       "SEND ORDER  £5.00", MainAction::sendTakeaway, true, false, false},
      {"waiter, a table's round", PanelInputs{.hasLines = true, .orderOnly = true, .tableMode = true, .eatIn = true},
       "SEND ORDER", MainAction::sendToTable, true, false, false},
      {"adding to an order",
       PanelInputs{.hasLines = true, .orderOnly = true, .addingToRef = QStringLiteral("41"), .sum = "£5.00"},
       "ADD TO #41  £5.00", MainAction::sendTakeaway, true, false, false},
  };
  for (const auto& c : cases) {
    const PanelKeys k = panelKeys(c.in);
    EXPECT_EQ(s(k.mainText), c.main) << c.what;
    EXPECT_EQ(k.mainAction, c.action) << c.what;
    EXPECT_EQ(k.mainEnabled, c.mainEnabled) << c.what;
    EXPECT_EQ(k.sendKitchenEnabled, c.sendKitchen) << c.what;
    EXPECT_EQ(k.quickEnabled, c.quick) << c.what;
  }
  EXPECT_FALSE(panelKeys(PanelInputs{.orderOnly = true, .addingToRef = QStringLiteral("41")}).saveShown);
  EXPECT_FALSE(panelKeys(PanelInputs{.hasLines = true, .invoiceOffered = false}).invoiceShown);
  // For takeaway the main key charges, so sending to the kitchen needs its own action.
  EXPECT_EQ(panelKeys(PanelInputs{.hasLines = true, .eatIn = false}).sendKitchenAction, MainAction::sendTakeaway);
  // The table part appears only when the first flag is off and the second is on: then a missing
  // table asks for one and a known table is named. Otherwise the label is the bare "Eat in".
  EXPECT_EQ(s(eatInLabel(false, true, std::nullopt)), "Eat in · pick table");
  EXPECT_EQ(s(eatInLabel(false, true, QStringLiteral("7"))), "Eat in · 7");
  EXPECT_EQ(s(eatInLabel(false, false, QStringLiteral("7"))), "Eat in");
  EXPECT_EQ(s(eatInLabel(true, true, std::nullopt)), "Eat in");
}

TEST(TicketRules, RoundsGroupedByPerson) {
  const MenuItem a = plainItem("a", "A", 2);
  // Writes each group as title, line positions and summed quantity, so that grouping, order and
  // counts are checked in one string.
  auto titles = [](const QList<LineGroup>& groups) {
    QStringList out;
    for (const LineGroup& g : groups) {
      QStringList idx;
      for (int i : g.lines) idx.append(QString::number(i));
      out.append(g.title() + QLatin1Char(':') + idx.join(QLatin1Char(',')) + QLatin1Char('=') + QString::number(g.qty));
    }
    return s(out.join(QStringLiteral(" ")));
  };
  EXPECT_EQ(titles(groupLines({lineOf(a, 1, true, 0), lineOf(a, 2, true, 2), lineOf(a, 1, true, 1), lineOf(a, 1, true, 2)}, true)),
            "TABLE:0=1 PERSON 1:2=1 PERSON 2:1,3=3");
  // When no line belongs to a person there is nothing to separate, so the one group has no title.
  // Lines that are all takeaway still get theirs.
  EXPECT_EQ(titles(groupLines({lineOf(a), lineOf(a, 3)}, true)), ":0,1=4");
  EXPECT_EQ(titles(groupLines({lineOf(a, 1, false), lineOf(a, 2, false)}, true)), "TAKEAWAY:0,1=3");
  EXPECT_EQ(titles(groupLines({lineOf(a, 1, true, 1), lineOf(a, 1, false)}, true)), "PERSON 1:0=1 TAKEAWAY:1=1");
  EXPECT_EQ(titles(groupLines({lineOf(a, 1, false), lineOf(a, 1, true)}, false)), ":0,1=2");
}

TEST(TicketRules, HeldRowsAndTheLeftOverQuestion) {
  // Two pieces at 3 + 0.5 give £7.00. The title counts pieces and not lines, so this single line
  // reads "2 items".
  PosLine latte = lineOf(plainItem("l", "Latte", 3), 2, true, 1);
  latte.selections = {ChosenOption{QStringLiteral("Milk"), QStringLiteral("Oat"), 0.5, 0.5}};
  HeldTicket held{.id = QStringLiteral("held-1"), .label = QStringLiteral("Table 7"), .eatIn = true,
                  .lines = {latte}, .heldAt = at(14, 5)};
  EXPECT_EQ(s(heldTitle(held, QStringLiteral("GBP"))), "2 items · £7.00");
  EXPECT_EQ(s(heldSubtitle(held)), "Table 7 · held 14:05");
  held.label.clear();
  held.eatIn = false;
  held.lines = {lineOf(plainItem("a", "A", 1.5))};
  // With the label cleared the subtitle falls back to the serve mode, and a ticket with allergens
  // gets a third part listing them.
  held.allergens = {QStringLiteral("Milk"), QStringLiteral("Peanuts")};
  EXPECT_EQ(s(heldTitle(held, QStringLiteral("CHF"))), "1 item · CHF 1.50");
  EXPECT_EQ(s(heldSubtitle(held)), "Take away · held 14:05 · ⚠ Milk, Peanuts");

  EXPECT_EQ(s(leftOverSentence(1)), "The app closed with 1 line that were never sent.");
  EXPECT_EQ(s(leftOverSentence(8)), "The app closed with 8 lines that were never sent.");
  QList<PosLine> eight;
  // Quantities run from 1 to 8, so the first text, "1× Dish 0", shows that the line's quantity is
  // printed and not its position.
  for (int i = 0; i < 8; ++i) eight.append(lineOf(plainItem(QString::number(i), QStringLiteral("Dish %1").arg(i), 1), i + 1));
  EXPECT_EQ(leftOverShown(eight).size(), 6);
  EXPECT_EQ(s(leftOverShown(eight).front()), "1× Dish 0");
  EXPECT_EQ(s(leftOverMore(8)), "…and 2 more");
  // Six lines all fit in the list, so the text for the rest must be empty and not "0 more".
  EXPECT_EQ(s(leftOverMore(6)), "");
}

TEST(TicketRules, AllergiesInForce) {
  // Three guests: Nuts for person 2, Sesame for everyone.
  auto ofSeat = [](int seat) {
    if (seat == 2) return QStringList{QStringLiteral("Nuts")};
    // Seat 0 stands for the whole table. Nuts is listed here as well as under seat 2, so the
    // merged result can show that duplicates are dropped.
    if (seat == 0) return QStringList{QStringLiteral("Sesame"), QStringLiteral("Nuts")};
    return QStringList{};
  };
  // A single person gets only their own list; the table's Sesame is not mixed in.
  EXPECT_EQ(activeAllergens(true, {}, 2, 3, ofSeat), QStringList{QStringLiteral("Nuts")});
  EXPECT_EQ(activeAllergens(true, {}, 1, 3, ofSeat), QStringList{});
  // For the whole table the lists are merged, with Nuts once. It comes before Sesame here but
  // after it in the next check, where person 2 is not among the guests, so the result is not
  // sorted by name.
  EXPECT_EQ(activeAllergens(true, {}, 0, 3, ofSeat), (QStringList{QStringLiteral("Nuts"), QStringLiteral("Sesame")}));
  EXPECT_EQ(activeAllergens(true, {}, 0, 0, ofSeat), (QStringList{QStringLiteral("Sesame"), QStringLiteral("Nuts")}))
      << "no guests recorded counts as one person";
  // With the first flag off, the list passed in is the answer and the per-seat lists are left out
  // of it.
  EXPECT_EQ(activeAllergens(false, {QStringLiteral("Milk")}, 2, 3, ofSeat), QStringList{QStringLiteral("Milk")});
  // Counts how often the callback is asked: seats 0 to kMaxSeat make kMaxSeat + 1 calls at the
  // most.
  int asked = 0;
  activeAllergens(true, {}, 0, 1'000'000'000, [&](int) {
    ++asked;
    return QStringList{};
  });
  EXPECT_LE(asked, kMaxSeat + 1) << "a stored guest count of 10^9 does not hold the screen";
  EXPECT_EQ(toggled({QStringLiteral("Milk"), QStringLiteral("Eggs")}, QStringLiteral("Milk")), QStringList{QStringLiteral("Eggs")});
  EXPECT_EQ(toggled({QStringLiteral("Eggs")}, QStringLiteral("Milk")), (QStringList{QStringLiteral("Eggs"), QStringLiteral("Milk")}));
}

// A comma is read as the decimal point and outer spaces are ignored. The limit is tested before
// rounding: 99999.991 is too large although it would round to 99999.99. Leading zeros do not count
// against it, and -1 is read as an amount.
TEST(TicketRules, TypedAmounts) {
  using K = TypedAmount::Kind;
  struct Case {
    const char* text;
    K kind;
    double pence;  // round2 of the value
  } cases[] = {
      {"2,5", K::amount, 2.5},     {"12.345", K::amount, 12.35}, {"12.344", K::amount, 12.34},
      {"1.005", K::amount, 1.00},  {"0", K::amount, 0},          {"", K::empty, 0},
      {"  ", K::empty, 0},         {" 4.50 ", K::amount, 4.5},   {".5", K::amount, 0.5},
      {"5.", K::amount, 5},        {"-1", K::amount, -1},        {"inf", K::notAmount, 0},
      {"nan", K::notAmount, 0},    {"NaN", K::notAmount, 0},     {"1e999", K::notAmount, 0},
      {"1e3", K::notAmount, 0},    {"1.2.3", K::notAmount, 0},   {"£5", K::notAmount, 0},
      {"-", K::notAmount, 0},      {".", K::notAmount, 0},       {"99999.99", K::amount, 99999.99},
      {"100000", K::tooLarge, 0},  {"99999.991", K::tooLarge, 0}, {"0000000000012", K::amount, 12},
      {"99999999999999999999999999999", K::tooLarge, 0},
  };
  for (const auto& c : cases) {
    const TypedAmount a = readTypedAmount(QString::fromUtf8(c.text));
    EXPECT_EQ(a.kind, c.kind) << c.text;
    EXPECT_DOUBLE_EQ(round2(a.value), c.pence) << c.text;
    // Needed beside the check above: round2 turns a NaN into 0, so a refused text that left NaN in
    // the value would pass the comparison with 0 and be caught only here.
    EXPECT_TRUE(std::isfinite(a.value)) << c.text;
  }
  EXPECT_EQ(s(amountRefusal(readTypedAmount(QStringLiteral("inf")), QStringLiteral("inf"), QStringLiteral("GBP"))),
            "“inf” is not an amount — type it as 4.50");
  EXPECT_EQ(s(amountRefusal(readTypedAmount(QStringLiteral("1000000")), QStringLiteral("1000000"), QStringLiteral("EUR"))),
            "Amounts above €99999.99 cannot be rung up here");
  // An accepted amount gives an empty text, so an empty result means there is nothing to refuse.
  EXPECT_EQ(s(amountRefusal(readTypedAmount(QStringLiteral("4")), QStringLiteral("4"), QStringLiteral("EUR"))), "");
  EXPECT_DOUBLE_EQ(round2(std::numeric_limits<double>::quiet_NaN()), 0);
}
