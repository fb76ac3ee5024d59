// The printable ticket: notes on paper, kinds of line, empty tickets, zoom, ownership of the lines.
#include "printing/receipt.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// Receipts are built from ReceiptLine values and read back through their accessors, with no
// printer or channel involved. The constructor rewrites the pencil sign in each line it takes, so
// the note tests compare lines() with the expected wording. The other tests fix which kind a line
// has when several fields are set, when a ticket counts as empty, and how odd zooms and blank
// counts are evened out. No state is shared between tests.
struct NoteCase {
  const char* name;
  QString text;
  QString expected;
};

class ReceiptNoteOnPaper : public ::testing::TestWithParam<NoteCase> {};

// Only the sign itself is replaced, by "Note:" without a blank of its own. Blanks after it stay as
// they were: "✎  x" becomes "Note:  x", and "✎extra hot" becomes "Note:extra hot".
TEST_P(ReceiptNoteOnPaper, PencilSignReadsAsAWord) {
  const NoteCase& c = GetParam();
  const Receipt r({ReceiptLine{.text = c.text}});
  EXPECT_EQ(r.lines().at(0).text, c.expected);
}

// The last argument turns each case's name into the test's name, which GoogleTest needs to be
// unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiptNoteOnPaper,
    ::testing::Values(NoteCase{"SignAndBlank", QStringLiteral("✎ no onions"), QStringLiteral("Note: no onions")},
                      NoteCase{"SignBeforeALetter", QStringLiteral("✎extra hot"), QStringLiteral("Note:extra hot")},
                      NoteCase{"SeveralSigns", QStringLiteral("a ✎ b ✎c ✎"), QStringLiteral("a Note: b Note:c Note:")},
                      NoteCase{"SignAndTwoBlanks", QStringLiteral("✎  x"), QStringLiteral("Note:  x")},
                      NoteCase{"NoSign", QStringLiteral("Burger"), QStringLiteral("Burger")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Receipt, NoteInTheRightColumnIsRewrittenAndEveryOtherFieldKept) {
  // The fields set here differ from their defaults, so one that is lost while the line is
  // rewritten shows in the comparison.
  const ReceiptLine given{.text = QStringLiteral("Chips"),
                          .align = LineAlign::right,
                          .bold = true,
                          .scale = 3,
                          .boxed = true,
                          .struck = true,
                          .right = QStringLiteral("✎ 1.50"),
                          .feed = 2,
                          .modules = QrModules{{true}},
                          .group = 4};
  const Receipt r({given});
  // Starting from a copy and changing one field makes the comparison cover the whole line.
  ReceiptLine expected = given;
  expected.right = QStringLiteral("Note: 1.50");
  EXPECT_EQ(r.lines().at(0), expected);
}

TEST(Receipt, LineWithoutTheSignIsKeptAsItIs) {
  const ReceiptLine given{.text = QStringLiteral("Cola"), .bold = true, .right = QStringLiteral("£2.00"), .group = 2};
  EXPECT_EQ(Receipt::onPaper(given), given);
}

TEST(Receipt, KindsOfLineFollowTheFirstRuleThatApplies) {
  struct Case {
    ReceiptLine line;
    LineKind kind;
  };
  // Modules win over a divider, and a divider over text and right column. An empty QrModules{}
  // still makes a code, because the optional holds a value. A right column alone is enough for a
  // row, and a single blank as text is a text line, not a blank one.
  const Case cases[] = {
      {ReceiptLine{.text = QStringLiteral("x"), .divider = true, .modules = QrModules{}}, LineKind::qr},
      {ReceiptLine{.text = QStringLiteral("x"), .divider = true, .right = QStringLiteral("1")}, LineKind::divider},
      {ReceiptLine{.feed = 3}, LineKind::blank},
      {ReceiptLine{.right = QStringLiteral("£1.00")}, LineKind::row},
      {ReceiptLine{.text = QStringLiteral("a"), .right = QStringLiteral("b")}, LineKind::row},
      {ReceiptLine{.text = QStringLiteral(" ")}, LineKind::text},
      {ReceiptLine::rule(), LineKind::divider},
      {ReceiptLine::spacer(2), LineKind::blank},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line.kind(), c.kind) << c.line.text.toStdString();
}

TEST(Receipt, BlankLineStandsForAtLeastOneLine) {
  // Counts below one are raised to one, so 0 and -4 both give 1, while 3 stays 3.
  EXPECT_EQ(ReceiptLine::spacer(0).blankLines(), 1);
  EXPECT_EQ(ReceiptLine::spacer(-4).blankLines(), 1);
  EXPECT_EQ(ReceiptLine::spacer(3).blankLines(), 3);
}

TEST(Receipt, EmptinessIgnoresRightColumnsButNotRulesOrCodes) {
  EXPECT_TRUE(Receipt().isEmpty());
  // An amount without text, white space and blank lines do not make a ticket worth printing, even
  // together.
  EXPECT_TRUE(Receipt({ReceiptLine{.right = QStringLiteral("£1.00")}, ReceiptLine{.text = QStringLiteral("  \t")},
                       ReceiptLine::spacer(3)})
                  .isEmpty());
  // A rule or a code makes the ticket non-empty without any text, even a code with no modules.
  EXPECT_FALSE(Receipt({ReceiptLine::spacer(), ReceiptLine::rule()}).isEmpty());
  EXPECT_FALSE(Receipt({ReceiptLine{.modules = QrModules{}}}).isEmpty());
  EXPECT_FALSE(Receipt({ReceiptLine{.text = QStringLiteral(" x ")}}).isEmpty());
}

TEST(Receipt, ZoomOfZeroOrLessCountsAsOne) {
  EXPECT_EQ(Receipt({}, -2).effectiveScale(), 1.0);
  EXPECT_EQ(Receipt({}, 0).effectiveScale(), 1.0);
  EXPECT_EQ(Receipt({}, 1.5).effectiveScale(), 1.5);
  // scale() still returns the value as given; only effectiveScale() replaces it with 1.
  EXPECT_EQ(Receipt({}, -2).scale(), -2.0);
}

TEST(Receipt, KeepsItsOwnCopyOfTheLines) {
  std::vector<ReceiptLine> lines{ReceiptLine{.text = QStringLiteral("one")}};
  const Receipt r(lines);
  // Both the vector and its first element change after the receipt was built, so a receipt that
  // only referred to them would show two lines or "changed".
  lines.push_back(ReceiptLine{.text = QStringLiteral("two")});
  lines[0].text = QStringLiteral("changed");
  ASSERT_EQ(r.lines().size(), 1u);
  EXPECT_EQ(r.lines()[0].text, QStringLiteral("one"));
}

TEST(PrintResult, CarriesOutcomeMessageAndNoPrinterFlag) {
  const PrintResult a(PrintOutcome::printed, QStringLiteral("Printed"));
  EXPECT_TRUE(a.printed());
  EXPECT_FALSE(a.noPrinter);
  const PrintResult b(PrintOutcome::notSent, QStringLiteral("No printer on this device"), true);
  EXPECT_FALSE(b.printed());
  EXPECT_TRUE(b.noPrinter);
  // An unconfirmed ticket does not count as printed, although it may have come out.
  EXPECT_FALSE(PrintResult(PrintOutcome::unconfirmed, QStringLiteral("The printer did not confirm")).printed());
}

}  // namespace
