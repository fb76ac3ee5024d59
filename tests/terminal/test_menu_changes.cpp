// A menu change reaches the till's menu at once, not at the next minute's version check: a price saved in the
// manager console over the till's own stand-alone shop, and a cloud event saying the menu changed.

#include "solin_till.h"

#include "roles/manager/menu_items_state.h"
#include "services/menu_repo.h"

#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Proves that a running till picks up a changed menu without waiting for its periodic check. One
// test saves prices through the manager console against the till's own shop, the other hands a
// cloud event to the till's feed. Both first wait until the till has loaded its starting menu and
// is watching, so that what arrives later can be put down to the change.
class MenuChanges : public SolinTillTest {};

// A missing name gives -1, which matches no expected price, so a polling caller simply keeps
// waiting.
double priceOf(MenuRepo& menu, const QString& name) {
  for (const MenuItem& m : menu.items())
    if (m.name == name) return m.price;
  return -1;
}

TEST_F(MenuChanges, APriceSavedInTheConsoleOnThisTillIsOnItsMenuAtOnce) {
  installShop({{"Soup", 4.5, "kitchen"}, {"Stew", 9.0, "kitchen"}});
  pairBy([this] { await(session->pair(shop->deviceToken())); });
  // The console on this till talks to the till's own shop.
  manager = graph.newManager([this] { return session->config().apiBase(); });
  till = newTill();
  ASSERT_TRUE(waitUntil([&] { return till->menu()->items().size() == 2; }));
  ASSERT_TRUE(till->menu()->watching());  // its own check comes only every minute
  await(manager->signIn(account.email, QStringLiteral("907580")));
  ASSERT_TRUE(manager->signedIn());

  MenuItemsState console;
  console.setSession(manager.get());
  console.load();
  ASSERT_TRUE(waitUntil([&] { return console.ready(); }));
  // The second pass shows that the till still reacts after it has already taken in one change.
  for (const char* name : {"Soup", "Stew"}) {
    const auto row = std::find_if(console.records().begin(), console.records().end(),
                                  [&](const auto& r) { return r.name == QLatin1String(name); });
    ASSERT_NE(row, console.records().end());
    ItemEditor* editor = console.edit(row->id);
    ASSERT_NE(editor, nullptr);
    editor->setTexts("5.25", "");
    // The spy must exist before save, or a notice sent during the call would be missed. A new one
    // in each pass keeps the first entry tied to this item.
    QSignalSpy said(&console, &ManagerView::notice);
    editor->save();
    ASSERT_TRUE(waitUntil([&] { return said.count() > 0; }));
    ASSERT_EQ(said.at(0).at(0).toString(), "Saved");
    EXPECT_TRUE(waitUntil([&] { return priceOf(*till->menu(), QString::fromLatin1(name)) == 5.25; })) << name;
  }
}

class CloudMenuChanges : public TillTest {};

TEST_F(CloudMenuChanges, TheCloudSayingTheMenuChangedReadsItAtOnce) {
  pair();
  serveMenu(Json::array({Json{{"_id", "c1"}, {"name", "Mains"}}}));
  auto till = newTill();
  ASSERT_TRUE(waitUntil([&] { return till->menu()->menuVersion() == "v1"; }));
  ASSERT_TRUE(till->menu()->watching());

  Json items = Json::array({Json{{"_id", "i-c1"}, {"name", "Item of Mains"}, {"price", 2.5}, {"categoryId", "c1"}},
                            Json{{"_id", "i-2"}, {"name", "Pie"}, {"price", 4.0}, {"categoryId", "c1"}}});
  // Both answers must be at v2 before the event is raised, since the till may ask for them
  // straight away and would otherwise read the old menu again.
  cloud.respond("GET", "/api/device/menu-version", ScriptedResponse::json(Json{{"menuVersion", "v2"}}));
  cloud.respond("GET", "/api/device/bootstrap",
                ScriptedResponse::json(Json{{"menuVersion", "v2"},
                                            {"menu", {{"categories", Json::array({Json{{"_id", "c1"}, {"name", "Mains"}}})},
                                                      {"items", items}}},
                                            {"staff", Json::array()}}));
  till->feed()->onCloudEvent(Json{{"type", "menu.changed"}});
  ASSERT_TRUE(waitUntil([&] { return till->menu()->menuVersion() == "v2"; }));
  // The item count shows that the contents were replaced too, not just the version.
  EXPECT_EQ(till->menu()->items().size(), 2);
}

}  // namespace
