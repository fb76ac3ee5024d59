// The day report's rules as tables: the windows of the views, the whole shop's query, picked hours, the journal's
// lines and orders, the day book row check, the hub's book over a map, the step texts, and what the screen shows of
// a map (inks, tender names, minutes, the bank view's fallbacks and its 150 lines).

#include "roles/terminal/report/report_rules.h"
#include "roles/terminal/report/report_view.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::report;

namespace {

// Builds a local time. The windows are in local hours, so the expected values must be too.
QDateTime at(int y, int mo, int d, int h, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

Json parse(const char* text) { return Json::parse(text); }

struct WindowCase {
  const char* name;
  QDateTime now;
  // Without a day the window is found from "now"; with one, "now" has no say in it.
  std::optional<QDate> day;
  int hour;
  QDateTime from;
};

// At 02:30 with a start hour of 4 the day has not turned yet, so the window begins on 1 March at
// 04:00. At exactly 04:00 the new day has begun. A start hour of 0 can never be ahead of "now", so
// that window starts today.
TEST(ReportWindows, TradingBankAndPickedDays) {
  const WindowCase cases[] = {
      {"02:30, start 4: the day still running began yesterday", at(2026, 3, 2, 2, 30), std::nullopt, 4, at(2026, 3, 1, 4)},
      {"04:00 exactly: today's day", at(2026, 3, 2, 4), std::nullopt, 4, at(2026, 3, 2, 4)},
      {"the bank view counts the calendar day", at(2026, 3, 2, 2, 30), std::nullopt, 0, at(2026, 3, 2, 0)},
      {"a picked day is never moved back", at(2026, 3, 2, 2, 30), QDate(2026, 2, 20), 4, at(2026, 2, 20, 4)},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Window w = dayWindow(c.now, c.day, c.hour);
    EXPECT_EQ(w.from, c.from);
    // Both ends matter: each window is 24 hours long, so one day's end is the next day's start.
    EXPECT_EQ(w.from.secsTo(w.to), 86400);
  }
}

// The hour is looked up in a fixed order: the bank view gives 0 whatever the map says, then
// "dayStartsAt", then "tradingDayStartHour", and last the session's hour passed in.
TEST(ReportWindows, TheStartHourFollowsTheBankTheShownMapAndTheSession) {
  const Json shown = parse(R"({"dayStartsAt": 6, "tradingDayStartHour": 5})");
  const Json bare = parse(R"({"tradingDayStartHour": 5})");
  EXPECT_EQ(dayStartsAt(&shown, true, 4), 0);
  EXPECT_EQ(dayStartsAt(&shown, false, 4), 6);
  EXPECT_EQ(dayStartsAt(&bare, false, 4), 5);
  EXPECT_EQ(dayStartsAt(nullptr, false, 4), 4);
  // The trading hour skips "dayStartsAt": the same map that gave 6 above gives 5 here. With no map
  // the passed hour is used.
  EXPECT_EQ(tradingStartHour(&shown, 4), 5);
  EXPECT_EQ(tradingStartHour(nullptr, 3), 3);
}

TEST(ReportWindows, TheShopsQuery) {
  const Window hours{at(2026, 3, 2, 10, 30), at(2026, 3, 2, 14)};
  // Repeats the expected encoding: UTC, milliseconds, then percent-encoding. The expected text is
  // built from it, so the test holds in whatever time zone it runs.
  const auto utc = [](const QDateTime& t) { return QUrl::toPercentEncoding(t.toUTC().toString(Qt::ISODateWithMs)); };
  // Picked hours win over both other inputs: the last row also has a day and the bank flag, yet
  // neither is in its query. Without hours the day comes first and the mode after it.
  struct Case {
    std::optional<Window> hours;
    std::optional<QDate> day;
    bool bank;
    QString query;
  } cases[] = {
      {std::nullopt, std::nullopt, false, ""},
      {std::nullopt, std::nullopt, true, "?mode=bank"},
      {std::nullopt, QDate(2026, 3, 1), false, "?day=2026-03-01"},
      {std::nullopt, QDate(2026, 3, 1), true, "?day=2026-03-01&mode=bank"},
      {hours, QDate(2026, 3, 1), true,
       QStringLiteral("?from=") + utc(hours.from) + QStringLiteral("&to=") + utc(hours.to)},
  };
  for (const Case& c : cases) EXPECT_EQ(shopQuery(c.hours, c.day, c.bank), c.query);
  // The row above builds its expected text with the same call, so this checks on its own that a
  // colon really leaves as %3A.
  EXPECT_TRUE(shopQuery(hours, std::nullopt, false).contains("%3A"));  // the times are encoded
}

// The end must lie strictly after the start, and exactly 31 days is still allowed while one minute
// more is not. The limits are made with addSecs, so they are measured in elapsed seconds, not
// calendar days.
TEST(ReportWindows, PickedHours) {
  const QDateTime start = at(2026, 3, 2, 10, 30);
  struct Case {
    QDateTime to;
    const char* problem;
  } cases[] = {
      {at(2026, 3, 2, 14), ""},
      {start, "The end must be after the start."},
      {at(2026, 3, 2, 9), "The end must be after the start."},
      {start.addSecs(31 * 86400), ""},
      {start.addSecs(31 * 86400 + 60), "Choose 31 days or fewer."},
  };
  for (const Case& c : cases) EXPECT_EQ(spanProblem(start, c.to), QString::fromUtf8(c.problem)) << c.to.toString().toStdString();
  // The offers: the day still running from its start hour, then now; an end not after the start is an hour on.
  EXPECT_EQ(startOffer(at(2026, 3, 2, 2, 30), std::nullopt, 4), at(2026, 3, 1, 4));
  // With a start hour of 0 the offer is midnight of the current day.
  EXPECT_EQ(startOffer(at(2026, 3, 2, 12), std::nullopt, 0), at(2026, 3, 2, 0));
  // A start already picked is offered again unchanged; the start hour is not applied to it.
  EXPECT_EQ(startOffer(at(2026, 3, 2, 12), start, 4), start);
  EXPECT_EQ(endOffer(at(2026, 3, 2, 12), start, std::nullopt), at(2026, 3, 2, 12));
  // At 09:00 "now" lies before the 10:30 start and would make a span that is refused, so the offer
  // is 10:30 plus one hour.
  EXPECT_EQ(endOffer(at(2026, 3, 2, 9), start, std::nullopt), at(2026, 3, 2, 11, 30));
}

TEST(ReportJournal, LinesTakeTheMenusPriceAndTheirOptions) {
  // Names match without regard to case or outer spaces, and the first entry wins: "flat white"
  // costs 3.5 and not the 9.0 of the later duplicate.
  const MenuPrices menu({{"  Flat White ", 3.5}, {"flat white", 9.0}, {"Scone", 2.0}});
  // Holds menu by reference, so menu has to outlive each call made through it.
  const PriceOf priceOf = [&](const QString& n) { return menu.priceOf(n); };
  struct Case {
    const char* line;
    // Money for the whole line, options included before multiplying: (3.5 + 0.5) × 2 = 8, with an
    // option that has no price adding 0. "price" goes before "subtotal", and a "subtotal" used in
    // its place counts per piece: 4 × 3 = 12. An item the menu does not know gives 0.
    double money;
  } cases[] = {
      {R"({"name": "flat white", "quantity": 2})", 7.0},
      {R"({"name": "FLAT WHITE ", "quantity": 2, "selectedOptions": [{"price": 0.5}, {"name": "no price"}]})", 8.0},
      {R"({"name": "Scone", "unitPrice": 0, "price": 2.5})", 2.0},  // "unitPrice" wins, and 0 asks the menu
      {R"({"name": "Scone", "price": 2.5, "subtotal": 9})", 2.5},
      {R"({"name": "Cake", "subtotal": 4, "quantity": 3})", 12.0},
      {R"({"name": "Unknown", "quantity": 2})", 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(roundLine(parse(c.line), priceOf), c.money) << c.line;
  // A malformed line throws instead of counting as 0. The order builder tested next has to turn
  // that into "no order".
  EXPECT_THROW(roundLine(parse(R"({"name": "x", "selectedOptions": [1]})"), priceOf), JsonError);
  EXPECT_THROW(roundLine(parse(R"({"name": "x", "quantity": "two"})"), priceOf), JsonError);
}

// The entry's "cid" serves as both id and order number, and the currency comes from the caller, as
// the entry has none.
TEST(ReportJournal, AnEntryBecomesAnOrderOrNone) {
  const MenuPrices menu({{"Soup", 6.0}});
  const PriceOf priceOf = [&](const QString& n) { return menu.priceOf(n); };
  const Json entry = parse(R"({"cid": "pos-1", "at": "2026-03-02T12:15:00", "payload": {
      "orderType": "eat_in", "tableNumber": "7", "takenBy": "Ada", "alreadyPaid": true, "serviceCharge": 1.2,
      "discountAmount": 0.2, "items": [{"name": "Soup", "quantity": 2}, {"name": "Bread", "price": 1.5}]}})");
  const auto order = roundToOrder(entry, "CHF", priceOf);
  ASSERT_TRUE(order);
  EXPECT_EQ(order->id, "pos-1");
  EXPECT_EQ(order->orderNumber, "pos-1");
  EXPECT_EQ(order->status, "received");
  EXPECT_EQ(order->paymentStatus, "paid");
  EXPECT_EQ(order->currency, "CHF");
  EXPECT_EQ(order->takenBy.value_or(""), "Ada");
  // Two soups at the menu's 6 make 12, the bread brings its own price of 1.5, service is added and
  // the discount taken off: 14.5.
  EXPECT_DOUBLE_EQ(order->total, 12.0 + 1.5 + 1.2 - 0.2);
  ASSERT_EQ(order->items.size(), 2);
  EXPECT_EQ(order->items[0].quantity, 2);
  EXPECT_DOUBLE_EQ(order->items[0].subtotal, 12.0);
  ASSERT_TRUE(order->createdAt);
  // "at" carries no zone and is read as local time, which the comparison in local time confirms.
  EXPECT_EQ(order->createdAt->toLocalTime(), at(2026, 3, 2, 12, 15));

  // A discount larger than the lines and service gives 0, never below; no "alreadyPaid" is unpaid.
  const auto given = roundToOrder(parse(R"({"cid": "pos-2", "payload": {"discountAmount": 50,
      "items": [{"name": "Soup"}]}})"), "GBP", priceOf);
  ASSERT_TRUE(given);
  // 6 - 50 would be -44, so the total is cut off at 0.
  EXPECT_EQ(given->total, 0.0);
  EXPECT_EQ(given->paymentStatus, "unpaid");
  // The entry has no "at". The time stays empty rather than being filled with the current one.
  EXPECT_FALSE(given->createdAt);

  // A wrong kind anywhere in the entry gives no order at all, not one with a part left out. The
  // quantity "2" as text makes roundLine throw, yet here the caller sees an empty result and no
  // exception.
  for (const char* bad : {R"({"cid": "x", "payload": "text"})", R"({"cid": "x", "payload": {"items": [3]}})",
                          R"({"cid": "x", "payload": {"items": [{"name": "a", "quantity": "2"}]}})",
                          R"({"cid": "x", "payload": {"serviceCharge": "1"}})", R"("not a map")"})
    EXPECT_FALSE(roundToOrder(parse(bad), "GBP", priceOf)) << bad;
}

TEST(ReportDayBook, ARowThatCannotBeAddedUpIsNamed) {
  // An empty result means the row can be added up; a value describes what stands in the way.
  EXPECT_FALSE(saleRowFault(parse(R"({"total": 5, "items": [{"qty": 1, "subtotal": 5}], "payments": [{"amount": 5}]})")));
  // Missing figures are no fault, and fields that do not enter the sums may be of an unexpected
  // kind.
  EXPECT_FALSE(saleRowFault(parse(R"({"at": 12, "staff": 3, "openedAt": false})")));  // read as text or absent
  // A number written as text counts as a fault even when it could be converted. The payments row
  // pairs a null with a list, so it does not show which of the two is refused.
  for (const char* bad : {R"({"total": "5"})", R"({"items": {}})", R"({"items": [1]})", R"({"items": [{"qty": "1"}]})",
                          R"({"payments": [{"amount": null}, {"amount": []}]})", R"([1])"})
    EXPECT_TRUE(saleRowFault(parse(bad))) << bad;
}

// Builds the hub's totals from payment lines so that the sums and the lines agree. A line needs
// "method", "amount", "refunded" and "tip", because they are read from a const object without a
// check that they exist.
lan::HubBookTotal hubWith(std::vector<Json> lines) {
  lan::HubBookTotal t;
  for (const Json& l : lines) {
    // Anything other than exactly "card" is added to cash.
    const bool card = l["method"] == "card";
    const double net = l["amount"].get<double>() - l["refunded"].get<double>();
    (card ? t.card : t.cash) += net;
    // A payment counts only if something of it is left after the refund, with 0.004 as tolerance:
    // 20 with 10 refunded counts, 5 with 4.997 refunded does not, since 4.997 is not below 4.996.
    if (l["amount"].get<double>() > 0 && l["refunded"].get<double>() < l["amount"].get<double>() - 0.004)
      ++(card ? t.cardCount : t.cashCount);
    t.refunded += l["refunded"].get<double>();
    t.tips += l["tip"].get<double>();
  }
  // Must come after the loop, which still reads the lines that are moved away here.
  t.lines = std::move(lines);
  return t;
}

// Makes one payment with a fixed id and time; "net" is derived here so that it cannot disagree
// with the amount and the refund.
Json line(const char* method, double amount, double refunded = 0, double tip = 0) {
  return Json{{"id", "p"}, {"at", "2026-03-02T12:00:00"}, {"method", method}, {"amount", amount},
              {"refunded", refunded}, {"net", amount - refunded}, {"tip", tip}};
}

TEST(ReportHubBook, TheHubsMoneyIsLaidOverTheMap) {
  // Holds figures that must be replaced, takings of 1.0 and a voucher tender, next to order
  // figures that must survive.
  const Json base = parse(R"({"day": "2026-03-02", "orders": 3, "takings": 1.0, "fromTheRoom": false,
                             "tenders": [{"method": "voucher", "amount": 1, "count": 1}]})");
  // Card comes to (20 - 10) + 10 = 20 over two payments and cash to 5, which gives the takings of
  // 25 checked below. The half-refunded payment still counts as one.
  const lan::HubBookTotal hub = hubWith({line("cash", 5, 0, 0), line("card", 20, 10, 1.5), line("card", 10, 0, 0.5)});
  // No orders are passed, so only the money is replaced. The last two arguments are the start hour
  // and the bank flag; false gives the mode "trading".
  const Json map = applyHubBook(base, hub, std::nullopt, 4, false);
  // The hub's tenders, card first, then cash; not sorted by amount.
  EXPECT_EQ(map["tenders"], parse(R"([{"method": "card", "count": 2, "amount": 20.0},
                                       {"method": "cash", "count": 1, "amount": 5.0}])"));
  EXPECT_EQ(map["takings"], 25.0);
  EXPECT_EQ(map["refundedToday"], 10.0);
  EXPECT_EQ(map["moneyFrom"], "hub");
  EXPECT_EQ(map["mode"], "trading");
  EXPECT_EQ(map["dayStartsAt"], 4);
  // The keys are collected by walking the object because their order is part of what is tested,
  // not just their presence.
  std::vector<std::string> keys;
  for (auto it = map["bank"].begin(); it != map["bank"].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"cardGross", "cardRefunds", "cardNet", "cardTips", "cardCount", "cashGross",
                                            "cashRefunds", "cashNet", "cashTips", "cashCount", "totalNet"}));
  // Gross is before refunds, 20 + 10 = 30; taking off the 10 refunded gives the card's net of 20.
  EXPECT_EQ(map["bank"]["cardGross"], 30.0);
  EXPECT_EQ(map["bank"]["cardRefunds"], 10.0);
  EXPECT_EQ(map["bank"]["cardTips"], 2.0);
  EXPECT_EQ(map["bank"]["totalNet"], 25.0);
  EXPECT_EQ(map["payments"].size(), 3u);
  // Without the hub's orders the order figures stay the base's.
  EXPECT_EQ(map["orders"], 3);
  EXPECT_EQ(map["fromTheRoom"], false);
  EXPECT_FALSE(map.contains("overage"));

  // Refunds of 0.004 or less in all are not shown; no tender of a kind the hub did not count.
  const Json small = applyHubBook(base, hubWith({line("cash", 5, 0.004)}), std::nullopt, 0, true);
  EXPECT_FALSE(small.contains("refundedToday"));
  // The cash payment is the only one, so no card tender with a count of 0 is added.
  EXPECT_EQ(small["tenders"].size(), 1u);
  EXPECT_EQ(small["mode"], "bank");
}

TEST(ReportHubBook, TheHubsOrdersGiveTheOrderFiguresAndTheOverage) {
  // Each order tests one rule: a paid one with an item that is not an object, one given away in
  // full, a cancelled one, one without items, and one whose total is text.
  const std::vector<Json> orders = {
      parse(R"({"status": "delivered", "totalAmount": 10, "paymentStatus": "paid", "serviceCharge": 0.4,
               "takenBy": " Ada ", "createdAt": "2026-03-02T11:10:00",
               "items": [{"name": "Soup", "quantity": 2, "subtotal": 8}, {"name": "Tea", "unitPrice": 2}, 7]})"),
      parse(R"({"status": "received", "totalAmount": 0, "discountAmount": 6, "deviceName": "Bar till",
               "items": [{"name": "Tea", "quantity": 1}]})"),
      parse(R"({"status": "cancelled", "totalAmount": 99})"),
      parse(R"({"totalAmount": 5, "from": "Kiosk", "paymentStatus": "paid", "createdAt": "2026-03-02T11:50:00"})"),
      parse(R"({"totalAmount": "text", "items": []})"),  // cannot be read: left out
  };
  {
    const Json map = applyHubBook(Json::object(), hubWith({line("cash", 15.0, 0, 0)}), orders, 4, false);
    // The delivered, the received and the kiosk order count; the cancelled and the unreadable one
    // do not.
    EXPECT_EQ(map["orders"], 3);
    // Soup 2, Tea 1 because it has no quantity, and Tea 1 from the second order make 4. The bare 7
    // in the item list is skipped without losing its order.
    EXPECT_EQ(map["items"], 4);
    EXPECT_EQ(map["rung"], 15.0);
    EXPECT_EQ(map["owed"], 0.0);
    // The order given away has no payment status, so it counts as unpaid while adding 0 to the
    // amount owed.
    EXPECT_EQ(map["owedCount"], 1);
    EXPECT_EQ(map["service"], 0.4);
    EXPECT_EQ(map["fromTheRoom"], true);
    // The cash taken, 15, equals the two paid orders, 10 + 5, so nothing is left over.
    EXPECT_FALSE(map.contains("overage"));
    EXPECT_EQ(map["discounts"], parse(R"({"total": 6.0, "free": 1,
                                         "reasons": [{"reason": "No reason given", "amount": 6.0, "count": 1, "free": 1}]})"));
    EXPECT_EQ(map["top"][0], parse(R"({"name": "Soup", "qty": 2, "amount": 8.0})"));
    // Tea is merged from two orders: one at its unit price of 2, one without a price that adds a
    // piece but no money.
    EXPECT_EQ(map["top"][1], parse(R"({"name": "Tea", "qty": 2, "amount": 2.0})"));
    // The name is trimmed and taken from "takenBy", then "deviceName", then "from". Bar till with
    // 0 stands before Kiosk with 5, so the list is not sorted by money.
    EXPECT_EQ(map["staff"][0]["name"], "Ada");
    EXPECT_EQ(map["staff"][1]["name"], "Bar till");
    EXPECT_EQ(map["staff"][2]["name"], "Kiosk");
    // The 24 hours begin with the start hour passed in, 4, and not with midnight.
    EXPECT_EQ(map["hours"][0]["hour"], "04");
    EXPECT_EQ(map["hours"].size(), 24u);
    // The orders of 11:10 and 11:50 fall in the same hour: 10 + 5 in revenue and 3 items, all from
    // the first.
    EXPECT_EQ(map["busiest"], parse(R"({"hour": "11", "orders": 2, "items": 3, "revenue": 15.0})"));
  }
}

TEST(ReportHubBook, MoneyBeyondWhatThePaidOrdersAccountForIsAnOverageAbove0005) {
  // One paid order worth 0 gives the rule orders to work with while accounting for no money, so
  // whatever is taken beyond the tip is overage.
  const std::vector<Json> paidNothing = {parse(R"({"totalAmount": 0, "paymentStatus": "paid"})")};
  struct Case {
    double taken;
    double tip;
    // Tips are taken off first: 2.0 with a tip of 1.0 leaves 1.0. The limit is applied before
    // rounding: 0.005 gives none, while 0.006 passes and is then shown as 0.01.
    std::optional<double> overage;
  } cases[] = {{0.005, 0, std::nullopt}, {0.006, 0, 0.01}, {2.0, 1.0, 1.0}, {1.0, 1.0, std::nullopt}};
  for (const Case& c : cases) {
    const Json map = applyHubBook(Json::object(), hubWith({line("cash", c.taken, 0, c.tip)}), paidNothing, 4, false);
    // Without an overage the key is absent altogether, not present with 0.
    EXPECT_EQ(map.contains("overage"), c.overage.has_value()) << c.taken;
    if (c.overage) {
      EXPECT_EQ(map["overage"], *c.overage) << c.taken;
    }
  }
  // Without the hub's orders there is no overage to work out.
  EXPECT_FALSE(applyHubBook(Json::object(), hubWith({line("cash", 9, 0, 0)}), std::nullopt, 4, false).contains("overage"));
}

TEST(ReportSteps, TheirTexts) {
  EXPECT_EQ(addingUpStep(1, 1), "Adding up 1 paid bill and 1 order…");
  // Zero takes the plural, and the two counts choose their word separately.
  EXPECT_EQ(addingUpStep(0, 2), "Adding up 0 paid bills and 2 orders…");
  EXPECT_EQ(shopAddingUpStep(parse(R"({"orders": 12})")), "Adding up 12 orders across the shop…");
  // A count that is not a number reads as 0 here instead of throwing.
  EXPECT_EQ(shopAddingUpStep(parse(R"({"orders": "x"})")), "Adding up 0 orders across the shop…");
}

TEST(ReportView, SmallTexts) {
  // From 60 minutes on the text changes to hours, with the minutes padded to two digits: 65 gives
  // "1h 05m".
  struct {
    std::int64_t m;
    const char* text;
  } minutes[] = {{45, "45 min"}, {59, "59 min"}, {60, "1h 00m"}, {65, "1h 05m"}, {125, "2h 05m"}};
  for (const auto& c : minutes) EXPECT_EQ(mins(c.m), QString::fromUtf8(c.text));
  // Known methods have fixed names. An unknown one gets spaces for underscores and a capital first
  // letter, and an empty one becomes "Unrecorded".
  struct {
    const char* method;
    const char* name;
  } tenders[] = {{"cash", "Cash"}, {"card", "Card"}, {"card_at_door", "Card"}, {"card_present", "Card"},
                 {"card_online", "Card — online"}, {"pay_at_counter", "Owed at the counter"}, {"voucher", "Voucher"},
                 {"", "Unrecorded"}, {"gift_card", "Gift card"}, {"bank_transfer_x", "Bank transfer x"}};
  for (const auto& c : tenders) EXPECT_EQ(tenderName(QString::fromUtf8(c.method)), QString::fromUtf8(c.name));
  EXPECT_EQ(stamp(at(2026, 3, 4, 9, 30)), "4 Mar 09:30");
  // Only the first tender whose method holds the word counts.
  const Json map = parse(R"({"tenders": [{"method": "Card_Online", "amount": 3, "count": 1},
                                          {"method": "card", "amount": 7, "count": 2}, 5]})");
  // "Card_Online" matches "card" in spite of its case and the rest of the word, so the answer is
  // 3.0 and not 7 or the sum of 10. The bare 5 in the list does no harm.
  EXPECT_EQ(tenderAmt(map, "card"), 3.0);
  EXPECT_EQ(tenderCnt(map, "card"), 1);
  EXPECT_EQ(tenderAmt(map, "cash"), 0.0);
}

// Flattens the tiles to "label=value@ink", so one list comparison covers order, text and colour. A
// key missing from a tile shows up as an empty part.
QStringList tileTexts(const QVariantList& tiles) {
  QStringList out;
  for (const QVariant& t : tiles) {
    const QVariantMap m = t.toMap();
    out << m["label"].toString() + "=" + m["value"].toString() + "@" + m["ink"].toString();
  }
  return out;
}

TEST(ReportView, TheHeadlineTilesAndTheirInks) {
  // Exactly 0.005 is not enough for the service, tips or overage tile. The owed tile is there
  // anyway, in grey, although its text already rounds to £0.01. Items are cut to whole numbers, so
  // 7.9 reads 7.
  EXPECT_EQ(tileTexts(figures(parse(R"({"rung": 20, "takings": 12.5, "orders": 3, "items": 7.9, "owed": 0.005,
                                        "service": 0.005, "tips": 0.005, "overage": 0.005})"), "GBP")),
            QStringList({"RUNG UP=£20.00@#1A1A1A", "TAKEN=£12.50@#1A1A1A", "ORDERS=3@#1A1A1A", "ITEMS SOLD=7@#1A1A1A",
                         "STILL OWED=£0.01@#6B7280"}));
  // At 0.006 the owed text is the same 0.01 but the ink turns red. A bare number works as the
  // discounts, and orders given as text read 0.
  EXPECT_EQ(tileTexts(figures(parse(R"({"owed": 0.006, "service": 1, "tips": 2, "overage": 0.5, "discounts": 3.5,
                                        "orders": "lots"})"), "CHF")),
            QStringList({"RUNG UP=CHF 0.00@#1A1A1A", "TAKEN=CHF 0.00@#1A1A1A", "ORDERS=0@#1A1A1A",
                         "ITEMS SOLD=0@#1A1A1A", "STILL OWED=CHF 0.01@#B91C1C", "SERVICE CHARGE=CHF 1.00@#1A1A1A",
                         "TIPS=CHF 2.00@#1A1A1A", "DIFFERENCE / OVERAGE=CHF 0.50@#B45309",
                         "GIVEN AWAY=CHF 3.50@#B45309"}));
}

TEST(ReportView, PanelsOfAnEmptyMapAndOfABareDiscount) {
  const Json empty = Json::object();
  EXPECT_TRUE(drawerPanel(empty, "GBP")["empty"].toBool());
  EXPECT_TRUE(staffPanel(empty, "GBP")["empty"].toBool());
  EXPECT_TRUE(soldPanel(empty, "GBP")["empty"].toBool());
  EXPECT_TRUE(hourChart(empty, "GBP", false)["empty"].toBool());
  EXPECT_TRUE(sittingStrip(empty)["none"].toBool());
  // A bare number brings a total but no reasons: the panel reports nothing to list and still
  // states the total in its footer.
  const QVariantMap given = givenPanel(parse(R"({"discounts": 3.5})"), "GBP");
  EXPECT_TRUE(given["nothing"].toBool());
  EXPECT_EQ(given["footer"].toString(), "Given away today: £3.50");
  // Two tenders and the tips make three rows. The second tender has no method and no payments,
  // which tests the fallback name and the plural for 0.
  const QVariantMap drawer = drawerPanel(parse(R"({"tenders": [{"method": "cash", "count": 1, "amount": 2},
      {"count": 0, "amount": 1}], "tips": 0.5, "moneyFrom": "hub"})"), "GBP");
  const QVariantList rows = drawer["rows"].toList();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].toMap()["sub"], "1 payment");
  EXPECT_EQ(rows[1].toMap()["label"], "Unrecorded");
  EXPECT_EQ(rows[1].toMap()["sub"], "0 payments");
  EXPECT_EQ(rows[2].toMap()["ink"], "#2E7D57");
  EXPECT_TRUE(drawer["note"].toBool());
}

TEST(ReportView, TheHourChartTrimsByOrdersAndLabelsItsBars) {
  Json hours = Json::array();
  for (int i = 0; i < 24; ++i) {
    // Starts the list at 04 and wraps after 23, so i = 20 is hour 0.
    const int h = (4 + i) % 24;
    // Two orders each at 11, 13 and 14, and none at 12, which leaves a gap inside the busy
    // stretch.
    const int orders = h >= 11 && h <= 14 ? (h == 12 ? 0 : 2) : 0;
    // Hour 9 has the highest revenue but no orders, so trimming by money would give a different
    // chart.
    hours.push_back(Json{{"hour", two(h).toStdString()}, {"orders", orders}, {"items", 0},
                         {"revenue", h == 9 ? 30.0 : h == 11 ? 12.6 : h == 13 ? 0.004 : 10.0 * orders}});
  }
  const Json map{{"hours", hours}, {"busiest", {{"hour", "11"}, {"orders", 2}, {"revenue", 12.6}}}};
  const QVariantMap money = hourChart(map, "GBP", true);
  const QVariantList bars = money["bars"].toList();
  // The ends are cut by orders, so the 30.0 at 9 is left out. Hour 12 stays although it is empty,
  // because it lies between hours with orders.
  ASSERT_EQ(bars.size(), 4);  // 11 to 14, also in money mode
  EXPECT_EQ(bars[0].toMap()["hour"], "11");
  // Bar labels are in whole units, so 12.6 reads 13; the busiest line further down keeps the
  // pence.
  EXPECT_EQ(bars[0].toMap()["label"], "13");
  EXPECT_TRUE(bars[0].toMap()["busiest"].toBool());
  EXPECT_EQ(bars[2].toMap()["label"], "");  // 0.004 has no label
  EXPECT_EQ(money["title"], "TAKINGS, BY THE HOUR");
  EXPECT_EQ(money["busiest"], "Busiest 11:00 · 2 orders · £12.60");
  const QVariantList counts = hourChart(map, "GBP", false)["bars"].toList();
  EXPECT_EQ(counts[1].toMap()["label"], "");  // no orders at 12
  // Hour 11 has 2 orders, as many as any other hour, so its bar has the full height.
  EXPECT_DOUBLE_EQ(counts[0].toMap()["share"].toDouble(), 1.0);
}

TEST(ReportView, TheBankViewFallsBackOnlyWhereAKeyIsAbsent) {
  // There is no "bank" object, so the tiles have to come from the tenders and the takings.
  const Json bare = parse(R"({"takings": 9, "tenders": [{"method": "card_online", "amount": 4, "count": 1},
                                                        {"method": "cash", "amount": 5, "count": 0}]})");
  const QVariantMap view = bankView(bare, "GBP");
  const QVariantList tiles = view["tiles"].toList();
  // Found through the same kind of word match as the tender lookup: "card_online" stands in for
  // the card net.
  EXPECT_EQ(tiles[0].toMap()["value"], "£4.00");
  EXPECT_EQ(tiles[0].toMap()["sub"], "1 card payment");
  EXPECT_EQ(tiles[1].toMap()["sub"], "0 cash payments");
  EXPECT_EQ(tiles[2].toMap()["value"], "£9.00");
  // Adds the two counts, 1 + 0; this text keeps its plural at 1.
  EXPECT_EQ(tiles[2].toMap()["sub"], "1 total payments");
  EXPECT_EQ(tiles[3].toMap()["sub"], "Tips included in card total");
  EXPECT_EQ(view["paymentsTitle"], "PAYMENTS IN THIS 00:00–24:00 WINDOW (0)");

  const QVariantMap present = bankView(parse(R"({"bank": {"cardNet": null, "cardRefunds": 0.006, "cardGross": 3},
                                                 "tenders": [{"method": "card", "amount": 4}]})"), "GBP");
  // "cardNet" is present but null, so it reads as 0 and the tender's 4 is not used. Only a missing
  // key falls back.
  EXPECT_EQ(present["tiles"].toList()[0].toMap()["value"], "£0.00");
  // A refund of 0.006 is enough to turn the fourth tile from the note about tips into a red
  // negative amount.
  EXPECT_EQ(present["tiles"].toList()[3].toMap()["value"], "-£0.01");
  EXPECT_EQ(present["tiles"].toList()[3].toMap()["ink"], "#B91C1C");
  EXPECT_EQ(present["breakdown"].toList()[1].toMap()["label"], "Card refunds given back");

  Json payments = Json::array();
  // One payment more than the view shows. The first has a time that cannot be read and the second
  // a method that is not plainly "card".
  for (int i = 0; i < 151; ++i)
    payments.push_back(Json{{"at", i == 0 ? "soon" : "2026-03-02T12:00:05"}, {"method", i == 1 ? "card_present" : "card"},
                            {"amount", 2}, {"label", "Table 4"}, {"staff", "Ada"}});
  const QVariantMap many = bankView(Json{{"payments", payments}}, "GBP");
  EXPECT_EQ(many["payments"].toList().size(), 150);
  // The title counts all the payments, so it shows that the list of 150 was cut short.
  EXPECT_EQ(many["paymentsTitle"], "PAYMENTS IN THIS 00:00–24:00 WINDOW (151)");
  EXPECT_EQ(many["payments"].toList()[0].toMap()["time"], "—");
  // The method is shown in capitals as stored and not under its friendly tender name, and
  // "card_present" does not set the card flag.
  EXPECT_EQ(many["payments"].toList()[1].toMap()["method"], "CARD_PRESENT");
  EXPECT_FALSE(many["payments"].toList()[1].toMap()["card"].toBool());
  EXPECT_EQ(many["payments"].toList()[2].toMap()["time"], "12:00:05");
  EXPECT_EQ(many["payments"].toList()[2].toMap()["details"], "Table 4 · Ada");
}

TEST(ReportView, TheWindowTextsOfEachView) {
  // The whole shop is the default: the first texts expect it without setting it.
  ViewChoice v;
  v.tradingHour = 5;
  EXPECT_EQ(windowLabel(v), "05:00–05:00 trading day");
  const Json map = parse(R"({"day": "2026-03-02"})");
  EXPECT_EQ(windowLine(&map, v), "2026-03-02 · 05:00–05:00 trading day · the whole shop");
  EXPECT_TRUE(bannerText(v).startsWith("Daily Turnover Report (05:00 – 05:00 next morning)."));
  v.bank = true;
  v.wholeShop = false;
  // Without a map the day becomes a dash. The bank view shows 00:00–24:00 although the trading
  // hour is still 5.
  EXPECT_EQ(windowLine(nullptr, v), "— · 00:00–24:00 bank window · this till");
  EXPECT_TRUE(footnote(v).startsWith("Bank Reconciliation Mode (00:00–24:00 calendar day)."));
  // The bank flag is still on here, so this also shows that picked hours take precedence over it
  // in the banner.
  v.custom = true;
  v.from = at(2026, 3, 2, 10, 30);
  v.to = at(2026, 3, 2, 14);
  EXPECT_EQ(bannerText(v), "Picked hours: 2 Mar 10:30 – 2 Mar 14:00.");
}

}  // namespace
