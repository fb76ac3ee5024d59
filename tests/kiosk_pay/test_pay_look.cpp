// The pay screen and the sheets drawn offscreen over a real kiosk state against the fake device API and card machine:
// each state of the pay screen, the scan sheet with its join code, the reward dialog and the voucher sheet, at
// 820 x 1180, at 1080 x 1920 and in Arabic, each in the look check (48 px targets, 4.5:1) with its picture in
// build/screenshots/, without a QML warning; and the join code read back from the picture by a QR reader.

#include "pay_bench.h"

#include "look_check.h"
#include "qml_test_services.h"

#include <QDir>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QTest>

// Loads a small QML scene over the bench's kiosk state, drives it by calling its functions and
// sending keys, and checks each look once it has stopped moving. A test first starts the state and
// scripts the machine and the cloud, then calls show(), which builds the engine, the scene and the
// window. From there it waits on QML properties before each checkLook(), as the screen changes
// only when answers arrive. QML warnings are gathered all along and fail the test in TearDown().
// The imports link the static QML plugins that the scene needs.
Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KioskPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KioskPayPlugin)

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The functions are the tests' handles on the scene. openPay pushes a page that polls every 20 ms
// and returns it, back pops to the order page whatever the depth, and ask calls a sheet function
// by its name. The plain order page at the bottom gives the pay screen something to return to.
const char* kScene = R"(
import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.KioskPay
Item {
    id: scene
    width: 820
    height: 1180
    property QtObject kioskState: null
    readonly property alias stack: stack
    readonly property alias sheets: sheets
    function setLanguage(code) { Strings.language = code }
    function openPay(amount) {
        return stack.push(payPage, { kioskState: scene.kioskState, sheets: sheets, name: "Sam", amount: amount,
                                     pollMs: 20 })
    }
    function back() { stack.pop(null) }
    function ask(name) { sheets[name]() }
    Rectangle { anchors.fill: parent; color: AppPalette.kioskCream }
    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Rectangle { objectName: "orderPage"; color: AppPalette.kioskCream }
    }
    KioskSheets { id: sheets; kioskState: scene.kioskState }
    Component { id: payPage; PayScreen {} }
}
)";

// Owns the engine, the scene and the window for one test. The scene is reached by property and
// function names, so a name changed in the QML shows up here as a null object or a wait that runs
// out, not as a build error.
class PayLookTest : public PayBench {
 protected:
  void SetUp() override { look = std::make_unique<LookCheck>(QStringLiteral(TAVRIN_SCREENSHOT_DIR)); }
  // Leaves the pay page first, while the engine and the state are still there for it. The window
  // does not own the scene, so the two go separately, and the engine goes last because QML objects
  // must not outlive it. Warnings are checked at the very end so that those raised while closing
  // count too. A test skipped before show() has no scene, hence the check.
  void TearDown() override {
    if (scene) QMetaObject::invokeMethod(scene, "back");
    window.reset();
    made.reset();
    engine.reset();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
  }
  // Needs a started state, as the scene gets a bare pointer to it. The warnings are connected
  // before the component is loaded, so those from loading are caught as well; only pictures that
  // could not be loaded are let pass.
  void show(int w = 820, int h = 1180) {
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    attachTestServices(*engine);
    QObject::connect(engine.get(), &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
      for (const QQmlError& w : list)
        if (!isPictureNotLoaded(w.description())) warnings << w.toString();
    });
    QQmlComponent component(engine.get());
    component.setData(QByteArray(kScene), QUrl(QStringLiteral("qrc:/pay_look_test.qml")));
    // The state is given as an initial property, so bindings see it from their first evaluation
    // instead of running once against null and warning.
    made.reset(component.createWithInitialProperties({{QStringLiteral("kioskState"), QVariant::fromValue<QObject*>(state.get())}}));
    scene = qobject_cast<QQuickItem*>(made.get());
    ASSERT_TRUE(scene) << component.errorString().toStdString();
    window = std::make_unique<QQuickWindow>();
    scene->setParentItem(window->contentItem());
    resize(w, h);
    window->show();
  }
  // The scene is only placed in the window, not anchored to it, so both have to be given the new
  // size.
  void resize(int w, int h) {
    window->resize(w, h);
    scene->setSize(QSizeF(w, h));
  }
  // QML functions without typed parameters take and return QVariant, so the arguments here and in
  // openPay() have to be wrapped as one or the call finds no match.
  void language(const char* code) { QMetaObject::invokeMethod(scene, "setLanguage", Q_ARG(QVariant, QString::fromLatin1(code))); }
  // Hides the bench's openPay(): this one pushes the real QML page, which brings its own pay
  // state, and returns the page. payState() gets from the page to that state.
  QObject* openPay() {
    QVariant page;
    QMetaObject::invokeMethod(scene, "openPay", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, state->payable()));
    return page.value<QObject*>();
  }
  QObject* payState(QObject* page) { return page->property("pay").value<QObject*>(); }
  // Null when no sheet is up; the tests wait for that to know that a sheet has gone.
  QObject* sheet() { return scene->property("sheets").value<QObject*>()->property("current").value<QObject*>(); }
  // A sheet can be the current one before it has finished opening, so both are asked.
  bool sheetOpen() {
    QObject* s = sheet();
    return s && s->property("opened").toBool();
  }
  // Two frames drawn since now: what changed is laid out and painted.
  void settle() {
    int frames = 0;
    const QMetaObject::Connection c = QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { ++frames; });
    window->update();
    // A window with nothing new to draw swaps no frames, so another update is requested on each
    // pass until two have been counted.
    EXPECT_TRUE(waitUntil([&] {
      if (frames < 2) window->update();
      return frames >= 2;
    }));
    // The handler writes to a local counter, and the window lives on after this function returns.
    QObject::disconnect(c);
  }
  // Waits for the page transition to end before drawing and checking, since items caught halfway
  // would be measured in the wrong place. The name is also the picture's file name, so it has to
  // differ for each state and look.
  void checkLook(const QString& name) {
    QObject* stack = scene->property("stack").value<QObject*>();
    EXPECT_TRUE(waitUntil([&] { return !stack->property("busy").toBool(); }));
    settle();
    const QStringList faults = look->faults(scene, name);
    EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
  }
  // A QR reader's reading of the window as drawn now.
  QString readBack(const QString& pngPath) {
    settle();
    if (!window->grabWindow().save(pngPath)) return {};
    QProcess reader;
    // With --raw the reader prints only the content of the code, and trimmed() takes off the line
    // end. A failed save or a reader that does not end within 20 seconds gives an empty string,
    // which fails the comparison.
    reader.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), pngPath});
    if (!reader.waitForFinished(20000)) return {};
    return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
  }
  // A profile that takes payment first, with the loyalty card switched on; the join address may be
  // empty for tests that do not show the code.
  Json loyaltyProfile(const QString& joinUrl) {
    Json p = kioskProfile(std::nullopt, true);
    p["branch"]["loyaltyCard"] = true;
    p["branch"]["loyaltyJoinUrl"] = jr::ss(joinUrl);
    return p;
  }

  std::unique_ptr<LookCheck> look;
  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QObject> made;
  std::unique_ptr<QQuickWindow> window;
  QQuickItem* scene = nullptr;
  QStringList warnings;
};

// Goes through seven states in three looks, 21 pictures in all, within one scene. Each round
// therefore has to bring back the basket, the held sale and the scripts that the round before used
// up.
TEST_F(PayLookTest, EveryStateOfThePayScreenAtBothSizesAndInArabic) {
  startWithBasket();
  show();
  struct Case {
    const char* name;
    std::function<void()> script;  // the machine's and the cloud's answers
    const char* message;           // the message the state shows ("" none)
    bool done;
  } cases[] = {
      {"waiting", [this] { machine(running("PIN_ENTRY")); }, "", false},
      {"refused", [this] { machine(declined()); }, "pay_refused_try_another", false},
      {"expired", [this] { machine({{"finished", true}, {"ok", false}, {"result", "EXPIRED"}}); }, "pay_timed_out_nothing", false},
      {"cancelled", [this] { machine({{"finished", true}, {"ok", false}, {"result", "CANCELLED"}}); }, "pay_cancelled_nothing", false},
      {"start-failed", [this] {
         cloud.respond("POST", "/api/device/terminal/sale", ScriptedResponse::json({{"message", "Terminal offline"}}, 500));
       }, "pay_terminal_offline", false},
      {"unconfirmed", [this] {
         // TIMED_OUT is not handled like EXPIRED above. EXPIRED ends with nothing taken and the
         // screen not done, while here the payment stays unknown, so the screen counts as done and
         // the order is sent as unconfirmed. The order's answer is held for a minute so that the
         // screen stays in this state while it is checked.
         machine({{"finished", true}, {"ok", false}, {"result", "TIMED_OUT"}});
         cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"order", {{"orderNumber", "7"}}}}, 201).delay(60000));
       }, "pay_unconfirmed", true},
      {"approved", [this] {
         machine(approved());
         cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"order", {{"orderNumber", "7"}}}}, 201).delay(60000));
       }, "", true},
  };
  const struct {
    const char* suffix;
    int w, h;
    const char* language;
  } looks[] = {{"", 820, 1180, "en"}, {"-1080", 1080, 1920, "en"}, {"-ar", 820, 1180, "ar"}};
  for (const auto& l : looks) {
    resize(l.w, l.h);
    language(l.language);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + l.suffix);
      // Clears the answers of the case before, which also removes the one for cancel, so that is
      // set again before the case's own script.
      cloud.clearScripts();
      cloud.respond("POST", "/api/device/terminal/cancel", ScriptedResponse::json({{"ok", true}}));
      c.script();
      // A case that ended as done can have used up the basket and the held sale, while a refused
      // one leaves them. Only what is missing is made again.
      if (state->cartCount() == 0) state->add(menu[0], 1, {});
      if (!state->heldSale()) await(state->holdSaleForPayment(QStringLiteral("Sam"), state->payable()));
      QObject* page = openPay();
      ASSERT_TRUE(page);
      QObject* pay = payState(page);
      ASSERT_TRUE(waitUntil([&] {
        // An empty message and not done is also how the screen looks before the first status
        // arrives. The waiting case therefore waits for PIN_ENTRY as well; the other cases are
        // told apart by their message or by done.
        return pay->property("messageKey").toString() == QLatin1String(c.message) && pay->property("done").toBool() == c.done &&
               (c.done || c.message[0] != 0 || pay->property("showing").toString() == QLatin1String("PIN_ENTRY"));
      }));
      checkLook(QStringLiteral("kiosk-pay-") + QString::fromLatin1(c.name) + QString::fromLatin1(l.suffix));
      QMetaObject::invokeMethod(scene, "back");
      // The page must have let go of the card sale before the next one opens.
      ASSERT_TRUE(waitUntil([&] { return state->cardSale().payScreensOpen() == 0; }));
      // The two done cases still have their delayed order request running, so the bench is not
      // expected to become idle after them.
      ASSERT_TRUE(idle() || c.done);
    }
  }
  language("en");
}

// Follows one £6.50 basket through two refusals with a voucher in between, and checks that the
// second sale asks for the reduced amount and that going back keeps the basket.
TEST_F(PayLookTest, ThroughTheScreenARefusalAVoucherTypedOnTheScannerAndBack) {
  startWithBasket();
  machine(declined());
  cloud.respond("POST", "/api/device/voucher/check", ScriptedResponse::json({{"ok", true}, {"code", "AB12CD"}, {"amount", 2}}));
  show();
  QObject* page = openPay();
  ASSERT_TRUE(page);
  QObject* pay = payState(page);
  // Looks the item up by object name each time and gives null when it is not there, so a test
  // checks it before using it.
  auto item = [&](const char* name) { return scene->findChild<QQuickItem*>(QString::fromLatin1(name)); };
  ASSERT_TRUE(waitUntil([&] { return pay->property("messageKey").toString() == QLatin1String("pay_refused_try_another"); }));
  ASSERT_TRUE(waitUntil([&] { return item("payTryAgain") && item("payTryAgain")->isVisible(); }));

  // "Voucher code" opens the sheet; the scanner types into it and Enter sends the code.
  QQuickItem* voucherButton = item("payVoucherButton");
  // Sending clicked straight to the button would work even if a customer could not see it, so its
  // visibility is checked first.
  ASSERT_TRUE(voucherButton && voucherButton->isVisible());
  QMetaObject::invokeMethod(voucherButton, "clicked");
  ASSERT_TRUE(waitUntil([&] { return sheetOpen(); }));
  // A scanner acts as a keyboard. The scanned text is a whole link in small letters, and the
  // request below must carry only its last part in capitals: AB12CD.
  for (const char c : std::string("https://x.y/v/ab12cd")) QTest::keyClick(window.get(), c);
  QTest::keyClick(window.get(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/voucher/check").at(0).json()["code"], "AB12CD");
  // 6.50 less the voucher's 2.00 leaves 4.50 due. The same figure must be in the next sale
  // request, not only on the screen.
  EXPECT_DOUBLE_EQ(pay->property("due").toDouble(), 4.5);
  QObject* notice = scene->property("sheets").value<QObject*>()->findChild<QObject*>(QStringLiteral("kioskNotice"));
  ASSERT_TRUE(notice);
  ASSERT_TRUE(waitUntil([&] { return notice->property("opened").toBool(); }));
  EXPECT_EQ(notice->property("text").toString(), QStringLiteral("Voucher accepted — £2.00 off"));
  checkLook(QStringLiteral("kiosk-pay-voucher-taken"));

  // The second try is refused too: only back is left, and back returns to the order page with the basket.
  QMetaObject::invokeMethod(item("payTryAgain"), "clicked");
  ASSERT_TRUE(waitUntil([&] { return pay->property("messageKey").toString() == QLatin1String("pay_refused_go_counter"); }));
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/terminal/sale").last().json()["amount"], 4.5);
  ASSERT_TRUE(waitUntil([&] { return !item("payTryAgain")->isVisible(); }));
  checkLook(QStringLiteral("kiosk-pay-go-counter"));
  QMetaObject::invokeMethod(item("payBack"), "clicked");
  QObject* stack = scene->property("stack").value<QObject*>();
  ASSERT_TRUE(waitUntil([&] { return stack->property("depth").toInt() == 1 && !stack->property("busy").toBool(); }));
  // Going back removes the held sale from disk but not the basket, so the customer can carry on
  // ordering with the one wrap still there.
  ASSERT_TRUE(waitUntil([&] { return !storedHeld(); }));
  EXPECT_EQ(state->cartCount(), 1);
  EXPECT_EQ(state->cardSale().payScreensOpen(), 0);
}

// Reads the code from the drawn window, so its size, contrast and quiet border are tested along
// with its content. Without the reader installed the test is skipped before anything is built.
TEST_F(PayLookTest, TheScanSheetShowsAJoinCodeAReaderGetsBackExactly) {
  if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) GTEST_SKIP() << "zbarimg is not installed";
  // The query characters ?, = and & are there on purpose: the address has to come back unchanged,
  // without escaping or cutting.
  const QString join = QStringLiteral("https://join.example/crown?ref=kiosk&n=1");
  pair(loyaltyProfile(join));
  await(session->refreshMaster());
  start();
  show();
  const struct {
    const char* suffix;
    int w, h;
    const char* language;
  } looks[] = {{"", 820, 1180, "en"}, {"-1080", 1080, 1920, "en"}, {"-ar", 820, 1180, "ar"}};
  QTemporaryDir dir;
  for (const auto& l : looks) {
    resize(l.w, l.h);
    language(l.language);
    QMetaObject::invokeMethod(scene, "ask", Q_ARG(QVariant, QStringLiteral("showCardSheet")));
    ASSERT_TRUE(waitUntil([&] { return sheetOpen(); }));
    checkLook(QStringLiteral("kiosk-scan-sheet") + QString::fromLatin1(l.suffix));
    EXPECT_EQ(readBack(QDir(dir.path()).filePath(QStringLiteral("join%1.png").arg(l.suffix))), join);
    QMetaObject::invokeMethod(sheet(), "close");
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
    // Each sheet opened is counted in the state, and closing it has to take the count back to zero
    // before the next look opens another.
    EXPECT_EQ(state->discounts().scanSheetsOpen(), 0);
  }
  language("en");
}

// Shows both sheets in each look over one ready reward. Nothing in the loop uses the reward up, so
// it is still there for the next round.
TEST_F(PayLookTest, TheRewardDialogAndTheVoucherSheet) {
  pair(loyaltyProfile(QString()));
  await(session->refreshMaster());
  start();
  state->add(menu[0], 1, {});
  // Ten stamps of ten with the reward ready. The member's name is "Guest", and the greeting
  // checked below leaves it out.
  cloud.respond("POST", "/api/device/loyalty/card",
                ScriptedResponse::json({{"member", {{"name", "Guest"}, {"currentStamps", 10}, {"target", 10},
                                                    {"rewardReady", true}}}}));
  ASSERT_TRUE(await(state->discounts().applyLoyaltyCard(QStringLiteral("0123456789abcdef01234567"))));
  show();
  const struct {
    const char* suffix;
    int w, h;
    const char* language;
  } looks[] = {{"", 820, 1180, "en"}, {"-1080", 1080, 1920, "en"}, {"-ar", 820, 1180, "ar"}};
  for (const auto& l : looks) {
    resize(l.w, l.h);
    language(l.language);
    QMetaObject::invokeMethod(scene, "ask", Q_ARG(QVariant, QStringLiteral("showLoyaltyRewardDialog")));
    ASSERT_TRUE(waitUntil([&] { return sheetOpen(); }));
    QObject* greeting = sheet()->findChild<QObject*>(QStringLiteral("rewardGreeting"));
    ASSERT_TRUE(greeting);
    EXPECT_EQ(greeting->property("text").toString(), QStringLiteral("Congratulations! 🎉"));
    checkLook(QStringLiteral("kiosk-reward-dialog") + QString::fromLatin1(l.suffix));
    // "Save for later" keeps the reward unused.
    QQuickItem* later = sheet()->findChild<QQuickItem*>(QStringLiteral("rewardLater"));
    ASSERT_TRUE(later);
    QMetaObject::invokeMethod(later, "clicked");
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
    EXPECT_FALSE(state->discounts().rewardApplied());

    // The voucher sheet, with a code typed; closing it shows the reward dialog again while the reward is ready.
    QMetaObject::invokeMethod(scene, "ask", Q_ARG(QVariant, QStringLiteral("showVoucherSheet")));
    // Waits for the sheet by name, so that a different sheet that is open cannot be taken for the
    // voucher sheet.
    ASSERT_TRUE(waitUntil([&] { return sheetOpen() && sheet()->objectName() == QLatin1String("voucherSheet"); }));
    QObject* voucher = sheet()->property("voucher").value<QObject*>();
    // Types AB12C, one character short of the six in the code accepted in the test above, so the
    // apply button has to stay disabled.
    for (const char* k : {"A", "B", "1", "2", "C"}) QMetaObject::invokeMethod(voucher, "type", Q_ARG(QString, QString::fromLatin1(k)));
    QQuickItem* apply = sheet()->findChild<QQuickItem*>(QStringLiteral("voucherApply"));
    ASSERT_TRUE(apply);
    EXPECT_FALSE(apply->isEnabled());  // five characters
    checkLook(QStringLiteral("kiosk-voucher-sheet") + QString::fromLatin1(l.suffix));
    QMetaObject::invokeMethod(sheet(), "close");
    // While the voucher sheet is closing it may still be the current one, so the name is what
    // shows that the reward dialog has come back.
    ASSERT_TRUE(waitUntil([&] { return sheetOpen() && sheet()->objectName() == QLatin1String("rewardDialog"); }));
    // Closes the dialog that came back by itself. Left open, it would satisfy the next round's
    // sheetOpen() before that round had asked for anything.
    QMetaObject::invokeMethod(sheet()->findChild<QQuickItem*>(QStringLiteral("rewardLater")), "clicked");
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
  }
  language("en");
}

}  // namespace
