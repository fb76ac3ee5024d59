// The console's screens as a manager sees them, drawn offscreen over the shell's fake cloud: the sign-in form and
// branch choice, Today empty, failed and full, and each editor with its sheet open. The pictures go to the build
// folder (screenshots/, test output, not committed); the test checks that each was drawn. The application's own
// manager sign-in is driven through its page as well.
#include "qml_test_services.h"
#include "roles/manager/devices_editor_state.h"
#include "roles/manager/manager_entry.h"
#include "roles/manager/option_groups_state.h"
#include "support/await.h"
#include "support/shell/shell_bench.h"
#include "support/test_env.h"

#include <QDir>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <functional>
#include <gtest/gtest.h>

// Each test sets answers on the fake cloud, loads a few lines of QML into one window, waits for
// the screen's state object to settle and saves a picture of the window. Screens are mostly driven
// through property and method names looked up at run time, so a renamed QML property shows up here
// as a failed wait and not as a compile error. An answer has to be set before the load or submit
// that asks for it. The imports below link the statically built QML modules, without which the
// import lines in the tests' QML would not resolve.
Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ManagerPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ShellPlugin)

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Compares every seventh pixel, across and down, with the top left one. A window of one flat
// colour counts as not drawn, and a mark that falls between the samples can be missed.
bool drawn(const QImage& image) {
  if (image.isNull()) return false;
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7)
      if (image.pixel(x, y) != first) return true;
  return false;
}

// An item by name among everything the window shows (popups stand in its overlay, outside the object tree).
QQuickItem* findItem(QQuickItem* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  // Goes by visual children, depth first, and the first match wins. This reaches items in the
  // overlay, which the lookup by object ownership in find() would not.
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = findItem(child, name)) return found;
  return nullptr;
}

// Every test gets its own window and engine, with the editors' lists already answered. Orders and
// sign-in are left to the tests, since those answers differ from one to the next.
class ManagerScreens : public ::testing::Test {
 protected:
  ManagerScreens() {
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    // Must come before the bench is read, as it puts TestShell into the engine's context.
    attachTestServices(*view.engine());
    bench = qobject_cast<ShellBench*>(view.engine()->rootContext()->contextProperty(QStringLiteral("TestShell")).value<QObject*>());
    view.resize(1024, 768);
    // The window has to be showing for its scene to be drawn and grabbed.
    view.show();
    // The lists mix full records with ones that lack a display type, a takeaway price or a last
    // name, and active ones with inactive, so the pictures show both forms.
    answer("GET", "/api/admin/menu/options",
           R"([{"_id":"g1","name":"Milk","displayType":"radio","values":[{"value":"Oat","price":0.4},{"value":"Whole","price":0}]},
               {"_id":"g2","name":"Syrup","values":[{"value":"Vanilla","price":0.5}]}])");
    answer("GET", "/api/admin/menu/items",
           R"([{"_id":"i1","name":"Flat white","price":3.2,"takeawayPrice":3,"ingredients":["espresso","milk"],
                "options":[{"optionId":"g1","required":true}]},
               {"_id":"i2","name":"Banana bread","price":2.75,"isActive":false},
               {"_id":"i3","name":"Apple pie","price":4.5}])");
    answer("GET", "/api/admin/staff",
           R"([{"_id":"s1","firstName":"Ada","lastName":"Lovelace","email":"ada@example.com","role":"manager"},
               {"_id":"s2","firstName":"Sam","lastName":"Cook","email":"sam@example.com","role":"kitchen","isActive":false},
               {"_id":"s3","firstName":"Bo","email":"bo@example.com","role":"owner"}])");
    answer("GET", "/api/staff/table-defs",
           R"([{"_id":"t1","number":"1","name":"Window","seats":2},{"_id":"t2","number":"12A","seats":6,"isActive":false}])");
    answer("GET", "/api/admin/devices",
           R"([{"_id":"d1","name":"The Crown - Front till","role":"pos","status":"active","lastSeenAt":"2026-03-02T10:58:00Z","isBranchMaster":true},
               {"_id":"d2","name":"Kitchen screen","role":"kitchen","station":"grill","status":"revoked"},
               {"_id":"d3","name":"Kiosk","role":"kiosk","status":"active","lastSeenAt":"2026-03-01T09:00:00Z"}])");
  }

  // Setting the same path again changes what the next load gets, which is how one page goes from
  // empty to failed to full.
  void answer(const char* method, const char* path, const char* body, int status = 200) {
    bench->answer(QString::fromLatin1(method), QString::fromLatin1(path), status, QString::fromUtf8(body));
  }

  // Puts a new screen in place of the last one. The old screen is destroyed once the new one
  // exists, so state and sheet pointers taken from it must not be used after this call. Returns
  // null when the QML does not make a visual item.
  QQuickItem* show(const QByteArray& qml) {
    QQmlComponent component(view.engine());
    // The address names no real file; it gives the text a base for its imports and a name in error
    // messages.
    component.setData(qml, QUrl(QStringLiteral("qrc:/manager-screenshot.qml")));
    EXPECT_FALSE(component.isError()) << component.errorString().toStdString();
    item.reset(qobject_cast<QQuickItem*>(component.create()));
    if (!item) return nullptr;
    // An item made from a component has no place in the window until it gets a visual parent. That
    // parent does not own it, so the unique_ptr still deletes it.
    item->setParentItem(view.contentItem());
    item->setSize(view.size());
    return item.get();
  }

  // Searches the objects owned below the current screen, and gives null when there is no screen or
  // no such name.
  QObject* find(const char* name) const { return item ? item->findChild<QObject*>(QString::fromLatin1(name)) : nullptr; }

  void shoot(const QString& name) {
    const QImage image = view.grabWindow();
    EXPECT_TRUE(drawn(image)) << name.toStdString();
    // Saving an image does not create folders, so the folder has to be there first. A failed
    // picture is reported but does not stop the test.
    QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR));
    EXPECT_TRUE(image.save(QDir(QStringLiteral(TAVRIN_SCREENSHOT_DIR)).filePath(name))) << name.toStdString();
  }

  // Waits for a view's first load.
  static bool readyOf(QObject* view, const char* state) {
    if (!view) return false;
    auto* s = view->property(state).value<QObject*>();
    // An error ends the wait too, so true means that the load has finished, not that it went well.
    return s && waitUntil([s] { return s->property("ready").toBool() || !s->property("error").toString().isEmpty(); }, 10000);
  }

  // A popup reports itself opened once its entry animation is over, so the picture does not catch
  // it half faded in.
  static bool opened(QObject* popup) {
    return popup && waitUntil([popup] { return popup->property("opened").toBool(); }, 5000);
  }

  QQuickView view;
  ShellBench* bench = nullptr;
  // Declared after the view so that it is destroyed first, while the window and the engine that
  // made it still exist.
  std::unique_ptr<QQuickItem> item;
};

TEST_F(ManagerScreens, SignInFormAndBranchChoice) {
  ASSERT_NE(bench, nullptr);
  // Starts from a till that is neither paired nor signed in, so the form is shown from the
  // beginning.
  bench->unpair();
  if (bench->managerSignedIn()) await(bench->manager->signOut());
  ASSERT_NE(show("import Tavrin.Manager\nManagerLoginScreen {}\n"), nullptr);
  shoot(QStringLiteral("manager-login.png"));
  // Status 300 with a list of branches asks which one is meant, so the submit ends at the choice
  // and not in a session.
  answer("POST", "/api/auth/login",
         R"({"branches":[{"name":"The Crown, Soho","subdomain":"crown-soho"},{"name":"The Crown, York","subdomain":"crown-york"}]})",
         300);
  QObject* state = item->property("loginState").value<QObject*>();
  ASSERT_NE(state, nullptr);
  state->setProperty("email", QStringLiteral("ada@example.com"));
  state->setProperty("password", QStringLiteral("pw"));
  QMetaObject::invokeMethod(state, "submit");
  // The submit only starts the request; the choice appears when the answer has come back through
  // the event loop.
  ASSERT_TRUE(waitUntil([state] { return state->property("choosingBranch").toBool(); }));
  shoot(QStringLiteral("manager-branches.png"));
}

TEST_F(ManagerScreens, TodayEmptyFailedAndFull) {
  ASSERT_TRUE(bench->signInManager());
  answer("GET", "/api/staff/orders", "[]");
  ASSERT_NE(show("import Tavrin.Manager\nManagerApp {}\n"), nullptr);
  ASSERT_TRUE(readyOf(find("todayView"), "today"));
  shoot(QStringLiteral("manager-today-empty.png"));

  // Stays valid for the rest of the test, because the same page is loaded again and not replaced.
  QObject* today = find("todayView")->property("today").value<QObject*>();
  // The page already holds a good, empty day, so this shows a failure on a later load and not on
  // the first.
  answer("GET", "/api/staff/orders", R"({"message":"Session expired"})", 401);
  QMetaObject::invokeMethod(today, "load");
  ASSERT_TRUE(waitUntil([today] { return !today->property("error").toString().isEmpty(); }));
  shoot(QStringLiteral("manager-today-error.png"));

  answer("GET", "/api/staff/orders",
         R"([{"createdAt":"2026-03-02T09:05:00","orderNumber":"POS-0302-101","orderType":"dine_in","tableNumber":"4",
              "takenBy":"Sam","status":"preparing","totalAmount":23.5,"allergens":["nuts"]},
             {"createdAt":"2026-03-02T10:15:00","orderNumber":"POS-0302-102","orderType":"takeaway","status":"ready","totalAmount":8.2},
             {"createdAt":"2026-03-02T10:40:00","orderNumber":"POS-0302-103","status":"cancelled","totalAmount":12},
             {"createdAt":"2026-03-02T11:02:00","orderNumber":"POS-0302-104","status":"delivered","totalAmount":31.75}])");
  QMetaObject::invokeMethod(today, "load");
  // Waits for the count as well as the cleared error, so the picture cannot be taken between the
  // two. The cancelled order is one of the four.
  ASSERT_TRUE(waitUntil([today] { return today->property("error").toString().isEmpty() && today->property("orders").toInt() == 4; }));
  shoot(QStringLiteral("manager-today.png"));
}

TEST_F(ManagerScreens, EachEditorWithItsSheet) {
  ASSERT_TRUE(bench->signInManager());
  answer("GET", "/api/staff/orders", "[]");

  ASSERT_NE(show("import Tavrin.Manager\nimport Tavrin.Shell\nManagerMenuScreen { session: Shell.manager }\n"), nullptr);
  ASSERT_TRUE(readyOf(item.get(), "menu"));
  shoot(QStringLiteral("manager-menu.png"));
  // The menu screen opens an item by its id, where the other editors go by row.
  QMetaObject::invokeMethod(item.get(), "edit", Q_ARG(QVariant, QStringLiteral("i1")));
  ASSERT_TRUE(opened(item->property("sheet").value<QObject*>()));
  shoot(QStringLiteral("manager-menu-sheet.png"));

  // This also removes the menu screen with its open sheet, so nothing of it is left in the next
  // picture.
  ASSERT_NE(show("import Tavrin.Manager\nimport Tavrin.Shell\nManagerOptionsScreen { session: Shell.manager }\n"), nullptr);
  ASSERT_TRUE(readyOf(item.get(), "groups"));
  shoot(QStringLiteral("manager-extras.png"));
  // The C++ type is needed to call edit, which returns the editor object that the sheet works on.
  auto* groups = qobject_cast<OptionGroupsState*>(item->property("groups").value<QObject*>());
  ASSERT_NE(groups, nullptr);
  QObject* editor = groups->edit(0);
  QMetaObject::invokeMethod(item->property("sheet").value<QObject*>(), "openFor", Q_ARG(QVariant, QVariant::fromValue(editor)));
  ASSERT_TRUE(opened(item->property("sheet").value<QObject*>()));
  shoot(QStringLiteral("manager-extras-sheet.png"));

  // The state column is the name of the screen's property, used both to wait for the load and to
  // pick the way its sheet is opened.
  const struct {
    const char* qml;
    const char* state;
    const char* name;
  } lists[] = {
      {"import Tavrin.Manager\nimport Tavrin.Shell\nManagerStaffScreen { session: Shell.manager }\n", "staff", "manager-staff"},
      {"import Tavrin.Manager\nimport Tavrin.Shell\nManagerTablesScreen { session: Shell.manager }\n", "tables", "manager-tables"},
      {"import Tavrin.Manager\nimport Tavrin.Shell\nManagerDevicesScreen { session: Shell.manager }\n", "devices", "manager-devices"},
  };
  for (const auto& l : lists) {
    ASSERT_NE(show(l.qml), nullptr);
    ASSERT_TRUE(readyOf(item.get(), l.state)) << l.name;
    shoot(QString::fromLatin1(l.name) + QStringLiteral(".png"));
    QObject* state = item->property(l.state).value<QObject*>();
    QObject* sheet = item->property("sheet").value<QObject*>();
    // The devices sheet takes an editor object, while the staff and tables sheets take a row and a
    // map of its values.
    if (QByteArray(l.state) == "devices") {
      QObject* device = qobject_cast<DevicesEditorState*>(state)->edit(0);
      QMetaObject::invokeMethod(sheet, "openFor", Q_ARG(QVariant, QVariant::fromValue(device)));
    } else {
      QVariantMap values;
      // The argument types have to match the method: sheetOf is C++ and takes an int, while
      // openFor is a QML function and takes QVariants. With other types the call is not made.
      QMetaObject::invokeMethod(state, "sheetOf", Q_RETURN_ARG(QVariantMap, values), Q_ARG(int, 0));
      QMetaObject::invokeMethod(sheet, "openFor", Q_ARG(QVariant, 0), Q_ARG(QVariant, values));
    }
    ASSERT_TRUE(opened(sheet)) << l.name;
    shoot(QString::fromLatin1(l.name) + QStringLiteral("-sheet.png"));
    if (QByteArray(l.state) == "tables") {
      // The sheet is closed first so that the delete question, here for the second row, does not
      // stand on top of it.
      QMetaObject::invokeMethod(sheet, "close");
      QMetaObject::invokeMethod(item.get(), "askDelete", Q_ARG(QVariant, 1));
      ASSERT_TRUE(opened(item->property("deleteDialog").value<QObject*>()));
      shoot(QStringLiteral("manager-tables-delete.png"));
    }
  }
}

TEST_F(ManagerScreens, TheApplicationsManagerSignInOpensTheLoginPageAndClosesAfterASignIn) {
  if (bench->managerSignedIn()) await(bench->manager->signOut());
  // An otherwise empty caller, so whatever the picture shows comes from the login page.
  ASSERT_NE(show("import QtQuick\nItem { objectName: \"caller\" }\n"), nullptr);
  bool done = false;
  // The pointers are parameters and not captures: the lambda is gone after this statement, while
  // the coroutine keeps its own copies of its parameters. QPointer turns null should the caller
  // item be destroyed during the wait.
  [](ManagerLogin* login, QPointer<QQuickItem> caller, bool* done) -> QCoro::Task<> {
    co_await login->signIn(caller, QStringLiteral("Manager sign in"), QStringLiteral("Sign in to manage this branch"));
    *done = true;
  }(bench->managerLogin.get(), item.get(), &done);
  // The page stands over the whole window.
  QObject* screen = nullptr;
  // The search starts at the window's content, because the page does not belong to the caller
  // item. Being found is not enough; it must also be visible.
  ASSERT_TRUE(waitUntil([&] {
    screen = findItem(view.contentItem(), QStringLiteral("managerLoginScreen"));
    return screen != nullptr && screen->property("visible").toBool();
  }));
  shoot(QStringLiteral("manager-login-page.png"));
  // A staff answer with a token signs in at once, without the branch choice.
  answer("POST", "/api/auth/login",
         R"({"kind":"staff","token":"t-1","tenant":{"subdomain":"the-crown","name":"The Crown"},"staff":{"firstName":"Ada"}})");
  QObject* state = screen->property("loginState").value<QObject*>();
  state->setProperty("email", QStringLiteral("ada@example.com"));
  state->setProperty("password", QStringLiteral("pw"));
  QMetaObject::invokeMethod(state, "submit");
  // Turns true only when signIn has returned to its caller, so this checks the whole way back and
  // not just the login request.
  ASSERT_TRUE(waitUntil([&] { return done; }));
  // The session and the login object must agree that someone is signed in.
  EXPECT_TRUE(bench->managerSignedIn());
  EXPECT_TRUE(bench->managerLogin->signedIn());
}

}  // namespace
