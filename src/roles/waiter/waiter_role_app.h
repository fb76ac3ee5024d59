#pragma once
// The waiter's handset: the role app of a device paired as "waiter". When it starts it makes, in this order, its
// printers (loaded from the preferences), its menu (its load started at once), its table store (which dials a hub
// link of its own, and is handed the menu, the printers and the menu's station of each item) and its navigation
// (on the home tiles); then what its screens open: the staff gate, the orders screen's state, the register host of
// the order-only sales screen and the floor plan's host. When the role gate replaces it, it ends them: the screens'
// states, the table store, the menu, the navigation. Its screens (`WaiterApp.qml`) find the objects by name in the
// page's root ("tableStore", "menuRepo", "registerHost", "floorHost", "waiterNav").

#include "core/domain/menu.h"
#include "roles/waiter/waiter_gate_state.h"
#include "roles/waiter/waiter_nav.h"
#include "roles/waiter/waiter_orders_state.h"
#include "shell/role_app.h"
#include "ui/screen_links.h"

#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <memory>

namespace tavrin {

class BrandState;
class Clock;
class DevLog;
class MenuRepo;
class Preferences;
class ReceiptPrinter;
class RegisterHost;
class SharedElements;
class StarPrinting;
class StationPrinters;
class TablesState;
class TillRegisterTables;
namespace floorplan {
class FloorHost;
}
namespace lan {
class LanRegistry;
}

// What the waiter app gets of the application; all of it outlives the app.
struct WaiterServices {
  DevLog& log;
  const Clock& clock;
  Preferences& prefs;
  std::function<std::unique_ptr<StationPrinters>()> makePrinters{};
  std::function<std::unique_ptr<MenuRepo>(DeviceSession&)> makeMenu{};
  std::function<std::unique_ptr<TablesState>()> makeTables{};
  // The order-only sales screen and the floor plan; without them neither is offered.
  SharedElements* elements = nullptr;
  ReceiptPrinter* ownRoll = nullptr;
  const StarPrinting* star = nullptr;
  BrandState* brand = nullptr;
  lan::LanRegistry* lan = nullptr;
  // The PIN sheet; none: the shared PIN sheet over the picker (needs `elements`).
  WaiterGateState::AskPin askPin{};
  WaiterOrdersTimings orders{};
};

// The menu's staff list as the shared screen elements find it ("menuRepo").
class WaiterMenuLink : public MenuRepoLink {
  Q_OBJECT

 public:
  explicit WaiterMenuLink(MenuRepo& repo, QObject* parent = nullptr);
  QList<StaffMember> staff() const override;
  void setPinHash(const QString& staffId, std::optional<QString> hash) override;
  QCoro::Task<> forceRefresh() override;

 private:
  QPointer<MenuRepo> repo_;
};

class WaiterRoleApp : public RoleApp {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QObject* tables READ tablesObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* menu READ menuObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* menuLink READ menuLinkObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* printers READ printersObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* nav READ navObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* gate READ gateObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* orders READ ordersObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* registerHost READ registerHostObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* floorHost READ floorHostObject NOTIFY runningChanged)
  // What the home tiles read of a role app that the handset has none of: no bookings, no build number.
  Q_PROPERTY(QObject* reservations READ noObject CONSTANT)
  Q_PROPERTY(int build READ noBuild CONSTANT)

 public:
  static constexpr const char* kPage = "qrc:/Tavrin/Waiter/WaiterApp.qml";

  WaiterRoleApp(WaiterServices services, DeviceSession& session, QString key, RoleEntry entry,
                QObject* parent = nullptr);
  ~WaiterRoleApp() override;

  QUrl page() const override { return QUrl(QString::fromLatin1(kPage)); }
  QString title() const { return QStringLiteral("Tavrin Waiter"); }

  TablesState* tables() const { return tables_.get(); }
  MenuRepo* menu() const { return menu_.get(); }
  StationPrinters* printers() const { return printers_.get(); }
  WaiterNav* nav() const { return nav_.get(); }
  WaiterGateState* gate() const { return gate_.get(); }
  WaiterOrdersState* orders() const { return orders_.get(); }
  RegisterHost* registerHost() const { return register_.get(); }
  floorplan::FloorHost* floorHost() const { return floor_.get(); }

  QObject* tablesObject() const;
  QObject* menuObject() const;
  QObject* menuLinkObject() const;
  QObject* printersObject() const;
  QObject* navObject() const;
  QObject* gateObject() const;
  QObject* ordersObject() const;
  QObject* registerHostObject() const;
  QObject* floorHostObject() const;
  QObject* noObject() const { return nullptr; }
  int noBuild() const { return 0; }

 protected:
  void onStart() override;
  void onStop() override;

 private:
  WaiterServices s_;
  std::unique_ptr<StationPrinters> printers_;
  std::unique_ptr<MenuRepo> menu_;
  std::unique_ptr<WaiterMenuLink> menuLink_;
  std::unique_ptr<TablesState> tables_;
  std::unique_ptr<WaiterNav> nav_;
  std::unique_ptr<WaiterGateState> gate_;
  std::unique_ptr<WaiterOrdersState> orders_;
  std::unique_ptr<TillRegisterTables> registerTables_;
  std::unique_ptr<RegisterHost> register_;
  std::unique_ptr<floorplan::FloorHost> floor_;
};

// Registers the waiter's handset ("WaiterRoleApp") with the role gate's factory; `services` gives what each new
// role app gets.
void registerWaiterRoleApp(RoleAppFactory& factory, std::function<WaiterServices(DeviceSession&)> services);

}  // namespace tavrin
