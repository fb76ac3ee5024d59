// The kiosk's role app: made by the role gate for a device paired as a kiosk and ended when the gate replaces it,
// its parts joined (the menu to the state, placed orders to the slips), and the barcode reader's scan buffer as a
// table of key sequences.
#include "kiosk_state/kiosk_env.h"

#include "printing/station_printers.h"
#include "roles/kiosk/app/kiosk_role_app.h"
#include "roles/kiosk/menu/kiosk_menu_sync.h"
#include "roles/kiosk/screens/kiosk_activity.h"
#include "roles/kiosk/slips/kiosk_slips.h"
#include "roles/kiosk/state/kiosk_state.h"
#include "services/picture_files.h"

#include <QGuiApplication>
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
  qint64 at;
  QString text;  // "\n": Enter
  bool press = true;
  bool repeat = false;
};

struct ScanCase {
  const char* name;
  QList<Key> keys;
  QStringList scans;
};

QList<Key> typed(const QString& text, qint64 from = 0, qint64 step = 10) {
  QList<Key> keys;
  for (const QChar c : text) {
    keys.push_back({from, QString(c)});
    from += step;
  }
  return keys;
}

TEST(KioskScanBuffer, KeySequencesGiveTheirScans) {
  const QString long200(200, QLatin1Char('a'));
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
    KioskScanBuffer buffer;
    QStringList scans;
    for (const Key& k : c.keys) {
      const bool enter = k.text == QLatin1String("\n");
      if (auto scan = buffer.key(k.at, ScanKey{k.press, k.repeat, enter, enter ? QString() : k.text}))
        scans << *scan;
    }
    EXPECT_EQ(scans, c.scans) << c.name;
  }
}

// --- the role app ---

class NoPictures : public PicturePrefetch {
 public:
  QCoro::Task<bool> fetch(QString) override { co_return true; }
};

class KioskAppTest : public KioskTest {
 protected:
  KioskAppServices services(bool readKeys = false) {
    if (!receiptPrinter) makeServices({});
    KioskAppServices s{prefs(), log(), clock, http, *receiptPrinter, pictures, activity};
    s.makePrinters = [this] {
      return std::make_unique<StationPrinters>(prefs(), log(), *printerSettings, *receiptPrinter, *starPrinting, *raw);
    };
    s.lan = &lanRegistry;
    s.hubTimings = hubTimings;
    s.readKeys = readKeys;
    return s;
  }
  std::unique_ptr<RoleApp> make(bool readKeys = false) {
    RoleAppFactory factory;
    registerKioskRoleApp(factory, [this, readKeys](DeviceSession&) { return services(readKeys); });
    const RoleEntry* entry = role_table::find(session->role());
    if (!entry) return nullptr;
    return factory.make(*session, role_table::keyFor(*entry, false, "client"), *entry);
  }
  NoPictures pictures;
  KioskActivity activity;
};

Json bootstrapOf() {
  return Json::parse(R"({
    "menuVersion": "v1",
    "device": {"name": "Kiosk 1"},
    "branch": {"name": "The Crown", "subdomain": "crown", "currency": "GBP"},
    "menu": {"categories": [{"_id": "c1", "name": "Wraps"}],
             "items": [{"_id": "w1", "name": "Chicken Wrap", "price": 6.5, "categoryId": "c1", "showInKiosk": true}]},
    "branchKey": "shop-secret-key"})");
}

TEST_F(KioskAppTest, ADevicePairedAsAKioskOpensTheKioskRoleAppWhichEndsEverythingItStarted) {
  pair();
  cloud.respond("GET", "/api/device/menu-version", ScriptedResponse::json({{"menuVersion", "v1"}}));
  cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(bootstrapOf()));
  auto app = make();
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
  EXPECT_EQ(requests("GET", "/api/device/menu-version"), checks);
}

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
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(&window, &press);
  }
  EXPECT_EQ(kiosk->scanBuffer().pending(), QStringLiteral("AB"));
  // A key delivered to an object other than a window (an item it propagates to) is not read twice.
  QObject item;
  QKeyEvent again(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("C"));
  QCoreApplication::sendEvent(&item, &again);
  EXPECT_EQ(kiosk->scanBuffer().pending(), QStringLiteral("AB"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(&window, &enter);
  EXPECT_EQ(kiosk->scanBuffer().pending(), QString());

  const int pulse = activity.pulse();
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &down);
  EXPECT_EQ(activity.pulse(), pulse + 1);
  ASSERT_TRUE(idle());
  app->stop();
  EXPECT_FALSE(kiosk->readingKeys());
  QCoreApplication::sendEvent(&window, &down);
  EXPECT_EQ(activity.pulse(), pulse + 1);
}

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
  kiosk->state()->add(kiosk->state()->items().front(), 2, {});
  const QString pass = QStringLiteral("DERAVEZOZUV:acme:nhs:ABCDEFGH23");
  const auto verifies = [&] { return requests("POST", "/api/device/partner/verify"); };

  // With the scan sheet open, the sheet reads the pass itself.
  kiosk->state()->discounts().scanSheetOpened();
  kiosk->processScan(pass);
  ASSERT_TRUE(idle());
  EXPECT_EQ(verifies(), 0);
  kiosk->state()->discounts().scanSheetClosed();

  // On any other page the frame applies it, and says so.
  QSignalSpy accepted(kiosk, &KioskRoleApp::partnerAccepted);
  const int pulse = activity.pulse();
  kiosk->processScan(pass);
  ASSERT_TRUE(waitUntil([&] { return accepted.size() == 1; }));
  EXPECT_EQ(verifies(), 1);
  EXPECT_TRUE(kiosk->state()->discounts().partnerPass().has_value());
  EXPECT_EQ(activity.pulse(), pulse + 2);
  // Text that is neither a pass nor a card is left alone.
  kiosk->processScan(QStringLiteral("hello"));
  ASSERT_TRUE(idle());
  EXPECT_EQ(verifies(), 1);

  // A placed order reaches the slips: printed or kept for the done screen.
  EXPECT_TRUE(await(kiosk->state()->placeOrder(QStringLiteral("Sam"))).accepted);
  ASSERT_TRUE(waitUntil([&] { return kiosk->slips()->hasPendingSlip() || !kiosk->slips()->lastSlipKey().isEmpty(); }));
  ASSERT_TRUE(idle());
  app->stop();
}

TEST_F(KioskAppTest, ALoyaltyCardScannedOnAPageIsLeftToTheAttractScreenAndToAPassAlreadyOn) {
  Json profile = kioskProfile();
  profile["branch"]["loyaltyCard"] = true;
  pair(profile);
  await(session->refreshMaster());
  ASSERT_TRUE(session->loyaltyCard());
  cloud.respond("GET", "/api/device/menu-version", ScriptedResponse::json({{"menuVersion", "v1"}}));
  cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(bootstrapOf()));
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
  kiosk->processScan(card);
  ASSERT_TRUE(idle());
  EXPECT_EQ(reads(), 0);
  // Any other page: the frame starts the card's check.
  kiosk->setProperty("attractReadsLoyalty", false);
  kiosk->processScan(card);
  ASSERT_TRUE(waitUntil([&] { return reads() == 1; }));
  ASSERT_TRUE(idle());
  // With a partner pass on, a card is not taken.
  kiosk->processScan(QStringLiteral("DERAVEZOZUV:acme:nhs:ABCDEFGH23"));
  ASSERT_TRUE(waitUntil([&] { return kiosk->state()->discounts().partnerPass().has_value(); }));
  kiosk->processScan(card);
  ASSERT_TRUE(idle());
  EXPECT_EQ(reads(), 1);
  app->stop();
}

}  // namespace
