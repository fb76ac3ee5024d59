// The kiosk's role app: made by the role gate for a device paired as a kiosk and ended when the gate replaces it,
// its parts joined (the menu to the state, placed orders to the slips), the barcode reader's scan buffer as a
// table of key sequences, and the face its screens read: the menu's maps (the same records back, built once per
// menu) and the basket filled through it as the screens do.
#include "kiosk_state/kiosk_env.h"

#include "printing/station_printers.h"
#include "roles/kiosk/app/kiosk_menu_maps.h"
#include "roles/kiosk/app/kiosk_role_app.h"
#include "roles/kiosk/menu/kiosk_menu_sync.h"
#include "roles/kiosk/screens/kiosk_activity.h"
#include "roles/kiosk/slips/kiosk_slips.h"
#include "roles/kiosk/state/kiosk_state.h"
#include "services/picture_files.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::kiosk;
using namespace tavrin::test;

namespace {

// --- the scan buffer ---

struct Key {
  // Milliseconds on the table's own time line. The time is handed to the buffer with each key, so
  // pauses are tested without waiting.
  qint64 at;
  QString text;  // "\n": Enter
  bool press = true;
  bool repeat = false;
};

// The keys go in list order into one new buffer, and every scan that comes out is collected in
// order. An empty list therefore means that no scan came out at all.
struct ScanCase {
  const char* name;
  QList<Key> keys;
  QStringList scans;
};

// One key press per character, the first at `from` and each next one `step` ms later. The default
// puts the six keys of "PASS12" at 0 to 50, so the Enter at 60 follows in the same rhythm.
QList<Key> typed(const QString& text, qint64 from = 0, qint64 step = 10) {
  QList<Key> keys;
  for (const QChar c : text) {
    keys.push_back({from, QString(c)});
    from += step;
  }
  return keys;
}

TEST(KioskScanBuffer, KeySequencesGiveTheirScans) {
  // Exactly 200 characters. Its case types one more at 1 ms steps, the last at 200, and sends
  // Enter at 300, well inside the 500 ms pause, so the missing "b" comes from the length limit and
  // not from a restart.
  const QString long200(200, QLatin1Char('a'));
  // The pause is tested on both sides of its edge: a gap of 500 ms keeps "A", a gap of 501 ms
  // drops it. The pause counts for Enter too, so an "A" at 0 followed by Enter at 2000 gives no
  // scan.
  const QList<ScanCase> cases{
      {"a scan ended by Enter", typed("PASS12") + QList<Key>{{60, "\n"}}, {"PASS12"}},
      {"keys 500 ms apart stay in one scan", QList<Key>{{0, "A"}, {500, "B"}, {1000, "\n"}}, {"AB"}},
      {"after 501 ms the scan starts again", QList<Key>{{0, "A"}, {501, "B"}, {510, "\n"}}, {"B"}},
      {"Enter with an empty buffer does nothing", QList<Key>{{0, "\n"}}, {}},
      {"a lone Enter after a pause does nothing", QList<Key>{{0, "A"}, {2000, "\n"}}, {}},
      {"the 201st character is dropped", typed(long200 + "b", 0, 1) + QList<Key>{{300, "\n"}}, {long200}},
      {"control characters are skipped", QList<Key>{{0, "A"}, {5, "\t"}, {10, "B"}, {15, "\n"}}, {"AB"}},
      {"key-ups and repeats are ignored",
       QList<Key>{{0, "A"}, {5, "A", false}, {10, "A", true, true}, {15, "C"}, {20, "\n"}}, {"AC"}},
      {"two scans in a row", typed("X1") + QList<Key>{{20, "\n"}} + typed("Y2", 30) + QList<Key>{{60, "\n"}},
       {"X1", "Y2"}},
  };
  for (const ScanCase& c : cases) {
    // A new buffer for each case, so characters left over from one row cannot run into the next.
    KioskScanBuffer buffer;
    QStringList scans;
    for (const Key& k : c.keys) {
      // Enter goes in as a flag with empty text. The "\n" of the table is just its mark for Enter
      // and never reaches the buffer as a character.
      const bool enter = k.text == QLatin1String("\n");
      // The buffer answers each key with an optional that holds text when that key completed a
      // scan.
      if (auto scan = buffer.key(k.at, ScanKey{k.press, k.repeat, enter, enter ? QString() : k.text}))
        scans << *scan;
    }
    EXPECT_EQ(scans, c.scans) << c.name;
  }
}

// --- the role app ---

class NoPictures : public PicturePrefetch {
 public:
  // Completes at once with true, so these tests fetch no pictures and wait for none.
  QCoro::Task<bool> fetch(QString) override { co_return true; }
};

// Builds the role app the way the gate does, from the parts of the kiosk test environment. The
// pictures and the activity counter belong to the fixture, so a test can read the pulse that the
// running app moves, even after the app has stopped.
class KioskAppTest : public KioskTest {
 protected:
  KioskAppServices services(bool readKeys = false) {
    // The printer is dereferenced on the next line, so it has to exist by now. A test that made
    // its services earlier keeps them.
    if (!receiptPrinter) makeServices({});
    KioskAppServices s{prefs(), log(), clock, http, *receiptPrinter, pictures, activity};
    // The printers are built when this is called, not here. The printer settings, Star printing
    // and raw printing are dereferenced at that moment, and the captured fixture must still be
    // alive then.
    s.makePrinters = [this] {
      return std::make_unique<StationPrinters>(prefs(), log(), *printerSettings, *receiptPrinter, *starPrinting, *raw);
    };
    s.lan = &lanRegistry;
    s.hubTimings = hubTimings;
    // Off by default: most tests hand their text straight to processScan. With it on, the app
    // reads the key events of the whole process.
    s.readKeys = readKeys;
    return s;
  }
  // The session must be paired first, because the role that picks the table entry is read from it.
  // The factory ends with this call while the app it made lives on with the caller.
  std::unique_ptr<RoleApp> make(bool readKeys = false) {
    RoleAppFactory factory;
    registerKioskRoleApp(factory, [this, readKeys](DeviceSession&) { return services(readKeys); });
    const RoleEntry* entry = role_table::find(session->role());
    // A role missing from the table gives null. qobject_cast passes null through, so the caller's
    // ASSERT_TRUE on the cast result stops the test before anything is dereferenced.
    if (!entry) return nullptr;
    return factory.make(*session, role_table::keyFor(*entry, false, "client"), *entry);
  }
  NoPictures pictures;
  KioskActivity activity;
};

// One category and one item. The id "w1" and the branch name "The Crown" are what the tests look
// for in the state and the slips, and the version is the one they script for the menu-version
// request.
Json bootstrapOf() {
  return Json::parse(R"({
    "menuVersion": "v1",
    "device": {"name": "Kiosk 1"},
    "branch": {"name": "The Crown", "subdomain": "crown", "currency": "GBP"},
    "menu": {"categories": [{"_id": "c1", "name": "Wraps"}],
             "items": [{"_id": "w1", "name": "Chicken Wrap", "price": 6.5, "categoryId": "c1", "showInKiosk": true}]},
    "branchKey": "shop-secret-key"})");
}

// The parts exist as soon as start returns, while their contents arrive later through the scripted
// requests; hence plain checks for the first and waits for the second. After stop, every accessor
// checked must give null again.
TEST_F(KioskAppTest, ADevicePairedAsAKioskOpensTheKioskRoleAppWhichEndsEverythingItStarted) {
  pair();
  cloud.respond("GET", "/api/device/menu-version", ScriptedResponse::json({{"menuVersion", "v1"}}));
  cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(bootstrapOf()));
  auto app = make();
  // Also proves that the role table led to the kiosk's class and not to some other role app.
  auto* kiosk = qobject_cast<KioskRoleApp*>(app.get());
  ASSERT_TRUE(kiosk);
  EXPECT_EQ(kiosk->title(), QStringLiteral("Tavrin Kiosk"));
  EXPECT_EQ(kiosk->page(), QUrl(QStringLiteral("qrc:/Tavrin/KioskApp/KioskApp.qml")));
  app->start();
  ASSERT_TRUE(kiosk->state() && kiosk->menu() && kiosk->slips() && kiosk->printers() && kiosk->face());
  // The menu reaches the state and the shop's details the slips.
  ASSERT_TRUE(waitUntil([&] { return !kiosk->state()->items().isEmpty(); }));
  EXPECT_EQ(kiosk->state()->items().front().id, QStringLiteral("w1"));
  ASSERT_TRUE(waitUntil([&] { return kiosk->slips()->shop().branchName == QStringLiteral("The Crown"); }));
  EXPECT_TRUE(kiosk->face()->isPaired());
  EXPECT_TRUE(kiosk->tickRunning());
  // A QPointer turns null when its object is deleted. It shows below that stop destroyed the state
  // itself, whereas the accessor alone could merely have forgotten it.
  QPointer<KioskState> state(kiosk->state());
  ASSERT_TRUE(idle());

  app->stop();
  EXPECT_FALSE(kiosk->state());
  EXPECT_FALSE(kiosk->menu());
  EXPECT_FALSE(kiosk->slips());
  EXPECT_FALSE(kiosk->face());
  EXPECT_FALSE(kiosk->tickRunning());
  EXPECT_FALSE(state);
  // Nothing asks the device API afterwards.
  const int checks = requests("GET", "/api/device/menu-version");
  ASSERT_TRUE(idle());
  // Compared with the count taken after stop, not with a fixed number, since how often the running
  // app asked does not matter here.
  EXPECT_EQ(requests("GET", "/api/device/menu-version"), checks);
}

// The one test here that turns key reading on. Events are sent to a window directly and handled
// before sendEvent returns, so the checks need no waiting.
TEST_F(KioskAppTest, KeysOfTheProcessAreReadAtTheWindowAndTouchesCountAsActivity) {
  pair();
  cloud.respond("GET", "/api/device/menu-version", ScriptedResponse::json({{"menuVersion", "v1"}}));
  cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(bootstrapOf()));
  auto app = make(true);
  auto* kiosk = qobject_cast<KioskRoleApp*>(app.get());
  ASSERT_TRUE(kiosk);
  app->start();
  ASSERT_TRUE(kiosk->readingKeys());
  QWindow window;
  for (const QChar c : QStringLiteral("AB")) {
    // Both events carry the key code of A and differ just in their text. The "AB" expected below
    // shows that the buffer takes the text of the event, not its key code.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(&window, &press);
  }
  EXPECT_EQ(kiosk->scanBuffer().pending(), QStringLiteral("AB"));
  // A key delivered to an object other than a window (an item it propagates to) is not read twice.
  QObject item;
  QKeyEvent again(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("C"));
  QCoreApplication::sendEvent(&item, &again);
  EXPECT_EQ(kiosk->scanBuffer().pending(), QStringLiteral("AB"));
  // Return completes the scan, which empties the buffer. Its own text "\r" must not stay behind as
  // the first character of the next scan.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(&window, &enter);
  EXPECT_EQ(kiosk->scanBuffer().pending(), QString());

  // Read after the keys, so the difference below measures the touch alone.
  const int pulse = activity.pulse();
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &down);
  EXPECT_EQ(activity.pulse(), pulse + 1);
  ASSERT_TRUE(idle());
  app->stop();
  EXPECT_FALSE(kiosk->readingKeys());
  // The same press again after stop: the pulse stays where it was, so the app no longer watches
  // the events of the process.
  QCoreApplication::sendEvent(&window, &down);
  EXPECT_EQ(activity.pulse(), pulse + 1);
}

// The same pass is scanned twice, first with the scan sheet open and then with it closed. The
// number of verify requests tells who dealt with it: 0 after the first scan, 1 after the second.
TEST_F(KioskAppTest, APartnerPassScannedOnAPageIsAppliedUnlessAScanSheetIsOpenAndAPlacedOrderGetsItsSlip) {
  pair();
  cloud.respond("GET", "/api/device/menu-version", ScriptedResponse::json({{"menuVersion", "v1"}}));
  cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(bootstrapOf()));
  cloud.respond("POST", "/api/device/partner/verify",
                ScriptedResponse::json({{"member", {{"code", "ABCDEFGH23"}, {"name", "Ann"}}},
                                        {"partner", {{"name", "Acme"}, {"dailyAmount", 5}, {"percent", 0}}}}));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"order", Json::object()}}, 201));
  auto app = make();
  auto* kiosk = qobject_cast<KioskRoleApp*>(app.get());
  ASSERT_TRUE(kiosk);
  app->start();
  ASSERT_TRUE(waitUntil([&] { return !kiosk->state()->items().isEmpty(); }));
  // Gives the order placed at the end something to contain: two wraps at 6.5.
  kiosk->state()->add(kiosk->state()->items().front(), 2, {});
  // The last part, after the final colon, is the member code that the scripted verify answer
  // returns.
  const QString pass = QStringLiteral("DERAVEZOZUV:acme:nhs:ABCDEFGH23");
  const auto verifies = [&] { return requests("POST", "/api/device/partner/verify"); };

  // With the scan sheet open, the sheet reads the pass itself.
  kiosk->state()->discounts().scanSheetOpened();
  kiosk->processScan(pass);
  // The count of zero means something only once pending work has had its chance to send a request,
  // so the wait comes first.
  ASSERT_TRUE(idle());
  EXPECT_EQ(verifies(), 0);
  // Must follow scanSheetOpened, or the next scan would be left to the sheet as well.
  kiosk->state()->discounts().scanSheetClosed();

  // On any other page the frame applies it, and says so.
  QSignalSpy accepted(kiosk, &KioskRoleApp::partnerAccepted);
  const int pulse = activity.pulse();
  kiosk->processScan(pass);
  // The signal comes after the cloud's answer, so it is waited for. The pass and the pulse are
  // checked after that.
  ASSERT_TRUE(waitUntil([&] { return accepted.size() == 1; }));
  EXPECT_EQ(verifies(), 1);
  EXPECT_TRUE(kiosk->state()->discounts().partnerPass().has_value());
  // One accepted scan moves the pulse by two in all, counted from just before the scan until the
  // signal has arrived.
  EXPECT_EQ(activity.pulse(), pulse + 2);
  // Text that is neither a pass nor a card is left alone.
  kiosk->processScan(QStringLiteral("hello"));
  ASSERT_TRUE(idle());
  EXPECT_EQ(verifies(), 1);

  // A placed order reaches the slips: printed or kept for the done screen.
  EXPECT_TRUE(await(kiosk->state()->placeOrder(QStringLiteral("Sam"))).accepted);
  // Either result is right. A slip kept for the customer shows as pending, a printed one leaves
  // its key, and which of the two happens depends on the hour of the day and the slip setting.
  ASSERT_TRUE(waitUntil([&] { return kiosk->slips()->hasPendingSlip() || !kiosk->slips()->lastSlipKey().isEmpty(); }));
  ASSERT_TRUE(idle());
  app->stop();
}

// Counts the card requests through three situations: 0 while the attract screen reads cards, 1 on
// another page, and still 1 once a partner pass is on.
TEST_F(KioskAppTest, ALoyaltyCardScannedOnAPageIsLeftToTheAttractScreenAndToAPassAlreadyOn) {
  Json profile = kioskProfile();
  // The flag has to be in the profile before pairing and the refresh, which bring it to the
  // session.
  profile["branch"]["loyaltyCard"] = true;
  pair(profile);
  await(session->refreshMaster());
  // Without this check, the zero expected later could simply mean that loyalty cards are switched
  // off for the branch.
  ASSERT_TRUE(session->loyaltyCard());
  cloud.respond("GET", "/api/device/menu-version", ScriptedResponse::json({{"menuVersion", "v1"}}));
  cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(bootstrapOf()));
  // The card is refused on purpose. The test counts whether a check was started, not what a valid
  // card brings.
  cloud.respond("POST", "/api/device/loyalty/card", ScriptedResponse::json({{"ok", false}}, 404));
  cloud.respond("POST", "/api/device/partner/verify",
                ScriptedResponse::json({{"member", {{"code", "ABCDEFGH23"}, {"name", "Ann"}}},
                                        {"partner", {{"name", "Acme"}, {"dailyAmount", 5}, {"percent", 0}}}}));
  auto app = make();
  auto* kiosk = qobject_cast<KioskRoleApp*>(app.get());
  ASSERT_TRUE(kiosk);
  app->start();
  ASSERT_TRUE(waitUntil([&] { return !kiosk->state()->items().isEmpty(); }));
  kiosk->state()->add(kiosk->state()->items().front(), 2, {});
  const QString card = QStringLiteral("ZEVERIZIRAZ:AbC123");
  const auto reads = [&] { return requests("POST", "/api/device/loyalty/card"); };

  // The attract screen reads cards itself while it is on top.
  kiosk->setProperty("attractReadsLoyalty", true);
  // The property is set by name, as a screen would do it, and must already be in force when the
  // scan is processed.
  kiosk->processScan(card);
  ASSERT_TRUE(idle());
  EXPECT_EQ(reads(), 0);
  // Any other page: the frame starts the card's check.
  kiosk->setProperty("attractReadsLoyalty", false);
  kiosk->processScan(card);
  ASSERT_TRUE(waitUntil([&] { return reads() == 1; }));
  // Lets the first card's check end before the pass is scanned, so the two do not overlap.
  ASSERT_TRUE(idle());
  // With a partner pass on, a card is not taken.
  kiosk->processScan(QStringLiteral("DERAVEZOZUV:acme:nhs:ABCDEFGH23"));
  // The pass takes effect after the cloud's answer. A card scanned before that would still meet a
  // basket without a pass, and the count of 1 below would prove nothing.
  ASSERT_TRUE(waitUntil([&] { return kiosk->state()->discounts().partnerPass().has_value(); }));
  kiosk->processScan(card);
  ASSERT_TRUE(idle());
  EXPECT_EQ(reads(), 1);
  app->stop();
}


// --- the face the screens read ---

// The menu's map of a record read back as the screens' rules read it.
Json jsonOfMap(const QVariantMap& map) {
  // Goes through text because Qt's JSON and the Json type share no direct conversion. It also
  // means that whatever the map holds must survive as plain JSON.
  return Json::parse(QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact).toStdString());
}

// Each record goes from JSON to a record, to a map, back to a record and to a map again, and the
// two maps must be equal.
TEST(KioskMenuMaps, EachRecordsMapGivesTheSameRecordBack) {
  // From sparse to full: a record with just an id and a name, one with nearly every field set,
  // some with stray spaces or odd numbers, and one with both ways of sending an option group,
  // nested under optionId or written in the entry.
  const QList<Json> items{
      Json::parse(R"({"_id": "a", "name": "Plain"})"),
      Json::parse(R"({"_id": "b", "name": "Wrap", "price": 6.5, "takeawayPrice": 5.9, "wasPrice": 7.25,
                      "categoryId": {"_id": "c1"}, "image": "https://x/w.png", "imageThumb": "https://x/t.png",
                      "calories": 512, "isFeatured": true, "homeTile": true, "labels": [" Hot ", "SPICY"],
                      "vegan": false, "mealFeatured": true, "bestseller": true, "ingredients": ["Flour "],
                      "allergenNames": ["Gluten"], "station": "grill", "takeawayOnly": true, "notePosition": "top",
                      "hiddenChannels": ["pos"], "channelOrders": {"kiosk": 3, "pos": 9.7}, "sortOrder": 4,
                      "imageBg": " #112233 ", "description": "Warm",
                      "translations": {"de": {"name": "Wickel", "description": "Warm"}},
                      "spec": {"overview": " Good ", "nutrition": {"kj": 1046, "kcal": 250.4, "note": "x"},
                               "nutritionSource": "lab", "nutritionNote": "per wrap"}})"),
      // A shared group sent whole, with the entry's own limits over the group's.
      Json::parse(R"({"_id": "c", "name": "Box", "options": [
                      {"optionId": {"name": "Sauce", "displayType": "radio", "minChoices": 1, "noneLabel": "No sauce",
                                    "values": [{"value": "Garlic", "price": 0.5, "takeawayPrice": 0.4,
                                                "translations": {"ar": {"value": "ثوم"}}},
                                               {"value": "Chilli", "available": false, "offered": false,
                                                "icon": "chili", "image": "https://x/c.png"}]},
                       "required": true, "maxChoices": 2},
                      {"name": "Extras", "freeChoices": 1, "extraPrice": 0.3, "defaultAll": true,
                       "allowsMany": true, "defaultValue": "Cheese", "role": "size",
                       "translations": {"de": {"name": "Extras"}}, "values": [{"value": "Cheese"}]},
                      "not an entry"]})"),
  };
  for (const Json& j : items) {
    const MenuItem first = MenuItem::fromJson(j);
    const QVariantMap map = kiosk::itemMap(first);
    const MenuItem again = MenuItem::fromJson(jsonOfMap(map));
    EXPECT_EQ(kiosk::itemMap(again), map) << j.dump();
    // Equal maps alone would not reveal a field that the map leaves out, since it would be missing
    // from both. These checks therefore compare the second record with the first one.
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.categoryId, first.categoryId);
    EXPECT_EQ(again.takeawayPrice, first.takeawayPrice);
    EXPECT_EQ(again.options.size(), first.options.size());
    EXPECT_EQ(again.spec.has_value(), first.spec.has_value());
    EXPECT_EQ(again.kcal(), first.kcal());
    EXPECT_EQ(again.channelOrders, first.channelOrders);
    EXPECT_EQ(again.imageBgColour(), first.imageBgColour());
  }
  const MenuItem box = MenuItem::fromJson(items[2]);
  const MenuItem boxAgain = MenuItem::fromJson(jsonOfMap(kiosk::itemMap(box)));
  // The third entry of the list, a bare string, is dropped. The size is asserted because the lines
  // below index into the list.
  ASSERT_EQ(boxAgain.options.size(), 2);
  EXPECT_TRUE(boxAgain.options[0].required);
  // The limit 2 stands on the entry, while the minimum of 1 on the next line comes from the nested
  // group, so both sources have to survive the round trip.
  EXPECT_EQ(boxAgain.options[0].maxChoices, 2);
  EXPECT_EQ(boxAgain.options[0].minChoices, 1);
  EXPECT_EQ(boxAgain.options[0].values[1].available, false);
  EXPECT_EQ(boxAgain.options[0].values[0].takeawayPrice, 0.4);
  // The group is called "Extras"; it counts as the size because of its role.
  EXPECT_TRUE(boxAgain.options[1].isSize());

  const Json category = Json::parse(R"({"_id": "c1", "name": "Wraps", "parent": "p", "group": "Food",
      "kioskHome": true, "tileColour": " #123456 ", "tileLabel": "Hot", "gathers": "Spicy", "image": "https://x/c.png",
      "hiddenChannels": ["pos"], "channelOrders": {"kiosk": 2}, "crossSell": true, "mealDrinks": true,
      "translations": {"ar": {"name": "لفائف"}}, "description": "All wraps"})");
  // The padded " #123456 " must settle on the first reading, because a value that changed again on
  // the second would make the maps differ.
  const QVariantMap cmap = kiosk::categoryMap(Category::fromJson(category));
  EXPECT_EQ(kiosk::categoryMap(Category::fromJson(jsonOfMap(cmap))), cmap);
}

// What a sheet hands over is an untyped QVariant. One bad entry must cost neither the good ones
// beside it nor the whole list.
TEST(KioskMenuMaps, TheSheetsChosenOptionsAreReadBackAndMalformedEntriesLeftOut) {
  struct Case {
    const char* name;
    QVariant given;
    QList<SelectedOption> expected;
  };
  const QVariantMap garlic{{"optionName", "Sauce"}, {"value", "Garlic"}, {"price", 0.5}};
  // A missing "none" reads as false, as with garlic. An entry without a group name is dropped, but
  // one with an unreadable price stays and costs 0: "lots" still gives the Mayo line.
  const QList<Case> cases{
      {"nothing chosen", QVariantList{}, {}},
      {"not a list", QVariant(QStringLiteral("Sauce")), {}},
      {"one priced value", QVariantList{garlic}, {{"Sauce", "Garlic", 0.5, false}}},
      {"a declined group",
       QVariantList{QVariantMap{{"optionName", "Salad"}, {"value", "No Salad"}, {"price", 0}, {"none", true}}},
       {{"Salad", "No Salad", 0, true}}},
      {"entries that are not maps or have no group are left out",
       QVariantList{QVariant(3), QVariantMap{{"value", "Garlic"}}, garlic}, {{"Sauce", "Garlic", 0.5, false}}},
      {"a price that is no number counts as nothing",
       QVariantList{QVariantMap{{"optionName", "Sauce"}, {"value", "Mayo"}, {"price", "lots"}}},
       {{"Sauce", "Mayo", 0, false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(kiosk::chosenOptionsOf(c.given), c.expected) << c.name;
}

// The wrap has two prices, 6.5 and 5.9 to take away, and an option for 0.5 more; the cola has the
// single price 1.2. The totals expected in the basket table follow from these.
Json faceBootstrap() {
  return Json::parse(R"({
    "menuVersion": "v1",
    "device": {"name": "Kiosk 1"},
    "branch": {"name": "Le Coin", "subdomain": "coin", "currency": "EUR"},
    "menu": {"categories": [{"_id": "c1", "name": "Wraps"}, {"_id": "c2", "name": "Drinks"}],
             "items": [{"_id": "w1", "name": "Chicken Wrap", "price": 6.5, "takeawayPrice": 5.9, "categoryId": "c1",
                        "showInKiosk": true,
                        "options": [{"name": "Sauce", "displayType": "radio", "required": true,
                                     "values": [{"value": "Garlic", "price": 0.5}]}]},
                       {"_id": "d1", "name": "Cola", "price": 1.2, "categoryId": "c2", "showInKiosk": true}]},
    "branchKey": "shop-secret-key"})");
}

class KioskFaceTest : public KioskAppTest {
 protected:
  // Pairs, starts the app and waits until the face shows both items of the menu. It returns null
  // if the app is of another class or the menu does not arrive, so callers assert the result
  // before using it.
  KioskRoleApp* startFace() {
    pair();
    cloud.respond("GET", "/api/device/menu-version", ScriptedResponse::json({{"menuVersion", "v1"}}));
    cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(faceBootstrap()));
    app = make();
    auto* kiosk = qobject_cast<KioskRoleApp*>(app.get());
    if (!kiosk) return nullptr;
    app->start();
    if (!waitUntil([&] { return kiosk->face()->items().size() == 2; })) return nullptr;
    return kiosk;
  }
  // Finds an item's map as a screen holds it. For an unknown id it makes up a map with that id,
  // which lets a test offer the basket something the menu does not have.
  static QVariant mapOf(KioskFace& face, const QString& id) {
    for (const QVariant& m : face.items())
      if (m.toMap().value("_id").toString() == id) return m;
    return QVariantMap{{"_id", id}, {"name", "Not on the menu"}};
  }
  // Members of the derived class are destroyed before those of its base, so the app is gone before
  // the pictures and the activity counter it works with.
  std::unique_ptr<RoleApp> app;
};

// Goes through the face as the screens do, then looks at the state behind it to see what really
// landed in the basket.
TEST_F(KioskFaceTest, TheBasketFilledAsTheScreensDoFollowsTheDineModeAndRefusesWhatIsNotOffered) {
  KioskRoleApp* kiosk = startFace();
  ASSERT_TRUE(kiosk);
  KioskFace& face = *kiosk->face();
  EXPECT_EQ(face.currency(), QStringLiteral("EUR"));
  EXPECT_EQ(face.categories().size(), 2);
  const QVariantMap garlic{{"optionName", "Sauce"}, {"value", "Garlic"}, {"price", 0.5}};
  struct Case {
    const char* name;
    const char* mode;
    const char* id;
    int quantity;
    QVariantList options;
    bool added;
    int count;
    double total;
  };
  // Worked totals: 2 x 6.5 = 13.0 eating in, 6.5 + 0.5 = 7.0 with garlic, and a quantity of 0
  // taken as 1 gives 1.2. The sauce group is marked required, yet a wrap without a sauce is added:
  // the face does not enforce the choice.
  const QList<Case> cases{
      {"eating in: the price", "eatIn", "w1", 2, {}, true, 2, 13.0},
      {"taking away: the takeaway price", "takeaway", "w1", 1, {}, true, 1, 5.9},
      {"with a chosen option", "eatIn", "w1", 1, {garlic}, true, 1, 7.0},
      {"a quantity below one adds one", "takeaway", "d1", 0, {}, true, 1, 1.2},
      {"an item not on the menu", "eatIn", "zz", 1, {}, false, 0, 0},
      {"a map without an id", "eatIn", "", 1, {}, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Emptied before every row, so the count and total belong to that row alone, and a refused
    // item must leave both at 0.
    face.clearCart();
    face.setDineMode(QString::fromLatin1(c.mode));
    EXPECT_EQ(face.dineMode(), QString::fromLatin1(c.mode)) << c.name;
    EXPECT_EQ(face.add(mapOf(face, QString::fromLatin1(c.id)), c.quantity, c.options), c.added) << c.name;
    EXPECT_EQ(face.cartCount(), c.count) << c.name;
    EXPECT_NEAR(face.cartTotal(), c.total, 1e-9) << c.name;
  }
  // The line holds the option as the sheet chose it.
  face.clearCart();
  face.add(mapOf(face, "w1"), 1, QVariantList{garlic});
  ASSERT_EQ(kiosk->state()->lines().size(), 1);
  EXPECT_EQ(kiosk->state()->lines()[0].options, (QList<SelectedOption>{{"Sauce", "Garlic", 0.5, false}}));
  // Setting a line's quantity to 0 takes the line out of the basket.
  face.setQuantity(kiosk->state()->lines()[0].key, 0);
  EXPECT_EQ(face.cartCount(), 0);

  // A pay screen open is read; an item sold out meanwhile is no longer added.
  kiosk->state()->payScreenOpened();
  EXPECT_EQ(face.payScreensOpen(), 1);
  kiosk->state()->payScreenClosed();
  // Fetched before the item is disabled. Afterwards the menu no longer lists it, and mapOf would
  // return its made-up map instead of the one a screen still has in its hands.
  const QVariant cola = mapOf(face, "d1");
  kiosk->state()->setDisabled({QStringLiteral("d1")});
  EXPECT_EQ(face.items().size(), 1);
  // The map was valid when it was read, so the refusal shows that add checks the id against the
  // present menu and does not rely on the map.
  EXPECT_FALSE(face.add(cola, 1, QVariantList{}));
  EXPECT_EQ(face.cartCount(), 0);
  ASSERT_TRUE(idle());
  app->stop();
}

// The face has two signals: one for the menu's maps and one for everything else a screen shows.
// The test keeps them apart, so that a tap on the basket does not make the screens rebuild the
// whole menu.
TEST_F(KioskFaceTest, TheMenusMapsAreBuiltOncePerMenuAndABasketChangeDoesNotTouchThem) {
  KioskRoleApp* kiosk = startFace();
  ASSERT_TRUE(kiosk);
  KioskFace& face = *kiosk->face();
  // Starting the face has already read the items, so builds are counted from here.
  const int builds = face.menuBuilds();
  QSignalSpy menu(&face, &KioskFace::menuChanged);
  QSignalSpy changed(&face, &KioskFace::changed);

  // Whatever the customer does to the basket and the visit's settings.
  face.setDineMode("eatIn");
  face.add(mapOf(face, "d1"), 3, QVariantList{});
  face.toggleAllergen("Milk");
  face.setLowered(true);
  face.setLocale("de");
  face.clearCart();
  for (int i = 0; i < 5; ++i) (void)face.items(), (void)face.categories();
  // Six changes were made above, and each has to be told at least once.
  EXPECT_GT(changed.size(), 5);
  EXPECT_EQ(menu.size(), 0);
  EXPECT_EQ(face.menuBuilds(), builds);

  // A new menu is told once and built once, however often it is read.
  QList<MenuItem> items = kiosk->state()->allItems();
  items.append(MenuItem::fromJson(Json::parse(R"({"_id": "n1", "name": "Tea", "price": 2})")));
  // setMenu replaces the whole list, so the present items are passed along with the new one: 2 + 1
  // = 3.
  kiosk->state()->setMenu(items, kiosk->state()->categories());
  EXPECT_EQ(menu.size(), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(face.items().size(), 3);
  // Five reads after the change, one build: the maps are kept until the next menu.
  EXPECT_EQ(face.menuBuilds(), builds + 1);
  EXPECT_TRUE(face.add(mapOf(face, "n1"), 1, QVariantList{}));
  ASSERT_TRUE(idle());
  app->stop();
}

}  // namespace
