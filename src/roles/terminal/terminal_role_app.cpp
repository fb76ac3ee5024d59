// The till's role app: its state objects made and ended in order, the hooks between them, the refused close.
#include "roles/terminal/terminal_role_app.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "printing/station_printers.h"
#include "roles/manager/manager_session.h"
#include "roles/terminal/cash/cash_drawer.h"
#include "floor/floor_host.h"
#include "roles/terminal/refunds/card_refund_flow.h"
#include "roles/terminal/refunds/refund_book.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"
#include "roles/terminal/bookings/loyalty_desk.h"
#include "roles/terminal/till_bookings.h"
#include "roles/terminal/till_parts.h"
#include "roles/terminal/till_tab_table.h"
#include "services/menu_cache_store.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "checkout/checkout_host.h"
#include "register/register_host.h"
#include "core/domain/scan_codes.h"
#include "core/platform/preferences.h"
#include "ui/bell.h"
#include "ui/sheets.h"

#include <QQmlEngine>
#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace tavrin {

namespace {

const QString kShell = QStringLiteral("shell");

}  // namespace

void RouteDepth::add(int change) {
  // Applied right after the step that reported it, so nobody is told while a page is still being pushed.
  QTimer::singleShot(0, this, [this, change] {
    const int next = std::max(0, depth_ + change);
    if (next == depth_) return;
    depth_ = next;
    Q_EMIT depthChanged();
  });
}

TerminalRoleApp::TerminalRoleApp(TillRoleServices services, DeviceSession& session, QString key, RoleEntry entry,
                                 QObject* parent)
    : RoleApp(session, std::move(key), std::move(entry), parent), s_(std::move(services)) {}

TerminalRoleApp::~TerminalRoleApp() { onStop(); }

QObject* TerminalRoleApp::feedObject() const { return feed_.get(); }
QObject* TerminalRoleApp::tablesObject() const { return tables_.get(); }
QObject* TerminalRoleApp::menuObject() const { return menu_.get(); }
QObject* TerminalRoleApp::menuLinkObject() const { return menuLink_.get(); }
QObject* TerminalRoleApp::printersObject() const { return &s_.feed.printers; }
QObject* TerminalRoleApp::paymentsObject() const { return payments_.get(); }
QObject* TerminalRoleApp::cashObject() const { return cash_.get(); }
QObject* TerminalRoleApp::reservationsObject() const { return reservations_.get(); }
QObject* TerminalRoleApp::managerObject() const { return s_.manager; }
QObject* TerminalRoleApp::registerHostObject() const { return sales_ ? &sales_->registers() : nullptr; }
QObject* TerminalRoleApp::checkoutHostObject() const { return sales_ ? &sales_->checkout() : nullptr; }
QObject* TerminalRoleApp::tillLayoutObject() const { return sales_ ? &sales_->layout() : nullptr; }
QObject* TerminalRoleApp::floorHostObject() const { return floor_.get(); }
QObject* TerminalRoleApp::diagnosticsObject() const { return diagnostics_.get(); }
QObject* TerminalRoleApp::checkoutPagesObject() const { return sales_ ? &sales_->pages() : nullptr; }
QObject* TerminalRoleApp::loyaltyObject() const { return loyalty_.get(); }
QObject* TerminalRoleApp::codeScannersObject() const { return scanners_.get(); }
QObject* TerminalRoleApp::billOpenerObject() const { return bills_.get(); }

namespace {
// The till's checkout for a table's bill; none once the checkout host has gone.
QCoro::Task<std::optional<checkout::CheckoutResult>> openCheckout(QPointer<checkout::CheckoutHost> host,
                                                                  checkout::CheckoutInputs inputs) {
  if (!host) co_return std::nullopt;
  const std::optional<checkout::CheckoutResult> result = co_await host->open(std::move(inputs));
  co_return result;
}
}  // namespace

void TerminalRoleApp::onStart() {
  if (feed_) return;
  DeviceSession& session = this->session();
  FeedRoleServices& f = s_.feed;
  const QPointer<DevLog> log(&f.feed.log);

  // 1. The printers: the application's list, which the device profile and the printer screen keep current.
  StationPrinters& printers = f.printers;

  // 2. The live order feed.
  feed_ = feed_role::makeFeed(f, bell_);
  runDetached(feed_->load(session), log, QStringLiteral("order"), QStringLiteral("loading the order feed"));

  // 3. The table store, lent the feed's one hub link.
  if (s_.makeTables) {
    QPointer<TerminalState> feed(feed_.get());
    tables_ = s_.makeTables([feed]() -> lan::MasterClient* { return feed ? feed->hubClient() : nullptr; });
  }
  // The cloud's list of active orders, which the feed reads, is the table store's day as well: read once.
  if (tables_) {
    QPointer<TablesState> tables(tables_.get());
    feed_->setActiveListHook([tables, log](const QList<Order>& orders) {
      if (tables)
        runDetached(tables->takeActiveList(orders), log, QStringLiteral("order"), QStringLiteral("taking the day's orders"));
    });
  }

  // 4. The menu.
  menu_ = feed_role::makeMenu(f, session);
  menuLink_ = std::make_unique<MenuRepoForScreens>(*menu_);

  // 5. The hooks: a new menu to the hub this till runs; the hub's menu and its going to the menu.
  QPointer<TerminalState> feed(feed_.get());
  QPointer<MenuRepo> menu(menu_.get());
  f.menuCache.setOnDownloaded([feed](const Json& document) {
    if (feed) feed->pushMenuToRoom(document);
  });
  feed_role::routeHubMenu(*feed_, menu_.get(), log);
  // A change to the menu, made in the manager console on this till or announced by the cloud, is read at once.
  feed_->setMenuChangedHook([menu] {
    if (menu) menu->changedElsewhere();
  });
  if (s_.manager) connect(s_.manager, &ManagerSession::menuChanged, menu_.get(), &MenuRepo::changedElsewhere);

  // 6. The menu loads: the saved one first, then the version check.
  runDetached(menu_->load(), log, QStringLiteral("menu"), QStringLiteral("loading the menu"));

  // 7. The table store's menu, printers and kitchen stations.
  if (tables_) {
    tables_->setMenu(menu_.get());
    tables_->setPrinters(&printers);
    tables_->setStationOf([menu](const MenuItem& item) -> std::optional<QString> {
      if (!menu) return std::nullopt;
      return menu->stationFor(item);
    });
  }

  // 8. The card-reader slot, with the recovery of the payments a crash interrupted (the tab shell starts it once
  // it is on screen).
  payments_ = s_.makeCardSlot ? s_.makeCardSlot() : nullptr;
  PaymentGateway* gateway = nullptr;
  if (!payments_ && s_.sales.ready()) {
    AskStaff ask = s_.sales.askStaff;
    if (!ask) {
      QPointer<TerminalRoleApp> self(this);
      ask = [self](QString title, QString text, QString no, QString yes) -> QCoro::Task<bool> {
        QPointer<QQuickItem> screen = self ? self->screen_ : nullptr;
        if (!screen) throw std::runtime_error("the till is not on screen to ask");
        const QVariantMap properties{{QStringLiteral("title"), title},
                                     {QStringLiteral("text"), text},
                                     {QStringLiteral("cancelText"), no},
                                     {QStringLiteral("confirmText"), yes}};
        const std::optional<QVariant> answer =
            co_await sheets::open(screen, QStringLiteral("ConfirmDialog.qml"), properties);
        // Dismissed, or the till went: asked again at the next run.
        if (!answer) throw std::runtime_error("the question about an interrupted payment was not answered");
        co_return answer->toBool();
      };
    }
    auto slot = std::make_unique<RecoveringCardSlot>(recoveryServicesOf(f, s_.sales, session, std::move(ask)),
                                                     s_.sales.recoveryTimings);
    gateway = slot->gateway();
    payments_ = std::move(slot);
  }
  if (!payments_) payments_ = std::make_unique<TillCardSlot>();

  // 9. The cash drawer, whose cash-ups go to the office through the session (a refusal is the office's answer;
  // the drawer keeps the cash-up and offers the next one waiting); those still waiting go again whenever the
  // session reaches the office.
  QPointer<DeviceSession> alive(&session);
  cash_ = std::make_unique<cash::CashDrawer>(cash::CashDrawer::Services{
      f.feed.prefs, f.feed.log, f.feed.clock, [alive](Json record) -> QCoro::Task<> {
        if (!alive) throw cash::CashUpRefused("this till is not paired");
        const Kept<void> sent = co_await keepingFailure(alive->postCashSession(std::move(record)));
        if (auto refused = sent.failureAs<SessionError>()) throw cash::CashUpRefused(refused->what());
        sent.rethrow();
      }});
  connect(&session, &DeviceSession::officeAnswered, cash_.get(), &cash::CashDrawer::offerWaiting);
  cash_->load();

  // 10. The bookings book: it fetches only for a paired device whose bookings are on (never on a mobile till); it
  // rings the till's bell and reads the base addresses and headers at each request.
  QPointer<TablesState> tables(tables_.get());
  QPointer<Bell> bell(f.bell);
  bookings::BookServices b{f.feed.http, f.feed.prefs, f.feed.clock, f.feed.log};
  b.enabled = [alive] { return alive && alive->fields().deviceToken.has_value() && alive->reservationsEnabled(); };
  b.headers = [alive] { return alive ? alive->headers() : HttpHeaders{}; };
  b.staffName = [tables] { return tables ? tables->currentStaff().value_or(QString()) : QString(); };
  b.apiBase = [alive] { return alive ? alive->config().apiBase() : QString(); };
  b.writeBase = [alive] { return alive ? alive->config().writeBase() : QString(); };
  b.ring = [bell, log](int times) {
    if (bell) runDetached(bell->ring(times, false), log, QStringLiteral("till"), QStringLiteral("ringing for bookings"));
  };
  reservations_ = std::make_unique<bookings::ReservationsState>(std::move(b), s_.bookingTimings);
  QPointer<bookings::ReservationsState> bookings(reservations_.get());
  feed_->setReservationsHook([bookings] {
    if (bookings) bookings->changed();
  });
  reservations_->start();
  if (tables_) bookingTables_ = std::make_unique<TillBookingTables>(*tables_);
  bills_ = std::make_unique<TillBillOpener>();
  Preferences* prefs = &f.feed.prefs;
  const auto partnerHost = [prefs] { return PartnerScan::linkHostFrom(prefs->getString(PartnerScan::kLinkHostKey)); };
  bookings::LoyaltyServices l{f.feed.http, f.feed.log, f.feed.clock};
  l.writeBase = [alive] { return alive ? alive->config().writeBase() : QString(); };
  l.deviceToken = [alive] { return alive ? alive->fields().deviceToken.value_or(QString()) : QString(); };
  l.deviceId = [alive] { return alive ? alive->deviceId() : QString(); };
  l.staffName = [tables] { return tables ? tables->currentStaff().value_or(QString()) : QString(); };
  l.partnerHost = partnerHost;
  loyalty_ = std::make_unique<bookings::LoyaltyLink>(std::move(l));
  scanners_ = std::make_unique<bookings::CodeScanners>(s_.makeCodeScanner, partnerHost);

  // 11. The card refunds kept for the hub until its book shows them, over every hub link the till holds; those a
  // restart interrupted on the card machine are settled by its last word.
  {
    QPointer<TerminalState> feedLink(feed_.get());
    QPointer<TablesState> tablesLink(tables_.get());
    lan::LanRegistry* registry = f.lan;
    refunds_ = std::make_unique<refunds::RefundBook>(
        f.feed.prefs, f.feed.log, f.feed.clock, [feedLink, tablesLink, registry] {
          return std::vector<lan::MasterClient*>{feedLink ? feedLink->hubClient() : nullptr,
                                                 tablesLink ? tablesLink->masterClient() : nullptr,
                                                 registry ? registry->currentClient() : nullptr};
        });
    refundMachine_ = std::make_shared<refunds::FeedRefundMachine>(feed_.get());
    QPointer<DeviceSession> on(&session);
    refunds::FollowUpServices follow{f.feed.http, f.feed.clock,
                                     [on] { return on ? on->config().apiBase() : QString(); },
                                     [on] { return on ? on->headers() : HttpHeaders{}; }};
    runDetached(refunds_->recover([follow](QString orderId) { return refunds::followCardRefund(follow, orderId); }),
                log, QStringLiteral("pay"), QStringLiteral("settling the card refunds a restart interrupted"));
    refunds_->flush();
  }

  // 12. What the till rings and takes money with: the checkout host, the register host the Sales tab asks, the
  // till layout link.
  if (tables_ && s_.sales.ready()) {
    sales_ = std::make_unique<TillSales>(f, s_.sales, session, *tables_, *menu_, gateway, cash_.get());
    // The checkout's camera scan opens the loyalty camera page over the till's page.
    QPointer<TerminalRoleApp> self(this);
    sales_->pages().setCamera([self]() -> QPointer<QQuickItem> { return self ? self->screen_ : nullptr; },
                              scanners_.get());
  }

  // 13. The floor plan, the tables' bills and the close screens, paid through the checkout; the table store's
  // picker is the floor plan in pick mode.
  if (tables_) {
    floorplan::FloorServices fs{*tables_, session, f.feed.log, f.feed.clock, f.feed.brand};
    fs.ownRoll = s_.sales.ownRoll;
    fs.printers = &printers;
    fs.templates = &f.feed.templates;
    fs.lan = f.lan;
    fs.checkoutTables = sales_ ? &sales_->tables() : nullptr;
    fs.roster = [menu]() { return menu ? menu->staff() : QList<StaffMember>{}; };
    fs.asker = s_.floorAsker;
    floorplan::OpenCheckout open;
    if (sales_) {
      QPointer<checkout::CheckoutHost> host(&sales_->checkout());
      open = [host](checkout::CheckoutInputs inputs) { return openCheckout(host, std::move(inputs)); };
    }
    floor_ = std::make_unique<floorplan::FloorHost>(std::move(fs), std::move(open));
    tables_->moves().setTablePicker(floor_.get());
  }

  // 14. What the printer screen, the diagnostics log and the Cold tab work with.
  DiagnosticsServices d{session, f.feed.http, f.feed.log, f.feed.clock, printers};
  d.printerSettings = &f.feed.printerSettings;
  d.parts = s_.diagnostics;
  d.feed = feed_.get();
  d.tables = tables_.get();
  diagnostics_ = std::make_unique<TillDiagnostics>(std::move(d));
}

void TerminalRoleApp::onStop() {
  tabStates_.clear();
  roomMap_.reset();
  diagnostics_.reset();
  if (!feed_ && !tables_ && !reservations_ && !menu_ && !floor_) return;
  // The feed, the register and the checkout with the recovery of interrupted payments, the table store, the
  // bookings book: in this order. Then the menu, whose version check would otherwise keep running after the till
  // has gone.
  if (feed_) {
    feed_->setReservationsHook(nullptr);
    feed_->setMenuChangedHook(nullptr);
    feed_->setActiveListHook(nullptr);
    feed_->setHubMenuHook(nullptr);
    feed_->setHubGoneHook(nullptr);
    feed_->dispose();
  }
  s_.feed.menuCache.clearOnDownloaded();
  if (payments_) payments_->stopRecovery();
  if (tables_) tables_->moves().setTablePicker(nullptr);
  floor_.reset();
  sales_.reset();
  refundMachine_.reset();
  refunds_.reset();
  if (tables_) tables_->dispose();
  if (reservations_) reservations_->dispose();
  if (menu_) menu_->dispose();
  bookingTables_.reset();
  reservations_.reset();
  bills_.reset();
  loyalty_.reset();
  scanners_.reset();
  cash_.reset();
  payments_.reset();
  menuLink_.reset();
  tables_.reset();
  menu_.reset();
  feed_.reset();
  bell_.reset();
}

QString TerminalRoleApp::stackDetail(const QString& stack) {
  QStringList lines = stack.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (!lines.isEmpty()) lines.removeFirst();
  while (lines.size() > kRefusalStackLines) lines.removeLast();
  for (QString& l : lines) l = l.trimmed();
  return lines.join(QStringLiteral(" | "));
}

void TerminalRoleApp::refusePop(const QString& stack) {
  s_.feed.feed.log.add(kShell, QStringLiteral("something tried to close the till body — refused"),
                       stackDetail(stack), LogLevel::error);
}

QObject* TerminalRoleApp::roomMap() {
  if (!feed_) return nullptr;
  if (!roomMap_) roomMap_ = till_tab_table::makeRoomMap(*this);
  return roomMap_.get();
}

QObject* TerminalRoleApp::tabState(const QString& label) {
  if (!feed_) return nullptr;
  if (auto found = tabStates_.find(label); found != tabStates_.end()) return found->second.get();
  const TillTab* tab = till_tab_table::find(label);
  if (!tab || !tab->makeState) return nullptr;
  std::unique_ptr<QObject> state = tab->makeState(*this);
  QObject* made = state.get();
  if (made) QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
  tabStates_.emplace(label, std::move(state));
  return made;
}

void TerminalRoleApp::openBookingDay(const QString& day) {
  if (reservations_ && !day.isEmpty()) reservations_->open(day);
}

void registerTillRoleApp(RoleAppFactory& factory, std::function<TillRoleServices(DeviceSession&)> services) {
  factory.set(QStringLiteral("TerminalRoleApp"),
              [services](DeviceSession& session, const QString& key,
                         const RoleEntry& entry) -> std::unique_ptr<RoleApp> {
                return std::make_unique<TerminalRoleApp>(services(session), session, key, entry);
              });
}

}  // namespace tavrin
