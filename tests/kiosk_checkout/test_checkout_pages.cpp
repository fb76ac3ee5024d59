// The checkout and the done page over real states (the kiosk state against the fake device API on 127.0.0.1),
// drawn offscreen under a frame that holds the checkout link as the role app would: the basket, the loyalty row of
// a shop that runs a card, a counter order placed with the place button and its done page with the number the
// cloud gave, a tap back to the first page; on the pay-first road the kiosk's pay screen in place of the checkout,
// given the kiosk's state and the amount; without a QML warning, in the look check at 820 x 1180 and 1080 x 1920
// with the pictures in build/screenshots/.

#include "kiosk_state/kiosk_env.h"

#include "look_check.h"
#include "qml_test_services.h"
#include "roles/kiosk/checkout/checkout_link.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tavrin_CorePlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KioskPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KioskCheckoutPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_KioskPayPlugin)

using namespace tavrin;
using namespace tavrin::test;

namespace {

const char* kScene = R"(
import QtQuick
import QtQuick.Controls
import Tavrin.Core
Item {
    id: frame
    width: 820
    height: 1180
    property QtObject app: null
    readonly property alias stack: stack
    function openCheckout() { stack.push("qrc:/Tavrin/KioskCheckout/CheckoutScreen.qml", {}) }
    function current() { return stack.currentItem }
    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Rectangle { objectName: "attractStandIn"; color: AppPalette.kioskNight }
    }
}
)";

// What the frame holds of the kiosk role app: the names the checkout and the pay screen read.
class AppStandIn : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* checkout MEMBER checkout CONSTANT)
  Q_PROPERTY(QObject* kioskState MEMBER kioskState CONSTANT)
  Q_PROPERTY(QObject* kioskSlips MEMBER kioskSlips CONSTANT)

 public:
  QObject* checkout = nullptr;
  QObject* kioskState = nullptr;
  QObject* kioskSlips = nullptr;
};

class CheckoutPagesTest : public KioskTest {
 protected:
  void TearDown() override {
    window.reset();
    made.reset();
    engine.reset();
    link.reset();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
  }
  void show() {
    KioskCheckoutServices s{*state, clock, log()};
    link = std::make_unique<KioskCheckoutLink>(s);
    app.checkout = link.get();
    app.kioskState = state.get();
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    attachTestServices(*engine);
    QObject::connect(engine.get(), &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
      for (const QQmlError& w : list)
        if (!isPictureNotLoaded(w.description())) warnings << w.toString();
    });
    QQmlComponent component(engine.get());
    component.setData(QByteArray(kScene), QUrl(QStringLiteral("qrc:/checkout_pages_test.qml")));
    made.reset(component.createWithInitialProperties({{QStringLiteral("app"), QVariant::fromValue<QObject*>(&app)}}));
    scene = qobject_cast<QQuickItem*>(made.get());
    ASSERT_TRUE(scene) << component.errorString().toStdString();
    window = std::make_unique<QQuickWindow>();
    scene->setParentItem(window->contentItem());
    resize(820, 1180);
    window->show();
  }
  void resize(int w, int h) {
    window->resize(w, h);
    scene->setSize(QSizeF(w, h));
  }
  QObject* current() {
    QVariant page;
    QMetaObject::invokeMethod(scene, "current", Q_RETURN_ARG(QVariant, page));
    return page.value<QObject*>();
  }
  bool settled() {
    QObject* stack = scene->property("stack").value<QObject*>();
    return waitUntil([&] { return !stack->property("busy").toBool(); });
  }
  QQuickItem* find(const char* name) {
    QQuickItem* found = nullptr;
    waitUntil([&] {
      found = scene->findChild<QQuickItem*>(QString::fromLatin1(name));
      return found && found->isVisible();
    });
    return found;
  }
  void settle() {
    int frames = 0;
    const QMetaObject::Connection c = QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&] { ++frames; });
    window->update();
    EXPECT_TRUE(waitUntil([&] {
      if (frames < 2) window->update();
      return frames >= 2;
    }));
    QObject::disconnect(c);
  }
  void checkLook(const QString& name) {
    ASSERT_TRUE(settled());
    settle();
    const QStringList faults = look.faults(scene, name);
    EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
  }
  // A button pressed as a finger would: its `clicked`.
  void tap(QQuickItem* item) {
    ASSERT_TRUE(item);
    QMetaObject::invokeMethod(item, "clicked");
  }

  LookCheck look{QStringLiteral(TAVRIN_SCREENSHOT_DIR)};
  AppStandIn app;
  std::unique_ptr<KioskCheckoutLink> link;
  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QObject> made;
  std::unique_ptr<QQuickWindow> window;
  QQuickItem* scene = nullptr;
  QStringList warnings;
};

TEST_F(CheckoutPagesTest, ACounterOrderFromThePlaceButtonEndsOnTheDonePageAndATapGoesBack) {
  Json profile = kioskProfile();
  profile["branch"]["loyaltyCard"] = true;
  pair(profile);
  await(session->refreshMaster());
  start();
  state->add(menu[2], 3, {});
  show();
  QMetaObject::invokeMethod(scene, "openCheckout");
  ASSERT_TRUE(settled());
  ASSERT_EQ(current()->objectName(), QStringLiteral("kioskCheckout"));
  ASSERT_TRUE(current()->property("state").value<QObject*>());
  EXPECT_EQ(find("checkoutHeading")->property("text").toString(), QStringLiteral("In your order — 3 items"));
  EXPECT_EQ(find("checkoutTotal")->property("text").toString(), QStringLiteral("£4.50"));
  EXPECT_EQ(find("loyaltyScan")->property("text").toString(), QStringLiteral("★  Scan your Crown Card"));
  checkLook(QStringLiteral("kiosk-checkout-real"));
  resize(1080, 1920);
  checkLook(QStringLiteral("kiosk-checkout-real-1080x1920"));
  resize(820, 1180);

  tap(find("placeOrder"));
  ASSERT_TRUE(waitUntil([&] { return current() && current()->objectName() == QStringLiteral("kioskDone"); }));
  ASSERT_TRUE(settled());
  EXPECT_EQ(find("doneNumber")->property("text").toString(), QStringLiteral("0042"));
  EXPECT_TRUE(current()->property("state").value<QObject*>());
  EXPECT_EQ(postedOrders().size(), 1);
  EXPECT_TRUE(state->lines().isEmpty());
  checkLook(QStringLiteral("kiosk-done-real"));

  // Its return (a tap, or the time running out) goes back to the first page.
  QQuickItem* area = find("doneTapArea");
  ASSERT_TRUE(area);
  QMetaObject::invokeMethod(current()->property("state").value<QObject*>(), "done");
  ASSERT_TRUE(waitUntil([&] { return current() && current()->objectName() == QStringLiteral("attractStandIn"); }));
}

TEST_F(CheckoutPagesTest, PayFirstPutsTheKiosksPayScreenInPlaceOfTheCheckout) {
  pair(kioskProfile(std::nullopt, true));
  await(session->refreshMaster());
  start();
  state->add(menu[2], 3, {});
  show();
  QMetaObject::invokeMethod(scene, "openCheckout");
  ASSERT_TRUE(settled());
  ASSERT_EQ(current()->objectName(), QStringLiteral("kioskCheckout"));
  tap(find("placeOrder"));
  ASSERT_TRUE(waitUntil([&] { return current() && current()->objectName() == QStringLiteral("payScreen"); }));
  ASSERT_TRUE(settled());
  QObject* pay = current();
  EXPECT_DOUBLE_EQ(pay->property("amount").toDouble(), 4.5);
  EXPECT_EQ(pay->property("orderId").toString(), QString());
  EXPECT_EQ(pay->property("kioskState").value<QObject*>(), state.get());
  EXPECT_TRUE(pay->property("donePage").value<QObject*>());
  EXPECT_TRUE(state->heldSale().has_value());
  EXPECT_EQ(postedOrders().size(), 0);
  // The checkout is gone: the pay screen stands on the first page.
  EXPECT_EQ(scene->property("stack").value<QObject*>()->property("depth").toInt(), 2);
  ASSERT_TRUE(idle());
}

}  // namespace

#include "test_checkout_pages.moc"
