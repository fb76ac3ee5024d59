// Every page and stage of the stand-alone set-up screens drawn offscreen with the software renderer at 1024 x 768
// in the application's font, each checked by the look check and compared with its stored picture in pictures/
// within a small tolerance (a blinking cursor, a turning spinner). TAVRIN_UPDATE_GOLDEN=1 stores the pictures
// anew after an intended change; the pictures drawn go to the build folder (screenshots/solin/) either way.
#include "look_check.h"
#include "qml_test_services.h"
#include "support/await.h"
#include "solin/local/shop_db.h"
#include "support/fake_dojo_api.h"
#include "support/shell/shell_bench.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_SolinPlugin)

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Glyphs drawn afresh each time, so the edges of large type do not depend on what was drawn before.
const bool kFreshGlyphs = qputenv("QT_NO_FT_CACHE", "1");

const char* kHost = R"(
import QtQuick
import QtQuick.Controls
import Tavrin.Solin
Item {
    id: root
    width: 1024
    height: 768
    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: Rectangle { color: "black" }
    }
    SolinNotices { anchors.fill: parent }
    Component { id: register; SolinRegisterFlow {} }
    Component { id: signIn; SolinSignInScreen {} }
    Component { id: reset; SolinResetPasswordScreen {} }
    Component { id: restore; SolinRestoreScreen {} }
    Component { id: ready; SolinReadyScreen {} }
    Component { id: home; SolinHome {} }
    function open(name, props) {
        while (stack.depth > 1)
            stack.pop(null, StackView.Immediate)
        const made = { "register": register, "signIn": signIn, "reset": reset, "restore": restore,
                       "ready": ready, "home": home }
        return stack.push(made[name], props, StackView.Immediate)
    }
}
)";

// How far two pictures of one screen may part: a channel that moves more than this counts the pixel as changed,
// and at most this share of the pixels may change.
constexpr int kChannelTolerance = 40;
constexpr double kChangedShare = 0.004;

class SolinScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

  SolinScreens() {
    (void)kFreshGlyphs;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    attachTestServices(*view.engine());
    bench = qobject_cast<ShellBench*>(
        view.engine()->rootContext()->contextProperty(QStringLiteral("TestShell")).value<QObject*>());
    QQmlComponent host(view.engine());
    host.setData(kHost, QUrl(QStringLiteral("qrc:/solin_screens_host.qml")));
    root = qobject_cast<QQuickItem*>(host.create());
    EXPECT_TRUE(root) << host.errorString().toStdString();
    view.setContent(QUrl(), nullptr, root);
    view.resize(1024, 768);
    view.show();
  }
  ~SolinScreens() override { delete root; }

  QQuickItem* open(const char* name, const QVariantMap& props = {}) {
    QVariant page;
    QMetaObject::invokeMethod(root, "open", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, QString::fromLatin1(name)),
                              Q_ARG(QVariant, props));
    auto* item = page.value<QQuickItem*>();
    EXPECT_TRUE(item) << name;
    return item;
  }
  QObject* stateOf(QQuickItem* page) { return page->property("state").value<QObject*>(); }
  QQuickItem* find(const QString& name) { return findItem(view.contentItem(), name); }
  static QQuickItem* findItem(QQuickItem* item, const QString& name) {
    if (!item || !item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
  }
  bool shows(const QString& name) { return waitUntil([&] { return find(name) != nullptr; }); }

  // Where every shown item of the window stands and how large it is, with every scroller's position.
  // Whether a page is still sliding in or out (it is not where it will stand).
  static bool geometryOf(QQuickItem* item, QString& into) {
    if (!item || !item->isVisible()) return false;
    bool sliding = item->inherits("QQuickStackView") && item->property("busy").toBool();
    const QPointF at = item->mapToScene(QPointF(0, 0));
    into += QString::number(at.x()) + QLatin1Char(',') + QString::number(at.y()) + QLatin1Char(',') +
            QString::number(item->width()) + QLatin1Char(',') + QString::number(item->height()) + QLatin1Char(';');
    for (QQuickItem* child : item->childItems()) sliding = geometryOf(child, into) || sliding;
    return sliding;
  }
  // Whether a dialog or sheet is shown but still on its way in (its enter transition running): its items may not
  // move, only grow or fade, and a loaded machine can hold a frame for longer than the layout's stillness asks.
  bool popupOpening() const {
    const QList<QObject*> all = view.contentItem()->findChildren<QObject*>() + root->findChildren<QObject*>();
    for (const QObject* o : all)
      if (o->inherits("QQuickPopup") && o->property("visible").toBool() && !o->property("opened").toBool())
        return true;
    return false;
  }
  // Waits until the page has settled: pages have finished sliding, answers that were on their way have been shown
  // and the layout (and any scrolling that keeps a part in view) has stood still for a tenth of a second.
  bool settled() {
    QString last;
    QElapsedTimer still;
    return waitUntil([&] {
      QString now;
      if (geometryOf(view.contentItem(), now) || popupOpening()) now += QStringLiteral("sliding");
      if (now != last || !still.isValid() || now.endsWith(QLatin1String("sliding"))) still.start();
      last = now;
      return still.elapsed() >= 100;
    });
  }

  // The look check, then the picture against the stored one, once the page has settled.
  void check(const QString& name) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(settled());
    LookCheck look(QStringLiteral(TAVRIN_SCREENSHOT_DIR) + QStringLiteral("/solin"));
    EXPECT_EQ(look.faults(root, name), QStringList());
    const QImage drawn = view.grabWindow().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(drawn.isNull());
    const QString stored = QStringLiteral(TAVRIN_TEST_AREA_DIR) + QStringLiteral("/pictures/") + name + ".png";
    if (qEnvironmentVariable("TAVRIN_UPDATE_GOLDEN") == QLatin1String("1")) {
      ASSERT_TRUE(drawn.save(stored));
    }
    const QImage expected = QImage(stored).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "no stored picture " << stored.toStdString()
                                    << " (TAVRIN_UPDATE_GOLDEN=1 stores it)";
    ASSERT_EQ(drawn.size(), expected.size());
    qint64 changed = 0;
    QImage difference(drawn.size(), QImage::Format_RGB32);
    for (int y = 0; y < drawn.height(); ++y) {
      const QRgb* a = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
      const QRgb* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
      QRgb* d = reinterpret_cast<QRgb*>(difference.scanLine(y));
      for (int x = 0; x < drawn.width(); ++x) {
        const int far = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                  std::abs(qBlue(a[x]) - qBlue(b[x]))});
        const bool moved = far > kChannelTolerance;
        changed += moved;
        d[x] = moved ? qRgb(255, 0, 0) : qRgb(qGray(b[x]) / 3, qGray(b[x]) / 3, qGray(b[x]) / 3);
      }
    }
    const double share = double(changed) / double(drawn.width() * drawn.height());
    if (share > kChangedShare) {
      QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR) + QStringLiteral("/solin"));
      difference.save(QStringLiteral(TAVRIN_SCREENSHOT_DIR) + QStringLiteral("/solin/") + name + "-difference.png");
    }
    EXPECT_LE(share, kChangedShare) << "the picture of " << name.toStdString() << " changed in " << changed
                                    << " pixels (see screenshots/solin/" << name.toStdString() << "-difference.png)";
  }

  void signIn(const char* id, const char* name = "Joe's Café") {
    bench->solinSignOut();
    ASSERT_TRUE(bench->solinSignIn(QStringLiteral(R"({"id":"%1","businessName":"%2"})").arg(id, name), true));
  }

  QQuickView view;
  ShellBench* bench = nullptr;
  QQuickItem* root = nullptr;
};

TEST_F(SolinScreens, Registration) {
  QQuickItem* flow = open("register");
  QObject* s = stateOf(flow);
  s->setProperty("tickMs", 3'600'000);
  ASSERT_TRUE(shows("solin.step1"));
  check("register-1-shop");
  QMetaObject::invokeMethod(s, "sendCodes");
  ASSERT_TRUE(shows("solin.error"));
  check("register-1-faults");

  s->setProperty("businessName", "Joe's Café");
  QMetaObject::invokeMethod(s, "chooseKind", Q_ARG(QString, "cafe"));
  s->setProperty("postcode", "L1 4DQ");
  s->setProperty("email", "joe@example.com");
  s->setProperty("phone", "07700 900000");
  s->setProperty("password", "a long password");
  QMetaObject::invokeMethod(s, "setTerms", Q_ARG(bool, true));
  bench->answer("POST", "/api/solin/register/start", 200, R"({"registrationId":"r-1","smsRequired":true})");
  QMetaObject::invokeMethod(s, "sendCodes");
  ASSERT_TRUE(shows("solin.step2"));
  ASSERT_TRUE(shows("solin.smsCode"));
  check("register-2-codes");

  bench->answer("POST", "/api/solin/register/verify", 200,
                R"({"token":"tok-r","account":{"id":"shot-reg","businessName":"Joe's Café"}})");
  s->setProperty("emailCode", "123456");
  s->setProperty("smsCode", "654321");
  QMetaObject::invokeMethod(s, "verify");
  ASSERT_TRUE(shows("solin.step3"));
  s->setProperty("dojoMid", "12345678");
  check("register-3-cards-dojo");
  QMetaObject::invokeMethod(s, "chooseCards", Q_ARG(QString, "zettle"));
  check("register-3-cards-zettle");
  QMetaObject::invokeMethod(s, "skipCards");
  ASSERT_TRUE(shows("solin.step4"));
  QMetaObject::invokeMethod(s, "chooseMenu", Q_ARG(QString, "starter"));
  check("register-4-menu");
  QMetaObject::invokeMethod(s, "saveMenu");
  ASSERT_TRUE(shows("solin.step5"));
  check("register-5-zettle");
  QMetaObject::invokeMethod(s, "chooseCards", Q_ARG(QString, "dojo"));
  check("register-5-dojo");
  // "Find my printer" searches; where nothing answers it says how to add the printer by its address.
  ASSERT_TRUE(shows("solin.findPrinter"));
  QMetaObject::invokeMethod(find("solin.findPrinter"), "clicked");
  ASSERT_TRUE(shows("solin.printerFound"));
  EXPECT_TRUE(find("solin.printerFound")->property("text").toString().startsWith("Nothing answered."));
  check("register-5-printer-none");
  QMetaObject::invokeMethod(s, "finish");
  ASSERT_TRUE(shows("solin.startSelling"));
  check("ready-registered");
}

// On a 1280 x 800 window the shop's page scrolls; a failed check brings the first field marked in red into view,
// however far down it is, and then the one above it once that is the first.
TEST_F(SolinScreens, AFailedCheckBringsTheFirstFieldInErrorIntoView) {
  view.resize(1280, 800);
  root->setWidth(1280);
  root->setHeight(800);
  QQuickItem* flow = open("register");
  QObject* s = stateOf(flow);
  ASSERT_TRUE(shows("solin.step1"));
  QQuickItem* page = find(QStringLiteral("solin.step1"));
  auto* scroller = page->property("scroller").value<QQuickItem*>();
  ASSERT_TRUE(scroller);
  auto inView = [&](const QString& name) {
    QQuickItem* item = find(name);
    if (!item) return false;
    const QRectF r = item->mapRectToItem(scroller, QRectF(0, 0, item->width(), item->height()));
    return r.top() >= 0 && r.bottom() <= scroller->height();
  };
  s->setProperty("businessName", "Joe's Café");
  QMetaObject::invokeMethod(s, "chooseKind", Q_ARG(QString, "cafe"));
  s->setProperty("postcode", "L1 4DQ");
  s->setProperty("email", "joe@example.com");
  s->setProperty("phone", "07700 900000");
  s->setProperty("password", "a long password");
  ASSERT_FALSE(inView(QStringLiteral("solin.terms"))) << "the terms start below the fold at this size";
  QMetaObject::invokeMethod(s, "sendCodes");
  ASSERT_TRUE(shows("solin.terms.error"));
  EXPECT_TRUE(waitUntil([&] { return inView(QStringLiteral("solin.terms.error")); }))
      << "the only field in error is brought into view";

  s->setProperty("businessName", "");
  QMetaObject::invokeMethod(s, "sendCodes");
  EXPECT_TRUE(waitUntil([&] { return inView(QStringLiteral("solin.name")); })) << "the first of two is brought into view";
}

TEST_F(SolinScreens, SignInAndReset) {
  bench->solinSignOut();
  QQuickItem* screen = open("signIn");
  ASSERT_TRUE(shows("solin.signIn"));
  check("signin");
  QMetaObject::invokeMethod(stateOf(screen), "signIn");
  ASSERT_TRUE(shows("solin.error"));
  check("signin-error");

  QQuickItem* reset = open("reset", {{"startEmail", "joe@example.com"}});
  ASSERT_TRUE(shows("solin.resetEmail"));
  check("reset-email");
  bench->answer("POST", "/api/solin/password/reset/start", 200, R"({"resetId":"rs-1"})");
  QMetaObject::invokeMethod(stateOf(reset), "start");
  ASSERT_TRUE(shows("solin.resetCode"));
  check("reset-code");
}

TEST_F(SolinScreens, Restore) {
  signIn("shot-restore");
  bench->answer("GET", "/api/solin/backup/latest", 200, "", 60'000);  // keeps looking
  open("restore");
  ASSERT_TRUE(shows("solin.restoreLooking"));
  check("restore-looking");

  bench->answer("GET", "/api/solin/backup/latest", 503, R"({"error":"The service is resting.","code":"down"})");
  open("restore");
  ASSERT_TRUE(shows("solin.restoreFailed"));
  check("restore-failed");

  bench->answerLatestBackup(R"({"format":"tavrin-solin-backup.v1","shop":{}})", "2026-03-01T20:00:00Z");
  open("restore");
  ASSERT_TRUE(shows("solin.restoreFound"));
  check("restore-found");
}

TEST_F(SolinScreens, HomeAndReady) {
  signIn("shot-home");
  open("home");
  ASSERT_TRUE(shows("solin.openTill"));
  check("home");

  bench->advanceClock(31.0 * 86400 * 1000);
  signIn("shot-quiet");
  bench->advanceClock(31.0 * 86400 * 1000);
  open("home");
  ASSERT_TRUE(shows("solin.quietWarning"));
  check("home-quiet");

  const QVariantList rows = {
      QVariantMap{{"name", "Account"}, {"detail", "Signed in"}, {"state", "done"}},
      QVariantMap{{"name", "Cards"}, {"detail", "Dojo, add the MID in Settings"}, {"state", "later"}},
      QVariantMap{{"name", "Menu"}, {"detail", "Vesko is on it, we will e-mail you"}, {"state", "pending"}},
      QVariantMap{{"name", "Printer"}, {"detail", "Later, in Settings"}, {"state", "later"}}};
  open("ready", {{"rows", rows}});
  ASSERT_TRUE(shows("solin.startSelling"));
  check("ready-signed-in");
}

// The card-machine set-up, opened from the stand-alone home's "Card machine" over a fake Dojo provider on
// 127.0.0.1: each way of taking cards, the key saved and not, the machines found and one chosen, the merchant-id
// warning and the question before the key is removed. Driven through its controls.
TEST_F(SolinScreens, CardMachine) {
  FakeDojoApi dojo;
  bench->dojoBase = dojo.base();
  signIn("shot-card");
  // The last receipt's merchant id was not the account's.
  {
    FakeClock clock;
    ShopRandom random(3);
    auto db = ShopDb::openFor(bench->data.support(), QStringLiteral("shot-card"), clock, random);
    db->setMetaJson(QStringLiteral("dojo"), Json::parse(R"({"midCheck":{"result":"differs","accountMid":"12345678",
        "receiptMid":"87654321","at":"2026-03-01T12:00:00.000Z"}})"));
  }
  auto account = [](const char* provider, const char* mid) {
    return QStringLiteral(R"({"account":{"id":"shot-card","businessName":"Joe's Café","cardProvider":"%1","dojoMid":"%2"}})")
        .arg(provider, mid);
  };
  auto press = [&](const QString& name) {
    QQuickItem* item = find(name);
    ASSERT_TRUE(item) << name.toStdString();
    if (item->metaObject()->indexOfSignal("tapped()") >= 0) QMetaObject::invokeMethod(item, "tapped");
    else QMetaObject::invokeMethod(item, "clicked");
  };
  // Scrolls the set-up so that the part is in view.
  auto reveal = [&](const QString& name) {
    QQuickItem* page = find("solin.cardMachinePage");
    QQuickItem* part = find(name);
    ASSERT_TRUE(page && part) << name.toStdString();
    QMetaObject::invokeMethod(page, "reveal", Q_ARG(QVariant, QVariant::fromValue(part)));
    nextTurn();
  };
  auto idle = [&] { return waitUntil([&] { QQuickItem* done = find("solin.cardMachine.done"); return done && done->isEnabled(); }); };

  open("home");
  ASSERT_TRUE(shows("solin.cardMachine"));
  press("solin.cardMachine");
  ASSERT_TRUE(shows("solin.card.dojo"));
  ASSERT_TRUE(shows("solin.dojoKey"));
  reveal("solin.saveDojoKey");
  check("card-machine-new");

  bench->answer("PATCH", "/api/solin/account", 200, account("zettle", "12345678"));
  press("solin.card.zettle");
  ASSERT_TRUE(shows("solin.card.zettleNote"));
  ASSERT_TRUE(idle());
  check("card-machine-zettle");
  bench->answer("PATCH", "/api/solin/account", 200, account("other", "12345678"));
  press("solin.card.other");
  ASSERT_TRUE(shows("solin.card.otherNote"));
  ASSERT_TRUE(idle());
  check("card-machine-other");

  bench->answer("PATCH", "/api/solin/account", 200, account("dojo", "12345678"));
  press("solin.card.dojo");
  ASSERT_TRUE(shows("solin.card.midWarning"));
  ASSERT_TRUE(idle());
  check("card-machine-mid-warning");

  QQuickItem* key = find("solin.dojoKey");
  QMetaObject::invokeMethod(key, "edited", Q_ARG(QString, QString::fromLatin1(FakeDojoApi::kKey)));
  press("solin.saveDojoKey");
  ASSERT_TRUE(shows("solin.card.machine.1"));
  ASSERT_TRUE(idle());
  EXPECT_EQ(find("solin.card.keyLine")->property("text").toString(), "A key ending in WXYZ is saved.");
  press("solin.card.machine.0");
  ASSERT_TRUE(waitUntil([&] {
    QQuickItem* line = find("solin.card.chosenLine");
    return line && line->property("text").toString() == "Card payments go to machine T100.";
  }));
  ASSERT_TRUE(idle());
  reveal("solin.card.removeKey");
  check("card-machine-machines");

  press("solin.card.removeKey");
  ASSERT_TRUE(shows("confirmOk"));
  EXPECT_EQ(find("confirmTitle")->property("text").toString(), "Remove the Dojo key?");
  check("card-machine-remove");
  press("confirmOk");
  ASSERT_TRUE(shows("solin.dojoKey"));
  EXPECT_FALSE(find("solin.card.chosenLine"));

  press("solin.cardMachine.done");
  ASSERT_TRUE(waitUntil([&] { return find("solin.card.dojo") == nullptr; }));
  bench->dojoBase.clear();
}

}  // namespace
