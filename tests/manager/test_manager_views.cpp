// The console's views against a fake cloud: what each load shows, what each change sends, and what a failure
// leaves. Pictures come from a scripted picker.
#include "manager_env.h"

#include "roles/manager/devices_editor_state.h"
#include "roles/manager/manager_login_state.h"
#include "roles/manager/menu_items_state.h"
#include "roles/manager/option_groups_state.h"
#include "roles/manager/staff_editor_state.h"
#include "roles/manager/tables_editor_state.h"
#include "roles/manager/today_state.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Answers each pick with the next of its paths (none when they are used up).
class ScriptedPicker : public ImagePicker {
 public:
  // Used up from the front, one path for each pick.
  QStringList paths;
  // Records each request, including those answered with nothing.
  QList<ImageSource> asked;
  QCoro::Task<std::optional<QString>> pick(QPointer<QQuickItem>, ImageSource source) override {
    asked << source;
    if (paths.isEmpty()) co_return std::nullopt;
    co_return paths.takeFirst();
  }
};

// Collects a view's notices in two parallel lists: bad[i] tells whether texts[i] was reported as a
// failure.
struct Notices {
  QStringList texts;
  QList<bool> bad;
  void watch(ManagerView& view) {
    // The connection has no context object, so it lasts as long as the view. The lambda holds this
    // object's address, so the view must send no notice once this object is gone.
    QObject::connect(&view, &ManagerView::notice, [this](const QString& text, bool isBad) {
      texts << text;
      bad << isBad;
    });
  }
};

class ManagerViewsTest : public ManagerTest {
 protected:
  // Each test starts with a signed-in session, and so with one POST to the login path already
  // recorded. Counts of login requests have to include it.
  ManagerViewsTest() {
    await(session->load());
    signIn();
  }

  void answer(const QString& method, const QString& path, const Json& body, int status = 200) {
    // A standing answer: it serves repeated requests, and a later call for the same method and
    // path takes its place. Tests that need a different answer each time use cloud.queue instead.
    cloud.respond(method, path, ScriptedResponse::json(body, status));
  }

  // Loads the view and waits for the answer.
  void loadAndWait(ManagerView& view) {
    bool done = false;
    // Connected before load() so that the signal cannot be missed, and disconnected afterwards
    // because the lambda refers to a local variable that ends with this call. Views are loaded
    // more than once in some tests.
    QMetaObject::Connection c = QObject::connect(&view, &ManagerView::loaded, [&] { done = true; });
    view.setSession(session.get());
    view.load();
    ASSERT_TRUE(waitUntil([&] { return done; }, 10000));
    QObject::disconnect(c);
  }

  int count(const QString& method, const QString& path) const { return int(cloud.requestsTo(method, path).size()); }
};

// --- sign-in ---------------------------------------------------------------------------------------------------

TEST_F(ManagerViewsTest, ABranchChoiceSignsInWithTheChosenSubdomain) {
  // Undoes the fixture's sign-in, so that signedIn() further down can only be true through the
  // branch choice.
  await(session->signOut());
  const Json branches = {{"branches", {{{"name", "Soho"}, {"subdomain", "soho"}}, {{"name", "York"}, {"subdomain", "york"}}}}};
  cloud.queue(QStringLiteral("POST"), QStringLiteral("/api/auth/login"), ScriptedResponse::json(branches, 300));
  ManagerLoginState login;
  login.setSession(session.get());
  login.setTexts(QStringLiteral("ada@example.com"), QStringLiteral("pw"));
  bool in = false;
  QObject::connect(&login, &ManagerLoginState::signedIn, [&] { in = true; });
  login.submit();
  login.submit();  // Enter again while the first runs starts nothing
  ASSERT_TRUE(waitUntil([&] { return login.choosingBranch(); }));
  EXPECT_EQ(count(QStringLiteral("POST"), QStringLiteral("/api/auth/login")), 2);  // the fixture's and this one
  ASSERT_EQ(login.branches().size(), 2);
  EXPECT_TRUE(login.error().isEmpty());

  // A failing branch sign-in: nothing on the choice, the error waits for the form.
  cloud.queue(QStringLiteral("POST"), QStringLiteral("/api/auth/login"),
              ScriptedResponse::json({{"message", "Not at York."}}, 403));
  // Index 1 is York in the server's order. The e-mail and password are not set again, as the login
  // state still holds them from the form.
  login.pickBranch(1);
  ASSERT_TRUE(waitUntil([&] { return !login.busy(); }));
  EXPECT_TRUE(login.choosingBranch());
  EXPECT_EQ(login.error(), "Not at York.");
  EXPECT_EQ(cloud.lastRequest().json()["subdomain"], "york");

  // The choice stayed open after the refusal, so another branch can be picked without going
  // through the form again.
  cloud.queue(QStringLiteral("POST"), QStringLiteral("/api/auth/login"), ScriptedResponse::json(staffLogin()));
  login.pickBranch(0);
  ASSERT_TRUE(waitUntil([&] { return in; }));
  EXPECT_EQ(cloud.lastRequest().json()["subdomain"], "soho");
  EXPECT_TRUE(session->signedIn());
  login.back();
  EXPECT_FALSE(login.choosingBranch());
}

// --- Today -----------------------------------------------------------------------------------------------------

TEST_F(ManagerViewsTest, TodayReadsAListOrAnObjectAndKeepsUsableOnFailure) {
  // Fixes today as 15 January 2026, which leaves the first order, from the 14th, out of all the
  // figures.
  clock.set(QDateTime(QDate(2026, 1, 15), QTime(14, 0)));
  const Json orders = Json::array({{{"createdAt", "2026-01-14T10:00:00"}, {"totalAmount", 9}, {"status", "ready"}},
                                   {{"createdAt", "2026-01-15T10:00:00"}, {"totalAmount", 8}, {"status", "cancelled"}},
                                   {{"createdAt", "2026-01-15T11:00:00"}, {"totalAmount", 6}, {"status", "ready"}}});
  answer(QStringLiteral("GET"), QStringLiteral("/api/staff/orders"), orders);
  TodayState today;
  loadAndWait(today);
  // Two orders fall on today: a cancelled one of 8 and a ready one of 6. Both are counted and
  // listed, but only the 6 is revenue, so the average is 6 / 2 = 3.00. The cancelled order is not
  // open, which leaves 1.
  EXPECT_EQ(today.orders(), 2);
  EXPECT_EQ(today.revenue(), "£6.00");
  EXPECT_EQ(today.average(), "£3.00");
  EXPECT_EQ(today.stillOpen(), 1);
  EXPECT_EQ(today.rows().size(), 2);
  EXPECT_EQ(cloud.lastRequest().header("authorization"), "Bearer tok-123");

  // The same orders wrapped in an object must give the same count as the bare list.
  answer(QStringLiteral("GET"), QStringLiteral("/api/staff/orders"), Json{{"orders", orders}});
  loadAndWait(today);
  EXPECT_EQ(today.orders(), 2);
  EXPECT_TRUE(today.error().isEmpty());

  // The page holds no message to show, so the error is the status. The view still reports itself
  // loaded and ready, otherwise loadAndWait would time out and the console would stay on its
  // waiting state.
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/staff/orders"),
                ScriptedResponse::make(502, "<html>Bad gateway</html>", "text/html"));
  loadAndWait(today);
  EXPECT_EQ(today.error(), "HTTP 502");
  EXPECT_TRUE(today.ready());
}

// --- menu items ------------------------------------------------------------------------------------------------

class MenuTest : public ManagerViewsTest {
 protected:
  // The answers are in place before the load at the end, and the notices are watched from before
  // it too, so a test that finds the list empty knows that the load raised none.
  MenuTest() {
    answer(QStringLiteral("GET"), QStringLiteral("/api/admin/menu/options"),
           Json::array({{{"_id", "g1"}, {"name", "Milk"}}, {{"_id", "g2"}, {"name", "Syrup"}}}));
    // The first id has a slash and a space, which forces the views to encode it in paths. Its
    // option group is given as an object with an "_id", while a save sends the bare id. The second
    // item has neither options nor a picture.
    answer(QStringLiteral("GET"), QStringLiteral("/api/admin/menu/items"),
           Json::array({{{"_id", "i/1 a"}, {"name", "Flat white"}, {"price", 3.2},
                         {"options", Json::array({{{"optionId", {{"_id", "g1"}}}, {"required", true}}})}},
                        {{"_id", "i2"}, {"name", "Cake"}, {"price", 2}}}));
    menu.setPickerObject(&picker);
    notices.watch(menu);
    loadAndWait(menu);
  }

  // A picture file of the given size in the data folder.
  QString pictureFile(const QString& name, QSize size) {
    // The half-transparent fill is kept by a PNG but cannot be kept by a JPEG, so an upload from a
    // PNG has to convert the picture and not just rename it. The format written follows from the
    // suffix of the name.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(200, 80, 40, 128));
    const QString path = data.root() + QLatin1Char('/') + name;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so only compiles in a void
    // function.
    EXPECT_TRUE(image.save(path));
    return path;
  }

  // Declared before the menu, which is given its address. Members are destroyed in reverse order,
  // so the picker outlives the view that uses it.
  ScriptedPicker picker;
  MenuItemsState menu;
  Notices notices;
};

// The id "i/1 a" percent-encoded. Left as it is, its slash would split the path into one more
// segment.
const QString kItemPath = QStringLiteral("/api/admin/menu/items/i%2F1%20a");

TEST_F(MenuTest, TheSwitchChangesTheItemWithoutAReload) {
  ASSERT_EQ(menu.count(), 2);
  EXPECT_EQ(menu.groups().size(), 2);
  // Remembered before the switch and compared after it, to prove that the list was not read again.
  const int reads = count(QStringLiteral("GET"), QStringLiteral("/api/admin/menu/items"));
  cloud.respond(QStringLiteral("PATCH"), kItemPath + QStringLiteral("/availability"), ScriptedResponse::make(204));
  menu.setActive(QStringLiteral("i/1 a"), false);
  // The item is marked busy within the call itself, before any answer can arrive, so no wait is
  // needed here.
  EXPECT_EQ(menu.busyItem(), "i/1 a");
  ASSERT_TRUE(waitUntil([&] { return menu.busyItem().isEmpty(); }));
  EXPECT_EQ(cloud.lastRequest().body, R"({"active":false})");
  // The 204 brings no item back, so the change in the record comes from what was sent.
  EXPECT_FALSE(manager_rules::onSale(menu.record(QStringLiteral("i/1 a"))->item));
  EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/api/admin/menu/items")), reads);
  EXPECT_TRUE(notices.texts.isEmpty());
}

TEST_F(MenuTest, SavingKeepsTheRequiredGroupAndAddsNewOnesAsOptional) {
  cloud.respond(QStringLiteral("PUT"), kItemPath, ScriptedResponse::json(Json::object()));
  ItemEditor* editor = menu.edit(QStringLiteral("i/1 a"));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->property("priceText").toString(), "3.20");
  // A decimal comma is accepted: "4,50" is sent as 4.5. The empty second text becomes a null
  // takeawayPrice, not 0.
  editor->setTexts(QStringLiteral("4,50"), QString());
  editor->toggleGroup(QStringLiteral("g2"));
  editor->save();
  ASSERT_TRUE(waitUntil([&] { return !notices.texts.isEmpty(); }));
  EXPECT_EQ(notices.texts, QStringList{"Saved"});
  // The body is compared as text, so the order of the keys counts. Group g1 keeps the "required"
  // it was loaded with, and g2, switched on in the editor, is added with false.
  EXPECT_EQ(cloud.lastRequest().body,
            R"({"price":4.5,"takeawayPrice":null,"ingredients":[],"options":[{"optionId":"g1","required":true},)"
            R"({"optionId":"g2","required":false}]})");
  EXPECT_EQ(menu.record(QStringLiteral("i/1 a"))->priceLine, "£4.50");
  // Given the shop's currency, the menu is read again and shown in it.
  const int reads = count(QStringLiteral("GET"), QStringLiteral("/api/admin/menu/items"));
  menu.setCurrency(QStringLiteral("EUR"));
  EXPECT_EQ(menu.currencySymbol(), "€");
  // Waits first for the new read to reach the cloud and then for it to end, because "not loading"
  // alone could also be true before the read has begun.
  ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), QStringLiteral("/api/admin/menu/items")) > reads; }));
  ASSERT_TRUE(waitUntil([&] { return !menu.loading(); }));
  // The fake cloud still serves the price 3.2 and not the saved 4.5, so only the currency sign is
  // checked after the read.
  EXPECT_TRUE(menu.record(QStringLiteral("i/1 a"))->priceLine.startsWith(QStringLiteral("€")));
}

TEST_F(MenuTest, LibraryDiscardsThePriceChangeAndUploadsAJpeg) {
  picker.paths << pictureFile(QStringLiteral("tart.png"), {2000, 1000});
  cloud.respond(QStringLiteral("POST"), QStringLiteral("/api/admin/menu/upload"),
                ScriptedResponse::json({{"url", "https://img.example/tart.jpg"}}));
  cloud.respond(QStringLiteral("PUT"), kItemPath, ScriptedResponse::json(Json::object()));
  ItemEditor* editor = menu.edit(QStringLiteral("i/1 a"));
  // Typed but not saved. Choosing a picture drops it: the single PUT below holds only the image,
  // and the record still has the price 3.2.
  editor->setTexts(QStringLiteral("9.99"), QString());
  editor->library();
  ASSERT_TRUE(waitUntil([&] { return !notices.texts.isEmpty(); }, 10000));
  EXPECT_EQ(notices.texts, QStringList{"Photo updated"});
  EXPECT_EQ(picker.asked, QList<ImageSource>{ImageSource::library});
  const QList<RecordedRequest> puts = cloud.requestsTo(QStringLiteral("PUT"), kItemPath);
  ASSERT_EQ(puts.size(), 1);
  EXPECT_EQ(puts[0].body, R"({"image":"https://img.example/tart.jpg"})");
  const Json upload = cloud.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/admin/menu/upload"))[0].json();
  // The file name is sent unchanged, PNG suffix included, while the content type describes the
  // converted bytes.
  EXPECT_EQ(upload["filename"], "tart.png");
  EXPECT_EQ(upload["contentType"], "image/jpeg");
  const std::string data = upload["dataBase64"].get<std::string>();
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  // The prefix is 23 characters long, which is where substr(23) below begins the base64 data.
  ASSERT_EQ(data.rfind("data:image/jpeg;base64,", 0), 0u);
  const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(data.substr(23)));
  EXPECT_TRUE(bytes.startsWith("\xFF\xD8"));  // a JPEG, whatever the file was
  const QImage sent = QImage::fromData(bytes);
  // The source is 2000 pixels wide and is scaled down to 1600 before it is sent.
  EXPECT_EQ(sent.width(), 1600);
  EXPECT_EQ(menu.record(QStringLiteral("i/1 a"))->item["price"], 3.2);
  EXPECT_EQ(menu.record(QStringLiteral("i/1 a"))->item["image"], "https://img.example/tart.jpg");
}

TEST_F(MenuTest, AnUploadWithoutAnAddressChangesNothing) {
  picker.paths << pictureFile(QStringLiteral("cake.jpg"), {40, 30});
  cloud.respond(QStringLiteral("POST"), QStringLiteral("/api/admin/menu/upload"), ScriptedResponse::json(Json::object()));
  // This changes the picture straight from the list, without opening an editor.
  menu.changePicture(QStringLiteral("i2"), QStringLiteral("library"));
  ASSERT_TRUE(waitUntil([&] { return !notices.texts.isEmpty(); }, 10000));
  EXPECT_EQ(notices.texts, QStringList{"Upload returned no URL"});
  // The upload itself succeeded, but without an address there is nothing to store. It is reported
  // as a failure, no PUT follows, and the item is released from its busy state.
  EXPECT_EQ(notices.bad, QList<bool>{true});
  EXPECT_FALSE(menu.record(QStringLiteral("i2"))->item.contains("image"));
  EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/api/admin/menu/items/i2")), 0);
  EXPECT_TRUE(menu.busyItem().isEmpty());

  // The camera answers that nothing was picked: nothing is sent.
  const int before = cloud.requestCount();
  FileImagePicker files;
  EXPECT_FALSE(await(files.pick(nullptr, ImageSource::camera)));
  EXPECT_EQ(cloud.requestCount(), before);
}

TEST_F(MenuTest, FiftyThousandItemsAreReadOnAWorkerAndSearched) {
  Json items = Json::array();
  for (int i = 0; i < 50000; ++i) items.push_back({{"_id", std::to_string(i)}, {"name", "Item " + std::to_string(i)}, {"price", i}});
  answer(QStringLiteral("GET"), QStringLiteral("/api/admin/menu/items"), items);
  loadAndWait(menu);
  EXPECT_EQ(menu.count(), 50000);
  menu.setSearch(QStringLiteral("item 4999"));
  // The search ignores case and matches parts of names: "Item 4999" itself and "Item 49990" to
  // "Item 49999" make 1 + 10 = 11.
  EXPECT_EQ(menu.shown().size(), 11);
}

TEST_F(MenuTest, AnItemListThatIsNoListShowsTheErrorAndKeepsTheGroups) {
  // Both answers are valid JSON with status 200 but objects where lists are expected. The two
  // items and two groups from the fixture's load must stay, with the error beside them.
  answer(QStringLiteral("GET"), QStringLiteral("/api/admin/menu/items"), Json{{"items", 1}});
  answer(QStringLiteral("GET"), QStringLiteral("/api/admin/menu/options"), Json{{"x", 1}});
  loadAndWait(menu);
  EXPECT_EQ(menu.error(), "The menu could not be read.");
  EXPECT_EQ(menu.groups().size(), 2);
  EXPECT_EQ(menu.count(), 2);
}

// --- option groups ---------------------------------------------------------------------------------------------

TEST_F(ManagerViewsTest, OptionGroupsRefuseAnEmptyGroupAndReloadAfterASave) {
  // The group has no display type. It is treated as "multi", so pickOne is false and a save writes
  // "checkbox".
  answer(QStringLiteral("GET"), QStringLiteral("/api/admin/menu/options"),
         Json::array({{{"_id", "g1"}, {"name", "Milk"}, {"values", Json::array({{{"value", "Oat"}, {"price", 0.5}}})}}}));
  OptionGroupsState groups;
  Notices notices;
  notices.watch(groups);
  loadAndWait(groups);
  const QVariantMap first = groups.groups()[0].toMap();
  EXPECT_EQ(first.value("kind").toString(), "multi");
  EXPECT_EQ(first.value("labels").toStringList(), QStringList{"Oat +£0.50"});

  const int before = cloud.requestCount();
  // Index -1 opens an editor for a new group. This one gets a name but no option, so the save is
  // refused on the spot: the notice is there without a wait, and the request count has not moved.
  GroupEditor* fresh = groups.edit(-1);
  fresh->setName(QStringLiteral("Syrup"));
  fresh->save();
  EXPECT_EQ(notices.texts, QStringList{"Give the group a name and at least one option"});
  EXPECT_EQ(cloud.requestCount(), before);

  cloud.respond(QStringLiteral("PUT"), QStringLiteral("/api/admin/menu/options/g1"), ScriptedResponse::json(Json::object()));
  GroupEditor* edit = groups.edit(0);
  EXPECT_FALSE(edit->property("pickOne").toBool());
  // An empty price text counts as no extra charge and is sent as 0.0.
  edit->setRowPrice(0, QString());
  edit->save();
  ASSERT_TRUE(waitUntil([&] { return notices.texts.size() == 2 && !groups.loading(); }));
  EXPECT_EQ(notices.texts[1], "Saved");
  // The request is looked up by method and path because the last one recorded by now is the
  // reload's GET.
  EXPECT_EQ(cloud.requestsTo(QStringLiteral("PUT"), QStringLiteral("/api/admin/menu/options/g1"))[0].body,
            R"({"name":"Milk","displayType":"checkbox","values":[{"value":"Oat","price":0.0,"sortOrder":0}]})");
  EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/api/admin/menu/options")), 2);
}

// --- staff, tables, devices ------------------------------------------------------------------------------------

TEST_F(ManagerViewsTest, StaffSwitchOffDeletesAndTheEditSendsOnlyWhatItEdits) {
  // The "junk" entry is no object and is skipped, leaving one row. Bo has no active flag and
  // counts as active, and the role "owner" is shown under the key "other".
  answer(QStringLiteral("GET"), QStringLiteral("/api/admin/staff"),
         Json::array({{{"_id", "s1"}, {"firstName", "Bo"}, {"lastName", "Li"}, {"email", "bo@x.y"}, {"role", "owner"}},
                      "junk"}));
  StaffEditorState staff;
  Notices notices;
  notices.watch(staff);
  loadAndWait(staff);
  ASSERT_EQ(staff.rows().size(), 1);
  EXPECT_TRUE(staff.rows()[0].toMap().value("active").toBool());
  EXPECT_EQ(staff.rows()[0].toMap().value("roleKey").toString(), "other");

  cloud.respond(QStringLiteral("DELETE"), QStringLiteral("/api/admin/staff/s1"), ScriptedResponse::make(204));
  // Switching someone off is a DELETE and not an edit, followed by a second read of the list. The
  // absence of a PUT is checked below.
  staff.setActive(0, false);
  ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), QStringLiteral("/api/admin/staff")) == 2 && !staff.loading(); }));
  EXPECT_EQ(count(QStringLiteral("PUT"), QStringLiteral("/api/admin/staff/s1")), 0);

  cloud.respond(QStringLiteral("PUT"), QStringLiteral("/api/admin/staff/s1"), ScriptedResponse::json({{"message", "Nope"}}, 400));
  const QVariantMap sheet = staff.sheetOf(0);
  staff.save(0, QStringLiteral("Bo"), QStringLiteral("Li"), sheet.value("email").toString(), QString(),
             sheet.value("role").toString());
  ASSERT_TRUE(waitUntil([&] { return !notices.texts.isEmpty(); }));
  EXPECT_EQ(notices.texts, QStringList{"Nope"});
  // The role goes back as the "owner" that was loaded, although the row shows "other", so an edit
  // does not overwrite a role this view has no key for. The e-mail and the empty fifth argument
  // are left out of the body.
  EXPECT_EQ(cloud.lastRequest().body, R"({"firstName":"Bo","lastName":"Li","role":"owner"})");
}

TEST_F(ManagerViewsTest, TablesSayWhatHappenedAfterTheReload) {
  // Fields of unexpected types must not break the row: seats of "four" give no detail, the text
  // "yes" counts as active, and the empty name makes the title fall back to the number, "Table 7".
  answer(QStringLiteral("GET"), QStringLiteral("/api/staff/table-defs"),
         Json::array({{{"_id", "t 1"}, {"number", 7}, {"name", ""}, {"seats", "four"}, {"isActive", "yes"}}}));
  TablesEditorState tables;
  Notices notices;
  notices.watch(tables);
  loadAndWait(tables);
  const QVariantMap row = tables.rows()[0].toMap();
  EXPECT_EQ(row.value("title").toString(), "Table 7");
  EXPECT_EQ(row.value("detail").toString(), "");
  EXPECT_TRUE(row.value("active").toBool());
  EXPECT_EQ(tables.deleteTitle(0), "Delete table 7?");

  cloud.respond(QStringLiteral("POST"), QStringLiteral("/api/staff/table-defs"), ScriptedResponse::json(Json::object()));
  // Index -1 adds a table. The seats text "4 " is trimmed and sent as the number 4, while the
  // other empty fields go out as empty strings.
  tables.save(-1, QString(), QStringLiteral("Window"), QString(), QStringLiteral("4 "));
  ASSERT_TRUE(waitUntil([&] { return !notices.texts.isEmpty(); }));
  EXPECT_EQ(notices.texts, QStringList{"Table added"});
  // No wait is needed: the notice is sent only after the reload, so both reads have been recorded
  // by the time its text appears.
  EXPECT_EQ(count(QStringLiteral("GET"), QStringLiteral("/api/staff/table-defs")), 2);
  EXPECT_EQ(cloud.requestsTo(QStringLiteral("POST"), QStringLiteral("/api/staff/table-defs"))[0].body,
            R"({"number":"","name":"Window","room":"","seats":4})");

  cloud.respond(QStringLiteral("DELETE"), QStringLiteral("/api/staff/table-defs/t%201"), ScriptedResponse::make(204));
  // The fake cloud still lists the same single table after the add, so row 0 is the one with the
  // id "t 1", encoded in the path as "t%201".
  tables.remove(0);
  ASSERT_TRUE(waitUntil([&] { return notices.texts.size() == 2; }));
  EXPECT_EQ(notices.texts[1], "Table deleted");
}

TEST_F(ManagerViewsTest, AFailedDeviceSaveKeepsTheSheetOpen) {
  // The clock is in local time, and the expected "seen 11:58" for 10:58 UTC needs a zone one hour
  // ahead of UTC. The first device was then seen two minutes ago and is online. The second was
  // seen at this very minute but is revoked, so it is not counted.
  clock.set(QDateTime(QDate(2026, 1, 15), QTime(12, 0)));
  answer(QStringLiteral("GET"), QStringLiteral("/api/admin/devices"),
         Json::array({{{"_id", "d1"}, {"name", "the crown - Front till"}, {"role", "pos"}, {"status", "active"},
                       {"lastSeenAt", "2026-01-15T10:58:00Z"}},
                      {{"name", "No id"}, {"role", "kitchen"}, {"status", "revoked"}, {"lastSeenAt", "2026-01-15T11:00:00Z"}}}));
  DevicesEditorState devices;
  Notices notices;
  notices.watch(devices);
  loadAndWait(devices);
  EXPECT_EQ(devices.summary(), "1 of 2 online");
  const QVariantMap till = devices.rows()[0].toMap();
  // The stored name begins with the tenant's name in different case, and that part is not shown.
  EXPECT_EQ(till.value("name").toString(), "Front till");
  EXPECT_EQ(till.value("seen").toString(), "seen 11:58");
  EXPECT_EQ(devices.rows()[1].toMap().value("dot").toString(), "revoked");
  // Without an id there is no path to send a change to, so no editor is opened.
  EXPECT_EQ(devices.edit(1), nullptr);

  DeviceEditor* editor = devices.edit(0);
  ASSERT_NE(editor, nullptr);
  // Turns null when the editor is destroyed, which is how the test tells an open sheet from a
  // closed one. The plain pointer must not be used after that.
  QPointer<DeviceEditor> open(editor);
  editor->toggleTab(QStringLiteral("Cold"));
  // Queued and not set as a standing answer, because the same request has to fail the first time
  // and succeed the second.
  cloud.queue(QStringLiteral("PATCH"), QStringLiteral("/api/admin/devices/d1"), ScriptedResponse::json({{"message", "Offline"}}, 503));
  editor->save();
  EXPECT_TRUE(editor->saving());
  ASSERT_TRUE(waitUntil([&] { return !notices.texts.isEmpty(); }));
  EXPECT_EQ(notices.texts, QStringList{"Offline"});
  ASSERT_TRUE(open);
  EXPECT_FALSE(editor->saving());
  // The device came without tabs or layout settings, so the body shows the defaults. "Cold" was
  // among the default tabs, and the one toggle took it out.
  EXPECT_EQ(cloud.lastRequest().body,
            R"({"tabs":["Home","Orders","Tables","Collections","Cash","Stock","Hub"],"hasDrawer":true,)"
            R"("ordersView":"lanes","orientation":"portrait"})");

  cloud.queue(QStringLiteral("PATCH"), QStringLiteral("/api/admin/devices/d1"), ScriptedResponse::make(204));
  // The same editor saves again without being reopened. After the success it is destroyed, and the
  // list is read a second time.
  editor->save();
  ASSERT_TRUE(waitUntil([&] { return !open; }));
  ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("GET"), QStringLiteral("/api/admin/devices")) == 2 && !devices.loading(); }));
}

}  // namespace
