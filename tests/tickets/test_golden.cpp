// Every ticket builder over a small set of fixture orders, compared with stored golden files: the line list as
// JSON and the raster bytes at 576 dots. TAVRIN_UPDATE_GOLDEN=1 rewrites the stored files.
#include "golden.h"
#include "printing/escpos.h"
#include "printing/tickets/card_receipt.h"
#include "printing/tickets/customer_slip.h"
#include "printing/tickets/kitchen_ticket.h"
#include "printing/tickets/print_templates.h"
#include "printing/tickets/ticket_template.h"
#include "ticket_support.h"

#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::fixtureJson;
using tavrin::test::orderOf;

namespace {

// A design of the kind the office sends for a kitchen with prices on its tickets.
const char* kOfficeDesign = R"([
  {"type": "row", "left": "{{brand}}", "middle": "{{station}}", "right": "{{time}}", "bold": true},
  {"type": "callout", "field": "callout", "label": "No.", "size": "huge"},
  {"type": "text", "value": "{{type}}", "align": "centre", "bold": true, "size": "tall"},
  {"type": "row", "left": "Waiter: {{waiter}}", "right": "{{items}} lines", "skipIfEmpty": true},
  {"type": "text", "value": "For {{guest}} {{phone}}", "skipIfEmpty": true},
  {"type": "text", "value": "{{wantedAt}}", "align": "right", "skipIfEmpty": true},
  {"type": "divider"},
  {"type": "items", "prices": true, "removed": true, "notes": true, "allergies": true},
  {"type": "space", "lines": 2},
  {"type": "text", "value": "{{customerNote}}", "skipIfEmpty": true, "size": "wide"},
  {"type": "allergySummary"}
])";

// Each ticket is held to two files. The JSON shows which line changed in a form that can be read,
// and the raster catches changes in drawing that leave the lines as they were.
void check(const QString& name, const Receipt& receipt) {
  EXPECT_GOLDEN(name + QStringLiteral(".json"), test::linesJson(receipt));
  const QByteArray raster = EscPos::render(receipt, 576, 0);
  // An empty raster must not be compared or stored as a golden file. The assertion leaves only
  // this helper; the calling test goes on with its next ticket.
  ASSERT_FALSE(raster.isEmpty()) << name.toStdString();
  EXPECT_GOLDEN(name + QStringLiteral(".bin"), raster);
}

// The slip items of an order: each priced option with its price, each removal as "no ..." without one.
QList<SlipItem> slipItemsOf(const Order& order) {
  QList<SlipItem> items;
  for (const OrderItem& item : order.items) {
    SlipItem s{.name = item.name, .qty = item.quantity, .subtotal = item.subtotal};
    for (const PricedOption& o : item.pricedOptions) s.options.push_back({o.label, o.price});
    // A price of 0 makes the slip print the label alone, without "+£0.00".
    for (const QString& removed : item.removedLabels) s.options.push_back({QStringLiteral("no ") + removed, 0});
    items.push_back(s);
  }
  return items;
}

SlipParts slipPartsOf(const Order& order, const QString& place) {
  SlipParts p;
  // The address ends with the same postcode as the postcode field, so the slip prints it once,
  // within the address.
  p.addressLine = QStringLiteral("1 High Street, London N1 9GU");
  p.shopName = QStringLiteral("Ombrel Islington");
  p.phone = QStringLiteral("020 7946 0321");
  p.postcode = QStringLiteral("N1 9GU");
  p.printedName = QStringLiteral("Ombrel Cafe");
  p.server = ticket_text::shortName(order.takenBy);
  p.place = place;
  p.items = slipItemsOf(order);
  p.money = customer_slip::moneyIn(order.currency);
  // Read without a check, so a fixture used for a slip must have a creation time.
  p.date = customer_slip::slipDate(*order.createdAt);
  p.total = order.total;
  return p;
}

// Keeps only the lines that linesFor gives for the station, each reduced to name, option labels
// and quantity.
std::vector<RoundLine> roundLinesOf(const Order& order, const QString& station) {
  std::vector<RoundLine> lines;
  for (const OrderItem& item : order.linesFor(station)) lines.push_back({item.name, item.optionLabels, item.quantity});
  return lines;
}

}  // namespace

TEST(TicketGolden, EatInTableWithSeatsAndAllergens) {
  const Order o = orderOf(fixtureJson("eat_in_table"));
  using namespace kitchen_ticket;
  // A brand without "ombrel" and another venue: the standard layout.
  check("eat_in_table_kitchen", buildKitchenTicket(o, std::nullopt, "Harbour Kitchen", "Front Till", "", "other"));
  check("eat_in_table_kitchen_station", buildKitchenTicket(o, std::nullopt, "Harbour Kitchen", "Front Till",
                                                           "kitchen", "other"));
  // The same order and station as the ticket above, but with an Ombrel brand and no venue given,
  // so the two stored files show how the layouts differ.
  check("eat_in_table_kitchen_builtin", buildKitchenTicket(o, std::nullopt, "Ombrel Cafe", "Front Till", "kitchen"));
  // Goes straight to the template builder with the built-in design, so the template has a golden
  // file of its own, apart from the choice of layout in buildKitchenTicket.
  const auto templated = ticket_template::buildFromTemplate(PrintTemplates::builtInKitchenDesign(), o, "Ombrel Cafe",
                                                            48, o.linesFor("kitchen"), "Front Till", "kitchen");
  // The builder can come back without a ticket, and the next line reads its result directly.
  ASSERT_TRUE(templated);
  check("eat_in_table_template", *templated);
  check("eat_in_table_round", buildLocalRoundTicket(o.allergens, "Ombrel Cafe", roundLinesOf(o, "bar"), 2,
                                                    QStringLiteral("Maria"), "12", "bar"));
  SlipOptions bill;
  bill.discount = 6.15;
  bill.discountLabel = QStringLiteral("Birthday 10%");
  bill.unpaidLine = QStringLiteral("Please pay at the counter");
  bill.unpaidNote = QStringLiteral("Service is not included");
  SlipParts parts = slipPartsOf(o, QStringLiteral("TABLE 12"));
  // Replaces the order's own total with the sum after the discount. The slip works back to a
  // subtotal of 55.35 + 6.15 = 61.50, of which 6.15 is the 10% named in the label; change one
  // figure and the others must follow.
  parts.total = 55.35;
  check("eat_in_table_bill", customer_slip::buildCustomerSlip(parts, bill));
}

TEST(TicketGolden, MixedEatInAndTakeAway) {
  const Order o = orderOf(fixtureJson("mixed"));
  // Asks for the oven's ticket only, while the template below is given all the items of the order
  // and no station.
  check("mixed_kitchen_oven", kitchen_ticket::buildKitchenTicket(o, std::nullopt, "Harbour Kitchen", "Handset 2",
                                                                 "oven", "other"));
  const auto templated = ticket_template::buildFromTemplate(Json::parse(kOfficeDesign), o, "Ombrel Cafe", 48, o.items,
                                                            "Handset 2", "", true, 48);
  ASSERT_TRUE(templated);
  check("mixed_template", *templated);
}

TEST(TicketGolden, DeliveryWithACustomer) {
  const Order o = orderOf(fixtureJson("delivery"));
  check("delivery_kitchen", kitchen_ticket::buildKitchenTicket(o, std::nullopt, "Harbour Kitchen", "Kitchen", "",
                                                                          "other"));
  check("delivery_collection", kitchen_ticket::buildCollectionTicket(o, "Ombrel Cafe"));
  // The same office design as in the mixed order, laid out for 32 columns instead of 48, which
  // puts its three-part rows and prices under more pressure. The raster is still drawn at 576
  // dots, as check does for each ticket.
  const auto templated = ticket_template::buildFromTemplate(Json::parse(kOfficeDesign), o, "Ombrel Cafe", 32,
                                                            o.items, "Kitchen", "", true, 32);
  ASSERT_TRUE(templated);
  check("delivery_template_narrow", *templated);
}

TEST(TicketGolden, CancelledOrder) {
  const Order o = orderOf(fixtureJson("cancelled"));
  // An empty station asks for the whole order and "bar" for that station's part, so both forms of
  // the cancellation are stored.
  check("cancelled_all", kitchen_ticket::buildCancellationTicket(o, ""));
  check("cancelled_bar", kitchen_ticket::buildCancellationTicket(o, "bar"));
}

TEST(TicketGolden, PaidCardSaleWithServiceChargeAndVat) {
  const Json fixture = fixtureJson("card_sale");
  const Order o = orderOf(fixture);
  const Json& c = fixture["card"];
  // Wraps each text as an optional, the form slipCardOf takes. The card is read through a const
  // reference, which can't add a missing key, so the fixture must contain each key named below.
  const auto text = [&](const char* key) { return std::optional<QString>(jr::textOf(c[key])); };
  SlipOptions paid;
  paid.paid = true;
  paid.paidBy = *o.paymentMethod;
  paid.cards = {customer_slip::slipCardOf(text("applicationName"), text("authCode"), text("cardType"),
                                          text("entryMode"), text("maskedPan"), text("reference"),
                                          c["amount"].get<double>(), text("aid"), text("tvr"))};
  // The charge comes from the order, while the 10 below is only the percentage in its label. If
  // the fixture's charge changes, the rate has to be changed by hand to match.
  paid.serviceCharge = o.serviceCharge;
  paid.serviceRate = 10;
  paid.vatRegistered = true;
  paid.vatRate = 20;
  paid.vatNumber = QStringLiteral("GB 123 4567 89");
  paid.legalName = QStringLiteral("Ombrel Cafe Ltd");
  paid.legalAddress = QStringLiteral("Unit 4, 10 Market Road, London N7 9PL");
  paid.receiptNo = o.shortRef();
  paid.branchWebsite = QStringLiteral("ombrel.example");
  paid.tip = 0;
  check("card_sale_receipt", customer_slip::buildCustomerSlip(slipPartsOf(o, QStringLiteral("TABLE 7")), paid));
  // The terminal's own lines for the same sale go through the other receipt builder, which uses
  // nothing from the order.
  check("card_sale_terminal", card_receipt::buildCardReceipt(fixture["terminalReceipt"]));
}

TEST(TicketGolden, CashSaleWithChange) {
  const Json fixture = fixtureJson("cash_sale");
  const Order o = orderOf(fixture);
  SlipOptions paid;
  paid.paid = true;
  paid.paidBy = *o.paymentMethod;
  // Cash and change are both read from the fixture and printed as given; the slip doesn't work out
  // one from the other, so the fixture has to keep them in step with the total.
  paid.cashTaken = fixture["cashTaken"].get<double>();
  paid.changeGiven = fixture["change"].get<double>();
  paid.receiptNo = o.shortRef();
  // No voucher is set here, which leaves room for the loyalty block with 3 of 8 stamps.
  paid.loyalty = SlipLoyalty{.stamps = 3, .target = 8};
  SlipParts parts = slipPartsOf(o, QStringLiteral("TAKE AWAY"));
  // The short reference appears twice on this slip: boxed as the callout and again as the receipt
  // number.
  parts.callout = o.shortRef();
  check("cash_sale_receipt", customer_slip::buildCustomerSlip(parts, paid));
  check("cash_sale_collection", kitchen_ticket::buildCollectionTicket(o, "Ombrel Cafe"));
}

// Shows that the golden comparison can fail at all; without this, a matcher that accepted
// everything would leave the tests above green.
TEST(TicketGolden, ADifferenceIsReported) {
  const Order o = orderOf(fixtureJson("cancelled"));
  // Must come before the comparison: in rewriting mode, the altered lines would be stored over the
  // real golden file.
  if (qEnvironmentVariable("TAVRIN_UPDATE_GOLDEN") == QLatin1String("1")) GTEST_SKIP() << "rewriting golden files";
  std::vector<ReceiptLine> lines = kitchen_ticket::buildCancellationTicket(o, "").lines();
  // Changes one heading by a single letter, so even a small difference in one line has to be
  // noticed.
  lines[1].text = QStringLiteral("*** CANCELED ***");
  // Borrows the file stored by the CancelledOrder test, which builds its ticket from the same
  // fixture and the same empty station. Renaming that file there means renaming it here.
  const auto result = test::matchesGolden(QStringLiteral("cancelled_all.json"), test::linesJson(Receipt(lines)));
  EXPECT_FALSE(result);
  // A bare failure is not enough: the message must also contain the altered text, so that a reader
  // can see what differs.
  EXPECT_NE(std::string(result.message()).find("CANCELED"), std::string::npos);
}
