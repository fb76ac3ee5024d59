// The kiosk role app's checkout link: offered while the app runs, found by a page anywhere under the item that holds
// the app, and gone when the app stops (with the states it made); a counter order placed from the page's state
// reaches the done page's arguments.

#include "kiosk_state/kiosk_env.h"

#include "printing/station_printers.h"
#include "roles/kiosk/app/kiosk_role_app.h"
#include "roles/kiosk/checkout/checkout_link.h"
#include "roles/kiosk/checkout/checkout_state.h"
#include "roles/kiosk/screens/kiosk_activity.h"
#include "roles/kiosk/state/kiosk_state.h"
#include "services/picture_files.h"
#include "shell/role_app.h"

#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class Unfetched : public PicturePrefetch {
 public:
  QCoro::Task<bool> fetch(QString) override { co_return true; }
};

class KioskCheckoutLinkTest : public KioskTest {
 protected:
  std::unique_ptr<RoleApp> make() {
    if (!receiptPrinter) makeServices({});
    RoleAppFactory factory;
    registerKioskRoleApp(factory, [this](DeviceSession&) {
      KioskAppServices s{prefs(), log(), clock, http, *receiptPrinter, pictures, activity};
      s.makePrinters = [this] {
        return std::make_unique<StationPrinters>(prefs(), log(), *printerSettings, *receiptPrinter, *starPrinting, *raw);
      };
      s.readKeys = false;
      return s;
    });
    const RoleEntry* entry = role_table::find(session->role());
    if (!entry) return nullptr;
    return factory.make(*session, role_table::keyFor(*entry, false, "client"), *entry);
  }
  Unfetched pictures;
  KioskActivity activity;
};

TEST_F(KioskCheckoutLinkTest, APageUnderTheAppFindsTheLinkWhileTheAppRuns) {
  pair();
  auto app = make();
  ASSERT_TRUE(app);
  auto* kiosk = qobject_cast<KioskRoleApp*>(app.get());
  ASSERT_TRUE(kiosk);
  // The frame holds the app; the page sits two items below it.
  QQuickItem frame;
  frame.setProperty("app", QVariant::fromValue<QObject*>(kiosk));
  QQuickItem stack(&frame);
  stack.setParentItem(&frame);
  QQuickItem page(&stack);
  page.setParentItem(&stack);
  KioskCheckoutPages pages;
  EXPECT_EQ(pages.checkoutFor(&page), nullptr);  // not started: nothing to give

  app->start();
  ASSERT_TRUE(kiosk->checkout());
  EXPECT_EQ(KioskCheckoutPages::linkAbove(&page), kiosk->checkout());
  QPointer<QObject> made = pages.checkoutFor(&page);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->parent(), &page);
  auto* checkout = qobject_cast<CheckoutState*>(made.data());
  ASSERT_TRUE(checkout);

  // A counter order from the page's state reaches the done page's arguments.
  kiosk->state()->setMenu(menu, categories);
  kiosk->state()->add(menu[2], 3, {});
  QSignalSpy done(checkout, &CheckoutState::doneAsked);
  await(checkout->placeOrder(QStringLiteral("Sam")));
  ASSERT_EQ(done.count(), 1);
  EXPECT_EQ(done.at(0).at(0).toMap().value("number").toString(), QStringLiteral("0042"));
  EXPECT_TRUE(kiosk->state()->lines().isEmpty());
  ASSERT_TRUE(idle());

  // The app may stop before its pages go: the states it made go with it, and a page made afterwards gets none.
  app->stop();
  EXPECT_FALSE(made);
  EXPECT_EQ(kiosk->checkout(), nullptr);
  EXPECT_EQ(pages.checkoutFor(&page), nullptr);
}

}  // namespace
