// The kitchen display's role app runs the feed from start to stop.

#include "feed_env.h"

#include "roles/kds/kds_role_app.h"
#include "services/menu_cache_store.h"
#include "services/menu_repo.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Builds a role app from the role table and runs it against a scripted cloud: start, a first board
// read, a second read with one more order, then stop. make() dereferences the session and the
// role's table entry, so both must exist.
class FeedRoleAppTest : public FeedTest {
 protected:
  std::unique_ptr<RoleApp> make(const QString& role) {
    menuCache = std::make_unique<MenuCacheStore>(data.support());
    // The callback dereferences menuCache through the fixture, so the cache is made before
    // registering.
    registerFeedRoleApps(factory, [this](DeviceSession&) {
      FeedRoleServices s{.feed = feedServices(), .printers = *printers, .menuCache = *menuCache};
      s.options = feedOptions;
      s.lan = &lanRegistry;
      return s;
    });
    const RoleEntry* entry = role_table::find(role);
    return factory.make(*session, role_table::keyFor(*entry, false, "client"), *entry);
  }
  RoleAppFactory factory;
  std::unique_ptr<MenuCacheStore> menuCache;
};

TEST_F(FeedRoleAppTest, TheKitchenDisplayPrintsArrivalsFromTheMomentItStartsUntilItStops) {
  roll.answer = ScriptedRoll::Answer::refused;
  pairAs(deviceProfile("kitchen"));
  cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(Json::array({orderRow("o1", "accepted")})));
  auto app = make("kitchen");
  auto* role = qobject_cast<FeedRoleApp*>(app.get());
  ASSERT_TRUE(role);
  app->start();
  ASSERT_TRUE(role->feed());
  ASSERT_TRUE(role->menu());
  // Once primed, o1 belongs to the starting board. Only o2, added afterwards, is an arrival, hence
  // one kitchen job below and not two.
  ASSERT_TRUE(waitUntil([&] { return role->feed()->primed(); }));
  board(Json::array({orderRow("o1", "accepted"), orderRow("o2", "accepted", "CROW-2")}));
  await(role->feed()->refresh());
  ASSERT_TRUE(waitUntil([&] { return kitchen.jobs().size() == 1; }));
  app->stop();
  // The app object outlives stop(), so role can still be asked.
  EXPECT_FALSE(role->feed());
  EXPECT_FALSE(role->menu());
}

}  // namespace
