// A card terminal's receipt lines turned into a printable ticket.
#include "printing/tickets/card_receipt.h"
#include "printing/tickets/ticket_error.h"

#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::card_receipt::buildCardReceipt;

namespace {

// Returns the lines by value, so they outlive the temporary receipt they come from.
std::vector<ReceiptLine> linesOf(const char* json) { return buildCardReceipt(Json::parse(json)).lines(); }

}  // namespace

TEST(CardReceipt, EmptyListGivesOnlyTheFeed) {
  // An empty list is valid input and doesn't throw. The closing feed of 4 is added after whatever
  // the list gives, so the other tests here count one line more than their elements.
  const Receipt r = buildCardReceipt(Json::array());
  ASSERT_EQ(r.lines().size(), 1u);
  EXPECT_EQ(r.lines()[0], (ReceiptLine{.feed = 4}));
  EXPECT_DOUBLE_EQ(r.scale(), 0.75);
}

// Each element is built alone and its line compared whole, so a field not named in the expected
// line must still hold its default.
TEST(CardReceipt, EachKindOfElement) {
  struct Case {
    const char* element;
    ReceiptLine line;
  };
  // The rows also fix which field wins. Type and format names match in either case; DOUBLE_WIDTH
  // centres the text unless "align" is given; "size" beats both "scale" and the format, and 3.9 is
  // cut to 3. A DIVIDER with left and right becomes a text row, but with only a value it is a
  // plain rule. A feed without a count is 1, and an unknown type such as LOGO prints as text.
  const Case cases[] = {
      {R"("MERCHANT COPY")", ReceiptLine{.text = "MERCHANT COPY"}},
      {R"({"value":"Thank you"})", ReceiptLine{.text = "Thank you"}},
      {R"({"text":42})", ReceiptLine{.text = "42"}},
      {R"({"type":"TEXT","value":"BIG","format":["double_width"]})",
       ReceiptLine{.text = "BIG", .align = LineAlign::center, .scale = 2}},
      {R"({"type":"text","value":"BIG","format":["DOUBLE_WIDTH"],"align":"right"})",
       ReceiptLine{.text = "BIG", .align = LineAlign::right, .scale = 2}},
      {R"({"value":"TALL","format":["DOUBLE_HEIGHT","bold"]})", ReceiptLine{.text = "TALL", .bold = true, .scale = 2}},
      {R"({"value":"S","size":3.9,"scale":2,"format":["DOUBLE_WIDTH"]})",
       ReceiptLine{.text = "S", .align = LineAlign::center, .scale = 3}},
      {R"({"value":"S","scale":4})", ReceiptLine{.text = "S", .scale = 4}},
      {R"({"value":"B","bold":true,"align":"center"})", ReceiptLine{.text = "B", .align = LineAlign::center,
                                                                     .bold = true}},
      {R"({"value":"B","bold":"yes"})", ReceiptLine{.text = "B"}},
      {R"({"type":"DIVIDER","left":"AMOUNT","right":"£12.00","bold":true})",
       ReceiptLine{.text = "AMOUNT", .bold = true, .right = QStringLiteral("£12.00")}},
      {R"({"text":"TOTAL","right":12.5})", ReceiptLine{.text = "TOTAL", .right = QStringLiteral("12.5")}},
      {R"({"right":"£12.00"})", ReceiptLine{}},
      {R"({"type":"line_separator_double"})", ReceiptLine::rule()},
      {R"({"type":"DIVIDER","value":"ignored"})", ReceiptLine::rule()},
      {R"({"type":"FEED","feed":3})", ReceiptLine{.feed = 3}},
      {R"({"type":"ticket_feed"})", ReceiptLine{.feed = 1}},
      {R"({"type":"carriage_return","feed":2.8})", ReceiptLine{.feed = 2}},
      {R"({"type":"box_void"})", ReceiptLine{.text = "VOID", .align = LineAlign::center, .bold = true, .boxed = true}},
      {R"({"type":"BOX_DECLINE","value":"CARD DECLINED"})",
       ReceiptLine{.text = "CARD DECLINED", .align = LineAlign::center, .bold = true, .boxed = true}},
      {R"({"type":"LOGO","value":"x"})", ReceiptLine{.text = "x"}},
  };
  for (const Case& c : cases) {
    const std::string list = std::string("[") + c.element + "]";
    const auto lines = linesOf(list.c_str());
    // One line for the element and one for the closing feed; stopping here keeps lines[0] from
    // being read out of an empty list.
    ASSERT_EQ(lines.size(), 2u) << c.element;
    EXPECT_EQ(lines[0], c.line) << c.element;
  }
}

TEST(CardReceipt, ElementsThatAreNeitherTextNorObjectAreSkipped) {
  // A stray number, boolean, null or nested list is dropped without an error, so "A" and the
  // closing feed remain.
  const auto lines = linesOf(R"([1, true, null, ["a"], "A", 2.5])");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "A");
}

TEST(CardReceipt, WrongKindsRefuseTheWholeReceipt) {
  // The first input has a good element before the bad one: lines already read don't save the
  // receipt. The last two are not lists at all. Compare "bold":"yes" above, which is read as not
  // bold and doesn't throw.
  for (const char* bad : {R"([{"value":"ok"},{"format":"BOLD"}])", R"([{"size":"2"}])", R"([{"scale":true}])",
                          R"([{"type":"FEED","feed":"3"}])", R"({"lines":[]})", R"("text")"})
    EXPECT_THROW(buildCardReceipt(Json::parse(bad)), TicketError) << bad;
}
