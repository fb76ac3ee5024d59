// The till's role app: its objects made in order and ended with it (the menu too), the table store lent the feed's
// hub link, the hooks that join them held only while the till lives, a mobile till's bookings that never fetch,
// the refused close of the till body, and the depth of the till's navigator.

#include "till_env.h"

#include "roles/terminal/till_parts.h"
#include "services/menu_repo.h"

#include <QFile>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class TillRoleApp : public TillTest {};

TEST_F(TillRoleApp, MakesItsObjectsLendsTheFeedsLinkAndEndsThemWithTheMenu) {
  pair();
  serveMenu(Json::array({Json{{"_id", "c1"}, {"name", "Mains"}}}));
  auto till = newTill();
  ASSERT_TRUE(till->feed() && till->tables() && till->menu() && till->payments() && till->cash() &&
              till->reservations());
  EXPECT_EQ(&till->printers(), graph.printers.get());
  // The table store dials no link of its own: it borrows the feed's.
  EXPECT_EQ(till->tables()->masterClient(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return till->menu()->hasMenu(); }));
  EXPECT_TRUE(till->menu()->watching());
  // The bookings book reads today's bookings at once.
  ASSERT_TRUE(waitUntil([&] { return !cloud.requestsTo("GET", "/api/device/reservations").isEmpty(); }));
  ASSERT_TRUE(bool(menuCache->onDownloaded()));

  QPointer<MenuRepo> menu(till->menu());
  QPointer<TerminalState> feed(till->feed());
  till->stop();
  EXPECT_TRUE(menu.isNull() && feed.isNull());
  EXPECT_FALSE(bool(menuCache->onDownloaded()));  // the hook to the old feed is gone
}

TEST_F(TillRoleApp, AMenuFromTheHubGoesToTheMenuAndANewTillTakesTheHooksOver) {
  pair();
  auto first = newTill();
  first->feed()->onHubMessage(Json{{"type", "menu"}, {"menuVersion", "v7"}, {"imageVersion", "1"},
                                   {"menu", {{"categories", Json::array()},
                                             {"items", Json::array({Json{{"_id", "i1"}, {"name", "Tea"}}})}}}});
  ASSERT_TRUE(waitUntil([&] { return first->menu()->menuVersion() == "v7"; }));
  EXPECT_TRUE(first->menu()->hubFed());
  EXPECT_FALSE(first->menu()->watching());
  // The hub link goes: the menu checks the cloud again.
  first->feed()->onHubConnection(false);
  EXPECT_FALSE(first->menu()->hubFed());
  EXPECT_TRUE(first->menu()->watching());

  // The hub's menu is kept in the menu cache for the next start.
  ASSERT_TRUE(waitUntil([&] {
    QFile cache(menuCache->path());
    return cache.open(QIODevice::ReadOnly) && cache.readAll().contains("v7");
  }));
  first->stop();
  auto second = newTill();
  ASSERT_TRUE(bool(menuCache->onDownloaded()));
  ASSERT_TRUE(waitUntil([&] { return second->menu()->menuVersion() == "v7"; }));  // the saved menu first
  second->feed()->onHubMessage(Json{{"type", "menu"}, {"menuVersion", "v8"},
                                    {"menu", {{"items", Json::array({Json{{"_id", "i2"}, {"name", "Cake"}}})}}}});
  ASSERT_TRUE(waitUntil([&] { return second->menu()->menuVersion() == "v8"; }));
}

TEST_F(TillRoleApp, AMobileTillsBookingsBookStartsButNeverFetches) {
  pair(tillProfile("mobile-till"));
  auto till = newTill();
  ASSERT_TRUE(till->reservations());
  // A cloud event about bookings reaches the book, which asks nothing of a mobile till.
  till->feed()->onCloudEvent(Json{{"type", "reservations_changed"}});
  ASSERT_TRUE(nextTurn());
  EXPECT_TRUE(cloud.requestsTo("GET", "/api/device/reservations").isEmpty());
  EXPECT_FALSE(till->reservations()->loading());
}

TEST_F(TillRoleApp, ACloudEventAboutBookingsReadsTheBookAgainWithTheStaffSignedIn) {
  pair();
  cloud.respond("GET", "/api/device/reservations", ScriptedResponse::json(Json{{"reservations", Json::array()}}));
  cloud.respond("PATCH", "/api/device/reservations/r1", ScriptedResponse::json(Json::object()));
  auto till = newTill();
  ASSERT_TRUE(waitUntil([&] { return !till->reservations()->loading() && till->reservations()->hasUpdated(); }));
  const int before = int(cloud.requestsTo("GET", "/api/device/reservations").size());
  till->feed()->onCloudEvent(Json{{"type", "reservations_changed"}});
  ASSERT_TRUE(waitUntil([&] { return int(cloud.requestsTo("GET", "/api/device/reservations").size()) > before; }));
  till->tables()->setStaff(QString("Ana"));
  Json confirm{{"status", "confirmed"}};  // named (docs/layout.md, "Coroutines", rule 2)
  await(till->reservations()->change("r1", std::move(confirm)));
  EXPECT_EQ(cloud.requestsTo("PATCH", "/api/device/reservations/r1").back().json()["staffName"], "Ana");
}

TEST_F(TillRoleApp, ARefusedCloseOfTheTillBodyIsLoggedOnceWithEightLinesOfTheStack) {
  pair();
  auto till = newTill();
  QStringList stack{"Error"};
  for (int i = 1; i <= 10; ++i) stack << QString("  back@qrc:/Tavrin/Terminal/PosTabs.qml:%1").arg(i);
  till->refusePop(stack.join('\n'));
  ASSERT_EQ(logCount("something tried to close the till body — refused"), 1);
  const LogLine line = *logLine("something tried to close the till body — refused");
  EXPECT_EQ(line.tag, "shell");
  EXPECT_EQ(line.level, LogLevel::error);
  QStringList kept;
  for (int i = 1; i <= 8; ++i) kept << QString("back@qrc:/Tavrin/Terminal/PosTabs.qml:%1").arg(i);
  EXPECT_EQ(line.detail.value_or(""), kept.join(" | "));
  EXPECT_EQ(TerminalRoleApp::stackDetail("Error"), "");
}

TEST(TillRouteDepth, ChangesApplyAfterTheStepThatMadeThemAndNeverGoBelowZero) {
  RouteDepth depth;
  QList<int> told;
  QObject::connect(&depth, &RouteDepth::depthChanged, [&] { told << depth.depth(); });
  depth.add(-1);
  depth.add(1);
  EXPECT_EQ(depth.depth(), 0);  // not while the navigator is still at work
  ASSERT_TRUE(waitUntil([&] { return depth.depth() == 1; }));
  depth.add(-1);
  depth.add(-1);
  depth.add(1);
  ASSERT_TRUE(waitUntil([&] { return told.size() == 3; }));
  EXPECT_EQ(told, (QList<int>{1, 0, 1}));
}

}  // namespace
