// The table bill's flows on a real table store over a fake cloud on 127.0.0.1: taking lines off a round the
// records read back with its kitchen status (a manager is asked once the kitchen has started), and what the
// records are asked.

#include "floor_flow.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;
using namespace tavrin::floorplan;

namespace {

class BillFlow : public FloorFlow {
 protected:
  // Table 4 open, the records reading its bill back as one round of `status`: a bread and three soups.
  TableTab tableFourWithARound(const QString& status) {
    startTill();
    Json order{{"_id", "o1"},
               {"clientOrderId", "pos-r1"},
               {"status", jr::ss(status)},
               {"orderType", "table"},
               {"tableNumber", "4"},
               {"totalAmount", 21},
               {"items", Json::array({Json{{"name", "Bread"}, {"quantity", 1}, {"subtotal", 3}},
                                      Json{{"name", "Soup"}, {"quantity", 3}, {"subtotal", 18}}})}};
    cloudTakesEverything([this, order](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
      if (r.method == "GET" && r.path.startsWith("/api/device/tables/")) {
        Json session{{"_id", r.path.mid(int(qstrlen("/api/device/tables/"))).toStdString()},
                     {"tableNumber", "4"}, {"status", "open"}, {"totalAmount", 21}, {"paidAmount", 0},
                     {"currency", "GBP"}};
        return ScriptedResponse::json(Json{{"session", session}, {"orders", Json::array({order})}});
      }
      if (r.method == "PATCH" && r.path == "/api/device/orders/pos-r1/lines") return linesAnswer;
      return std::nullopt;
    });
    tables->setStaff(QStringLiteral("Ann"));
    await(tables->openTable("4"));
    // Opened at the records.
    EXPECT_TRUE(waitUntil([&] { return tabsTaken > 0 && tabAt("4") && !tabAt("4")->pendingSync && !tables->syncing(); }));
    return *tabAt("4");
  }
  ScriptedResponse linesAnswer = ScriptedResponse::json(Json{{"ok", true}});
};

// Two of three soups off the round; whether the kitchen has started decides whether a manager is asked.
struct TakeOffCase {
  const char* name;
  QString status;
  bool managerAsked;
  bool approved;
  bool taken;
};

class TakeOffFlow : public BillFlow, public ::testing::WithParamInterface<TakeOffCase> {};

}  // namespace

TEST_P(TakeOffFlow, TwoOfThreeComeOffWithTheReasonAndWhoWhenAllowed) {
  const TakeOffCase& c = GetParam();
  const TableTab four = tableFourWithARound(c.status);
  auto state = bill(four.id);
  ASSERT_TRUE(state->loaded());
  ASSERT_EQ(state->roundViews().size(), 1);
  ASSERT_EQ(state->roundViews()[0].lines.size(), 2);
  ASSERT_EQ(state->roundViews()[0].status, c.status);
  const int soup = state->roundViews()[0].lines[0].name == "Soup" ? 0 : 1;

  asker.answer("takeOff", QVariantMap{{"count", 2}, {"choice", "Entered twice"}, {"text", ""}});
  if (c.managerAsked) asker.answer("manager", c.approved);
  await(state->removeLineNow(0, soup));

  EXPECT_EQ(asker.last("takeOff").value("qty").toInt(), 3);
  EXPECT_EQ(asker.last("takeOff").value("title").toString(), "Take off: Soup");
  EXPECT_EQ(asker.kinds().contains("manager"), c.managerAsked) << asker.kinds().join(",").toStdString();
  const QList<RecordedRequest> asked = cloud.requestsTo("PATCH", "/api/device/orders/pos-r1/lines");
  if (!c.taken) {
    EXPECT_TRUE(asked.isEmpty()) << "nothing comes off without the manager";
    EXPECT_TRUE(toasts.isEmpty());
    return;
  }
  ASSERT_EQ(asked.size(), 1);
  const Json expected = Json::parse(
      QStringLiteral(R"({"remove":[{"index":%1,"qty":2}],"reason":"Entered twice","by":"Ann"})").arg(soup).toStdString());
  EXPECT_EQ(asked[0].json(), expected);
  ASSERT_FALSE(toasts.isEmpty());
  EXPECT_EQ(toasts.last(), QString::fromUtf8("Taken off: 2 × Soup"));
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
  bool logged = false;
  for (const LogLine& e : log().lines())
    if (e.message == "taken off an order" && e.detail.value_or(QString()).contains("Entered twice")) logged = true;
  EXPECT_TRUE(logged) << "the store's log says what came off and why";
}

INSTANTIATE_TEST_SUITE_P(Floor, TakeOffFlow,
                         ::testing::Values(TakeOffCase{"PreparingApproved", "preparing", true, true, true},
                                           TakeOffCase{"PreparingRefused", "preparing", true, false, false},
                                           TakeOffCase{"NotStartedAsksNoManager", "accepted", false, false, true}),
                         [](const ::testing::TestParamInfo<TakeOffCase>& i) { return std::string(i.param.name); });

TEST_F(BillFlow, ATakeOffTheRecordsRefuseIsAnErrorAndTheRoundStays) {
  const TableTab four = tableFourWithARound("preparing");
  linesAnswer = ScriptedResponse::json(Json{{"message", "Already served"}}, 409);
  auto state = bill(four.id);
  const int soup = state->roundViews()[0].lines[0].name == "Soup" ? 0 : 1;
  asker.answer("takeOff", QVariantMap{{"count", 2}, {"choice", "Entered twice"}});
  asker.answer("manager", true);
  await(state->removeLineNow(0, soup));
  ASSERT_FALSE(errors.isEmpty());
  EXPECT_TRUE(errors.last().contains("Already served")) << errors.last().toStdString();
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_EQ(state->roundViews()[0].lines[soup].qty, 3);
}
