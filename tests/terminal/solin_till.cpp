/*
 * Sets up a shop and a till in one test process and takes them as far as an open register. The
 * constructor fills the account and scripts that the later steps share. installShop has to run
 * before openTill, which pairs with the shop's device token, and item and open need the till that
 * openTill starts.
 */
#include "solin_till.h"

#include "services/api_bases.h"
#include "tables/tables_state.h"

namespace tavrin::test {

SolinTillTest::SolinTillTest() : pins(prefs(), graph.http, [this] { return cloud.baseUrl(); }) {
  prefs().setString(StaffPin::kBossStartKey, QStringLiteral("907580"));
  account.id = QStringLiteral("acc-31");
  account.businessName = QStringLiteral("Corner Bistro");
  account.kind = QStringLiteral("restaurant");
  account.email = QStringLiteral("boss@corner.test");
  sales.asker = &staff;
  sales.checkoutTimings.summarySecondMs = 5;
  sales.checkoutTimings.noticeMs = 5;
}

// Frees the till while screen and toasts still exist. Both are declared after till, so member
// destruction alone would remove them first, though the register was opened on one and reports
// into the other.
SolinTillTest::~SolinTillTest() {
  reg = nullptr;
  if (till) till->stop();
  till.reset();
  shop.reset();
}

void SolinTillTest::installShop(const std::vector<Dish>& dishes, std::shared_ptr<DojoLocal> dojo) {
  LocalShopSetup setup;
  // The folder is fixed from the account's id here, while the account callback copies the member
  // at each call, so a test that wants another id must set it before installing.
  setup.folder = ShopDb::folderFor(data.support(), account.id);
  setup.services.account = [this] { return std::optional<SolinAccount>(account); };
  setup.services.dojo = std::move(dojo);
  setup.menuChoice = QStringLiteral("empty");
  setup.services.bases = ApiBases::fixed(cloud.baseUrl());
  setup.services.clock = &clock;
  setup.random = &random;
  setup.services.log = &log();
  setup.services.pins = &pins;
  shop = LocalShop::install(graph.http, setup);
  ShopDb& db = shop->db();
  const QString mains = db.newId();
  db.put(QStringLiteral("foodcategories"),
         Json{{"_id", jr::ss(mains)}, {"name", "Mains"}, {"sortOrder", 0}, {"status", true}, {"station", ""}});
  for (const Dish& d : dishes)
    db.put(QStringLiteral("fooditems"), Json{{"_id", jr::ss(db.newId())},
                                             {"name", d.name},
                                             {"categoryId", jr::ss(mains)},
                                             {"price", d.price},
                                             {"station", d.station},
                                             {"options", Json::array()},
                                             {"isActive", true}});
  db.bumpMenu(true);
}

// A failed ASSERT leaves only this method, so the calling test runs on with reg still null. The
// menu must reach exactly the given count; one dish more or less times out.
void SolinTillTest::openTill(int dishes) {
  pairBy([this] { await(session->pair(shop->deviceToken())); });
  ASSERT_TRUE(session->isSolin());
  till = newTill();
  ASSERT_NE(till->sales(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return till->menu()->items().size() == dishes; }));
  ASSERT_TRUE(waitUntil([&] { return till->tables()->loaded(); }));
  reg = till->sales()->registers().openFor(&screen, RegisterInputs{});
  reg->setAsks(&registerStaff);
  // An error toast is kept with a mark in front, so "Failed" is stored as "!Failed".
  QObject::connect(reg, &RegisterState::toast, [this](const QString& text, bool error, int) {
    toasts << (error ? QStringLiteral("!") + text : text);
  });
}

MenuItem SolinTillTest::item(const QString& name) {
  for (const MenuItem& m : till->menu()->items())
    if (m.name == name) return m;
  // Marks the test failed without stopping it; the caller goes on with an empty item.
  ADD_FAILURE() << "no " << name.toStdString() << " on the menu";
  return {};
}

// Also gives null when the host's current object is not a CheckoutState.
checkout::CheckoutState* SolinTillTest::open() {
  if (!waitUntil([&] { return host().current() != nullptr; })) return nullptr;
  return qobject_cast<checkout::CheckoutState*>(host().current());
}

}  // namespace tavrin::test
