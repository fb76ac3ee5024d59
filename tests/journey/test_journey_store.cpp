// The payments of a group kept in the real table store's queue against a fake cloud on 127.0.0.1: all of them in
// one step, kept across a restart while the records do not answer, each leaving on its own answer, a refusal
// logged at error level with the order and its amount.

#include "support/await.h"
#include "tables_env.h"

#include <gtest/gtest.h>

namespace tavrin::test {
namespace {

class JourneyStore : public TablesTest {};

std::vector<TablesActions::Queued> payments(const QStringList& ids) {
  std::vector<TablesActions::Queued> out;
  for (const QString& id : ids)
    out.push_back({"/api/device/orders/" + id + "/payment", Json{{"paymentMethod", "card_online"}},
                   "#" + id + " £10.00"});
  return out;
}

TEST_F(JourneyStore, AGroupsPaymentsAreKeptTogetherAndLeaveOnTheirAnswers) {
  pair();
  for (const char* id : {"p1", "p2", "p3"})
    cloud.respond("PATCH", QStringLiteral("/api/device/orders/%1/payment").arg(id), ScriptedResponse::make(503));
  start();
  ASSERT_TRUE(tables->actionQueue().queueActions(payments({"p1", "p2", "p3"})));
  EXPECT_EQ(tables->actions().size(), 3u);
  EXPECT_TRUE(tables->actionQueue().paymentQueued("p2"));
  EXPECT_FALSE(tables->actionQueue().paymentQueued("p4"));
  ASSERT_TRUE(waitUntil([&] { return !cloud.requestsTo("PATCH", "/api/device/orders/p1/payment").isEmpty() &&
                                     !tables->drainingActions(); }));
  EXPECT_EQ(tables->actions().size(), 3u);

  // A restart finds all three.
  restart();
  EXPECT_EQ(tables->actions().size(), 3u);
  ASSERT_TRUE(waitUntil([&] { return !tables->drainingActions(); }));

  // Anything that is no status or payment: none of the group is queued.
  std::vector<TablesActions::Queued> mixed = payments({"p5"});
  mixed.push_back({"/api/device/tables/5/close", Json::object(), ""});
  EXPECT_FALSE(tables->actionQueue().queueActions(std::move(mixed)));
  EXPECT_EQ(tables->actions().size(), 3u);

  cloud.respond("PATCH", "/api/device/orders/p1/payment", ScriptedResponse::make(200));
  cloud.respond("PATCH", "/api/device/orders/p2/payment",
                ScriptedResponse::make(409, R"({"message":"already paid"})", "application/json"));
  cloud.respond("PATCH", "/api/device/orders/p3/payment", ScriptedResponse::make(200));
  await(tables->drainActions());
  ASSERT_TRUE(waitUntil([&] { return tables->actions().empty() && !tables->drainingActions(); }));
  EXPECT_EQ(tables->actionAlertText(), "already paid");
  const std::optional<LogLine> refused = logLine("the records refused a payment of #p2 £10.00");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->level, LogLevel::error);
  ASSERT_EQ(cloud.requestsTo("PATCH", "/api/device/orders/p3/payment").size(), 1);
  EXPECT_EQ(cloud.requestsTo("PATCH", "/api/device/orders/p3/payment")[0].json().dump(),
            R"({"paymentMethod":"card_online"})");
}

}  // namespace
}  // namespace tavrin::test
