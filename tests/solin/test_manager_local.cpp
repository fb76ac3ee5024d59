// The manager console over the stand-alone shop the till answers itself: a manager signs in with an e-mail and the
// PIN, switches an item off, adds a member of staff and a table, and the till reads all three back through its
// device API; a starter item priced in the console shows on sale there as the shop holds it.
#include "solin/solin_env.h"

#include "roles/manager/manager_login_state.h"
#include "roles/manager/manager_session.h"
#include "roles/manager/menu_items_state.h"
#include "roles/manager/staff_editor_state.h"
#include "roles/manager/tables_editor_state.h"

#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class ManagerOnTheLocalShop : public SolinTest {
 protected:
  Json deviceJson(const QString& path) {
    const HttpResponse r = device("GET", path);
    EXPECT_EQ(r.status, 200) << path.toStdString();
    return Json::parse(r.body.toStdString(), nullptr, false);
  }
  // The starter shop set up and paired, and a manager signed in to its console with the starting PIN.
  std::unique_ptr<ManagerSession> signedInManager() {
    signIn();
    session().setMenuChoice("starter");
    await(mode().activate(session(), *session_));
    EXPECT_TRUE(session_->isPaired());
    auto manager = graph.newManager([device = session_.get()] { return device->config().apiBase(); });
    await(manager->signIn(account.email, *prefs().getString(StaffPin::kBossStartKey)));
    EXPECT_TRUE(manager->signedIn());
    return manager;
  }
  // Runs a write of a view and gives the notice it ends with ("Saved", or what went wrong).
  static QString noticeOf(ManagerView& view, const std::function<void()>& write) {
    QSignalSpy spy(&view, &ManagerView::notice);
    write();
    if (!waitUntil([&] { return spy.count() > 0; })) return QStringLiteral("<no notice>");
    return spy.at(0).at(0).toString();
  }
};

TEST_F(ManagerOnTheLocalShop, SignInSwitchOffAddStaffAndATableAndTheTillSeesThem) {
  signIn();
  session().setMenuChoice("starter");
  await(mode().activate(session(), *session_));
  ASSERT_TRUE(session_->isPaired());
  auto manager = graph.newManager([device = session_.get()] { return device->config().apiBase(); });

  // The owner signs in with the shop's e-mail and the starting manager PIN.
  ManagerLoginState login;
  login.setSession(manager.get());
  QSignalSpy signedIn(&login, &ManagerLoginState::signedIn);
  login.setTexts("wrong@example.com", "000000");
  login.submit();
  ASSERT_TRUE(waitUntil([&] { return !login.busy(); }));
  EXPECT_EQ(login.error(), "On Tavrin Solin, sign in with a manager's e-mail and their PIN.");
  login.setTexts(account.email, *prefs().getString(StaffPin::kBossStartKey));
  login.submit();
  ASSERT_TRUE(waitUntil([&] { return signedIn.count() == 1; }));
  EXPECT_TRUE(manager->signedIn());

  // An item switched off.
  MenuItemsState items;
  items.setSession(manager.get());
  items.load();
  ASSERT_TRUE(waitUntil([&] { return items.ready(); }));
  ASSERT_FALSE(items.records().isEmpty());
  const QString itemId = items.records().front().id;
  items.setActive(itemId, false);
  ASSERT_TRUE(waitUntil([&] {
    auto boot = deviceJson("/api/device/bootstrap");
    for (const Json& item : boot["menu"]["items"])
      if (item["_id"] == itemId.toStdString()) return item.value("isActive", true) == false;
    return true;  // left out of the menu altogether
  }));

  // A member of staff added.
  StaffEditorState staff;
  staff.setSession(manager.get());
  staff.load();
  ASSERT_TRUE(waitUntil([&] { return staff.ready(); }));
  ASSERT_EQ(noticeOf(staff, [&] { staff.save(-1, "Sam", "Cook", "sam@example.com", "", "staff"); }), "Saved");
  bool found = false;
  const Json people = deviceJson("/api/device/bootstrap")["staff"];
  for (const Json& member : people) found = found || member.value("name", "") == "Sam Cook";
  EXPECT_TRUE(found) << people.dump();

  // A table added.
  TablesEditorState tables;
  tables.setSession(manager.get());
  tables.load();
  ASSERT_TRUE(waitUntil([&] { return tables.ready(); }));
  ASSERT_EQ(noticeOf(tables, [&] { tables.save(-1, "12A", "Window", "", "4"); }), "Table added");
  ASSERT_TRUE(waitUntil([&] { return tables.rows().size() >= 1 && !tables.loading(); }));
  found = false;
  for (const Json& def : deviceJson("/api/device/table-defs")) found = found || def.value("number", "") == "12A";
  EXPECT_TRUE(found);
}

TEST_F(ManagerOnTheLocalShop, AStarterItemPricedInTheConsoleShowsOnSaleAsTheShopHoldsIt) {
  auto manager = signedInManager();
  MenuItemsState items;
  items.setSession(manager.get());
  items.load();
  ASSERT_TRUE(waitUntil([&] { return items.ready(); }));
  // The starter items wait for a price, off sale.
  const auto waiting = std::find_if(items.records().begin(), items.records().end(),
                                    [](const auto& r) { return !manager_rules::onSale(r.item); });
  ASSERT_NE(waiting, items.records().end());
  const QString itemId = waiting->id;

  ItemEditor* editor = items.edit(itemId);
  ASSERT_NE(editor, nullptr);
  editor->setTexts("2.50", "");
  ASSERT_EQ(noticeOf(items, [&] { editor->save(); }), "Saved");
  ASSERT_TRUE(waitUntil([&] { return items.busyItem().isEmpty(); }));

  // What the list shows, what a new read of the console shows and what the till is offered agree: on sale.
  const auto shown = [&](MenuItemsState& view) {
    const manager_rules::ItemRecord* r = view.record(itemId);
    return r && manager_rules::onSale(r->item);
  };
  EXPECT_TRUE(shown(items));
  MenuItemsState again;
  again.setSession(manager.get());
  again.load();
  ASSERT_TRUE(waitUntil([&] { return again.ready(); }));
  EXPECT_TRUE(shown(again));
  const Json boot = deviceJson("/api/device/bootstrap");
  bool offered = false;
  for (const Json& item : boot["menu"]["items"])
    offered = offered || (item["_id"] == itemId.toStdString() && item.value("isActive", false));
  EXPECT_TRUE(offered) << boot.dump();
}

}  // namespace
