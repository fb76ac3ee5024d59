// The role table: each role's maker, with what it takes of the application's services.
#include "app/app_roles.h"

#include "app/app_context.h"
#include "app/hub_wiring.h"
#include "lan/lan_cloud.h"
#include "ui/shared_elements.h"
#include "roles/kds/kds_role_app.h"
#include "roles/kiosk/app/kiosk_role_app.h"
#include "roles/manager/manager_session.h"
#include "roles/status_board/board_role_app.h"
#include "roles/signage/signage_role_app.h"
#include "roles/waiter/waiter_role_app.h"
#include "printing/station_printers.h"
#include "services/menu_repo.h"
#include "tables/tables_state.h"
#include "roles/terminal/terminal_role_app.h"
#include "services/cloud_events.h"
#include "services/picture_files.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "shell/customer_display.h"

#include "core/platform/preferences.h"
#include "session/session_keys.h"
#include "shell/role_app.h"
#include "shell/role_gate.h"

#include <QHostAddress>

namespace tavrin {

namespace {

// What each till or kitchen display role app gets of the application's services.
FeedRoleServices feedServicesOf(AppContext& app, DeviceSession& session) {
  FeedRoleServices s{.feed = FeedServices{app.prefs(), app.log(), app.clock(), app.http(), app.printed(),
                                          app.feedMemory(), app.channels(), app.printerSettings(), app.starPrinting(),
                                          app.hubTicket(), app.printTemplates(), app.brand()},
                     .printers = app.printers(),
                     .menuCache = app.menuCache()};
  s.pictures = &app.pictureFiles();
  s.menuHub = app.menuHubRoute();
  s.bell = app.elements().bell();
  s.events = [&app, session = QPointer<DeviceSession>(&session)](EventCallback onEvent,
                                                                  ConnectionCallback onConnection) {
    return std::make_unique<CloudEvents>(
        app.zone(), app.log(), [session] { return session ? session->config().apiBase() : QString(); },
        std::move(onEvent), std::move(onConnection));
  };
  s.agent = &app.agent();
  s.hubHost.storeDirectory = app.paths().supportFile(QStringLiteral("room"));
  // The tests that start the application keep a hub it hosts on 127.0.0.1 (any free port, or the one
  // TAVRIN_HUB_PORT names, as a shop's hub keeps its port across restarts; no beacon), so that nothing reaches the
  // network and two runs on one machine do not meet.
  if (qEnvironmentVariable("TAVRIN_HUB_LOOPBACK") == QLatin1String("1")) {
    bool named = false;
    const int port = qEnvironmentVariable("TAVRIN_HUB_PORT").toInt(&named);
    s.options.hubSettings.room.wsPort = named && port > 0 && port < 65536 ? quint16(port) : 0;
    s.options.hubSettings.room.listenAddress = QHostAddress::LocalHost;
    s.options.hubSettings.room.beaconTargets = QStringList{};
  }
  s.hubHost.ownRoll = &app.receiptPrinter();
  s.hubHost.spooler = &app.rawPrinter();
  if (app.hub()) {
    s.lan = &app.hub()->registry;
    s.hubHost.cloud = app.hub()->cloud.get();
  }
  return s;
}

// The kitchen display runs the live order feed and the menu.
void kitchenDisplay(RoleAppFactory& factory, const RoleWiring& wiring) {
  registerFeedRoleApps(factory, [app = &wiring.app](DeviceSession& session) { return feedServicesOf(*app, session); });
}

// The till: the feed, the table store, the menu, the register and the checkout.
void till(RoleAppFactory& factory, const RoleWiring& wiring) {
  registerTillRoleApp(factory, [app = &wiring.app, display = &wiring.display](DeviceSession& session) {
    TillRoleServices s{.feed = feedServicesOf(*app, session)};
    s.makeTables = [app](TablesState::LanOwner lanOwner) { return app->makeTables(std::move(lanOwner)); };
    s.manager = app->manager();
    s.build = app->selfUpdate().appBuild();
    // The register and the checkout.
    s.sales.elements = &app->elements();
    s.sales.ownRoll = &app->receiptPrinter();
    s.sales.display = display->get();
    s.sales.book = app->saleBook();
    s.sales.pending = &app->pendingTakings();
    s.sales.ledger = &app->cardReaderLedger();
    s.sales.hub = app->hubTakings();
    s.sales.store = app->store();
    s.sales.partners = &app->partners();
    s.sales.allowances = &app->allowances();
    // The diagnostics screens: the Star bridge, the printer search, sharing, the spooler, the sensors heard here.
    s.diagnostics.star = &app->starPrinting();
    s.diagnostics.bridge = &app->star();
    s.diagnostics.scan = &app->printerScan();
    s.diagnostics.share = &app->printerShare();
    s.diagnostics.spooler = &app->rawPrinter();
    s.diagnostics.sensors = &app->sensors();
    return s;
  });
}

// The order-status board: its state polls the device API and keeps a hub link of its own.
void statusBoard(RoleAppFactory& factory, const RoleWiring& wiring) {
  registerBoardRoleApp(factory, [app = &wiring.app](DeviceSession&) {
    return BoardRoleServices{app->http(), app->clock(), app->log(), app->hub() ? &app->hub()->registry : nullptr,
                             &app->channels()};
  });
}

// Signage: its state with its own hub link.
void signage(RoleAppFactory& factory, const RoleWiring& wiring) {
  registerSignageRoleApp(factory, [app = &wiring.app](DeviceSession&) {
    return SignageServices{app->prefs(), app->log(),  app->clock(),
                           app->http(),  app->hub() ? &app->hub()->registry : nullptr,
                           &app->channels(), &app->brand()};
  });
}

// The waiter's handset: its own printers, menu and table store (with a hub link of its own), the order-only
// register and the floor plan.
void waiter(RoleAppFactory& factory, const RoleWiring& wiring) {
  registerWaiterRoleApp(factory, [app = &wiring.app](DeviceSession&) {
    WaiterServices s{app->log(), app->clock(), app->prefs()};
    s.makePrinters = [app] {
      return std::make_unique<StationPrinters>(app->prefs(), app->log(), app->printerSettings(), app->receiptPrinter(),
                                               app->starPrinting(), app->rawPrinter());
    };
    s.makeMenu = [app](DeviceSession& session) {
      return std::make_unique<MenuRepo>(MenuRepoServices{session, app->menuCache(), app->prefs(), app->log(),
                                                         app->http(), &app->pictureFiles(), app->menuHubRoute()});
    };
    s.makeTables = [app] { return app->makeTables({}); };
    s.elements = &app->elements();
    s.ownRoll = &app->receiptPrinter();
    s.star = &app->starPrinting();
    s.brand = &app->brand();
    s.lan = app->hub() ? &app->hub()->registry : nullptr;
    return s;
  });
}

// The self-order kiosk: its own printers, state (with a hub link of its own), menu and slips.
void kiosk(RoleAppFactory& factory, const RoleWiring& wiring) {
  registerKioskRoleApp(factory, [app = &wiring.app](DeviceSession&) {
    KioskAppServices s{app->prefs(),          app->log(),          app->clock(),      app->http(),
                       app->receiptPrinter(), app->pictureFiles(), app->kioskActivity()};
    s.makePrinters = [app] {
      return std::make_unique<StationPrinters>(app->prefs(), app->log(), app->printerSettings(), app->receiptPrinter(),
                                               app->starPrinting(), app->rawPrinter());
    };
    s.lan = app->hub() ? &app->hub()->registry : nullptr;
    s.stream = &app->zone();
    s.agent = &app->agent();
    s.brand = &app->brand();
    return s;
  });
}

using Registrar = void (*)(RoleAppFactory&, const RoleWiring&);

// Every role with an app of its own; a role not listed gets the gate's placeholder.
constexpr Registrar kRoles[] = {&kitchenDisplay, &till, &statusBoard, &signage, &waiter, &kiosk};

}  // namespace

void registerRoleApps(RoleAppFactory& factory, const RoleWiring& wiring) {
  for (Registrar registrar : kRoles) registrar(factory, wiring);
}

QUrl firstPageOf(bool paired, const QString& role) {
  if (!paired) return QUrl(QString::fromLatin1(RoleGate::kUnpairedPage));
  const RoleEntry* entry = role_table::find(role);
  // An unknown role shows the unknown-role page, which has nothing to load ahead.
  if (!entry) return QUrl();
  static const std::map<QString, const char*> pages{
      {QStringLiteral("TerminalRoleApp"), TerminalRoleApp::kPage}, {QStringLiteral("WaiterRoleApp"), WaiterRoleApp::kPage},
      {QStringLiteral("KioskRoleApp"), KioskRoleApp::kPage},       {QStringLiteral("BoardRoleApp"), BoardRoleApp::kPage},
      {QStringLiteral("SignageRoleApp"), SignageRoleApp::kPage},   {QStringLiteral("KdsRoleApp"), FeedRoleApp::kPage}};
  const auto page = pages.find(entry->kind);
  return page == pages.end() ? QUrl() : QUrl(QString::fromLatin1(page->second));
}

QUrl likelyFirstPage(const Preferences& prefs) {
  const QString role = prefs.getString(keys::role).value_or(QString());
  return firstPageOf(!role.isEmpty(), role);
}

const std::vector<FirstFrameFont>& firstFrameFonts(const QUrl& page) {
  static const std::vector<FirstFrameFont> none;
  if (page == QUrl(QString::fromLatin1(RoleGate::kUnpairedPage))) return first_frame_fonts::welcome();
  if (page == QUrl(QString::fromLatin1(TerminalRoleApp::kPage))) return first_frame_fonts::tillHome();
  return none;
}

}  // namespace tavrin
