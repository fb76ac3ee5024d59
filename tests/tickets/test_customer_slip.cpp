// The customer slip and bill: header, items, sums, VAT, card blocks, payment lines, vouchers and loyalty, and the
// helpers that make the card block and the date line.
#include "printing/tickets/customer_slip.h"
#include "ticket_support.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::customer_slip;
using tavrin::test::textsOf;

namespace {

// The smallest slip the tests build on. The single item costs the same as the total, 12, so with
// default options there is nothing to explain between them and no subtotal block appears. Tests
// change only the fields they are about.
SlipParts basics() {
  SlipParts p;
  p.shopName = "Shop";
  p.server = "Till";
  p.place = "TAKE AWAY";
  p.money = moneyIn("GBP");
  p.date = "5 March 2025 at 09:07";
  p.total = 12;
  p.items = {SlipItem{.name = "Burger", .qty = 1, .subtotal = 12}};
  return p;
}

// Matches the whole text of a line, not a part of it, and gives the first match. Repeated texts
// such as "Purchase" on a slip with several cards therefore lead to the first block.
int indexOf(const Receipt& r, const QString& text) {
  for (std::size_t i = 0; i < r.lines().size(); ++i)
    if (r.lines()[i].text == text) return int(i);
  return -1;
}

// The pointer goes into the receipt's own lines, so it is good only while that receipt lives and
// is not reassigned. With a temporary receipt it must be used within the same expression.
const ReceiptLine* find(const Receipt& r, const QString& text) {
  const int i = indexOf(r, text);
  return i < 0 ? nullptr : &r.lines()[std::size_t(i)];
}

bool has(const Receipt& r, const QString& text) { return indexOf(r, text) >= 0; }

}  // namespace

// Fills nearly every field at once to fix the order of the sections; the smaller tests below take
// the branches one at a time.
TEST(CustomerSlip, FullPaidReceipt) {
  SlipParts p = basics();
  // The address already ends with the postcode, though with two spaces and in capitals. The
  // comparison ignores both, so the postcode gets no line of its own in the expected list.
  p.addressLine = "1 High St, London SW1A  1AA";
  p.postcode = "sw1a 1aa";
  p.phone = "020 7946 0000";
  p.printedName = "Ombrel";
  p.callout = "K7Q2";
  p.server = "Maria";
  p.place = "TABLE 7";
  p.total = 27.5;
  // The subtotal covers the whole quantity, so the unit price is worked back: 25 / 2 = 12.50. An
  // option priced 1 prints "+£1.00", while one priced 0 prints its label alone.
  p.items = {SlipItem{.meal = true, .name = "Burger", .options = {{"Cheese", 1}, {"No onion", 0}}, .qty = 2,
                      .subtotal = 25},
             SlipItem{.name = "Tea", .qty = 1, .subtotal = 2.5}};
  SlipOptions o;
  o.paid = true;
  o.paidBy = "cash";
  o.branchWebsite = "ombrel.example";
  o.branchEmail = "hi@ombrel.example";
  // The spaces around the name are trimmed before it goes into the right column of the "Name" row.
  o.customerName = "  Ann  ";
  o.receiptNo = "K7Q2";
  o.cashTaken = 30;
  o.changeGiven = 2.5;
  o.vatRegistered = true;
  o.vatRate = 20;
  o.vatNumber = "GB123";
  o.legalName = "Ombrel Ltd";
  o.legalAddress = "2 Low St";
  const Receipt r = buildCustomerSlip(p, o);
  // Only the text column is listed here, so a rule or a bare feed shows up as an empty string. The
  // paid slip says "Receipt" and "Total" where an unpaid one says "Bill" and "Total due", and the
  // legal name comes out in capitals. The numbered checks further down depend on these positions:
  // a line added in the middle shifts every index after it.
  const std::vector<QString> expected = {"Ombrel",
                                         "1 High St, London SW1A  1AA",
                                         "Phone: 020 7946 0000",
                                         "ombrel.example",
                                         "hi@ombrel.example",
                                         "",
                                         "Receipt",
                                         "5 March 2025 at 09:07",
                                         "Receipt no. K7Q2",
                                         "Maria",
                                         "Name",
                                         "",
                                         "K7Q2",
                                         "",
                                         "Burger (Meal)",
                                         "  * Cheese +£1.00",
                                         "  * No onion",
                                         "    2 x £12.50",
                                         "Tea",
                                         "    1 x £2.50",
                                         "",
                                         "Total",
                                         "  VAT 20% (incl.)",
                                         "PAID BY CASH",
                                         "Cash",
                                         "Change",
                                         "VAT number GB123",
                                         "",
                                         "OMBREL LTD",
                                         "2 Low St",
                                         ""};
  EXPECT_EQ(textsOf(r), expected);
  const auto& l = r.lines();
  EXPECT_EQ(r.scale(), 1.0);
  EXPECT_EQ(l[0], (ReceiptLine{.text = "Ombrel", .align = LineAlign::center, .bold = true, .scale = 2, .feed = 1}));
  EXPECT_EQ(l[9], (ReceiptLine{.text = "Maria", .bold = true, .right = QStringLiteral("TABLE 7")}));
  EXPECT_EQ(l[10].right, QStringLiteral("Ann"));
  EXPECT_EQ(l[12], (ReceiptLine{.text = "K7Q2", .boxed = true}));
  EXPECT_EQ(l[14].bold, true);
  EXPECT_EQ(l[17].right, QStringLiteral("£25.00"));
  EXPECT_EQ(l[21], (ReceiptLine{.text = "Total", .bold = true, .scale = 2, .right = QStringLiteral("£27.50")}));
  // VAT is already inside the total: 27.50 x 20 / 120 = 4.583, printed as £4.58.
  EXPECT_EQ(l[22].right, QStringLiteral("£4.58"));
  EXPECT_EQ(l[23], (ReceiptLine{.text = "PAID BY CASH", .align = LineAlign::center, .bold = true}));
  EXPECT_EQ(l[24].right, QStringLiteral("£30.00"));
  EXPECT_EQ(l[25], (ReceiptLine{.text = "Change", .bold = true, .right = QStringLiteral("£2.50")}));
  // A feed of 1 because the legal block still follows; when the VAT number ends the slip, its feed
  // is 3 (see RegistrationFooter).
  EXPECT_EQ(l[26].feed, 1);
  EXPECT_EQ(l.back().feed, 3);
}

// The heading is the printed name if there is one, then the shop name, then "Tavrin". The three
// steps fill the fields from the weakest choice to the strongest.
TEST(CustomerSlip, HeaderFallbacksAndPostcode) {
  SlipParts p = basics();
  p.shopName = "";
  EXPECT_EQ(buildCustomerSlip(p).lines().at(0).text, "Tavrin");
  p.shopName = "Branch";
  EXPECT_EQ(buildCustomerSlip(p).lines().at(0).text, "Branch");
  p.printedName = "Paper";
  EXPECT_EQ(buildCustomerSlip(p).lines().at(0).text, "Paper");

  p.addressLine = "10 Road, sw1a  1aa";
  p.postcode = "SW1A 1AA";
  // Since has() compares whole lines, the address containing the postcode doesn't count; this
  // checks that no separate postcode line was added. E1 6AN is not in the address, so it does get
  // one.
  EXPECT_FALSE(has(buildCustomerSlip(p), "SW1A 1AA"));
  p.postcode = "E1 6AN";
  EXPECT_TRUE(has(buildCustomerSlip(p), "E1 6AN"));
}

TEST(CustomerSlip, UnitPrices) {
  SlipParts p = basics();
  // A quantity of 0 can't divide the subtotal, so the subtotal itself, 3.50, stands as the unit
  // price. For the negative line -7 / -2 gives a positive 3.50, with the sign left on the quantity
  // and the amount. 10 / 3 is rounded to 3.33, so unit times quantity need not give back the
  // subtotal.
  p.items = {SlipItem{.name = "Free", .qty = 0, .subtotal = 3.5}, SlipItem{.name = "Back", .qty = -2, .subtotal = -7},
             SlipItem{.name = "Third", .qty = 3, .subtotal = 10}};
  const Receipt r = buildCustomerSlip(p);
  const ReceiptLine* zero = find(r, "    0 x £3.50");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->right, QStringLiteral("£3.50"));
  const ReceiptLine* back = find(r, "    -2 x £3.50");
  ASSERT_TRUE(back);
  // A negative amount carries its minus after the pound sign, unlike discounts and earlier
  // payments, which are written "-£3.00".
  EXPECT_EQ(back->right, QStringLiteral("£-7.00"));
  EXPECT_TRUE(has(r, "    3 x £3.33"));
}

TEST(CustomerSlip, SubtotalBlock) {
  SlipParts p = basics();
  SlipOptions o;
  // Less than half a penny rounds to 0.00, so the charge counts as absent and doesn't open the
  // subtotal block either.
  o.serviceCharge = 0.004;
  Receipt r = buildCustomerSlip(p, o);
  EXPECT_FALSE(has(r, "Subtotal"));
  EXPECT_FALSE(has(r, "Service charge"));

  o = {};
  // One penny is enough to open the block. The subtotal is worked back from the total, 12 - 0.01 =
  // 11.99, and not summed from the items.
  o.tip = 0.01;
  r = buildCustomerSlip(p, o);
  ASSERT_TRUE(find(r, "Subtotal"));
  EXPECT_EQ(find(r, "Subtotal")->right, QStringLiteral("£11.99"));
  EXPECT_EQ(find(r, "Tip")->right, QStringLiteral("£0.01"));
  EXPECT_FALSE(has(r, "Discount"));

  o = {};
  // The total is what remains after all adjustments, so the subtotal undoes them: 22 - 2 + 3 = 23.
  // The items still add up to 12, which shows that they play no part in it.
  p.total = 22;
  o.serviceCharge = 2;
  // The rate only goes into the label; the amount printed is the charge as given, 2.00.
  o.serviceRate = 12.5;
  o.discount = 3;
  o.discountLabel = "Staff 10%";
  r = buildCustomerSlip(p, o);
  const int sub = indexOf(r, "Subtotal");
  ASSERT_GE(sub, 0);
  EXPECT_EQ(r.lines()[sub].right, QStringLiteral("£23.00"));
  EXPECT_EQ(r.lines()[sub + 1], (ReceiptLine{.text = "Staff 10%", .right = QStringLiteral("-£3.00")}));
  EXPECT_EQ(r.lines()[sub + 2], (ReceiptLine{.text = "Service charge 12.5%", .right = QStringLiteral("£2.00")}));
  EXPECT_EQ(r.lines()[sub + 3].text, "Total due");
  // Without a rate the label drops the percentage, but the charge is still listed.
  o.serviceRate = 0;
  EXPECT_TRUE(has(buildCustomerSlip(p, o), "Service charge"));
}

TEST(CustomerSlip, Vat) {
  struct Case {
    double total;
    double rate;
    bool registered;
    const char* line;
    const char* amount;
  };
  // The two smallest totals sit on either side of half a penny: 0.05 gives 0.0083, which prints as
  // £0.01, while 0.02 gives 0.0033, which rounds to nothing and loses the line.
  for (const Case c : {Case{12.00, 20, true, "  VAT 20% (incl.)", "£2.00"},
                       Case{11.25, 12.5, true, "  VAT 12.5% (incl.)", "£1.25"},
                       Case{0.05, 20, true, "  VAT 20% (incl.)", "£0.01"},
                       Case{12.00, 20, false, nullptr, nullptr}, Case{12.00, 0, true, nullptr, nullptr},
                       Case{0.02, 20, true, nullptr, nullptr}}) {
    SlipParts p = basics();
    p.total = c.total;
    SlipOptions o;
    o.vatRate = c.rate;
    o.vatRegistered = c.registered;
    const Receipt r = buildCustomerSlip(p, o);
    // If no line mentions VAT, the checks inside the loop never run, so the flag is what catches a
    // line that is missing.
    bool found = false;
    for (const auto& l : r.lines()) {
      if (!l.text.contains(QStringLiteral("VAT"))) continue;
      found = true;
      // Stops before the null text of a "no line" case would be compared.
      ASSERT_TRUE(c.line) << c.total;
      EXPECT_EQ(l.text, QString::fromUtf8(c.line));
      EXPECT_EQ(l.right, QString::fromUtf8(c.amount));
    }
    EXPECT_EQ(found, c.line != nullptr) << c.total << " " << c.rate;
  }
}

TEST(CustomerSlip, PaidEarlier) {
  SlipParts p = basics();
  SlipOptions o;
  // The earlier payment is taken off the total to give the amount due now: 12 - 5 = 7. That
  // figure, like the total, is printed at double size.
  o.paidEarlier = 5;
  const Receipt r = buildCustomerSlip(p, o);
  EXPECT_EQ(find(r, "Paid earlier")->right, QStringLiteral("-£5.00"));
  EXPECT_EQ(*find(r, "Paid now"), (ReceiptLine{.text = "Paid now", .bold = true, .scale = 2,
                                               .right = QStringLiteral("£7.00")}));
}

TEST(CustomerSlip, PaymentLines) {
  SlipParts p = basics();
  SlipOptions o;
  o.paid = true;
  // The card block already tells how the bill was paid, so no "PAID BY" line is added to it.
  o.cards = {SlipCard{.amount = 12, .last4 = "4417"}};
  Receipt r = buildCustomerSlip(p, o);
  for (const auto& l : r.lines()) EXPECT_FALSE(l.text.startsWith("PAID BY")) << l.text.toStdString();
  // Cash beside the card brings the payment line back. With paidBy left unset it reads CARD, the
  // same as for an empty method in the table below.
  o.cashTaken = 5;
  r = buildCustomerSlip(p, o);
  EXPECT_TRUE(has(r, "PAID BY CARD"));
  EXPECT_TRUE(has(r, "Cash"));

  struct Case {
    const char* paidBy;
    const char* line;
  };
  // Counter and split payments have wording of their own, an empty method falls back to CARD, and
  // gift_card prints in capitals with a space for the underscore.
  for (const Case c : {Case{"pay_at_counter", "PAID BY AT THE COUNTER"}, Case{"", "PAID BY CARD"},
                       Case{"split", "PAID BY CASH + CARD"}, Case{"gift_card", "PAID BY GIFT CARD"}}) {
    SlipOptions paid;
    paid.paid = true;
    paid.paidBy = c.paidBy;
    // Set in each paid case to show that a note meant for unpaid bills is dropped once the slip is
    // a receipt.
    paid.unpaidNote = "never on a receipt";
    const Receipt pr = buildCustomerSlip(p, paid);
    EXPECT_TRUE(has(pr, c.line)) << c.paidBy;
    EXPECT_FALSE(has(pr, "never on a receipt"));
  }

  SlipOptions bill;
  bill.unpaidNote = "Service not included";
  r = buildCustomerSlip(p, bill);
  EXPECT_TRUE(has(r, "Bill"));
  EXPECT_TRUE(has(r, "Total due"));
  const int line = indexOf(r, "Pay at the counter");
  // The index is used to reach this line and the next one, so the test must stop if the line was
  // not found.
  ASSERT_GE(line, 0);
  EXPECT_TRUE(r.lines()[line].bold);
  EXPECT_EQ(r.lines()[line + 1].text, "Service not included");
  // A line given by the caller replaces the default "Pay at the counter".
  bill.unpaidLine = "Please pay your server";
  EXPECT_TRUE(has(buildCustomerSlip(p, bill), "Please pay your server"));
}

TEST(CustomerSlip, CardBlocks) {
  SlipParts p = basics();
  SlipOptions o;
  o.paid = true;
  // Three cards from fullest to barest. Each block starts with a rule, "Purchase" and the "Card
  // payment" row, then the brand; the entry mode, AID and TVR, authorisation code and reference
  // take a line only when they are filled. The blocks are therefore 8, 5 and 4 lines long, which
  // gives the offsets used below.
  o.cards = {SlipCard{.aid = "A0000000031010", .amount = 12, .authCode = "123456", .brand = "VISA",
                      .entry = "Contactless", .last4 = "4417", .reference = "R-9", .tvr = "0000008000"},
             SlipCard{.amount = 3, .tvr = "8000"}, SlipCard{.amount = 1}};
  const Receipt r = buildCustomerSlip(p, o);
  const int first = indexOf(r, "Purchase");
  ASSERT_GE(first, 0);
  const auto& l = r.lines();
  // The rule belongs to the block that follows it, so it sits one line before "Purchase".
  EXPECT_TRUE(l[first - 1].divider);
  EXPECT_EQ(l[first + 1], (ReceiptLine{.text = "Card payment", .bold = true, .right = QStringLiteral("£12.00")}));
  EXPECT_EQ(l[first + 2], (ReceiptLine{.text = "VISA", .right = QStringLiteral("**** **** **** 4417")}));
  EXPECT_EQ(l[first + 3].text, "Contactless");
  EXPECT_EQ(l[first + 4], (ReceiptLine{.text = "AID A0000000031010 TVR:0000008000", .align = LineAlign::center}));
  EXPECT_EQ(l[first + 5].text, "AUTHORISATION CODE 123456");
  EXPECT_EQ(l[first + 6].text, "Reference: R-9");
  // A TVR without an AID; a card with neither prints no such line and an empty number column.
  EXPECT_TRUE(l[first + 7].divider);
  // Without a brand the row is labelled "Card", and without last digits no row of asterisks is
  // printed.
  EXPECT_EQ(l[first + 10], (ReceiptLine{.text = "Card", .right = QString()}));
  EXPECT_EQ(l[first + 11].text, "TVR:8000");
  EXPECT_TRUE(l[first + 12].divider);
  EXPECT_EQ(l[first + 15].text, "Card");
  EXPECT_TRUE(l[first + 16].divider);  // the closing rule after the last card
  EXPECT_EQ(l[first + 17].text, "");   // no payment line: the cards say it
}

TEST(CustomerSlip, VoucherAndLoyalty) {
  // Any small pattern will do: the slip must carry the modules through unchanged, and the test
  // compares them as they are.
  const QrModules grid = {{true, false}, {false, true}};
  SlipParts p = basics();
  SlipOptions o;
  // Both a voucher and a loyalty card are set, but a slip shows just one of them, and a voucher
  // with a value comes first.
  o.voucher = SlipVoucher{.code = "SAVE5", .minSpend = 20, .qr = grid, .until = "31 May", .value = 5};
  o.loyalty = SlipLoyalty{.stamps = 3, .target = 8};
  Receipt r = buildCustomerSlip(p, o);
  const int v = indexOf(r, "£5.00 OFF YOUR NEXT VISIT");
  ASSERT_GE(v, 0);
  // The code is drawn from modules and the line has no text, so it can only be found by its place
  // after the heading.
  EXPECT_EQ(r.lines()[v + 1], (ReceiptLine{.align = LineAlign::center, .modules = grid}));
  EXPECT_EQ(r.lines()[v + 2], (ReceiptLine{.text = "SAVE5", .align = LineAlign::center, .bold = true, .scale = 2}));
  EXPECT_EQ(r.lines()[v + 3].text, "On orders over £20.00");
  EXPECT_EQ(r.lines()[v + 4].text, "Valid until 31 May");
  EXPECT_FALSE(has(r, "LOYALTY CARD"));

  // A voucher worth nothing is passed over completely, and the loyalty block takes its place.
  o.voucher->value = 0;
  r = buildCustomerSlip(p, o);
  EXPECT_FALSE(has(r, "SAVE5"));
  EXPECT_TRUE(has(r, "LOYALTY CARD"));
  EXPECT_TRUE(has(r, "3 / 8 STAMPS"));
  // The hint to show the card belongs to a reward that is ready, not to one still being collected.
  EXPECT_FALSE(has(r, "Show your card at the counter"));

  // With no reward named, the slip uses a general sentence; once it has a name, that is printed
  // instead.
  o.loyalty = SlipLoyalty{.ready = true, .stamps = 8, .target = 8};
  r = buildCustomerSlip(p, o);
  EXPECT_TRUE(has(r, "Your reward is ready"));
  EXPECT_TRUE(has(r, "Show your card at the counter"));
  o.loyalty->reward = "Free coffee";
  EXPECT_TRUE(has(buildCustomerSlip(p, o), "Reward ready: Free coffee"));

  // With no stamps but a code to join, the block invites the guest to start collecting, with the
  // code two lines below the heading.
  o.loyalty = SlipLoyalty{.joinQr = grid};
  r = buildCustomerSlip(p, o);
  const int join = indexOf(r, "COLLECT STAMPS");
  ASSERT_GE(join, 0);
  EXPECT_EQ(r.lines()[join + 2].modules, grid);

  // No stamps and no join code: nothing at all, not even a rule.
  SlipOptions none;
  none.loyalty = SlipLoyalty{};
  // A rule would add an empty string to the texts, so equal lists show that the block left nothing
  // behind.
  EXPECT_EQ(textsOf(buildCustomerSlip(p, none)), textsOf(buildCustomerSlip(p)));
}

TEST(CustomerSlip, RegistrationFooter) {
  SlipParts p = basics();
  SlipOptions o;
  o.vatRegistered = true;
  o.vatNumber = "GB1";
  const Receipt alone = buildCustomerSlip(p, o);
  // Nothing follows the number here, so it takes over the closing feed of 3.
  EXPECT_EQ(find(alone, "VAT number GB1")->feed, 3);
  // The number is still filled in; being registered is what decides whether it prints.
  o.vatRegistered = false;
  EXPECT_FALSE(has(buildCustomerSlip(p, o), "VAT number GB1"));
  // The legal block doesn't depend on VAT registration, and an address without a name is enough to
  // open it, rule included.
  o.legalAddress = "2 Low St";
  const Receipt legal = buildCustomerSlip(p, o);
  const int at = indexOf(legal, "2 Low St");
  EXPECT_TRUE(legal.lines()[at - 1].divider);
}

TEST(CustomerSlip, MissingMoneyFormatterWritesPounds) {
  SlipParts p = basics();
  // A caller that sets no formatter still gets readable amounts, in pounds, instead of a failed
  // call.
  p.money = nullptr;
  EXPECT_EQ(find(buildCustomerSlip(p), "Total due")->right, QStringLiteral("£12.00"));
}

TEST(CustomerSlip, SlipCardOf) {
  // The arguments go by position: application name, authorisation code, card type, entry mode,
  // masked number, reference, amount, AID and TVR. Many are texts of the same kind, so two swapped
  // ones would still compile. Spaces are trimmed, the code keeps its leading zeros because it
  // stays text, and missing values become empty strings.
  SlipCard c = slipCardOf(std::nullopt, QStringLiteral(" 0042 "), QStringLiteral(" VISA "),
                          QStringLiteral("contactless EMV"), QStringLiteral("**** **** **** 4417"),
                          QStringLiteral(" R1 "), 9.5, QStringLiteral(" A000 "), std::nullopt);
  EXPECT_EQ(c, (SlipCard{.aid = "A000", .amount = 9.5, .authCode = "0042", .brand = "VISA", .entry = "Contactless",
                         .last4 = "4417", .reference = "R1", .tvr = ""}));
  struct Case {
    const char* app;
    const char* type;
    const char* mode;
    const char* pan;
    const char* brand;
    const char* entry;
    const char* last4;
  };
  // The application name wins over the card type unless it is blank. The entry mode is recognised
  // by words within it, and one such as "keyed" gives no text. The last digits are the final four
  // found: "1234567" gives 4567, "xx12" only 12, and digits outside 0 to 9 are not counted.
  for (const Case k : {Case{"  ", "VISA", "MAGSTRIPE", "xx12", "VISA", "Swiped", "12"},
                       Case{"Visa Debit", "VISA", "swipe", "", "Visa Debit", "Swiped", ""},
                       Case{"", "", "ICC", "5412 7512 3412 3456", "", "Chip", "3456"},
                       Case{"", "", "chip and pin", "١٢٣٤", "", "Chip", ""},
                       Case{"", "", "keyed", "1234567", "", "", "4567"}}) {
    const SlipCard s = slipCardOf(QString::fromUtf8(k.app), std::nullopt, QString::fromUtf8(k.type),
                                  QString::fromUtf8(k.mode), QString::fromUtf8(k.pan), std::nullopt, 1);
    EXPECT_EQ(s.brand, QString::fromUtf8(k.brand)) << k.mode;
    EXPECT_EQ(s.entry, QString::fromUtf8(k.entry)) << k.mode;
    EXPECT_EQ(s.last4, QString::fromUtf8(k.last4)) << k.mode;
  }
}

TEST(CustomerSlip, SlipDate) {
  // The day has no leading zero, but hours and minutes have two digits.
  EXPECT_EQ(slipDate(QDateTime(QDate(2025, 3, 5), QTime(9, 7))), "5 March 2025 at 09:07");
  // Seconds are cut off, not rounded, so the last minute of the year doesn't slip into the next
  // one.
  EXPECT_EQ(slipDate(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))), "31 December 2024 at 23:59");
  EXPECT_EQ(slipDate(QDateTime(QDate(999, 1, 1), QTime(0, 0))), "1 January 0999 at 00:00");
  // An invalid date gives an empty text, not a made-up day.
  EXPECT_EQ(slipDate(QDateTime()), "");
}
