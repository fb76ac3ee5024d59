// The console's rules as tables: names, the day's figures and rows, the item list and search, what a manager types,
// and the bodies the editors send.
#include "roles/manager/manager_rules.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrin;
using namespace tavrin::manager_rules;

namespace {

// Feeds literal JSON and typed text straight into the rule functions and compares what comes back,
// with no cloud, session or window involved. Orders pass through todayOf into figures and rows,
// and the same row texts are checked one by one through orderRow. Typed text goes the other way,
// into request bodies that are mostly compared as dumped strings, so key order and number form are
// part of what is checked. The fixed day and the shop currency are shared by the tests, which
// otherwise keep no state and can run in any order.
Json parsed(const char* text) { return Json::parse(text); }

// Name, first name and last name are joined with spaces, and blank or non-text parts drop out: a
// firstName of 5 leaves just "Li". The email stands in when no name part is left, and an empty
// record gives empty text.
TEST(ManagerRules, DisplayName) {
  const struct {
    const char* staff;
    const char* name;
  } cases[] = {
      {R"({"firstName":"Ada","lastName":""})", "Ada"},
      {R"({"email":"ada@example.com"})", "ada@example.com"},
      {R"({"name":"Ada","firstName":"Augusta"})", "Ada Augusta"},
      {R"({"name":"  ","firstName":"Bo","lastName":"Li"})", "Bo Li"},
      {R"({"firstName":5,"lastName":"Li"})", "Li"},
      {R"({})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(staffDisplayName(parsed(c.staff)), c.name) << c.staff;
}

// The tests run in Europe/Berlin: one hour ahead of UTC in January.
const QDate kToday(2026, 1, 15);
// The currency used when the orders name none of their own.
const QString kShop = QStringLiteral("GBP");

// A time without a zone is read as local, and one ending in Z is shown in local time. The day an
// order belongs to goes by its own stamp, so shown time and counted day can differ.
TEST(ManagerRules, TodayCountsTheLocalDateAndReadsZonedTimesInUtc) {
  const Json orders = parsed(R"([
    {"createdAt":"2026-01-14T12:00:00","totalAmount":99,"status":"ready"},
    {"createdAt":"2026-01-14T23:30:00Z","totalAmount":50,"status":"ready"},
    {"createdAt":"2026-01-15T09:00:00","totalAmount":10,"status":"cancelled","currency":"EUR"},
    {"createdAt":"2026-01-15T10:00:00Z","totalAmount":20,"status":"ready"},
    {"createdAt":"garbage","totalAmount":7},
    "not an order"
  ])");
  // Two of the six entries count: the cancelled 10 and the ready 20. The first two belong to
  // yesterday, "garbage" has no date and the last is not an object.
  const TodayFigures day = todayOf(orders, kToday, kShop);
  EXPECT_EQ(day.orders, 2);
  // A cancelled order is counted but brings no money, so revenue is 20 and the average is 20 / 2 =
  // 10. It is not open either, yet its EUR still sets the day's currency over the shop's GBP.
  EXPECT_DOUBLE_EQ(day.revenue, 20);
  EXPECT_DOUBLE_EQ(day.average, 10);
  EXPECT_EQ(day.stillOpen, 1);
  EXPECT_EQ(day.currency, "EUR");
  ASSERT_EQ(day.rows.size(), 2);
  // 10:00 in UTC is 11:00 in Berlin in January.
  EXPECT_EQ(day.rows[1].time, "11:00");
  // The order stamped 23:30 in UTC yesterday is 00:30 here, and not today's.
  EXPECT_EQ(orderRow(orders[1], kShop).time, "00:30");
  EXPECT_FALSE(createdToday(orders[1], kToday));

  // A bare list and {"orders": [...]} are the same day; anything else cannot be read.
  const TodayFigures wrapped = todayOf(Json{{"orders", orders}}, kToday, kShop);
  EXPECT_EQ(wrapped.orders, day.orders);
  // An object without "orders" is an empty day in the shop's currency, not an error. An "orders"
  // that is no list throws, as a bare string does.
  EXPECT_EQ(todayOf(Json::object(), kToday, kShop).orders, 0);
  EXPECT_EQ(todayOf(Json::object(), kToday, kShop).currency, "GBP");
  EXPECT_EQ(todayOf(Json::object(), kToday, QStringLiteral("CHF")).currency, "CHF");
  EXPECT_THROW(todayOf(Json("x"), kToday, kShop), JsonError);
  EXPECT_THROW(todayOf(Json{{"orders", "x"}}, kToday, kShop), JsonError);
}

// The limit of forty cuts the rows and not the count: 55 readable orders give 55 and 40. The 56th
// has a text total and is left out of both.
TEST(ManagerRules, TodayShowsFortyRowsAndSkipsOrdersItCannotRead) {
  Json orders = Json::array();
  for (int i = 0; i < 55; ++i) orders.push_back({{"createdAt", "2026-01-15T08:00:00"}, {"totalAmount", 1}});
  orders.push_back({{"createdAt", "2026-01-15T08:00:00"}, {"totalAmount", "lots"}});
  const TodayFigures day = todayOf(orders, kToday, kShop);
  EXPECT_EQ(day.orders, 55);
  EXPECT_EQ(day.rows.size(), 40);
}

// Each total is checked alone and then against the running sum. 1e308 * 100 is beyond a double's
// largest value, about 1.8e308, so both signs of it drop out. The first 1e306 fits; a second would
// make 2e306, or 2e308 pence, and is skipped.
TEST(ManagerRules, TotalsWithoutFinitePenceCountNowhere) {
  // 1e308 has no finite pence, and two of 1e306 would take the sum past them.
  const Json orders = parsed(R"([
    {"createdAt":"2026-01-15T08:00:00","totalAmount":1e308,"status":"ready"},
    {"createdAt":"2026-01-15T08:00:00","totalAmount":-1e308,"status":"ready"},
    {"createdAt":"2026-01-15T08:00:00","totalAmount":1e306,"status":"ready"},
    {"createdAt":"2026-01-15T08:00:00","totalAmount":1e306,"status":"ready"},
    {"createdAt":"2026-01-15T08:00:00","totalAmount":12.5,"status":"ready"}
  ])");
  const TodayFigures day = todayOf(orders, kToday, kShop);
  // The count shows that 12.5 was still accepted after the skipped ones: added to 1e306 it is too
  // small to change the double.
  EXPECT_EQ(day.orders, 2);
  EXPECT_DOUBLE_EQ(day.revenue, 1e306 + 12.5);
  EXPECT_EQ(day.rows.size(), 2);
  EXPECT_TRUE(std::isfinite(day.revenue * 100));
}

// The number is what follows the last dash, so "POS-2026-117" becomes "#117" while "A17" stays
// whole. Empty allergens drop out and the number 3 is turned into text. A status outside the known
// keys gets the key "other".
TEST(ManagerRules, OrderRowTexts) {
  const OrderRow row = orderRow(parsed(R"({"createdAt":"2026-01-15T09:05:00","orderNumber":"POS-2026-117",
      "allergens":["nuts","",3],"orderType":"dine_in","tableNumber":"12","takenBy":"Sam",
      "status":"preparing","totalAmount":12.5,"currency":"EUR"})"), kShop);
  EXPECT_EQ(row.time, "09:05");
  EXPECT_EQ(row.number, "#117");
  EXPECT_EQ(row.allergens, "NUTS, 3");
  EXPECT_EQ(row.detail, "dine_in · Table 12 · Sam");
  EXPECT_EQ(row.status, "PREPARING");
  EXPECT_EQ(row.statusKey, "preparing");
  EXPECT_EQ(row.amount, "€12.50");
  // Missing fields still make a row: a dash for the time and zero for the amount.
  const OrderRow bare = orderRow(parsed(R"({"orderNumber":"A17","status":"received"})"), kShop);
  EXPECT_EQ(bare.time, "—");
  EXPECT_EQ(bare.number, "#A17");
  EXPECT_EQ(bare.statusKey, "other");
  EXPECT_EQ(bare.amount, "£0.00");
  // A currency without a symbol here is written as its code and a space. A total without finite
  // pence shows a dash, so it cannot be mistaken for zero.
  EXPECT_EQ(orderRow(parsed(R"({"totalAmount":3})"), QStringLiteral("CHF")).amount, "CHF 3.00");
  EXPECT_EQ(orderRow(parsed(R"({"totalAmount":1e308})"), kShop).amount, "—");
  EXPECT_EQ(orderRow(Json::object(), kShop).number, "#");
}

// Capitals come before small letters in character codes, so "Apple pie" precedes "apple tart"
// although "banana bread" came first in the answer. The 7 is no item and is skipped.
TEST(ManagerRules, ItemsSortByCharacterCodeAndTheSearchTrimsAndIgnoresCase) {
  const QList<ItemRecord> items = readItems(parsed(R"([
    {"_id":"1","name":"banana bread","price":3},
    {"_id":"2","name":"apple tart","price":4.5,"takeawayPrice":4,"ingredients":["apple"," pastry ",""]},
    {"_id":"3","name":"Apple pie"},
    7
  ])"), kShop);
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].name, "Apple pie");
  EXPECT_EQ(items[1].name, "apple tart");
  EXPECT_EQ(items[2].name, "banana bread");
  // The takeaway part appears just where the item has such a price; an item with no price at all
  // shows zero.
  EXPECT_EQ(items[1].priceLine, "£4.50  ·  takeaway £4.00");
  EXPECT_EQ(items[1].ingredients, "apple, pastry");
  EXPECT_EQ(items[0].priceLine, "£0.00");
  // The search returns positions in the sorted list, not ids, so they hold only for the list that
  // was searched. A blank search keeps everything.
  EXPECT_EQ(filterItems(items, QStringLiteral("APPLE ")), (QList<int>{0, 1}));
  EXPECT_EQ(filterItems(items, QStringLiteral("  ")).size(), 3);
  EXPECT_THROW(readItems(Json::object(), kShop), JsonError);
  // Prices in the shop's currency.
  EXPECT_EQ(readItems(parsed(R"([{"name":"tart","price":4.5,"takeawayPrice":4}])"), QStringLiteral("EUR"))[0].priceLine,
            "€4.50  ·  takeaway €4.00");
  EXPECT_TRUE(onSale(parsed(R"({})")));
  // Only a real false takes an item off sale; a missing value or the text "no" leaves it on.
  EXPECT_TRUE(onSale(parsed(R"({"isActive":"no"})")));
  EXPECT_FALSE(onSale(parsed(R"({"isActive":false})")));
}

// An amount is digits with at most two decimals, after a comma or a point, up to 99999.99. Leading
// zeros do not count towards the length, so "000012.30" is 12.3. "1,234.50" has two separators and
// is refused, not guessed at.
TEST(ManagerRules, TypedAmounts) {
  const struct {
    const char* text;
    std::optional<double> amount;
  } cases[] = {{"4,50", 4.5},       {" 4.50 ", 4.5},        {"12", 12},           {"", std::nullopt},
               {"four", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt},
               {"1,234.50", std::nullopt}, {"99999999999", std::nullopt},
               // A price is pence: never rounded to something else than was typed.
               {"0.00250", std::nullopt}, {"2.505", std::nullopt}, {"0.00", 0},  {"12.", 12}, {".5", 0.5},
               {"000012.30", 12.3}, {"99999.99", 99999.99}, {"100000", std::nullopt}, {"99999.999", std::nullopt},
               {"-1", std::nullopt}, {"+1", std::nullopt}, {"1e3", std::nullopt}, {".", std::nullopt},
               {"2 50", std::nullopt}, {"0x10", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(readAmount(QString::fromUtf8(c.text)), c.amount) << c.text;
  EXPECT_EQ(priceProblem(QStringLiteral("2.50"), false, QStringLiteral("GBP")), "");
  // The second argument says whether the field may stay blank, as a takeaway price may. Text that
  // is there must still be a valid price.
  EXPECT_EQ(priceProblem(QStringLiteral(" "), true, QStringLiteral("GBP")), "");
  EXPECT_EQ(priceProblem(QString(), false, QStringLiteral("GBP")), "Type a price such as 4.50, up to £99999.99");
  EXPECT_EQ(priceProblem(QStringLiteral("0.00250"), true, QStringLiteral("EUR")),
            "Type a price such as 4.50, up to €99999.99");
  EXPECT_DOUBLE_EQ(extraPrice(QStringLiteral("0,40")), 0.4);
  EXPECT_DOUBLE_EQ(extraPrice(QString()), 0);
  EXPECT_EQ(twoDecimals(4.5), "4.50");
}

// A group's id may be plain text or sit inside an object. The second "g1" is dropped, so the first
// one's required value stays, and "x" is no group: four entries give two groups.
TEST(ManagerRules, ItemSaveKeepsEachGroupsOwnRequiredValue) {
  const Json item = parsed(R"({"price":3.2,"options":[
      {"optionId":{"_id":"g1","name":"Milk"},"required":true},
      {"optionId":"g2"},
      {"optionId":"g1"},
      "x"]})");
  QList<ChosenGroup> groups = chosenGroupsOf(item);
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].id, "g1");
  EXPECT_TRUE(groups[0].required);
  EXPECT_EQ(groups[1].id, "g2");
  EXPECT_FALSE(groups[1].required);
  groups.append({QStringLiteral("g3"), false});
  // A blank takeaway is sent as null and not left out.
  const Json body = itemSaveBody(QStringLiteral("4,50"), 3.2, QString(), {QStringLiteral("oat")}, groups);
  EXPECT_EQ(body.dump(),
            R"({"price":4.5,"takeawayPrice":null,"ingredients":["oat"],"options":[{"optionId":"g1","required":true},)"
            R"({"optionId":"g2","required":false},{"optionId":"g3","required":false}]})");
  // Letters keep the old price; a typed takeaway is sent.
  const Json kept = itemSaveBody(QStringLiteral("abc"), 3.2, QStringLiteral("2,5"), {}, {});
  EXPECT_DOUBLE_EQ(kept["price"].get<double>(), 3.2);
  EXPECT_DOUBLE_EQ(kept["takeawayPrice"].get<double>(), 2.5);
}

TEST(ManagerRules, UploadFileName) {
  EXPECT_EQ(uploadFileName(QStringLiteral("/home/me/Pictures/tart.png")), "tart.png");
  EXPECT_EQ(uploadFileName(QStringLiteral("C:\\Users\\me\\cake.jpg")), "cake.jpg");
  EXPECT_EQ(uploadFileName(QStringLiteral("C:\\Users\\me\\")), "photo.jpg");
  EXPECT_EQ(uploadFileName(QString()), "photo.jpg");
}

// Blank values are removed before the sort order is given, so Soy gets 1 and not 2. The result
// holds either the body or the text of the refusal, which comes when the name is blank or no value
// is left.
TEST(ManagerRules, GroupBodyAndLabels) {
  const auto body = groupBody(QStringLiteral(" Milk "), false,
                              {{QStringLiteral("Oat"), 0.4}, {QStringLiteral("   "), 1}, {QStringLiteral(" Soy"), 0}});
  ASSERT_TRUE(std::holds_alternative<Json>(body));
  EXPECT_EQ(std::get<Json>(body).dump(),
            R"({"name":"Milk","displayType":"checkbox","values":[{"value":"Oat","price":0.4,"sortOrder":0},)"
            R"({"value":"Soy","price":0.0,"sortOrder":1}]})");
  EXPECT_EQ(std::get<Json>(groupBody(QStringLiteral("M"), true, {{QStringLiteral("x"), 0}}))["displayType"], "radio");
  EXPECT_EQ(std::get<QString>(groupBody(QStringLiteral("Milk"), false, {})), kGroupRefused);
  EXPECT_EQ(std::get<QString>(groupBody(QStringLiteral(" "), false, {{QStringLiteral("x"), 0}})), kGroupRefused);
  // A free value shows no price at all.
  EXPECT_EQ(valueLabel(parsed(R"({"value":"Oat","price":0})"), kShop), "Oat");
  EXPECT_EQ(valueLabel(parsed(R"({"value":"Oat","price":0.5})"), kShop), "Oat +£0.50");
  EXPECT_EQ(valueLabel(parsed(R"({"value":"Oat","price":0.5})"), QStringLiteral("CHF")), "Oat +CHF 0.50");
}

// Blank seats leave the key out, while text that is no usable number sends null. 1000000000000
// does not fit in 32 bits and is treated like "four".
TEST(ManagerRules, TableSeats) {
  const struct {
    const char* seats;
    const char* body;
  } cases[] = {
      {"4 ", R"({"number":"5","name":"","room":"","seats":4})"},
      {"four", R"({"number":"5","name":"","room":"","seats":null})"},
      {"", R"({"number":"5","name":"","room":""})"},
      {"1000000000000", R"({"number":"5","name":"","room":"","seats":null})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tableBody(QStringLiteral(" 5"), QString(), QString(), QString::fromUtf8(c.seats)).dump(), c.body)
        << c.seats;
}

// With true the email and password go into the body; with false they stay out, even though an
// email is passed in.
TEST(ManagerRules, StaffBodies) {
  EXPECT_EQ(staffBody(true, QStringLiteral(" Bo "), QStringLiteral("Li"), QStringLiteral(" bo@x.y "),
                      QStringLiteral("12345"), QStringLiteral("kitchen"))
                .dump(),
            R"({"firstName":"Bo","lastName":"Li","email":"bo@x.y","password":"12345","role":"kitchen"})");
  EXPECT_EQ(staffBody(false, QStringLiteral("Bo"), QStringLiteral("Li"), QStringLiteral("bo@x.y"), QString(),
                      QStringLiteral("owner"))
                .dump(),
            R"({"firstName":"Bo","lastName":"Li","role":"owner"})");
}

// A device is online when it is active and was seen less than 300 seconds ago: 299 passes and
// exactly 300 does not. One that was never seen is offline.
TEST(ManagerRules, OnlineAndTabChips) {
  const QDateTime now(kToday, QTime(12, 0));
  const auto device = [](const char* status, const QDateTime& seen) {
    return Json{{"status", status}, {"lastSeenAt", seen.toUTC().toString(Qt::ISODate).toStdString()}};
  };
  EXPECT_TRUE(online(device("active", now.addSecs(-299)), now));
  EXPECT_FALSE(online(device("active", now.addSecs(-300)), now));
  EXPECT_FALSE(online(device("revoked", now), now));
  EXPECT_FALSE(online(Json{{"status", "active"}}, now));

  QStringList tabs;
  // An empty list means no restriction, so a tab is ticked without being in it. Unticking one must
  // therefore write out the remaining tabs.
  EXPECT_TRUE(tabTicked(tabs, QStringLiteral("Cold")));
  tabs = toggleTab(tabs, QStringLiteral("Cold"));
  EXPECT_EQ(tabs, (QStringList{"Home", "Orders", "Tables", "Collections", "Cash", "Stock", "Hub"}));
  tabs = toggleTab(tabs, QStringLiteral("Cold"));
  // Ticking the tab again adds it to the written-out list, which is not folded back to the empty
  // one.
  EXPECT_EQ(tabs.last(), "Cold");
  EXPECT_EQ(toggleTab({QStringLiteral("Home")}, QStringLiteral("Home")), QStringList{});
}

}  // namespace
