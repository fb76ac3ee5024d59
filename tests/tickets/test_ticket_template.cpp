// Ticket designs rendered by the block renderer: every block type, the field sets of an order and of a bill, and
// the edge cases of blank space, rows, callouts, items, notes and money.
#include "printing/tickets/print_templates.h"
#include "printing/tickets/ticket_error.h"
#include "printing/tickets/ticket_template.h"
#include "ticket_support.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::ticket_template;
using tavrin::test::orderOf;

namespace {

// The text goes through the JSON parser, so each design reaches the builder as parsed values with
// the types a stored design would have: numbers, booleans and null stay apart from strings.
Json blocks(const char* text) { return Json::parse(text); }

// Pairs are set in the order given, and a key given twice keeps its first position with the later
// value. The literals are read as UTF-8.
FieldSet fieldsWith(std::initializer_list<std::pair<const char*, const char*>> values) {
  FieldSet f;
  for (const auto& [k, v] : values) f.set(QString::fromUtf8(k), QString::fromUtf8(v));
  return f;
}

// Uses EXPECT because ASSERT macros need a function returning void. When there is no ticket, the
// test is marked as failed and an empty list comes back; a size ASSERT in the caller then stops
// before any line is indexed. The lines are returned by value, so they outlive a temporary ticket
// passed in.
std::vector<ReceiptLine> linesOf(const std::optional<Receipt>& r) {
  EXPECT_TRUE(r.has_value());
  return r ? r->lines() : std::vector<ReceiptLine>{};
}

TemplateLine line(const char* name, std::int64_t qty = 1) {
  TemplateLine l;
  l.name = QString::fromUtf8(name);
  l.quantity = qty;
  return l;
}

}  // namespace

TEST(TicketTemplate, NoDesignOrOnlyBlankLinesGiveNoTicket) {
  const FieldSet f = fieldsWith({{"callout", ""}});
  // An empty array and a design that is not an array at all both give no ticket instead of an
  // error.
  EXPECT_FALSE(buildFromFields(Json::array(), f, "GBP", {}));
  EXPECT_FALSE(buildFromFields(Json::object(), f, "GBP", {}));
  // Blank text and paper feed do not count as something to print, so feeds alone never make a
  // ticket. An unknown block type, a bare number and a bare string in the list are passed over
  // without throwing.
  EXPECT_FALSE(buildFromFields(blocks(R"([{"type":"text","value":"   "},{"type":"space","lines":3},
                                          {"type":"nonsense"}, 12, "text"])"),
                               f, "GBP", {}));
  // A divider alone is something to print.
  EXPECT_TRUE(buildFromFields(blocks(R"([{"type":"divider"}])"), f, "GBP", {}));
}

TEST(TicketTemplate, SpaceIsHeldBetweenOneAndSixLines) {
  struct Case {
    const char* lines;
    int feed;
  };
  // Fractions are cut, not rounded (2.7 gives 2), then held to the range: 0 and -4 rise to 1, 9
  // falls to 6. 1e300 does not fit an integer, so the limit has to apply before any conversion to
  // int. An explicit null counts like a missing key.
  for (const Case c : {Case{"0", 1}, Case{"9", 6}, Case{"2.7", 2}, Case{"-4", 1}, Case{"1e300", 6}, Case{"null", 1}}) {
    // The number is spliced in as raw JSON text, so null and 1e300 pass through the parser like
    // the other cases.
    const std::string design = std::string(R"([{"type":"text","value":"x"},{"type":"space","lines":)") + c.lines + "}]";
    const auto lines = linesOf(buildFromFields(Json::parse(design), {}, "GBP", {}));
    // Three lines: the text, the space, and the feed that closes the ticket. The ASSERT guards the
    // index below.
    ASSERT_EQ(lines.size(), 3u) << c.lines;
    EXPECT_EQ(lines[1].feed, c.feed) << c.lines;
    EXPECT_TRUE(lines[1].text.isEmpty());
  }
  // Missing: one line.
  EXPECT_EQ(linesOf(buildFromFields(blocks(R"([{"type":"text","value":"x"},{"type":"space"}])"), {}, "GBP", {}))[1].feed,
            1);
  // The last line is the sixteen-line feed that every design ends with.
  EXPECT_EQ(linesOf(buildFromFields(blocks(R"([{"type":"text","value":"x"}])"), {}, "GBP", {})).back().feed, 16);
}

TEST(TicketTemplate, SpaceLinesOfAnotherKindAreRefused) {
  // Unlike a wrong kind in keys such as bold or size, which falls back to a default, a string,
  // boolean, array or object here throws. It throws even though this design has nothing to print
  // and would otherwise just give no ticket.
  for (const char* bad : {R"("3")", "true", "[1]", R"({"n":1})"}) {
    const std::string design = std::string(R"([{"type":"space","lines":)") + bad + "}]";
    EXPECT_THROW(buildFromFields(Json::parse(design), {}, "GBP", {}), TicketError) << bad;
  }
}

TEST(TicketTemplate, RowsKeepOrDropTheirLeftText) {
  const FieldSet f = fieldsWith({{"brand", "Ombrel"}, {"source", ""}, {"time", "09:07"}});
  const auto plain = linesOf(buildFromFields(blocks(R"([{"type":"row","left":"{{brand}}","right":"{{source}}"}])"),
                                             f, "GBP", {}));
  // The row and the closing feed.
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0].text, "Ombrel");
  EXPECT_EQ(plain[0].right, QString());  // set even when empty: the line is a row

  // skipIfEmpty looks past the left text: "Ombrel" is filled in, but the right side is empty, so
  // the row goes and no ticket is left.
  EXPECT_FALSE(buildFromFields(
      blocks(R"([{"type":"row","left":"{{brand}}","right":"{{source}}","skipIfEmpty":true}])"), f, "GBP", {}));
  // With neither side filled there is nothing to print, even without skipIfEmpty.
  EXPECT_FALSE(buildFromFields(blocks(R"([{"type":"row"}])"), f, "GBP", {}));

  const auto bold = linesOf(buildFromFields(
      blocks(R"([{"type":"row","left":"A","right":"{{time}}","bold":true,"size":"huge","align":"right"}])"), f,
      "GBP", {}));
  // Comparing the whole line also checks what must stay at its default: "align":"right" has no
  // effect on a row, while "huge" becomes scale 3.
  EXPECT_EQ(bold[0], (ReceiptLine{.text = "A", .bold = true, .scale = 3, .right = QStringLiteral("09:07")}));
}

TEST(TicketTemplate, RowMiddleIsCentredInTheHeadsWidthOrFollowsOneBlank) {
  const Json design = blocks(R"([{"type":"row","left":"LEFT","middle":"MID","right":"RIGHT"}])");
  TemplateOptions wide;
  // The row width follows from the print head: 576 gives 48 columns and 384 gives 32, twelve to a
  // column. It decides only where the middle text goes; the right text stays in its own member and
  // is not part of the line's text.
  wide.rowWidth = TemplateOptions::rowWidthFor(576);
  // gap 48 - 4 - 5 = 39, padding (39 - 3) / 2 = 18
  EXPECT_EQ(linesOf(buildFromFields(design, {}, "GBP", {}, wide))[0].text, "LEFT" + QString(18, ' ') + "MID");
  TemplateOptions narrow;
  narrow.rowWidth = TemplateOptions::rowWidthFor(384);
  EXPECT_EQ(narrow.rowWidth, 32);
  // Gap 32 - 4 - 5 = 23, padding (23 - 3) / 2 = 10.
  EXPECT_EQ(linesOf(buildFromFields(design, {}, "GBP", {}, narrow))[0].text, "LEFT" + QString(10, ' ') + "MID");

  // Too long for the gap: one blank, never a negative padding.
  const Json longMiddle = blocks(R"([{"type":"row","left":"LEFT","middle":"A MIDDLE TEXT FAR TOO LONG FOR THE GAP",
                                      "right":"RIGHT"}])");
  // The middle text has 38 characters against a gap of 23, so the sum would give a negative
  // padding. The text is neither cut nor wrapped.
  EXPECT_EQ(linesOf(buildFromFields(longMiddle, {}, "GBP", {}, narrow))[0].text,
            "LEFT A MIDDLE TEXT FAR TOO LONG FOR THE GAP");
  // A middle text alone keeps the row even with skipIfEmpty.
  EXPECT_TRUE(buildFromFields(blocks(R"([{"type":"row","middle":"M","skipIfEmpty":true}])"), {}, "GBP", {}));
}

TEST(TicketTemplate, CalloutTakesLabelFieldAndFallback) {
  // The value comes from the table field first; the type field is used only when that one is
  // empty.
  const Json design = blocks(R"([{"type":"callout","field":"table","fallback":"type","label":"Table",
                                  "size":"giant"}])");
  const Order table = orderOf(R"({"orderNumber":"A-12","orderType":"table","tableNumber":" 12 "})");
  const auto t = linesOf(buildFromTemplate(design, table, "Shop", 48, table.items, "Till", ""));
  // The table number is trimmed before the label goes in front, "giant" is scale 4, and the box is
  // there without asking for a band.
  EXPECT_EQ(t[0], (ReceiptLine{.text = "Table 12", .align = LineAlign::center, .bold = true, .scale = 4,
                               .boxed = true}));

  // A collection order leaves the table field empty although the order carries table number 5, so
  // the fallback is taken. The label belongs to the main field and is not put before the fallback:
  // "COLLECTION", not "Table COLLECTION".
  const Order collection = orderOf(R"({"orderNumber":"A-13","orderType":"collection","tableNumber":"5"})");
  EXPECT_EQ(linesOf(buildFromTemplate(design, collection, "Shop", 48, {}, "Till", ""))[0].text, "COLLECTION");

  // With no field named, the callout field is used: the part of the order number after the hyphen,
  // so "A-13" gives "13". With no size the scale is 1.
  const Json unbanded = blocks(R"([{"type":"callout","band":false}])");
  const auto u = linesOf(buildFromTemplate(unbanded, collection, "Shop", 48, {}, "Till", ""));
  EXPECT_EQ(u[0].text, "13");
  EXPECT_FALSE(u[0].boxed);
  EXPECT_EQ(u[0].scale, 1);
}

TEST(TicketTemplate, EmptyCalloutPrintsUnlessSkipped) {
  // The type is filled in but no block here names it as a fallback, so it must not show up in an
  // empty callout.
  const FieldSet f = fieldsWith({{"callout", ""}, {"type", "COLLECTION"}});
  // An empty callout line still prints (as a band) next to something else ...
  const auto kept = linesOf(buildFromFields(blocks(R"([{"type":"callout"},{"type":"divider"}])"), f, "GBP", {}));
  EXPECT_EQ(kept[0].text, "");
  // The divider is what makes this a ticket; the empty callout keeps its place and its box.
  EXPECT_TRUE(kept[0].boxed);
  // ... and is dropped with skipIfEmpty.
  const auto skipped = linesOf(
      buildFromFields(blocks(R"([{"type":"callout","skipIfEmpty":true},{"type":"divider"}])"), f, "GBP", {}));
  // The divider has moved up to the first line, which shows that the callout left no blank line
  // behind.
  EXPECT_TRUE(skipped[0].divider);
  // The label is left out when the value is empty.
  const auto labelled = linesOf(buildFromFields(
      blocks(R"([{"type":"callout","label":"No.","fallback":"missing"},{"type":"divider"}])"), f, "GBP", {}));
  // The fallback names a field that is not in the set; this reads as empty and is no error.
  EXPECT_EQ(labelled[0].text, "");
}

TEST(TicketTemplate, TextBlocksSkipWhenTheirFieldsAreEmpty) {
  // The guest is blank but not zero characters long. It counts as empty when deciding whether to
  // skip, yet its two blanks are copied when the text is printed.
  const FieldSet f = fieldsWith({{"callout", ""}, {"guest", "  "}, {"brand", "Ombrel"}});
  const Json design = blocks(R"([{"type":"text","value":"Order: {{callout}}","skipIfEmpty":true},
                                 {"type":"text","value":"Guest {{guest}} at {{brand}}","skipIfEmpty":true},
                                 {"type":"text","value":"Guest {{guest}}!","skipIfEmpty":true},
                                 {"type":"text","value":"Thanks","skipIfEmpty":true},
                                 {"type":"text","value":"{{brand}}","skipIf":"Ombrel"},
                                 {"type":"text","value":"{{unknown}}x","align":"centre","bold":true,"size":"wide"}])");
  const auto lines = linesOf(buildFromFields(design, f, "GBP", {}));
  // Three of the six blocks print, plus the closing feed. Block 1 and block 3 name only empty
  // fields, and block 5 goes because its filled text, not its placeholder, equals skipIf.
  ASSERT_EQ(lines.size(), 4u);
  // One filled field is enough to keep the text. The four blanks are the two around the
  // placeholder and the two of the guest value.
  EXPECT_EQ(lines[0].text, "Guest    at Ombrel");
  // A text that names no field is never empty in this sense, so skipIfEmpty leaves it alone.
  EXPECT_EQ(lines[1].text, "Thanks");
  // An unknown field is filled with nothing, and without skipIfEmpty the rest still prints.
  // "centre" is accepted as a spelling, and "wide" is scale 2.
  EXPECT_EQ(lines[2], (ReceiptLine{.text = "x", .align = LineAlign::center, .bold = true, .scale = 2}));
}

TEST(TicketTemplate, ItemTitlesAreTallAndWrapAtHalfTheColumns) {
  TemplateLine l = line("Grilled halloumi and roasted pepper wrap with harissa", 2);
  const auto tall = linesOf(buildFromFields(blocks(R"([{"type":"items"}])"), {}, "GBP", {l}));
  // 48 / 2 = 24 columns
  ASSERT_GE(tall.size(), 3u);
  // Exactly 24 characters, so a line may fill the width. The following lines start with three
  // blanks that count towards it: "   roasted pepper wrap" is 22, and " with" would make 27.
  EXPECT_EQ(tall[0].text, "2 x Grilled halloumi and");
  EXPECT_EQ(tall[1].text, "   roasted pepper wrap");
  EXPECT_EQ(tall[2].text, "   with harissa");
  // Stops before the last line, the closing feed, which has none of the title's styling.
  for (std::size_t i = 0; i + 1 < tall.size(); ++i) {
    EXPECT_EQ(tall[i].scale, 2);
    EXPECT_TRUE(tall[i].bold);
    // Continuation lines carry the same group number as the first line of their item.
    EXPECT_EQ(tall[i].group, 1);
  }
  // "giant" is still size 2 for items.
  EXPECT_EQ(linesOf(buildFromFields(blocks(R"([{"type":"items","size":"giant"}])"), {}, "GBP", {l}))[0].scale, 2);
  // Without tallIsWide the full columns are used.
  TemplateOptions o;
  // The first line now holds 44 characters; " with" would make 49, one more than the 48 columns.
  o.tallIsWide = false;
  EXPECT_EQ(linesOf(buildFromFields(blocks(R"([{"type":"items"}])"), {}, "GBP", {l}, o))[0].text,
            "2 x Grilled halloumi and roasted pepper wrap");
  // Normal size: scale 1, wrapped at 48.
  const auto normal = linesOf(buildFromFields(blocks(R"([{"type":"items","size":"normal"}])"), {}, "GBP", {l}));
  EXPECT_EQ(normal[0].scale, 1);
  EXPECT_EQ(normal[0].text, "2 x Grilled halloumi and roasted pepper wrap");
  // Prices put the subtotal in the right column and keep the title on one line.
  l.subtotal = 13.5;
  const auto priced = linesOf(buildFromFields(blocks(R"([{"type":"items","prices":true}])"), {}, "EUR", {l}));
  // 57 characters, longer than the 48 columns, and still not wrapped here: the price has to stay
  // on the line of its title.
  EXPECT_EQ(priced[0].text, "2 x Grilled halloumi and roasted pepper wrap with harissa");
  EXPECT_EQ(priced[0].right, QStringLiteral("€13.50"));
}

TEST(TicketTemplate, ItemDetailsFollowTheBlocksSwitches) {
  TemplateLine l = line("Burger");
  l.removedLabels = {"onion"};
  // An option named "extra", whatever its case and outer blanks, is printed as an extra. The two
  // spellings here share one EXTRA heading, while the value of any other option prints without its
  // name.
  l.optionPairs = {{"Bun", "Brioche"}, {" Extra ", "Cheese"}, {"extra", "Bacon"}};
  l.note = "well done";
  // A seat label, not a remark of the guest, so it must not appear under NOTE.
  l.comment = "Person 2";
  l.allergens = {"Gluten", "milk"};
  const Json all = blocks(R"([{"type":"items","size":"normal","removed":true,"notes":true,"allergies":true}])");
  std::vector<QString> texts;
  for (const auto& r : linesOf(buildFromFields(all, {}, "GBP", {l}))) texts.push_back(r.text);
  // The order is fixed: title, removed, options, extras, note, allergies. Removed labels and
  // allergens are put in capitals, options and notes keep their case. The empty text at the end is
  // the closing feed.
  const std::vector<QString> expected = {"1 x Burger",  "  NO ONION", "  Brioche",  "  EXTRA",
                                         "    Cheese", "    Bacon",  "  NOTE",     "    well done",
                                         "  !! ALLERGY: GLUTEN, MILK !!", ""};
  EXPECT_EQ(texts, expected);
  const auto lines = linesOf(buildFromFields(all, {}, "GBP", {l}));
  // Removed items stand out by being struck and bold; the plain option after them is neither.
  EXPECT_TRUE(lines[1].struck);
  EXPECT_TRUE(lines[1].bold);
  EXPECT_FALSE(lines[2].bold);

  // Options off: neither options nor extras; the rest off by default.
  const auto bare = linesOf(buildFromFields(blocks(R"([{"type":"items","options":false}])"), {}, "GBP", {l}));
  // Title and closing feed. The item has a removed label, a note and allergens, but their switches
  // are not set, so none of them prints.
  ASSERT_EQ(bare.size(), 2u);

  // A comment equal to the note prints once; a real comment after the note.
  l.comment = "well done";
  const auto once = linesOf(buildFromFields(blocks(R"([{"type":"items","notes":true,"options":false}])"), {}, "GBP",
                                            {l}));
  // Title, NOTE heading, the note, closing feed. Without the check for equal texts there would be
  // five.
  ASSERT_EQ(once.size(), 4u);
  EXPECT_EQ(once[2].text, "    well done");
  l.comment = "  no salt ";
  const auto two = linesOf(buildFromFields(blocks(R"([{"type":"items","notes":true,"options":false}])"), {}, "GBP",
                                           {l}));
  // The comment is trimmed and follows "well done" under the same heading.
  EXPECT_EQ(two[3].text, "    no salt");
}

TEST(TicketTemplate, TakeAwayLinesAreMarkedOnEatInOrdersOnly) {
  TemplateLine out = line("Fries");
  out.eatIn = false;
  const Json design = blocks(R"([{"type":"items","size":"normal"}])");
  // The order type is read from the type field, and its case does not matter. "TABLE" with a
  // number and "EAT IN" both count as eating in.
  for (const char* type : {"TABLE 4", "table 9", "EAT IN"}) {
    const auto lines = linesOf(buildFromFields(design, fieldsWith({{"type", type}}), "GBP", {out}));
    // Title, marker, closing feed.
    ASSERT_EQ(lines.size(), 3u) << type;
    // The marker belongs to the item's group, so it stays with its title.
    EXPECT_EQ(lines[1], (ReceiptLine{.text = "  >> TAKE AWAY <<", .bold = true, .group = 1}));
  }
  // For these types, and for an empty one, the line's own eatIn flag adds nothing: just the title
  // and the closing feed.
  for (const char* type : {"COLLECTION", "TAKEAWAY", ""})
    EXPECT_EQ(linesOf(buildFromFields(design, fieldsWith({{"type", type}}), "GBP", {out})).size(), 2u) << type;
}

TEST(TicketTemplate, OptionAndAllergyLinesWrapWithTheirIndent) {
  TemplateLine l = line("Wrap");
  l.optionPairs = {{"Sauce", "Garlic mayonnaise with extra chilli flakes and lemon"}};
  l.allergens = {"Celery", "Mustard", "Sesame seeds", "Sulphur dioxide"};
  TemplateOptions o;
  // Narrower than the default, so that both the option and the allergy line have to wrap.
  o.cols = 32;
  const auto lines = linesOf(buildFromFields(blocks(R"([{"type":"items","size":"normal","allergies":true}])"), {},
                                             "GBP", {l}, o));
  std::vector<QString> texts;
  for (const auto& r : lines) texts.push_back(r.text);
  // Continuation lines are indented by two more than the first: 2, then 4. The wrap is by words,
  // not by allergen, so an entry may be split: "    SESAME SEEDS, SULPHUR" is 25 characters and "
  // DIOXIDE" would make 33, one over the 32 columns.
  const std::vector<QString> expected = {"1 x Wrap",
                                         "  Garlic mayonnaise with extra",
                                         "    chilli flakes and lemon",
                                         "  !! ALLERGY: CELERY, MUSTARD,",
                                         "    SESAME SEEDS, SULPHUR",
                                         "    DIOXIDE !!",
                                         ""};
  EXPECT_EQ(texts, expected);
}

TEST(TicketTemplate, AllergySummaryAddsOrderAllergensNotOnAnyLine) {
  TemplateLine a = line("Satay");
  // The allergens of the lines come first, in line order, and duplicates are dropped ignoring
  // case: Peanuts, soy, Gluten.
  a.allergens = {"Peanuts", "soy"};
  TemplateLine b = line("Noodles");
  b.allergens = {"peanuts", "Gluten"};
  TemplateOptions o;
  // From this list only those missing from everyLineAllergen are added, again ignoring case.
  // Peanuts, Soy, Gluten and Celery are found there, so just Sesame is left.
  o.orderAllergens = {"Peanuts", "Soy", "Gluten", "Sesame", "Celery"};
  o.everyLineAllergen = {"Peanuts", "soy", "peanuts", "Gluten", "CELERY"};  // celery is on a line at another station
  const auto lines = linesOf(buildFromFields(blocks(R"([{"type":"allergySummary"}])"), {}, "GBP", {a, b}, o));
  // Heading, list, closing feed.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (ReceiptLine{.text = "*** ALLERGY ***", .align = LineAlign::center, .bold = true}));
  EXPECT_EQ(lines[1].text, "PEANUTS, SOY, GLUTEN, SESAME");
  // Without allergens the heading is left out too, so there is no ticket.
  EXPECT_FALSE(buildFromFields(blocks(R"([{"type":"allergySummary"}])"), {}, "GBP", {line("Tea")}));
}

TEST(TicketTemplate, BlockKeysOfOtherKindsAreReadAsText) {
  // The block below names its field with the number 7, which is turned into the text "7" and
  // looked up under that name.
  const FieldSet f = fieldsWith({{"7", "seven"}});
  const auto lines = linesOf(buildFromFields(
      blocks(R"([{"type":"text","value":12.5,"bold":"true","size":["tall"],"align":1},
                 {"type":"callout","field":7,"band":"no"},
                 {"type":"row","left":true,"right":null}])"),
      f, "GBP", {}));
  // The number prints as its text. The string "true" is not the boolean, so bold stays off; an
  // array as size and a number as align leave the defaults.
  EXPECT_EQ(lines[0], (ReceiptLine{.text = "12.5"}));
  EXPECT_EQ(lines[1].text, "seven");
  // "no" is text, not false, so the callout keeps its box.
  EXPECT_TRUE(lines[1].boxed);
  EXPECT_EQ(lines[2].text, "true");
}

TEST(TicketTemplate, OrderFields) {
  // Outer blanks around the number, table, comment, name and phone are there to be trimmed, and
  // the item stations differ from the one passed in below.
  const Order o = orderOf(R"({"orderNumber":" pos-1-K7Q2 ","orderType":"table","tableNumber":" 12 ",
      "source":"pos","takenBy":"maria lopez garcia","createdAt":"2025-03-05T09:07:00","pickupAt":"2025-03-05T09:30:00",
      "comment":"  birthday  ","customerDetails":{"name":" Ann ","phone":" 0770 "},
      "items":[{"name":"A","station":"bar"},{"name":"B"}]})");
  const FieldSet f = fieldsOf(o, "Ombrel", "Till 1", "kitchen");
  // The callout is what follows the last hyphen of the order number. The source shows the till
  // name passed in, not "pos", and the station is the argument "kitchen", not the "bar" of the
  // first item. The waiter is cut to the first name and the initial of the last one.
  const std::vector<std::pair<QString, QString>> expected = {
      {"brand", "Ombrel"},          {"type", "TABLE 12"},       {"callout", "K7Q2"},
      {"guest", "Ann"},             {"phone", "0770"},          {"wantedAt", "FOR 09:30"},
      {"customerNote", "birthday"}, {"cutlery", ""},            {"source", "Till 1"},
      {"time", "09:07"},            {"station", "kitchen"},     {"orderNumber", "pos-1-K7Q2"},
      {"items", "2"},               {"table", "12"},            {"waiter", "maria G."}};
  // Compared as a list of pairs, so the order of the fields counts, and so does an empty one such
  // as cutlery: it has to be present, not missing.
  std::vector<std::pair<QString, QString>> got(f.entries().begin(), f.entries().end());
  EXPECT_EQ(got, expected);
}

TEST(TicketTemplate, OrderTypeAndTableFields) {
  struct Case {
    const char* json;
    const char* type;
    const char* table;
  };
  // "Counter" and "?" are not taken as table numbers: the type falls back to EAT IN and the table
  // stays empty. Delivery and collection drop the number they carry, while an unknown order type
  // reads as COLLECTION and keeps table 8. A kiosk comment of "EAT IN" overrules the type
  // takeaway.
  const Case cases[] = {
      {R"({"orderType":"table","tableNumber":"Counter"})", "EAT IN", ""},
      {R"({"orderType":"table","tableNumber":"?"})", "EAT IN", ""},
      {R"({"orderType":"table"})", "EAT IN", ""},
      {R"({"orderType":"delivery","tableNumber":"3"})", "DELIVERY", ""},
      {R"({"orderType":"Collection","tableNumber":"3"})", "COLLECTION", ""},
      {R"({"orderType":"takeaway","source":"kiosk","comment":"EAT IN"})", "EAT IN", ""},
      {R"({"source":"kiosk","comment":"eat in"})", "TAKEAWAY", ""},
      {R"({"orderType":"other","tableNumber":"8"})", "COLLECTION", "8"},
  };
  for (const Case& c : cases) {
    const FieldSet f = fieldsOf(orderOf(c.json), "", "", "");
    EXPECT_EQ(f.get("type"), QString::fromUtf8(c.type)) << c.json;
    EXPECT_EQ(f.get("table"), QString::fromUtf8(c.table)) << c.json;
  }
  // The kiosk's dining choice is not a note.
  for (const char* note : {"EAT IN", "takeaway", " Take Away "})
    EXPECT_EQ(noteOf(orderOf((std::string(R"({"comment":")") + note + "\"}").c_str())), "") << note;
}

TEST(TicketTemplate, BillFields) {
  BillFieldArgs b;
  b.address = "1 High St";
  b.time = QDateTime(QDate(2025, 3, 5), QTime(21, 4));
  b.brand = "Ombrel";
  b.table = " 7 ";
  // Several waiters come in one text separated by commas. Each name is shortened by itself and the
  // blank one between the commas is dropped.
  b.waiter = "maria lopez garcia, , Sam";
  b.total = 12;
  b.subtotal = 10;
  // Two sides of a limit: 0.004 counts as no amount and leaves the field empty, while 0.005 counts
  // and rounds up to £0.01.
  b.service = 0.004;
  b.discount = 0.005;
  b.payment = " card ";
  b.vatRegistered = true;
  b.vatNumber = "GB123";
  const FieldSet f = billFields(b);
  EXPECT_EQ(f.get("type"), "TABLE 7");
  EXPECT_EQ(f.get("time"), "21:04");
  EXPECT_EQ(f.get("waiter"), "maria G., Sam");
  EXPECT_EQ(f.get("total"), "£12.00");
  EXPECT_EQ(f.get("subtotal"), "£10.00");
  EXPECT_EQ(f.get("service"), "");
  EXPECT_EQ(f.get("discount"), "£0.01");
  EXPECT_EQ(f.get("tip"), "");
  EXPECT_EQ(f.get("payment"), "CARD");
  // vatRate is not set yet, so this uses its default. 2.00 is the tax contained in 12.00 at 20%:
  // 10.00 + 2.00.
  EXPECT_EQ(f.get("vat"), "£2.00");
  EXPECT_EQ(f.get("vatNumber"), "GB123");
  EXPECT_EQ(f.get("callout"), "");
  // Asks whether the name is in the set, whatever its value, since an empty text alone would not
  // show that.
  EXPECT_TRUE(f.has("delivery"));

  // The VAT number is still set, but neither it nor the amount may appear on the bill of a
  // business that is not registered.
  b.vatRegistered = false;
  EXPECT_EQ(billFields(b).get("vat"), "");
  EXPECT_EQ(billFields(b).get("vatNumber"), "");
  b.vatRegistered = true;
  // A zero rate leaves the field empty instead of printing £0.00, so a row with skipIfEmpty drops
  // out.
  b.vatRate = 0;
  EXPECT_EQ(billFields(b).get("vat"), "");
  // A type given outright wins over the one made from the table number.
  b.type = "TAKE AWAY";
  EXPECT_EQ(billFields(b).get("type"), "TAKE AWAY");
  b.type.clear();
  // A table of blanks counts as none; otherwise the type would read "TABLE" with no number.
  b.table = "  ";
  EXPECT_EQ(billFields(b).get("type"), "");
}

TEST(TicketTemplate, BillDesignPrintsAmounts) {
  BillFieldArgs b;
  b.currency = "EUR";
  b.total = 23.45;
  b.time = QDateTime(QDate(2025, 1, 1), QTime(12, 0));
  const Json design = blocks(R"([{"type":"row","left":"Total","right":"{{total}}","bold":true},
                                 {"type":"row","left":"Discount","right":"{{discount}}","skipIfEmpty":true}])");
  // The field values are already formatted texts, so the euro sign in the row comes from the
  // currency in the bill's arguments. The currency passed here is for item prices.
  const auto lines = linesOf(buildFromFields(design, billFields(b), "EUR", {}));
  // The total and the closing feed. The discount was never set, so its field is empty and its row
  // is skipped.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].right, QStringLiteral("€23.45"));
}

TEST(TicketTemplate, TicketLineOfAnOrderLine) {
  // Option names decide where a value goes: "note" in any case to the note, "no" to the removed
  // labels, the rest to the option pairs.
  const Order o = orderOf(R"({"items":[{"name":"Burger","quantity":2,"subtotal":19,"eatIn":false,"seat":3,
      "comment":"Person 3","allergens":["Gluten"],
      "selectedOptions":[{"optionName":"Bun","value":"Brioche"},{"optionName":"note","value":" no salt "},
                         {"optionName":"note","value":"  "},{"optionName":"Note","value":"crispy"},
                         {"optionName":"no","value":"Onion"},{"optionName":"extra","value":"Cheese"}]}]})");
  const TemplateLine l = ticketLineOf(o.items.at(0));
  EXPECT_EQ(l.name, "Burger");
  EXPECT_EQ(l.quantity, 2);
  EXPECT_DOUBLE_EQ(l.subtotal, 19);
  EXPECT_FALSE(l.eatIn);
  // The seat label is kept here; leaving it off the ticket is up to the items block.
  EXPECT_EQ(l.comment, QStringLiteral("Person 3"));
  // Note values are trimmed, the blank one is dropped, and the rest are joined in their order.
  EXPECT_EQ(l.note, QStringLiteral("no salt · crispy"));
  EXPECT_EQ(l.removedLabels, QStringList{"Onion"});
  // "extra" stays an ordinary pair at this stage and gets its heading only when the items are
  // printed.
  EXPECT_EQ(l.optionPairs, (QList<OptionPair>{{"Bun", "Brioche"}, {"extra", "Cheese"}}));
  // Without a note option the note is absent, not an empty text.
  EXPECT_EQ(ticketLineOf(orderOf(R"({"items":[{"name":"Tea"}]})").items.at(0)).note, std::nullopt);
}

TEST(TicketTemplate, BuiltInKitchenDesignThroughTheBlockRenderer) {
  const Order o = orderOf(R"({"orderNumber":"pos-1-K7Q2","orderType":"table","tableNumber":"12","takenBy":"Sam Hill",
      "createdAt":"2025-03-05T09:07:00","items":[{"name":"Tea","quantity":1}]})");
  // Goes through the same path as a design of one's own: fields from the order, then the blocks.
  const auto lines = linesOf(buildFromTemplate(PrintTemplates::builtInKitchenDesign(), o, "Ombrel", 48, o.items,
                                               "Till 1", ""));
  std::vector<QString> texts;
  for (const auto& l : lines) texts.push_back(l.text);
  // Empty texts are lines that carry something other than text, the last being the closing feed.
  const std::vector<QString> expected = {"Ombrel", "", "Sam H.", "Table 12", "Order: K7Q2", "", "1 x Tea", ""};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(lines[3].scale, 4);  // this renderer prints the giant callout at its size
  EXPECT_EQ(lines[4].align, LineAlign::right);
  EXPECT_EQ(lines[4].scale, 2);
  EXPECT_EQ(lines.back().feed, 16);
}

TEST(TicketTemplate, PricesOnAnOrderTicketAreInTheOrdersCurrency) {
  const Json design = blocks(R"([{"type":"items","prices":true,"size":"normal"}])");
  // No currency is passed to buildFromTemplate, so it has to come from the order itself.
  const Order euro = orderOf(R"({"currency":"EUR","items":[{"name":"Crêpe","quantity":2,"subtotal":7}]})");
  EXPECT_EQ(linesOf(buildFromTemplate(design, euro, "", 48, euro.items, "", ""))[0].right, QStringLiteral("€7.00"));
  // An order that names no currency is priced in pounds.
  const Order pounds = orderOf(R"({"items":[{"name":"Tea","quantity":1,"subtotal":2.5}]})");
  EXPECT_EQ(linesOf(buildFromTemplate(design, pounds, "", 48, pounds.items, "", ""))[0].right,
            QStringLiteral("£2.50"));
}
