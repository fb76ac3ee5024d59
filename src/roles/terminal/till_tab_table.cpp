// The till's tabs.
#include "roles/terminal/till_tab_table.h"

#include "core/domain/order.h"
#include "feed/terminal_state.h"
#include "roles/terminal/terminal_role_app.h"
#include "roles/terminal/bookings/reservations_view.h"
#include "roles/terminal/till_bookings.h"
#include "journey/journey_rules.h"
#include "roles/terminal/till_journey.h"
#include "roles/terminal/till_parts.h"
#include "tables/tables_state.h"
#include "core/storage/local_store.h"
#include "lan/lan_session.h"
#include "printing/station_printers.h"
#include "roles/terminal/cash/cash_drawer.h"
#include "roles/terminal/cash/cash_tab_state.h"
#include "floor/floor_host.h"
#include "roles/terminal/diagnostics/cold_checks_state.h"
#include "roles/terminal/report/report_state.h"
#include "roles/terminal/board/live_map_state.h"
#include "roles/terminal/board/orders_screen_state.h"
#include "roles/terminal/hubday/hub_day_state.h"
#include "roles/terminal/refunds/refund_book.h"
#include "checkout/pay_together.h"
#include "core/platform/clock.h"
#include "core/platform/tasks.h"
#include "feed/order_receipt.h"
#include "feed/receipt_mark.h"
#include "lan/master_client.h"
#include "payments/zettle_ledger.h"
#include "printing/star_printing.h"
#include "services/menu_repo.h"
#include "session/device_session.h"

#include <QPointer>

namespace tavrin {

namespace {

// The feed's orders with items still received, accepted or preparing.
void ordersBadge(const TerminalRoleApp& till, const QDateTime&, QVariantMap& into) {
  // An order counts once however many items it has. With one received order of three items, one
  // preparing order with no items and one in some other status, the badge shows 1.
  int orders = 0;
  if (TerminalState* feed = till.feed())
    for (const Order& o : feed->orders())
      if (!o.items.isEmpty() && (o.status == QLatin1String("received") || o.status == QLatin1String("accepted") ||
                                 o.status == QLatin1String("preparing")))
        ++orders;
  // Written even when it is 0 or there is no feed, so the key is there after every call.
  into.insert(QStringLiteral("Orders"), orders);
}

// Takeaways waiting for collection; "collectionsLate" when one was created 20 minutes ago or more (the shelf's own
// count: one count, not two).
void collectionsBadge(const TerminalRoleApp& till, const QDateTime& now, QVariantMap& into) {
  // Without a table store the badge keeps its default values, and both keys are still written.
  journey::Badge badge;
  if (TablesState* tables = till.tables()) badge = journey::badge(tables->awaitingCollection(), now);
  into.insert(QStringLiteral("Collections"), badge.count);
  into.insert(QStringLiteral("collectionsLate"), badge.late);
}

// The Collections tab's state: the till's order journey (the shelf, the sheets and their dialogs).
std::unique_ptr<QObject> journeyState(TerminalRoleApp& till) { return std::make_unique<TillJourney>(till); }

// Bookings waiting.
void reservationsBadge(const TerminalRoleApp& till, const QDateTime&, QVariantMap& into) {
  // The key is the tab's label in `kTabs`, as it is for the Orders and Collections counts; only
  // "collectionsLate" is not a label.
  into.insert(QStringLiteral("Reservations"), till.reservations() ? till.reservations()->waiting() : 0);
}

// The Report tab's state over this till's session, books, menu and hub links.
std::unique_ptr<QObject> reportState(TerminalRoleApp& till) {
  const FeedRoleServices& f = till.services().feed;
  // The callbacks below outlive this function, so they hold the session, tables, feed and menu
  // weakly and read them at each call. Once one has gone they answer with a fallback: "GBP", a
  // trading day starting at 4, or something empty.
  QPointer<DeviceSession> session(&till.session());
  QPointer<TablesState> tables(till.tables());
  QPointer<TerminalState> feed(till.feed());
  QPointer<MenuRepo> menu(till.menu());
  // A plain pointer is enough here: the day book belongs to the application and outlives the till.
  // It may be null, which `dayBook` checks.
  LocalStore* store = till.services().sales.store;
  lan::LanRegistry* registry = f.lan;
  report::ReportServices r{f.feed.clock, f.feed.log, f.feed.http, &f.printers};
  r.currency = [session] { return session ? session->currency() : QStringLiteral("GBP"); };
  r.startHour = [session] { return session ? session->tradingDayStartHour() : 4; };
  r.writeBase = [session] { return session ? session->config().writeBase() : QString(); };
  r.apiBase = [session] { return session ? session->config().apiBase() : QString(); };
  r.headers = [session] { return session ? session->headers() : HttpHeaders{}; };
  r.shopName = [session] { return session ? session->branchName() : QString(); };
  r.tillName = [session] { return session ? session->deviceName() : QString(); };
  // The report is given the day book's path, not the store itself; an empty path means there is no
  // day book.
  r.dayBook = [store] { return store ? store->path() : QString(); };
  r.journal = [tables](const QDateTime& from, const QDateTime& to) {
    return tables ? tables->journalToday(from, to) : std::vector<Json>{};
  };
  // Names and prices are copied out, so the report's list does not depend on the menu repository
  // staying alive.
  r.menu = [menu] {
    std::vector<std::pair<QString, double>> items;
    if (menu)
      for (const MenuItem& item : menu->items()) items.emplace_back(item.name, item.price);
    return items;
  };
  // The list has three places, in the order feed, table store, registry. A missing client stays in
  // it as null, so whoever reads the list must check each entry.
  r.hubClients = [feed, tables, registry] {
    return std::vector<lan::MasterClient*>{feed ? feed->hubClient() : nullptr,
                                           tables ? tables->masterClient() : nullptr,
                                           registry ? registry->currentClient() : nullptr};
  };
  return std::make_unique<report::ReportState>(std::move(r));
}

// The Cash tab's state over the till's drawer.
std::unique_ptr<QObject> cashState(TerminalRoleApp& till) {
  // The services take the drawer by reference, so without a drawer there is no state to make.
  if (!till.cash()) return nullptr;
  const FeedRoleServices& f = till.services().feed;
  QPointer<DeviceSession> session(&till.session());
  QPointer<TablesState> tables(till.tables());
  cash::CashTabServices c{*till.cash(), f.feed.log, &f.printers};
  c.currency = [session] { return session ? session->currency() : QStringLiteral("GBP"); };
  c.shopName = [session] { return session ? session->branchName() : QString(); };
  c.tillName = [session] { return session ? session->deviceName() : QString(); };
  // With nobody signed in, or no table store, the staff name is empty.
  c.staffName = [tables] { return tables ? tables->currentStaff().value_or(QString()) : QString(); };
  auto state = std::make_unique<cash::CashTabState>(std::move(c));
  // The state is the receiver, so Qt drops the connection when the state is destroyed, even though
  // the session lives on. The refresh lets a changed currency or shop name show.
  QObject::connect(&till.session(), &DeviceSession::changed, state.get(), &cash::CashTabState::refresh);
  return state;
}

// The Tables tab's floor plan, kept while the till runs.
std::unique_ptr<QObject> tablesState(TerminalRoleApp& till) {
  // The floor host makes the state; without one the Tables tab gets none.
  if (!till.floorHost()) return nullptr;
  return till.floorHost()->makeFloor(false);
}

// The customer receipt of an order as a reprint; an empty receipt once the session has gone.
QCoro::Task<Receipt> reprintReceipt(QPointer<DeviceSession> session, BrandState* brand, CardReaderLedger* ledger,
                                    const Clock* clock, Order order) {
  // Checked before anything is dereferenced, since the session may have gone between opening the
  // Hub tab and asking for a reprint.
  if (!session || !brand) co_return Receipt();
  OrderReceiptArgs args;
  args.reprint = true;
  // The time passed is the moment of the reprint, read from the clock here, not a time taken from
  // the order.
  Receipt receipt = co_await receiptForOrder(*session, *brand, std::move(order), ledger, clock->now(), args);
  co_return receipt;
}

// The Hub tab's state over this till's session, feed, table store, hub links, printers and card refunds.
std::unique_ptr<QObject> hubState(TerminalRoleApp& till) {
  const FeedRoleServices& f = till.services().feed;
  QPointer<DeviceSession> session(&till.session());
  QPointer<TablesState> tables(till.tables());
  QPointer<TerminalState> feed(till.feed());
  lan::LanRegistry* registry = f.lan;
  BrandState* brand = &f.feed.brand;
  CardReaderLedger* ledger = till.services().sales.ledger;
  const Clock* clock = &f.feed.clock;
  const StarPrinting* star = &f.feed.star;
  // Held weakly because the status change started below runs detached and may end after the Hub
  // tab's state has gone.
  QPointer<DevLog> log(&f.feed.log);
  hubday::HubDayServices h{f.feed.clock, f.feed.log, &f.printers};
  h.currency = [session] { return session ? session->currency() : QStringLiteral("GBP"); };
  h.branchName = [session] { return session ? session->branchName() : QString(); };
  h.deviceName = [session] { return session ? session->deviceName() : QString(); };
  h.startHour = [session] { return session ? session->tradingDayStartHour() : 4; };
  // The same three sources in the same order as in the report's list, nulls included.
  h.hubClients = [feed, tables, registry] {
    return std::vector<lan::MasterClient*>{feed ? feed->hubClient() : nullptr,
                                           tables ? tables->masterClient() : nullptr,
                                           registry ? registry->currentClient() : nullptr};
  };
  // This answers the registry's client alone, while `hubClients` also gives those of the feed and
  // the table store.
  h.currentClient = [registry]() -> lan::MasterClient* { return registry ? registry->currentClient() : nullptr; };
  h.liveOrders = [feed] { return feed ? feed->orders() : QList<Order>(); };
  // Without a feed this is false, so the tab reads as not connected.
  h.liveConnected = [feed] { return feed && feed->lanConnected(); };
  h.lastApplied = [feed] { return feed ? feed->lastSync() : std::nullopt; };
  h.roomScreens = [feed] {
    QStringList names;
    if (feed)
      for (const RoomScreen& r : feed->roomScreens()) names << r.name;
    return names;
  };
  h.setStatus = [feed, log](Order order, QString status, QString station) {
    // Without a feed the change is dropped: nothing is started and nothing is logged.
    if (!feed) return;
    StatusChange change;
    change.station = station;
    // The tab does not wait for the change. The task runs by itself, with the log, a label and the
    // warning level handed over for reporting a failure.
    runDetached(feed->setStatus(std::move(order), std::move(status), change), log, QStringLiteral("order"),
                QStringLiteral("moving an order from the Hub tab"), LogLevel::warn);
  };
  // An order id the table store does not know gives an empty string, the same as having no table
  // store.
  h.road = [tables](const QString& cid) { return tables ? tables->orderRoad().value(cid) : QString(); };
  // This lambda is not a coroutine itself. It passes its captures on as arguments by value, and
  // the frame of `reprintReceipt` keeps them, so a reprint under way does not depend on this
  // function object.
  h.receiptFor = [session, brand, ledger, clock](Order order) {
    return reprintReceipt(session, brand, ledger, clock, std::move(order));
  };
  h.printStar = [star](Receipt receipt) { return star->printReceipt(std::move(receipt)); };
  h.markPrinted = [registry, clock](QStringList ids) {
    // Without a hub registry no print mark is made. The time is read when the receipt is marked,
    // not when the tab was opened.
    if (registry) markReceiptPrinted(*registry, clock->now(), ids, true);
  };
  h.billOf = [](const QList<Order>& orders) { return checkout::pay_together::billOrderOf(orders); };
  h.refunds = till.refundBook();
  h.machine = till.refundMachine();
  auto state = std::make_unique<hubday::HubDayState>(std::move(h));
  // A plain pointer for the connections below; `state` still owns the object and is what gets
  // returned.
  hubday::HubDayState* made = state.get();
  if (TerminalState* live = till.feed())
    QObject::connect(live, &TerminalState::changed, made, &hubday::HubDayState::liveChanged);
  if (TablesState* store = till.tables())
    QObject::connect(store, &TablesState::changed, made, &hubday::HubDayState::liveChanged);
  // The feed, the table store and the session all lead to the same slot, so a change in one of
  // them refreshes the tab. The first two may be missing and are checked; the session is a
  // reference and needs no check.
  QObject::connect(&till.session(), &DeviceSession::changed, made, &hubday::HubDayState::liveChanged);
  return state;
}

// The Reservations tab's state over the till's bookings book, table store, bill screen and printers.
std::unique_ptr<QObject> reservationsState(TerminalRoleApp& till) {
  // The desk takes the bookings book by reference, so without one no state is made.
  if (!till.reservations()) return nullptr;
  const FeedRoleServices& f = till.services().feed;
  QPointer<DeviceSession> session(&till.session());
  bookings::BookingDesk desk{*till.reservations(), f.feed.log};
  // The desk is built with only the book and the log; the table store, bill screen and printers
  // are filled in afterwards.
  desk.tables = till.bookingTables();
  desk.bills = till.billOpener();
  desk.printers = &f.printers;
  desk.shopName = [session] { return session ? session->branchName() : QString(); };
  return std::make_unique<bookings::ReservationsView>(std::move(desk));
}

// The Cold tab's state over the till's diagnostics: the sensor service's readings.
std::unique_ptr<QObject> coldState(TerminalRoleApp& till) {
  // The readings come from the diagnostics object, which the state takes by reference, so it has
  // to exist first.
  if (!till.diagnostics()) return nullptr;
  return std::make_unique<ColdChecksState>(*till.diagnostics());
}

// The Orders tab's state over the till's feed, its own orders waiting for the hub or the cloud, its session and menu.
std::unique_ptr<QObject> ordersState(TerminalRoleApp& till) {
  TerminalState* feed = till.feed();
  // The board takes the feed by reference, so there is no state without it. The table store,
  // session and menu are held weakly and may be missing.
  if (!feed) return nullptr;
  const FeedRoleServices& f = till.services().feed;
  QPointer<DeviceSession> session(&till.session());
  QPointer<TablesState> tables(till.tables());
  board::BoardServices b{*feed, f.feed.clock, &f.feed.log};
  // These orders come from the table store, not from the feed, which is why the store's changes
  // are connected to the board further down.
  b.pendingLocal = [tables] { return tables ? tables->pendingLocalOrders() : QList<Order>{}; };
  b.masterUrl = [session] { return session ? session->masterUrl() : std::nullopt; };
  b.startHour = [session] { return session ? session->tradingDayStartHour() : 4; };
  // "Details" opens the order's journey sheet over the tabs; an order the journey cannot find (one still waiting to
  // leave this till) gets the board's own short sheet.
  b.showOrderDetails = [&till](const Order& order) {
    // The label must match the Collections row in `kTabs`, and that row's state must be a
    // `TillJourney`. If either changes, the cast gives null, the answer is false and the board
    // shows its own short sheet. `till` is captured by reference and has to outlive the board's
    // state.
    auto* journey = qobject_cast<TillJourney*>(till.tabState(QStringLiteral("Collections")));
    auto* host = journey ? qobject_cast<journey::JourneyHost*>(journey->hostObject()) : nullptr;
    return host && host->showOrder(order.id);
  };
  // The kitchen summary strip groups what is still to make by the till's menu.
  QPointer<MenuRepo> menu(till.menu());
  b.menuCategories = [menu] { return menu ? menu->categories() : QList<Category>{}; };
  b.menuItems = [menu] { return menu ? menu->items() : QList<MenuItem>{}; };
  auto state = std::make_unique<board::OrdersScreenState>(std::move(b));
  // The store's changes rebuild the board, because the orders still waiting to leave this till
  // come from there.
  if (tables) QObject::connect(tables, &TablesState::changed, state.get(), &board::OrdersScreenState::rebuild);
  // Menu changes go to a slot of their own, since the menu only feeds the callbacks for categories
  // and items.
  if (menu) QObject::connect(menu, &MenuRepo::changed, state.get(), &board::OrdersScreenState::menuChanged);
  return state;
}

}  // namespace

namespace till_tab_table {

// The live room map over the till's feed, its session's token, tenders and card machine, and the cloud.
std::unique_ptr<QObject> makeRoomMap(TerminalRoleApp& till) {
  // No row of `kTabs` uses this state, so it is made by a direct call. Like the Orders board, it
  // needs the feed by reference and gives null without one.
  TerminalState* feed = till.feed();
  if (!feed) return nullptr;
  const FeedRoleServices& f = till.services().feed;
  QPointer<DeviceSession> session(&till.session());
  board::LiveMapServices m{*feed, f.feed.clock, f.feed.http, &f.feed.log};
  // The token is optional: it is unset when the session has none and also once the session has
  // gone.
  m.token = [session] { return session ? session->fields().deviceToken : std::nullopt; };
  m.apiBase = [session] { return session ? session->config().apiBase() : QString(); };
  m.tenders = [session] { return session ? session->fields().tenders : QStringList(); };
  m.terminalId = [session] { return session ? session->terminalId() : QString(); };
  return std::make_unique<board::LiveMapState>(std::move(m));
}

}  // namespace till_tab_table

namespace {

// One row for each tab. A field left out keeps its default, so Stock has neither a badge nor a
// state maker. The label is also a key: `find` compares against it, the badge functions write
// their counts under it, and the Orders board asks for "Collections" by name. Renaming a tab
// therefore means changing those places as well.
const TillTab kTabs[] = {
    // The register keeps the ticket's draft, tells the customer display and asks about lines left unsent from the
    // start, not only once Sales is first opened.
    {.label = "Sales", .page = TerminalRoleApp::kSalesPage, .early = true},
    {.label = "Orders", .page = "qrc:/Tavrin/Board/OrdersScreen.qml", .badge = &ordersBadge, .makeState = &ordersState},
    {.label = "Tables", .page = "qrc:/Tavrin/Floor/TablesScreen.qml", .makeState = &tablesState},
    {.label = "Reservations",
     .page = "qrc:/Tavrin/Bookings/ReservationsScreen.qml",
     .badge = &reservationsBadge,
     .makeState = &reservationsState},
    {.label = "Collections",
     .page = "qrc:/Tavrin/Journey/CollectionsScreen.qml",
     .badge = &collectionsBadge,
     .makeState = &journeyState},
    {.label = "Cash", .page = "qrc:/Tavrin/Cash/CashScreen.qml", .makeState = &cashState},
    {.label = "Stock", .page = "qrc:/Tavrin/Terminal/Menu86Screen.qml", .manager = true},
    {.label = "Hub", .page = "qrc:/Tavrin/HubDay/HubDayScreen.qml", .manager = true, .makeState = &hubState},
    {.label = "Report", .page = "qrc:/Tavrin/Report/ReportScreen.qml", .manager = true, .makeState = &reportState},
    {.label = "Cold", .page = "qrc:/Tavrin/Diagnostics/ChecksScreen.qml", .makeState = &coldState},
};

}  // namespace

namespace till_tab_table {

// The span looks at a static array, so it stays valid while the program runs, and the tabs come in
// the order written above.
std::span<const TillTab> all() { return kTabs; }

// The match is exact and case-sensitive: "Orders" finds its row, "orders" gives null. The pointer
// leads into the static table, so it may be kept but must not be deleted.
const TillTab* find(const QString& label) {
  for (const TillTab& tab : kTabs)
    if (label == QLatin1String(tab.label)) return &tab;
  return nullptr;
}

}  // namespace till_tab_table

}  // namespace tavrin
