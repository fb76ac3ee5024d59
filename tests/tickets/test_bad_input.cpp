// Odd orders, odd designs and texts in every script of the screen texts, through every builder and every
// rendering: each gives a ticket or a clear refusal, never a crash.
#include "core/texts/screen_strings.h"
#include "printing/escpos.h"
#include "printing/tickets/card_receipt.h"
#include "printing/tickets/customer_slip.h"
#include "printing/tickets/kitchen_ticket.h"
#include "printing/tickets/print_templates.h"
#include "printing/tickets/ticket_error.h"
#include "printing/tickets/ticket_template.h"
#include "ticket_support.h"

#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::orderOf;
using tavrin::test::textsOf;

namespace {

// A design that uses every block type, so that every field and item path is walked.
const char* kEveryBlock = R"([
  {"type":"row","left":"{{brand}} {{guest}}","middle":"{{station}}","right":"{{time}}"},
  {"type":"callout","field":"table","fallback":"type","label":"Table","size":"colossal"},
  {"type":"callout","value":"{{orderNumber}}"},
  {"type":"text","value":"{{customerNote}} {{waiter}} {{phone}} {{wantedAt}} {{items}}"},
  {"type":"items","prices":true,"removed":true,"notes":true,"allergies":true},
  {"type":"items","size":"normal","removed":true,"notes":true,"allergies":true},
  {"type":"allergySummary"},
  {"type":"space","lines":2},
  {"type":"divider"}
])";

// Builds every order ticket of an order and renders each in all three printer forms.
void everyTicketOf(const Order& o) {
  std::vector<Receipt> tickets;
  tickets.push_back(kitchen_ticket::buildKitchenTicket(o, std::nullopt, "Shop", "Till", "", "other"));
  tickets.push_back(kitchen_ticket::buildKitchenTicket(o, std::nullopt, "Shop", "Till", "kitchen"));
  tickets.push_back(kitchen_ticket::buildKitchenTicket(o, Json::parse(kEveryBlock), "Shop", "Till", ""));
  tickets.push_back(kitchen_ticket::buildCollectionTicket(o, ""));
  tickets.push_back(kitchen_ticket::buildCancellationTicket(o, "bar"));
  // Both paper widths: 32 columns on 384 dots and 48 on 576, which is 12 dots a column in each.
  // The builder may give no ticket from a design; that is a refusal, not a failure, so only a
  // result is kept.
  for (int cols : {32, 48})
    if (auto t = ticket_template::buildFromTemplate(Json::parse(kEveryBlock), o, "Shop", cols, o.items, "Till", "",
                                                    cols == 48, TemplateOptions::rowWidthFor(cols == 48 ? 576 : 384)))
      tickets.push_back(*t);
  SlipParts parts;
  parts.money = customer_slip::moneyIn(o.currency);
  parts.total = o.total;
  // An order without a time passes an invalid QDateTime, and the slip must still be built.
  parts.date = customer_slip::slipDate(o.createdAt.value_or(QDateTime()));
  for (const OrderItem& item : o.items)
    parts.items.push_back(SlipItem{.name = item.name, .qty = item.quantity, .subtotal = item.subtotal});
  SlipOptions paid;
  paid.paid = true;
  paid.paidBy = o.paymentMethod.value_or(QString());
  paid.vatRegistered = true;
  paid.vatRate = 20;
  tickets.push_back(customer_slip::buildCustomerSlip(parts, paid));

  // Each ticket goes through the drawn form at 384 dots and the two text forms at 32 and 48
  // columns. EXPECT rather than ASSERT lets the other tickets be rendered after one fails.
  for (const Receipt& t : tickets) {
    EXPECT_FALSE(t.lines().empty());
    EXPECT_FALSE(EscPos::render(t, 384, 0).isEmpty());
    EXPECT_FALSE(EscPos::renderText(t, 32).isEmpty());
    EXPECT_FALSE(EscPos::renderSerialText(t, 48).isEmpty());
  }
}

}  // namespace

TEST(TicketBadInput, OddOrdersStillGiveTickets) {
  // 600 letters without a space leave nowhere to break a line between words, while the next text,
  // 15 characters repeated 60 times, gives 900 with many such places.
  const QString longName = QString(600, QLatin1Char('W'));
  const QString longWords = QStringLiteral("very long name ").repeated(60);
  const std::string cases[] = {
      R"({})",
      R"({"items":[]})",
      R"({"items":[{}]})",
      R"({"orderNumber":"-","items":[{"name":"","quantity":0}]})",
      R"({"orderNumber":"---","orderType":"table","tableNumber":"","items":[{"name":"A","quantity":-3,"subtotal":-9}]})",
      R"({"items":[{"name":"Half","quantity":1.7,"subtotal":2.5},{"name":"Big","quantity":1e300,"subtotal":1e300}]})",
      R"({"items":[{"name":"Neg","quantity":-1e300,"subtotal":-1e300,"seat":-4}]})",
      R"({"totalAmount":1e308,"serviceCharge":-1,"items":[{"name":"X","subtotal":0.004}]})",
      R"({"orderType":"table","tableNumber":"Counter","comment":"✎","items":[{"name":"✎✎","comment":"✎ ",
          "selectedOptions":[{"optionName":"note","value":"✎"},{"optionName":"extra","value":""},
                             {"optionName":"","value":""}]}]})",
      R"({"orderNumber":")" + longName.toStdString() + R"(","customerDetails":{"name":")" + longWords.toStdString() +
          R"("},"items":[{"name":")" + longWords.toStdString() + R"(","allergens":[")" + longName.toStdString() +
          R"("],"comment":")" + longWords.toStdString() + R"("}]})",
      R"({"items":[{"name":"Tab\tand\nnewline\u0000nul","station":"\u001b@"}],"takenBy":"\r\n"})",
  };
  for (const std::string& c : cases) {
    // Cut to 120 characters because the long-text case would fill the report; the start is enough
    // to tell the cases apart.
    SCOPED_TRACE(c.substr(0, 120));
    everyTicketOf(orderOf(Json::parse(c)));
  }
}

// Fields may be missing, as in the test above, but one that is there must have the right kind: an
// object for the item list, text for a number, a number for a name or text for the allergens stops
// the reading.
TEST(TicketBadInput, OrdersOfTheWrongShapeAreRefusedByTheReader) {
  // The order reader refuses a value of the wrong kind with JsonError; no ticket is attempted from half an order.
  for (const char* c : {R"({"items":{}})", R"({"items":[{"quantity":"two"}]})", R"({"items":[{"name":12}]})",
                        R"({"totalAmount":"12"})", R"({"items":[{"allergens":"nuts"}]})"})
    EXPECT_THROW(orderOf(Json::parse(c)), JsonError) << c;
}

TEST(TicketBadInput, EveryScriptOfTheScreenTexts) {
  // Every language's texts as names, notes, options, allergens and the customer.
  for (const Language& language : Strings::languages()) {
    const Strings s(language.code);
    Json items = Json::array();
    int n = 0;
    for (const QString& key : Strings::keys()) {
      // Twelve texts per language keep the tickets short. The loop leaves at the 13th key, so
      // quantities go up to 12 and subtotals to 12 * 1.25 = 15.00.
      if (++n > 12) break;
      const std::string text = s(key).toStdString();
      items.push_back(Json{{"name", text},
                           {"quantity", n},
                           {"subtotal", n * 1.25},
                           {"comment", text},
                           {"allergens", Json::array({text})},
                           {"selectedOptions", Json::array({Json{{"optionName", "extra"}, {"value", text}},
                                                            Json{{"optionName", "note"}, {"value", text}},
                                                            Json{{"optionName", "no"}, {"value", text}}})}});
    }
    const Json order{{"orderNumber", "pos-1-" + s("cancel").toStdString()},
                     {"orderType", "table"},
                     {"tableNumber", s("table").toStdString()},
                     {"takenBy", s("staff").toStdString() + " " + s("manager").toStdString()},
                     {"customerDetails", Json{{"name", s("customer").toStdString()}}},
                     {"items", items}};
    SCOPED_TRACE(language.code.toStdString());
    everyTicketOf(orderOf(order));
  }
}

TEST(TicketBadInput, DesignsWithOddValues) {
  const Order o = orderOf(R"({"orderNumber":"1","items":[{"name":"Tea"}]})");
  // The checks after the loop pick designs by position, [3] for the placeholders and [0] for the
  // huge space, so new designs belong at the end.
  const char* designs[] = {
      R"([{"type":"space","lines":1e300},{"type":"text","value":"x"}])",
      R"([{"type":"space","lines":-1e300},{"type":"text","value":"x"}])",
      R"([{"type":null},{"type":["text"]},{"type":"items","size":{}}])",
      R"([{"type":"text","value":"{{{{callout}}}} {{ callout }} {{}} {{callout"}])",
      R"([{"type":"row","left":{"a":1},"right":[1,2],"middle":null}])",
      R"([{"type":"callout","field":null,"fallback":null,"label":null,"band":null}])",
  };
  for (const char* d : designs) {
    SCOPED_TRACE(d);
    const auto t = ticket_template::buildFromFields(Json::parse(d), ticket_template::fieldsOf(o, "", "", ""), "GBP",
                                                    {ticket_template::ticketLineOf(o.items.at(0))});
    // This builder may refuse a design by giving nothing, which passes.
    if (t) {
      EXPECT_FALSE(EscPos::render(*t, 576, 0).isEmpty());
    }
    // The kitchen ticket has no such way out: the same design must leave at least three lines to
    // print.
    const Receipt k = kitchen_ticket::buildKitchenTicket(o, Json::parse(d), "Shop", "Till", "");
    EXPECT_GE(k.lines().size(), 3u);
  }
  // The placeholder syntax: only exact names between two pairs of braces are fields.
  const auto t = ticket_template::buildFromFields(Json::parse(designs[3]), ticket_template::fieldsOf(o, "", "", ""),
                                                  "GBP", {});
  ASSERT_TRUE(t);
  // The inner {{callout}} of the first word becomes order number 1 and the braces around it stay,
  // so the resulting {{1}} is not looked up again. Spaces inside the braces, an empty name and a
  // missing end leave the text as it was.
  EXPECT_EQ(t->lines().at(0).text, "{{1}} {{ callout }} {{}} {{callout");
  // A huge blank space in the kitchen's reading is cut to what a ticket needs, so the ticket still prints.
  bool clamped = false;
  const Receipt tall = kitchen_ticket::buildKitchenTicket(o, Json::parse(designs[0]), "Shop", "Till", "", "zurezidovi",
                                                          &clamped);
  EXPECT_TRUE(clamped);
  EXPECT_FALSE(EscPos::render(tall, 576, 0).isEmpty());
}

TEST(TicketBadInput, SlipWithOddAmounts) {
  SlipParts parts;
  // With NaN both total > 0 and total <= 0 are false, so a range check alone can let it through to
  // the formatting.
  parts.total = std::numeric_limits<double>::quiet_NaN();
  // The smallest 64-bit integer has no positive counterpart, so negating it overflows. -0.0 equals
  // 0, yet plain formatting shows its sign.
  parts.items = {SlipItem{.name = "A", .qty = std::numeric_limits<std::int64_t>::min(), .subtotal = 1e308},
                 SlipItem{.name = "B", .qty = 0, .subtotal = -0.0}};
  SlipOptions o;
  o.vatRegistered = true;
  o.vatRate = -20;
  o.serviceCharge = std::numeric_limits<double>::infinity();
  o.serviceRate = std::numeric_limits<double>::quiet_NaN();
  o.voucher = SlipVoucher{.value = 1};
  // A loyalty block that is present while its QR code has no rows to draw.
  o.loyalty = SlipLoyalty{.joinQr = QrModules{}};
  const Receipt r = customer_slip::buildCustomerSlip(parts, o);
  EXPECT_FALSE(EscPos::render(r, 576, 0).isEmpty());
  EXPECT_FALSE(EscPos::renderText(r, 48).isEmpty());
}

TEST(TicketBadInput, CardReceiptOddElements) {
  // Sizes below zero and beyond an integer, a negative feed, a bare text where an element belongs
  // and a format list of mixed kinds: none of them may keep the receipt from being built and
  // rendered.
  const Receipt r = card_receipt::buildCardReceipt(Json::parse(R"([
      {"type":"FEED","feed":-5}, {"size":-3,"value":"neg"}, {"size":1e300,"value":"big"},
      {"type":"","value":""}, {"type":"BOX_","value":""}, "", {"format":[null, 3, {"x":1}]}])"));
  EXPECT_FALSE(EscPos::render(r, 384, 0).isEmpty());
  EXPECT_FALSE(EscPos::renderSerialText(r, 32).isEmpty());
}
