/*
 * Makes and ends the objects behind the waiter's screens. `onStart` makes them so that a later
 * object can be handed the earlier ones; the printers, menu and tables come from optional
 * factories, so the steps after them test for null or pass it on. The callbacks given out hold
 * guarded pointers and look the menu and session up when called, giving an empty answer once those
 * are gone. `onStop` disposes of the screens' states before the stores and then destroys
 * everything, and the destructor runs it too.
 */
#include "roles/waiter/waiter_role_app.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "floor/floor_host.h"
#include "printing/station_printers.h"
#include "register/register_host.h"
#include "register/till/till_register_tables.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "tables/tables_state.h"
#include "ui/shared_elements.h"
#include "ui/staff_gate.h"
#include "ui/staff_pin.h"

namespace tavrin {

WaiterMenuLink::WaiterMenuLink(MenuRepo& repo, QObject* parent) : MenuRepoLink(parent), repo_(&repo) {}

QList<StaffMember> WaiterMenuLink::staff() const { return repo_ ? repo_->staff() : QList<StaffMember>{}; }

void WaiterMenuLink::setPinHash(const QString& staffId, std::optional<QString> hash) {
  if (repo_) repo_->setPinHash(staffId, std::move(hash));
}

QCoro::Task<> WaiterMenuLink::forceRefresh() {
  // With the repository already gone, the task ends at once without awaiting anything.
  QPointer<MenuRepo> repo = repo_;
  if (repo) co_await repo->forceRefresh();
}

// Only stores what it is given: until `onStart` the getters return null, as they do again after
// `onStop`.
WaiterRoleApp::WaiterRoleApp(WaiterServices services, DeviceSession& session, QString key, RoleEntry entry,
                             QObject* parent)
    : RoleApp(session, std::move(key), std::move(entry), parent), s_(std::move(services)) {}

// Inside a destructor this calls the class's own `onStop`, while the members still exist. After an
// earlier stop it finds null pointers only and does nothing.
WaiterRoleApp::~WaiterRoleApp() { onStop(); }

QObject* WaiterRoleApp::tablesObject() const { return tables_.get(); }
QObject* WaiterRoleApp::menuObject() const { return menu_.get(); }
QObject* WaiterRoleApp::menuLinkObject() const { return menuLink_.get(); }
QObject* WaiterRoleApp::printersObject() const { return printers_.get(); }
QObject* WaiterRoleApp::navObject() const { return nav_.get(); }
QObject* WaiterRoleApp::gateObject() const { return gate_.get(); }
QObject* WaiterRoleApp::ordersObject() const { return orders_.get(); }
QObject* WaiterRoleApp::registerHostObject() const { return register_.get(); }
QObject* WaiterRoleApp::floorHostObject() const { return floor_.get(); }

void WaiterRoleApp::onStart() {
  // A table store or a menu, either one, means the app is already running, so a second start must
  // not replace objects that the screens use.
  if (tables_ || menu_) return;
  DeviceSession& session = this->session();
  const QPointer<DevLog> log(&s_.log);

  // 1. The printers, loaded from the preferences.
  if (s_.makePrinters) printers_ = s_.makePrinters();
  if (printers_) printers_->load();

  // 2. The menu, whose load starts at once: the saved menu and staff first, then the device API, then its check.
  if (s_.makeMenu) menu_ = s_.makeMenu(session);
  if (menu_) {
    menuLink_ = std::make_unique<WaiterMenuLink>(*menu_);
    // Not awaited: the steps below run while the menu may still be loading, which is why the
    // station and roster callbacks ask the menu at each call instead of copying its contents now.
    runDetached(menu_->load(), log, QStringLiteral("menu"), QStringLiteral("loading the menu"));
  }

  // 3. The table store with its own hub link, then its menu, printers and the menu's stations.
  if (s_.makeTables) tables_ = s_.makeTables();
  if (tables_) {
    // Either pointer may be null here, when its factory is unset or made nothing.
    tables_->setMenu(menu_.get());
    tables_->setPrinters(printers_.get());
    QPointer<MenuRepo> menu(menu_.get());
    tables_->setStationOf([menu](const MenuItem& item) -> std::optional<QString> {
      if (!menu) return std::nullopt;
      return menu->stationFor(item);
    });
  }

  // 4. The navigation, on the home tiles.
  nav_ = std::make_unique<WaiterNav>(WaiterNav::kHome);

  // What the screens open: the staff gate, the orders screen, the order-only sales screen and the floor plan.
  WaiterGateState::AskPin ask = s_.askPin;
  if (!ask && s_.elements) {
    SharedElements* elements = s_.elements;
    QPointer<DeviceSession> alive(&session);
    QPointer<MenuRepo> menu(menu_.get());
    ask = [elements, alive, menu](QPointer<QQuickItem> screen, StaffMember member) {
      // Read when the sheet is asked for, not at start, so it is the device token of that moment;
      // empty without a session or a token.
      const QString token = alive ? alive->fields().deviceToken.value_or(QString()) : QString();
      // Copied out first, because the member itself is moved into the call while the callback
      // needs its id later.
      const QString id = member.id;
      return staff_gate::askStaffPin(*elements, screen, token, StaffPin::digitsFor(member), std::move(member),
                                     [menu, id](const QString& hash) {
                                       if (menu) menu->setPinHash(id, hash);
                                     });
    };
  }
  QPointer<MenuRepo> roster(menu_.get());
  gate_ = std::make_unique<WaiterGateState>(
      &session, tables_.get(), menu_.get(), [roster] { return roster ? roster->staff() : QList<StaffMember>{}; },
      s_.log, std::move(ask));
  // Made even without a table store, which it then gets as null.
  orders_ = std::make_unique<WaiterOrdersState>(tables_.get(), s_.clock, s_.log, s_.orders);

  // The register's services dereference these pointers, so one null among them means no sales
  // screen at all. The printers and `lan` are passed on as pointers and may be null, so they are
  // not part of the test.
  if (tables_ && menu_ && s_.elements && s_.ownRoll && s_.star && s_.brand && s_.elements->tillCustomise() &&
      s_.elements->menuArrange()) {
    registerTables_ = std::make_unique<TillRegisterTables>(*tables_);
    RegisterServices r{session,
                       *registerTables_,
                       *menu_,
                       s_.prefs,
                       s_.log,
                       s_.clock,
                       *s_.elements->tillCustomise(),
                       *s_.elements->menuArrange(),
                       *s_.brand,
                       *s_.ownRoll,
                       *s_.star,
                       printers_.get(),
                       nullptr,
                       s_.lan,
                       nullptr};
    register_ = std::make_unique<RegisterHost>(r);
  }
  // Needs less than the register: with tables and a brand but no `star`, for example, the floor
  // plan is offered and the sales screen is not. The roll, printers and `lan` may be null here.
  if (tables_ && s_.brand) {
    floorplan::FloorServices fs{*tables_, session, s_.log, s_.clock, *s_.brand};
    fs.ownRoll = s_.ownRoll;
    fs.printers = printers_.get();
    fs.lan = s_.lan;
    QPointer<MenuRepo> menu(menu_.get());
    fs.roster = [menu]() { return menu ? menu->staff() : QList<StaffMember>{}; };
    floor_ = std::make_unique<floorplan::FloorHost>(std::move(fs), floorplan::OpenCheckout{});
  }
}

void WaiterRoleApp::onStop() {
  // The screens' states first, so nothing of theirs waits on what goes next; then the table store (its tick, event
  // stream, hub link and client), the menu (its version check) and the navigation.
  if (gate_) gate_->dispose();
  // Disposed of before anything is destroyed, so its tick and its waits have ended by the time the
  // table store goes.
  if (orders_) orders_->dispose();
  floor_.reset();
  register_.reset();
  // Between the two on purpose: the register was built on this adapter, and the adapter on the
  // table store.
  registerTables_.reset();
  gate_.reset();
  orders_.reset();
  // Both stores are told to stop while both still exist. The table store is then destroyed first,
  // since it was handed plain pointers to the menu and the printers.
  if (tables_) tables_->dispose();
  if (menu_) menu_->dispose();
  tables_.reset();
  menuLink_.reset();
  menu_.reset();
  nav_.reset();
  printers_.reset();
}

void registerWaiterRoleApp(RoleAppFactory& factory, std::function<WaiterServices(DeviceSession&)> services) {
  // The factory keeps its own copy of `services`, so it can be called long after this function has
  // returned. It runs once per role app made, with that app's session; the key and entry are
  // copied into the app.
  factory.set(QStringLiteral("WaiterRoleApp"),
              [services](DeviceSession& session, const QString& key,
                         const RoleEntry& entry) -> std::unique_ptr<RoleApp> {
                return std::make_unique<WaiterRoleApp>(services(session), session, key, entry);
              });
}

}  // namespace tavrin
