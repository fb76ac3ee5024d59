// A till paired to its own stand-alone shop: its device session and its menu come from the shop's own device API
// through the application-wide client, and the cloud hears nothing of them.

#include "services/menu_repo.h"
#include "services/services_env.h"
#include "solin/local/local_shop.h"
#include "solin/local/shop_db.h"
#include "ui/staff_pin.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class Till : public ServicesTest {
 protected:
  Till() : pins(prefs(), http, [this] { return cloud.baseUrl(); }) {
    prefs().setString(StaffPin::kBossStartKey, QStringLiteral("907580"));
    account.id = QStringLiteral("acc-7");
    account.businessName = QStringLiteral("Corner Café");
    account.kind = QStringLiteral("cafe");
    account.email = QStringLiteral("boss@corner.test");
    LocalShopSetup setup;
    setup.folder = ShopDb::folderFor(data.support(), account.id);
    setup.services.account = [this] { return std::optional<SolinAccount>(account); };
    setup.menuChoice = QStringLiteral("starter");
    setup.services.bases = ApiBases::fixed(cloud.baseUrl());
    setup.services.clock = &clock;
    setup.random = &random;
    setup.services.log = &log();
    setup.services.pins = &pins;
    shop = LocalShop::install(http, setup);
  }
  ~Till() override { shop.reset(); }

  StaffPin pins;
  ShopRandom random{3};
  SolinAccount account;
  std::unique_ptr<LocalShop> shop;
};

TEST_F(Till, PairsAndLoadsItsMenuFromItsOwnShop) {
  DeviceSession& session = loadSession(QString());
  await(session.pair(shop->deviceToken()));
  EXPECT_EQ(session.role(), "pos");
  EXPECT_EQ(session.deviceName(), "Till");
  EXPECT_EQ(session.branchName(), "Corner Café");
  EXPECT_TRUE(session.isSolin());

  MenuRepo menu(MenuRepo::Services{session, menuCache, prefs(), log(), http});
  await(menu.forceRefresh());
  ASSERT_EQ(menu.staff().size(), 1);
  EXPECT_EQ(menu.staff()[0].role, "owner");
  EXPECT_EQ(menu.items().size(), 0);  // the starter menu has no prices yet, so nothing is for sale
  const QString version = menu.menuVersion();

  // The manager prices an item; the till's next check takes the new menu.
  HttpRequest login;
  login.method = "POST";
  login.url = QUrl(cloud.baseUrl() + "/api/auth/login");
  login.headers = {{"content-type", "application/json"}};
  login.body = R"({"email":"BOSS@corner.test","password":"907580"})";
  ASSERT_EQ(await(http.send(login)).status, 200);
  const QString itemId = QString::fromStdString(shop->db().all("fooditems")[0]["_id"].get<std::string>());
  HttpRequest price;
  price.method = "PUT";
  price.url = QUrl(cloud.baseUrl() + "/api/admin/menu/items/" + itemId);
  price.body = R"({"price":2.2})";
  ASSERT_EQ(await(http.send(price)).status, 200);
  clock.advance(1000);
  await(menu.refreshIfChanged());
  EXPECT_NE(menu.menuVersion(), version);
  ASSERT_EQ(menu.items().size(), 1);
  EXPECT_EQ(menu.items()[0].id, itemId);

  // Nothing of the device API reached the cloud.
  for (const RecordedRequest& r : cloud.requests())
    EXPECT_FALSE(r.path.startsWith("/api/") && !r.path.startsWith("/api/solin/")) << r.path.toStdString();

  // Uninstalled, the paired till is told it is signed out, without a word to the network.
  shop->uninstall();
  const int before = cloud.requestCount();
  await(menu.refreshIfChanged());
  EXPECT_EQ(cloud.requestCount(), before);
}

}  // namespace
