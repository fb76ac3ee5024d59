// The text pieces every ticket builder shares: names, wrapping, placeholders, notes, numbers.
#include "printing/tickets/ticket_text.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::ticket_text;

TEST(TicketText, ShortName) {
  struct Case {
    std::optional<QString> name;
    QString expected;
  };
  // The last word gives the initial, so middle names vanish, and any run of blanks or tabs
  // separates words. The initial is put in capitals, the first name keeps its case. An emoji takes
  // two QChars, so the initial must be a whole code point; taking one QChar would leave half a
  // character.
  const Case cases[] = {
      {std::nullopt, ""},
      {QStringLiteral("   "), ""},
      {QStringLiteral(" Maria "), "Maria"},
      {QStringLiteral("maria lopez"), "maria L."},
      {QStringLiteral("Maria  Lopez\tGarcia"), "Maria G."},
      {QStringLiteral("Ayşe ılgaz"), "Ayşe I."},
      {QStringLiteral("Sam 😀x"), "Sam 😀."},
  };
  for (const Case& c : cases) EXPECT_EQ(shortName(c.name), c.expected) << c.name.value_or("<none>").toStdString();
}

TEST(TicketText, WrapTo) {
  EXPECT_EQ(wrapTo("short", 24), QStringList{"short"});
  EXPECT_EQ(wrapTo("a text that is long", 5), QStringList{"a text that is long"});  // 5 or less: unchanged
  // Ten characters against a width of 6, so the text is split into words and loses its outer
  // blanks.
  EXPECT_EQ(wrapTo("  padded  ", 6), QStringList{"padded"});  // the words are what is kept
  // Continuation lines begin with three blanks that count: "   three" is 8, and " four" would make
  // 13.
  EXPECT_EQ(wrapTo("one two three four", 9), (QStringList{"one two", "   three", "   four"}));
  // A word longer than the width is kept whole, not broken.
  EXPECT_EQ(wrapTo("Supercalifragilistic x", 8), (QStringList{"Supercalifragilistic", "   x"}));
  // Too long but without a word: the text comes back unchanged instead of as an empty list.
  EXPECT_EQ(wrapTo("       ", 6), QStringList{"       "});
}

TEST(TicketText, WrapIndented) {
  EXPECT_EQ(wrapIndented("  fits", 8), QStringList{"  fits"});
  // A width of 7 is too narrow to wrap and leaves the text as it is, though it is longer.
  EXPECT_EQ(wrapIndented("  short width here", 7), QStringList{"  short width here"});
  // The first line fills the 14 exactly. Continuation lines get the text's own indent plus two: 4
  // becomes 6.
  EXPECT_EQ(wrapIndented("    alpha beta gamma delta", 14),
            (QStringList{"    alpha beta", "      gamma", "      delta"}));
  EXPECT_EQ(wrapIndented("  Averyveryverylongword and", 10), (QStringList{"  Averyveryverylongword", "    and"}));
  EXPECT_EQ(wrapIndented("            ", 8), QStringList{"            "});
}

TEST(TicketText, FillAndNamesOnlyEmpty) {
  FieldSet f;
  f.set("a", "1");
  f.set("b", "  ");
  f.set("a", "one");  // a second set replaces the value in place
  EXPECT_EQ(f.entries().size(), 2);
  // The blanks of b are copied as they are, and c, which is not set, gives nothing.
  EXPECT_EQ(fill("{{a}}-{{b}}-{{c}}-{{a}}", f), "one-  --one");
  EXPECT_EQ(fill("no fields", f), "no fields");
  // Hyphens in the name, single braces and blanks inside the braces make no placeholder, so the
  // text is left untouched.
  EXPECT_EQ(fill("{{a-b}} {a} {{ a }}", f), "{{a-b}} {a} {{ a }}");
  // Needs at least one placeholder to be true, which is why fixed text survives skipIfEmpty.
  EXPECT_FALSE(namesOnlyEmpty("literal", f));
  EXPECT_TRUE(namesOnlyEmpty("x {{b}} {{c}}", f));
  EXPECT_FALSE(namesOnlyEmpty("x {{b}} {{a}}", f));
}

TEST(TicketText, SeatLabelsAndNotes) {
  EXPECT_TRUE(isSeatLabel("Person 2"));
  EXPECT_TRUE(isSeatLabel("Person 12"));
  // One blank and then ASCII digits to the end. The last case holds an Arabic-Indic digit, which
  // QChar::isDigit would accept.
  for (const char* not_ : {"Person", "Person ", "person 2", "Person 2a", "Person  2", "Person two", "Person ٢"})
    EXPECT_FALSE(isSeatLabel(QString::fromUtf8(not_))) << not_;
  // Only labels that start with the pencil count, so "+ ✎ x" is ignored, and a pencil with nothing
  // after it is dropped.
  EXPECT_EQ(noteOfLabels({"✎ well done", "Brioche", "✎   ", "✎crispy", "+ ✎ x"}), "well done · crispy");
  EXPECT_EQ(noteOfLabels({}), "");
}

TEST(TicketText, Allergens) {
  EXPECT_EQ(upperJoin({"Gluten", "tree nuts"}), "GLUTEN, TREE NUTS");
  // The first spelling met is kept, in its place.
  EXPECT_EQ(distinctIgnoringCase({"Milk", "milk", "Egg", "MILK", "egg"}), (QStringList{"Milk", "Egg"}));
}

TEST(TicketText, Numbers) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Halves round away from zero, judged on the stored binary value: 12.25 is exact and goes up,
  // while 2.675 is stored slightly lower and gives 2.67. A result of zero loses its minus sign,
  // and large values are written without an exponent.
  const Case cases[] = {{12.5, 1, "12.5"},  {12.25, 1, "12.3"},  {12.35, 1, "12.3"},  // 12.35 is just below
                        {-12.25, 1, "-12.3"}, {0.04, 1, "0.0"},   {-0.04, 1, "0.0"},   {99.95, 1, "100.0"},
                        {2.675, 2, "2.67"},  {0.125, 2, "0.13"},  {1.005, 2, "1.00"},  {20, 0, "20"},
                        {0.5, 0, "1"},       {9.5, 0, "10"},      {1e20, 1, "100000000000000000000.0"}};
  for (const Case& c : cases) EXPECT_EQ(fixedDecimals(c.value, c.decimals), c.text) << c.value;
  // Not a number gives a plain "0", without the decimals asked for.
  EXPECT_EQ(fixedDecimals(std::numeric_limits<double>::quiet_NaN(), 2), "0");
  EXPECT_EQ(rateText(20), "20");
  EXPECT_EQ(rateText(12.5), "12.5");
  EXPECT_EQ(rateText(17.5), "17.5");
  EXPECT_EQ(rateText(12.25), "12.3");
  EXPECT_DOUBLE_EQ(roundPence(1.005), 1.0);
  EXPECT_DOUBLE_EQ(roundPence(0.125), 0.13);
  EXPECT_DOUBLE_EQ(roundPence(-0.125), -0.13);
  // The limit lies just above 0.004, so an amount can count as positive although it would print as
  // 0.00.
  EXPECT_FALSE(isPositive(0.004));
  EXPECT_TRUE(isPositive(0.0041));
}
