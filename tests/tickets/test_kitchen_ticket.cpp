// Kitchen, collection, cancellation and round tickets: the standard layout, the kitchen's own reading of a design,
// and the cases the kitchen relies on (covers, headers, mixed orders, seat allergy marks, fallbacks).
#include "printing/tickets/kitchen_ticket.h"
#include "printing/tickets/print_templates.h"
#include "ticket_support.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::kitchen_ticket;
using tavrin::test::orderOf;
using tavrin::test::textsOf;

namespace {

// Separates the parts of the header line, with two spaces on either side of the dot. Parts that
// are missing take their separator with them.
const QString kHeaderDot = QStringLiteral("  ·  ");

// The index of the first line with this text; -1 when none.
int indexOf(const Receipt& r, const QString& text) {
  // The whole text must match, including indents, so "Cheese" would not find "    Cheese". Tests
  // use -1 to assert that a line is absent.
  for (std::size_t i = 0; i < r.lines().size(); ++i)
    if (r.lines()[i].text == text) return int(i);
  return -1;
}

// Asks for the standard layout on purpose: there is no design, and neither the brand "Shop" nor
// the venue "other" selects the built-in one. An empty station means the lines of all stations.
Receipt standard(const Order& o, const QString& station = {}) {
  return buildKitchenTicket(o, std::nullopt, "Shop", "Till", station, "other");
}

}  // namespace

TEST(KitchenTicket, StandardLayout) {
  const Order o = orderOf(R"({"orderNumber":"pos-1-K7Q2","orderType":"table","tableNumber":"12",
      "takenBy":"Maria Lopez Garcia","createdAt":"2025-03-05T09:07:00","allergens":["Sesame"],
      "items":[{"name":"Burger","quantity":2,"seat":1,"allergens":["Gluten"]},
               {"name":"Fries","quantity":1,"seat":1},
               {"name":"Soup","quantity":1,"seat":3,"station":"Starter"},
               {"name":"Cola","quantity":1,"station":"bar"}]})");
  const Receipt all = standard(o);
  // Covers counts distinct seats: Burger and Fries share seat 1, Soup has seat 3 and Cola has
  // none, which gives 2. The taker "Maria Lopez Garcia" is cut to the first name and the last
  // initial, and the allergy heading lists the order's allergens before the items' own.
  const std::vector<QString> expected = {"",
                                         "*** ALLERGY ***",
                                         "SESAME, GLUTEN",
                                         "",
                                         "TABLE 12",
                                         "Covers: 2",
                                         "",
                                         "#K7Q2" + kHeaderDot + "09:07" + kHeaderDot + "Maria G.",
                                         "",
                                         "2 x Burger",
                                         "  !! P1 ALLERGY: GLUTEN !!",
                                         "1 x Fries",
                                         "1 x Soup",
                                         "1 x Cola",
                                         "",
                                         ""};
  EXPECT_EQ(textsOf(all), expected);
  const auto& lines = all.lines();
  // Feeds of 12 at the top and 18 at the bottom are the ticket's own margins. The top margin takes
  // index 0, which is why other tests look for the first printed line at index 1.
  EXPECT_EQ(lines[0].feed, 12);
  EXPECT_EQ(lines[1].scale, 2);
  EXPECT_EQ(lines[2].scale, 1);
  EXPECT_TRUE(lines[3].divider);
  EXPECT_EQ(lines[4], (ReceiptLine{.text = "TABLE 12", .align = LineAlign::center, .bold = true, .scale = 2}));
  // A group is the item's position counted from 1, and its detail lines share it. Burger and its
  // allergy line are both in group 1, and Cola, the fourth item, is in group 4.
  EXPECT_EQ(lines[9].group, 1);
  EXPECT_EQ(lines[10].group, 1);
  EXPECT_EQ(lines[13].group, 4);
  EXPECT_EQ(lines.back().feed, 18);

  // One station: its lines only, its name first in the header.
  const Receipt starter = standard(o, " starter ");
  // The station is matched after trimming and without regard to case: " starter " finds the item
  // marked "Starter". Covers are counted from the selected lines alone, so only seat 3 remains.
  EXPECT_NE(indexOf(starter, " STARTER " + kHeaderDot + "#K7Q2" + kHeaderDot + "09:07" + kHeaderDot + "Maria G."), -1);
  EXPECT_NE(indexOf(starter, "1 x Soup"), -1);
  EXPECT_EQ(indexOf(starter, "2 x Burger"), -1);
  // One cover is left because Burger and Fries, which hold seat 1, are not on this station's
  // ticket.
  EXPECT_NE(indexOf(starter, "Covers: 1"), -1);
}

TEST(KitchenTicket, HeaderAndCoversWithoutDetails) {
  // Seat, time and taker are all missing, so the covers line is left out and the header shrinks to
  // "#A7". An order number without a dash serves whole as the callout.
  const Order o = orderOf(R"({"orderNumber":"A7","orderType":"table","tableNumber":"Counter",
      "items":[{"name":"Tea"}]})");
  const Receipt r = standard(o);
  EXPECT_NE(indexOf(r, "#A7"), -1);
  EXPECT_EQ(indexOf(r, "Covers: 0"), -1);
  // Looks for any line that starts with "Covers", so a wrong count other than 0 would be caught
  // too.
  for (const auto& l : r.lines()) EXPECT_FALSE(l.text.startsWith("Covers")) << l.text.toStdString();
  // With no allergy block the type label moves up to index 1, right after the top margin. The
  // table value keeps its letter case.
  EXPECT_EQ(r.lines().at(1).text, "TABLE Counter");
}

TEST(KitchenTicket, TypeLabels) {
  struct Case {
    const char* json;
    const char* label;
  };
  // For a kiosk order the comment decides and not the order type: "EAT IN" wins over "delivery",
  // and without it the label is TAKEAWAY. A table without a number keeps the blank after TABLE,
  // and an order without a type counts as a collection.
  for (const Case c : {Case{R"({"orderType":"table","tableNumber":"4"})", "TABLE 4"},
                       Case{R"({"orderType":"table"})", "TABLE "},
                       Case{R"({"orderType":"delivery","source":"kiosk","comment":"EAT IN"})", "EAT IN"},
                       Case{R"({"orderType":"collection","source":"kiosk"})", "TAKEAWAY"},
                       Case{R"({"orderType":"delivery"})", "DELIVERY"},
                       Case{R"({"orderType":"collection"})", "COLLECTION"},
                       Case{R"({})", "COLLECTION"}})
    EXPECT_EQ(typeLabel(orderOf(c.json)), QString::fromUtf8(c.label)) << c.json;
}

TEST(KitchenTicket, ItemDetails) {
  // Covers each kind of option as a pair: "no" for a removal, "Extra" and "note", which get
  // headings, and Bun as a plain choice. Tea's "Person 2" is a comment that only names a seat, so
  // it must not be printed as a note.
  const Order o = orderOf(R"({"orderNumber":"1","items":[
      {"name":"Burger","quantity":1,"seat":2,"allergens":["Gluten","milk"],"comment":" extra napkins ",
       "selectedOptions":[{"optionName":"no","value":"onion"},{"optionName":"Bun","value":"Brioche"},
                          {"optionName":"Extra","value":"Cheese"},{"optionName":"note","value":"well done"}]},
      {"name":"Tea","quantity":1,"comment":"Person 2","allergens":["Milk"]}]})");
  const Receipt r = standard(o);
  const std::vector<QString> texts = textsOf(r);
  const int start = indexOf(r, "1 x Burger");
  // Stops here if Burger is missing, since a start of -1 would put the iterator before the
  // beginning of the vector.
  ASSERT_NE(start, -1);
  // Leaves out the last two lines, the blank one after the items and the bottom margin, so that
  // just the item lines are compared.
  const std::vector<QString> items(texts.begin() + start, texts.end() - 2);
  // The item's comment is trimmed and joins the note under one NOTE heading. Tea's allergy mark
  // has no "P2", because the seat is taken from the seat field and not from the comment.
  const std::vector<QString> expected = {"1 x Burger", "  NO ONION",   "  Brioche",
                                         "  EXTRA",    "    Cheese",   "  NOTE",
                                         "    well done", "    extra napkins", "  !! P2 ALLERGY: GLUTEN, MILK !!",
                                         "1 x Tea",    "  !! ALLERGY: MILK !!"};
  EXPECT_EQ(items, expected);
  const auto& lines = r.lines();
  EXPECT_TRUE(lines[start + 1].struck);  // NO ONION
  EXPECT_TRUE(lines[start + 1].bold);
  EXPECT_FALSE(lines[start + 2].bold);   // Brioche
  EXPECT_TRUE(lines[start + 3].bold);    // EXTRA
  // Ten lines after Burger comes Tea's allergy mark, which belongs to the second item.
  EXPECT_EQ(lines[start + 10].group, 2);
}

TEST(KitchenTicket, OptionLabelsServeWhenThereAreNoPairs) {
  // Built by hand so that the item has labels and no option pairs.
  OrderItem item;
  item.name = "Wrap";
  item.quantity = 1;
  item.optionLabels = {"Spicy", "+ Halloumi", "✎ cut in half", "Large"};
  Order o;
  o.orderNumber = "9";
  o.items = {item};
  const std::vector<QString> texts = textsOf(standard(o));
  // The items start at index 5: the top margin, the type label, a blank line, the header and
  // another blank line come before them.
  const std::vector<QString> items(texts.begin() + 5, texts.end() - 2);
  // The prefix sorts the labels: "+ " goes under EXTRA and "✎ " under NOTE, with the prefix
  // removed. Plain labels are printed first, so Large moves ahead of Halloumi although it came
  // last.
  const std::vector<QString> expected = {"1 x Wrap", "  Spicy",      "  Large", "  EXTRA",
                                         "    Halloumi", "  NOTE", "    cut in half"};
  EXPECT_EQ(items, expected);

  // With pairs, the labels are not read for options, but the note still comes from them.
  item.optionPairs = {{"Size", "Small"}};
  // The order holds its own copy of the item, so the changed item has to be assigned again.
  o.items = {item};
  const std::vector<QString> withPairs = textsOf(standard(o));
  const std::vector<QString> pairItems(withPairs.begin() + 5, withPairs.end() - 2);
  // The pair Small replaces Spicy, Large and Halloumi. Only the cut-in-half label survives, as the
  // note.
  const std::vector<QString> expectedPairs = {"1 x Wrap", "  Small", "  NOTE", "    cut in half"};
  EXPECT_EQ(pairItems, expectedPairs);
}

TEST(KitchenTicket, MixedOrdersMarkEveryLine) {
  // Item A does not say how it is eaten and counts as eating in, so one item with eatIn false is
  // enough to make the order mixed.
  const Order mixed = orderOf(R"({"orderNumber":"1","items":[{"name":"A"},{"name":"B","eatIn":false}]})");
  const Receipt r = standard(mixed);
  EXPECT_NE(indexOf(r, "  » EAT IN"), -1);
  EXPECT_NE(indexOf(r, "  » TAKE AWAY"), -1);
  // The mark carries the group of the item it belongs to, here the second one.
  EXPECT_EQ(r.lines()[indexOf(r, "  » TAKE AWAY")].group, 2);
  const Order takeAway =
      orderOf(R"({"orderNumber":"1","items":[{"name":"A","eatIn":false},{"name":"B","eatIn":false}]})");
  // When the items agree there is nothing to tell apart, so no line gets a mark, not even for take
  // away.
  const Receipt none = standard(takeAway);
  for (const auto& l : none.lines()) EXPECT_FALSE(l.text.contains(QStringLiteral("»")));
}

TEST(KitchenTicket, DesignChoice) {
  const Order o = orderOf(R"({"orderNumber":"pos-1-K7Q2","items":[{"name":"Tea"}]})");
  // No design: the venue key picks the built-in design (it starts with the brand row) ...
  const Receipt venue = buildKitchenTicket(o, std::nullopt, "Shop", "Till", "");
  // The venue argument is left out of this call, so its default applies. The built-in design
  // begins with a row that has the brand on the left and the device name on the right.
  EXPECT_EQ(venue.lines().at(1).text, "Shop");
  EXPECT_EQ(venue.lines().at(1).right, QStringLiteral("Till"));
  // ... and so does a brand with "ombrel" in it, with another venue.
  EXPECT_EQ(buildKitchenTicket(o, std::nullopt, "The OMBREL Bar", "Till", "", "other").lines().at(1).text,
            "The OMBREL Bar");
  // Another venue and brand: the standard layout.
  EXPECT_EQ(buildKitchenTicket(o, std::nullopt, "Shop", "Till", "", "other").lines().at(1).text, "COLLECTION");
  // A design that is given wins over the venue.
  const Json design = Json::parse(R"([{"type":"text","value":"MINE {{callout}}"}])");
  // Placeholders in a text block are filled from the order, here with the end of its number.
  EXPECT_EQ(buildKitchenTicket(o, design, "Shop", "Till", "").lines().at(1).text, "MINE K7Q2");
}

TEST(KitchenTicket, BrokenOrEmptyDesignsFallBackToTheStandardLayout) {
  const Order o = orderOf(R"({"orderNumber":"7","items":[{"name":"Tea","quantity":1}]})");
  // The cases are a count given as text, a text block without a value, an empty list, a list with
  // nothing known in it, and an object where a list is expected. The venue is "other" so that the
  // fallback is the standard layout and not the built-in design.
  for (const char* design : {R"([{"type":"space","lines":"two"}])", R"([{"type":"text"}])", R"([])",
                             R"([{"type":"mystery"}, 4, null])", R"({"type":"items"})"}) {
    const Receipt r = buildKitchenTicket(o, Json::parse(design), "Shop", "Till", "", "other");
    EXPECT_EQ(r.lines().at(1).text, "COLLECTION") << design;
    // The kitchen must still get the order's items, whatever is wrong with the design.
    EXPECT_NE(indexOf(r, "1 x Tea"), -1) << design;
  }
}

TEST(KitchenTicket, DesignReadWithTheKitchensRules) {
  const Order o = orderOf(R"({"orderNumber":"pos-9-AB12","orderType":"table","tableNumber":" 5 ",
      "deviceName":"Kitchen iPad","createdAt":"2025-03-05T18:30:00","takenBy":"Sam Hill","comment":" EAT IN ",
      "customerDetails":{"name":"Ann"},"allergens":["Nuts"],
      "items":[{"name":"Pizza","quantity":1,"station":"oven"},{"name":"Salad","quantity":2,"station":"cold"}]})");
  // Two of the fourteen blocks print nothing: the text whose placeholder is empty, and the one
  // whose skipIf matches the station. The rest covers what the kitchen ignores or replaces, such
  // as unknown keys, a callout's label and its "normal" size.
  const Json design = Json::parse(R"([
      {"type":"row","left":"{{brand}}","right":"{{source}}","bold":true,"size":"giant","middle":"x"},
      {"type":"row","left":"","right":"{{time}}"},
      {"type":"callout","field":"table","size":"normal","label":"ignored"},
      {"type":"callout","band":false},
      {"type":"callout","value":"{{guest}}"},
      {"type":"callout","value":"{{nothing}}","fallback":"nothing"},
      {"type":"callout","value":"{{nothing}}","fallback":"station"},
      {"type":"text","value":"{{waiter}} / {{customerNote}}","size":"huge","align":"center"},
      {"type":"text","value":"{{nothing}}"},
      {"type":"text","value":"{{nothing}}","skipIfEmpty":false},
      {"type":"text","value":"{{station}}","skipIf":"OVEN"},
      {"type":"space","lines":9},
      {"type":"items","size":"tall"},
      {"type":"allergySummary"}])");
  const Receipt r = buildKitchenTicket(o, design, "", "Till", "oven");
  // An empty brand becomes "Ombrel Cafe", and the table number and comment are trimmed. Only Pizza
  // is listed, because Salad belongs to another station, and allergySummary adds the last two
  // lines before the bottom margin.
  const std::vector<QString> expected = {"",           "Ombrel Cafe", "18:30", "Table 5", "AB12", "Ann", "EAT IN",
                                         "OVEN",       "Sam H. / EAT IN",      "",        "",     "1 x Pizza",
                                         "*** ALLERGY ***", "NUTS",  ""};
  EXPECT_EQ(textsOf(r), expected);
  const auto& l = r.lines();
  EXPECT_EQ(l[1], (ReceiptLine{.text = "Ombrel Cafe", .bold = true, .right = QStringLiteral("Kitchen iPad")}));
  // A row with an empty left side moves its right text over to the left and is then an ordinary
  // line without a right part.
  EXPECT_EQ(l[2], (ReceiptLine{.text = "18:30"}));
  // The callout prints at scale 2 although the design says "normal", and it is boxed unless the
  // block sets band to false, as the next one does.
  EXPECT_EQ(l[3], (ReceiptLine{.text = "Table 5", .align = LineAlign::center, .bold = true, .scale = 2,
                               .boxed = true}));
  EXPECT_FALSE(l[4].boxed);
  EXPECT_EQ(l[4].scale, 2);
  EXPECT_EQ(l[6].text, "EAT IN");  // a fallback naming no field takes the type word
  EXPECT_EQ(l[8].scale, 2);
  EXPECT_EQ(l[8].align, LineAlign::center);
  EXPECT_EQ(l[9].text, "");         // kept: skipIfEmpty is false
  EXPECT_EQ(l[10].feed, 9);         // not capped here
  EXPECT_EQ(l[11].scale, 2);
  EXPECT_EQ(l.front().feed, 12);
  EXPECT_EQ(l.back().feed, 18);
}

TEST(KitchenTicket, BuiltInDesignPrintsTheGiantCalloutAtSizeTwo) {
  const Order o = orderOf(R"({"orderNumber":"pos-1-K7Q2","orderType":"table","tableNumber":"12",
      "items":[{"name":"Tea"}]})");
  const Receipt r = buildKitchenTicket(o, PrintTemplates::builtInKitchenDesign(), "Shop", "Till", "");
  // The table number is there, so the design's callout shows it and needs no fallback. The size
  // "giant" comes out as scale 2.
  const int callout = indexOf(r, "Table 12");
  ASSERT_NE(callout, -1);
  EXPECT_EQ(r.lines()[callout].scale, 2);
  EXPECT_TRUE(r.lines()[callout].boxed);
  const int order = indexOf(r, "Order: K7Q2");
  ASSERT_NE(order, -1);
  EXPECT_EQ(r.lines()[order].align, LineAlign::right);
}

TEST(KitchenTicket, CollectionTicket) {
  const Order o = orderOf(R"({"orderNumber":"web-55-C3","orderType":"collection","createdAt":"2025-03-05T12:15:00",
      "customerDetails":{"name":"Aylin"},"totalAmount":17.5,"currency":"EUR","allergens":["Peanuts"],
      "items":[{"name":"Satay","quantity":2,"allergens":["Peanuts"],"station":"wok"},{"name":"Rice","quantity":1}]})");
  const Receipt r = buildCollectionTicket(o, "");
  // An empty brand prints as ORDER. Items of all stations are listed, because this ticket has no
  // station filter. Peanuts is named by the order and by an item, yet it appears once in the
  // summary.
  const std::vector<QString> expected = {"ORDER", "", "COLLECTION", "", "C3", "", "Aylin",
                                         "web-55-C3" + kHeaderDot + "12:15", "", QString(24, '*'), "*** ALLERGY ***",
                                         "PEANUTS", "CHECK BEFORE HANDING OVER", QString(24, '*'), "", "2x Satay",
                                         "   !! ALLERGY: PEANUTS !!", "1x Rice", "", "TOTAL", ""};
  EXPECT_EQ(textsOf(r), expected);
  const auto& l = r.lines();
  // The short callout is boxed, and the full order number follows further down together with the
  // time.
  EXPECT_EQ(l[4], (ReceiptLine{.text = "C3", .align = LineAlign::center, .boxed = true}));
  EXPECT_EQ(l[6].scale, 2);
  EXPECT_EQ(l[19].right, QStringLiteral("€17.50"));
  EXPECT_EQ(l.back().feed, 8);

  const Order bare = orderOf(R"({"orderNumber":"8"})");
  // With no guest, time, allergens or items their lines are gone, while three blank lines stay
  // between the callout and the total. The order number is not repeated, as it would be the same
  // as the callout.
  const std::vector<QString> bareExpected = {"Shop", "", "COLLECTION", "", "8", "", "", "", "TOTAL", ""};
  EXPECT_EQ(textsOf(buildCollectionTicket(bare, "Shop")), bareExpected);
}

TEST(KitchenTicket, CancellationTicket) {
  const Order o = orderOf(R"({"orderNumber":"pos-1-K7Q2","status":"cancelled","createdAt":"2025-03-05T09:07:00",
      "cancelReason":"Customer left","takenBy":"Maria Lopez Garcia",
      "items":[{"name":"Burger","quantity":2},{"name":"Cola","quantity":1,"station":"bar"}]})");
  // Here the taker's name is printed in full, unlike in the kitchen ticket's header, and the items
  // of all stations are listed when the station is empty.
  const std::vector<QString> expected = {QString(24, '*'), "*** CANCELLED ***", "DO NOT MAKE", QString(24, '*'), "",
                                         "ORDER", "K7Q2", "pos-1-K7Q2", "rung 09:07", "", "2x Burger", "1x Cola", "",
                                         "Reason: Customer left", "Rung by Maria Lopez Garcia", ""};
  EXPECT_EQ(textsOf(buildCancellationTicket(o, "")), expected);
  // A station without lines: the heading, the two rules and the footer with nothing between.
  const std::vector<QString> none = textsOf(buildCancellationTicket(o, "grill"));
  // The two item lines are the only difference from the full ticket, so the blank lines that
  // framed them now follow each other at indexes 9 and 10.
  EXPECT_EQ(none.size(), expected.size() - 2);
  EXPECT_EQ(none[9], "");
  EXPECT_EQ(none[10], "");
  EXPECT_EQ(none[11], "Reason: Customer left");
  // Without time, reason or taker those lines are left out.
  EXPECT_EQ(textsOf(buildCancellationTicket(orderOf(R"({"orderNumber":"5"})"), "")).size(), 11u);
}

TEST(KitchenTicket, LocalRoundTicket) {
  const std::vector<RoundLine> lines = {{"Steak", {"Medium rare", "Peppercorn"}, 2}, {"Water", {}, 1}};
  // This ticket is built from separate values and not from an Order. The arguments after the round
  // number are who served, the table and the station.
  const Receipt r = buildLocalRoundTicket({"Milk", "Mustard"}, "", lines, 3, QStringLiteral("Sam"), "7", "grill");
  // An empty brand prints as KITCHEN here. Allergens and station are set in capitals, and each
  // option gets a "+" line under its item.
  const std::vector<QString> expected = {"KITCHEN", "", "TABLE 7", "Round 3", QString(24, '*'), "*** ALLERGY ***",
                                         "MILK, MUSTARD", QString(24, '*'), "GRILL", "Served by Sam", "",
                                         "2x Steak", "   + Medium rare", "   + Peppercorn", "1x Water", ""};
  EXPECT_EQ(textsOf(r), expected);
  EXPECT_EQ(r.lines()[2].scale, 2);
  EXPECT_TRUE(r.lines()[11].bold);
  EXPECT_FALSE(r.lines()[12].bold);

  const std::vector<QString> counter = textsOf(buildLocalRoundTicket({}, "Shop", {}, 9, std::nullopt, "Counter"));
  // The table "Counter" prints as COUNTER without the word TABLE, and the round number is left out
  // even though 9 was passed.
  const std::vector<QString> counterExpected = {"Shop", "", "COUNTER", "", ""};
  EXPECT_EQ(counter, counterExpected);
}

// A design from the office that asks for absurd blank space gets at most a ticket's worth, and says it was cut.
TEST(KitchenTicket, BlankSpaceOfADesignIsCutToWhatATicketNeeds) {
  const Order o = orderOf(R"({"orderNumber":"7","items":[{"name":"Tea","quantity":1}]})");
  struct Case {
    const char* lines;
    int feed;
    bool clamped;
  };
  // The first two counts are far beyond a ticket, one of them written as a floating-point number.
  // A negative count becomes 0 and is also reported as cut, while 9 is kept and not reported.
  for (const Case& c : {Case{"2147483600", kMostBlankLines, true}, Case{"1e7", kMostBlankLines, true},
                        Case{"-5", 0, true}, Case{"9", 9, false}}) {
    // The count is pasted in as raw JSON, so that "1e7" reaches the builder as written and not as
    // a converted integer.
    const Json design = Json::parse(std::string(R"([{"type":"items"},{"type":"space","lines":)") + c.lines + "}]");
    bool clamped = false;
    const Receipt r = buildKitchenTicket(o, design, "Shop", "Till", "", "other", &clamped);
    EXPECT_EQ(clamped, c.clamped) << c.lines;
    // Takes the largest feed apart from the values 12 and 18. An expected feed must therefore
    // differ from those two, or the loop would skip it.
    int most = 0;
    for (const ReceiptLine& line : r.lines())
      if (line.feed != 18 && line.feed != 12) most = std::max(most, line.feed);  // the ticket's own margins aside
    EXPECT_EQ(most, c.feed) << c.lines;
  }
}
