// The order payload as one value: every field in its place, and stored rows and peers' bodies read back and
// written again as they were found.
#include "core/domain/order_payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrin;

namespace {

OrderPayload everyField() {
  OrderPayload p;
  p.items = Json::array({Json{{"foodItemId", "m1"}, {"name", "Chips"}, {"unitPrice", 3.5}, {"quantity", 2}}});
  p.orderType = "table";
  p.source = "pos";
  p.paymentMethod = "card";
  p.clientOrderId = "pos-1767225600123-abcdefghij";
  p.callout = "117";
  p.tableNumber = "7";
  p.sessionId = "0123456789abcdef01234567";
  p.clientSessionId = "tab-1767225600000-0123456789";
  p.allergens = {"Nuts", "Milk"};
  p.pickupAt = "2026-03-02T12:30:00.000";
  p.takenBy = "Ann";
  p.serviceCharge = 0.0;
  p.discountAmount = 1.0;
  p.discountReason = "Staff";
  p.discountBy.emplace(std::nullopt);
  p.tipAmount = 0.5;
  p.saleRef = "sale-1";
  p.alreadyPaid = true;
  p.cardRef = "tx-9";
  p.paidWith = {PaidPart{"card", 2.675, 0.125}, PaidPart{"cash", 4.0, 0.004}};
  p.totalAmount = 7.0;
  p.addTo = "pos-o1";
  p.comment = "ADD TO #o1";
  p.branchRungAt = "crown";
  p.queuedCallout = "100";
  p.tradingDay = "20260302";
  return p;
}

std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> out;
  for (const auto& [key, value] : j.items()) out.push_back(key);
  return out;
}

}  // namespace

TEST(OrderPayload, EveryFieldIsWrittenInItsPlaceAndReadBackAsItWas) {
  const OrderPayload p = everyField();
  const Json j = p.toJson();
  // "callout" is written once: the sender's in its place; the outbox's own only when the sender gave none.
  EXPECT_EQ(keysOf(j), (std::vector<std::string>{
                           "items",          "orderType",      "source",      "paymentMethod", "clientOrderId",
                           "callout",        "tableNumber",    "sessionId",   "clientSessionId", "allergens",
                           "pickupAt",       "takenBy",        "serviceCharge", "discountAmount", "discountReason",
                           "discountBy",     "tipAmount",      "saleRef",     "alreadyPaid",   "cardRef",
                           "paidWith",       "totalAmount",    "addTo",       "comment",       "branchRungAt",
                           "tradingDay"}));
  EXPECT_EQ(j["callout"], "117");
  EXPECT_TRUE(j["discountBy"].is_null());
  EXPECT_EQ(j["paidWith"].dump(), R"([{"method":"card","amount":2.67,"tip":0.13},{"method":"cash","amount":4.0}])");

  const OrderPayload back = OrderPayload::fromJson(j);
  EXPECT_EQ(back.toJson().dump(), j.dump());
  EXPECT_EQ(back.clientOrderId, p.clientOrderId);
  EXPECT_EQ(back.callout, QString("117"));
  EXPECT_EQ(back.allergens, p.allergens);
  EXPECT_EQ(back.serviceCharge, 0.0);
  ASSERT_TRUE(back.discountBy);
  EXPECT_FALSE(*back.discountBy);
  EXPECT_TRUE(back.alreadyPaid);
  EXPECT_EQ(back.paidWith, (QList<PaidPart>{{"card", 2.67, 0.13}, {"cash", 4.0, 0}}));
  EXPECT_EQ(back.addTo, QString("pos-o1"));
  EXPECT_EQ(back.tradingDay, QString("20260302"));

  // Without the sender's number the outbox's is written among its stamps, and read back there.
  OrderPayload queued = p;
  queued.callout.reset();
  const Json q = queued.toJson();
  const std::vector<std::string> keys = keysOf(q);
  EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()),
            (std::vector<std::string>{"branchRungAt", "callout", "tradingDay"}));
  const OrderPayload again = OrderPayload::fromJson(q);
  EXPECT_FALSE(again.callout);
  EXPECT_EQ(again.queuedCallout, QString("100"));
  EXPECT_EQ(again.number(), "100");
  EXPECT_EQ(again.toJson().dump(), q.dump());
}

// Rows kept by the outbox and bodies from peers are written again exactly as they were found, whatever they hold.
struct KeptCase {
  const char* name;
  const char* row;
};

class OrderPayloadKept : public ::testing::TestWithParam<KeptCase> {};

TEST_P(OrderPayloadKept, IsWrittenBackAsFound) {
  const Json row = Json::parse(GetParam().row);
  EXPECT_EQ(OrderPayload::fromJson(row).toJson().dump(), row.dump());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OrderPayloadKept,
    ::testing::Values(
        KeptCase{"OnlyAnId", R"({"clientOrderId":"c1"})"},
        KeptCase{"Empty", R"({})"},
        KeptCase{"Nulls",
                 R"({"items":null,"orderType":null,"clientOrderId":"c1","callout":null,"takenBy":null,)"
                 R"("discountReason":"Staff","discountBy":null,"alreadyPaid":null,"totalAmount":null})"},
        KeptCase{"WrongKinds",
                 R"({"items":{"a":1},"orderType":7,"source":false,"clientOrderId":123,"tableNumber":12,)"
                 R"("allergens":["Nuts",4],"serviceCharge":"1.50","discountBy":["x"],"alreadyPaid":"yes",)"
                 R"("paidWith":[{"method":"card"}],"totalAmount":"12.5","tradingDay":20260302})"},
        KeptCase{"WholeNumbers", R"({"items":[],"clientOrderId":"c","serviceCharge":0,"tipAmount":2,"totalAmount":12})"},
        KeptCase{"UnknownKeysAfterTheKnown",
                 R"({"items":[],"clientOrderId":"c","totalAmount":1.5,"branchRungAt":"crown","later":{"x":1},"z":2})"},
        KeptCase{"TheSendersNumber",
                 R"({"items":[],"orderType":"collection","source":"pos","paymentMethod":"pay_at_counter",)"
                 R"("clientOrderId":"c","callout":"117","totalAmount":3.5,"branchRungAt":"crown"})"},
        KeptCase{"TheOutboxsNumber",
                 R"({"items":[],"orderType":"collection","source":"pos","paymentMethod":"pay_at_counter",)"
                 R"("clientOrderId":"c","totalAmount":3.5,"branchRungAt":"","callout":"100","tradingDay":"20260302"})"},
        KeptCase{"ADiscountByName",
                 R"({"clientOrderId":"c","discountAmount":1.0,"discountReason":"Staff","discountBy":"Ann"})"}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// What each field reads from a stored row: the readers' outcomes of before.
TEST(OrderPayload, FieldsReadAsTheJsonHelperReadsThem) {
  const OrderPayload odd = OrderPayload::fromJson(Json::parse(
      R"({"clientOrderId":123,"tableNumber":7.5,"takenBy":null,"alreadyPaid":"true","totalAmount":"12.5",)"
      R"("allergens":["Nuts",4],"serviceCharge":1,"callout":"117","branchRungAt":"crown"})"));
  EXPECT_EQ(odd.clientOrderId, "123");  // as text
  EXPECT_EQ(odd.tableNumber, QString("7.5"));
  EXPECT_FALSE(odd.takenBy);      // null is absent
  EXPECT_FALSE(odd.alreadyPaid);  // only the literal true
  EXPECT_EQ(odd.totalAmount, 0);  // text is not a number
  EXPECT_TRUE(odd.allergens.isEmpty());
  EXPECT_EQ(odd.serviceCharge, 1.0);
  EXPECT_EQ(odd.callout, QString("117"));  // before the outbox's stamps: the sender's
  EXPECT_FALSE(odd.queuedCallout);
  EXPECT_EQ(odd.number(), "117");
  EXPECT_EQ(odd.source, "pos");
  EXPECT_EQ(odd.paymentMethod, "pay_at_counter");

  // Anything but an object reads as an empty order, and reading never throws.
  for (const char* text : {"[]", "null", "\"order\"", "12"}) {
    const OrderPayload none = OrderPayload::fromJson(Json::parse(text));
    EXPECT_TRUE(none.clientOrderId.isEmpty()) << text;
    EXPECT_TRUE(none.items.is_array()) << text;
    EXPECT_EQ(none.number(), "") << text;
  }
}

TEST(OrderPayload, AFieldChangedAfterReadingIsWrittenAsItNowIs) {
  OrderPayload p = OrderPayload::fromJson(Json::parse(
      R"({"items":[],"clientOrderId":5,"takenBy":null,"serviceCharge":0,"totalAmount":12,"tradingDay":7})"));
  p.clientOrderId = "c9";
  p.takenBy = "Ann";
  p.totalAmount = 13.5;
  p.tradingDay.reset();
  // The unchanged whole number stays as found; the cleared field goes.
  EXPECT_EQ(p.toJson().dump(),
            R"({"items":[],"clientOrderId":"c9","takenBy":"Ann","serviceCharge":0,"totalAmount":13.5})");
  p.tradingDay = "20260302";
  EXPECT_EQ(p.toJson()["tradingDay"], "20260302");
  // A whole number read back is a whole number again only while it is unchanged.
  p.serviceCharge = 0.5;
  EXPECT_EQ(p.toJson()["serviceCharge"].dump(), "0.5");
}
