// The kiosk role app's joins for the pay screen: the cloud's "order.paid" event, as the menu part announces it,
// reaches the open pay screen through the state and ends the sale whose held order it names; the screen finds the
// state and the slips through the role app.

#include "pay_bench.h"

#include "printing/station_printers.h"
#include "roles/kiosk/app/kiosk_role_app.h"
#include "roles/kiosk/menu/kiosk_menu_sync.h"
#include "roles/kiosk/screens/kiosk_activity.h"
#include "services/picture_files.h"
#include "shell/role_app.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

class NoPictures : public PicturePrefetch {
 public:
  QCoro::Task<bool> fetch(QString) override { co_return true; }
};

class PayJoinTest : public PayBench {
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
  NoPictures pictures;
  KioskActivity activity;
};

TEST_F(PayJoinTest, TheCloudsPaidEventReachesTheOpenPayScreen) {
  pair(kioskProfile(std::nullopt, true));
  auto app = make();
  auto* kiosk = qobject_cast<KioskRoleApp*>(app.get());
  ASSERT_TRUE(kiosk);
  app->start();
  kiosk::KioskState& s = *kiosk->state();
  EXPECT_EQ(kiosk->property("kioskState").value<QObject*>(), &s);
  EXPECT_EQ(kiosk->property("kioskSlips").value<QObject*>(), kiosk->slips());
  ASSERT_TRUE(idle());
  s.setMenu(menu, categories);
  s.add(menu[0], 1, {});
  await(s.holdSaleForPayment(QStringLiteral("Sam"), s.payable()));
  machine(running());
  PayScreenState screen;
  QSignalSpy finishedSpy(&screen, &PayScreenState::finished);
  screen.setProperty("pollMs", 20);
  screen.open(&s, kiosk->slips(), QString(), QString(), QStringLiteral("Sam"), s.payable());
  ASSERT_TRUE(waitUntil([&] { return screen.saleRunning(); }));
  const QString cid = jr::textOr(*jr::map(*s.heldSale(), {"payload"}), {"clientOrderId"});
  kiosk->menu()->onCloudEvent(Json{{"type", "order.paid"}, {"clientOrderId", jr::ss(cid)}});
  ASSERT_TRUE(waitUntil([&] { return finishedSpy.size() == 1; }));
  EXPECT_TRUE(finishedSpy.first().at(0).toMap().value("paid").toBool());
  screen.close();
  ASSERT_TRUE(idle());
  app->stop();
}

}  // namespace
