// The till's register and checkout, the table store's payments as the checkout uses them, the till layout link and
// the card-reader slot with its recovery.
#include "roles/terminal/till_sales.h"

#include "ui/sheets.h"

#include "core/domain/scan_codes.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/storage/local_store.h"
#include "payments/payment_gateway.h"
#include "payments/terminal_picker.h"
#include "printing/station_printers.h"
#include "checkout/checkout_host.h"
#include "checkout/sale_book.h"
#include "feed/feed_role.h"
#include "register/register_host.h"
#include "register/till/till_register_tables.h"
#include "tables/tables_state.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "ui/shared_elements.h"

#include <QCoro/QCoroSignal>

namespace tavrin {

// The checks run left to right and stop at the first missing piece, so `elements` is only called
// once it is known to be there. The display, day book, partners, allowances and both ways of
// asking staff are left out: a till without them still counts as ready.
bool TillSaleServices::ready() const {
  return elements && elements->tillCustomise() && elements->menuArrange() && ownRoll && book && pending && ledger &&
         hub;
}

// --- the table store's payments ------------------------------------------------------------------------------------

TablesState& TillCheckoutTables::store() {
  // Thrown inside a coroutine, this reaches whoever awaits it, so a payment against a store that
  // has gone fails instead of ending as if it had been taken.
  if (!tables_) throw std::runtime_error("the till's table store has gone");
  return *tables_;
}

TableTab TillCheckoutTables::tabOf(const checkout::TableRef& ref) {
  // The search is by id alone; the reference's table number and currency play no part when a tab
  // matches.
  for (const TableTab& t : store().tabs())
    if (t.id == ref.id) return t;
  // The store holds no tab of this id, so a bare one is made: id, table number and currency come
  // from the reference and the other fields keep their defaults. It is not added to the store
  // here.
  TableTab tab;
  tab.id = ref.id;
  tab.tableNumber = ref.tableNumber;
  tab.currency = ref.currency;
  return tab;
}

QList<Order> TillCheckoutTables::payTogether(const Order& order) {
  // Unlike the other calls this one does not go through `store()`: without a table store the order
  // simply stands alone, as a list of one, and nothing is thrown.
  if (!tables_) return {order};
  return tables_->payTogether(order);
}

QCoro::Task<> TillCheckoutTables::settleTakeaway(Order order, QString method, double serviceCharge, double discount,
                                                 std::optional<QString> discountReason) {
  // The order, method and reason arrive by value, so the coroutine owns them while it is suspended
  // and can move them on to the store.
  SettleOptions options;
  options.discount = discount;
  options.discountReason = std::move(discountReason);
  options.serviceCharge = serviceCharge;
  co_await store().settleTakeaway(std::move(order), std::move(method), options);
}

QCoro::Task<> TillCheckoutTables::setTableDiscount(checkout::TableRef tab, std::optional<Json> discount) {
  // The tab is looked up before the await, so a store that has gone throws here and no discount is
  // sent. An unset `discount` is passed on unset.
  TableTab t = tabOf(tab);
  co_await store().setTableDiscount(std::move(t), std::move(discount));
}

QCoro::Task<checkout::SplitOutAnswer> TillCheckoutTables::splitOut(checkout::TableRef tab, Json plates,
                                                                   std::optional<QString> discountReason,
                                                                   bool serviceOff, std::optional<Json> tableDiscount,
                                                                   double discount) {
  TableTab t = tabOf(tab);
  // The store takes a plain string, so a missing reason and an empty one look the same to it from
  // here on.
  QString reason = discountReason.value_or(QString());
  const SplitOutcome made =
      co_await store().splitOut(std::move(t), std::move(plates), std::move(reason), serviceOff,
                                std::move(tableDiscount), discount);
  // The checkout gets just the new tab's id and its table; the rest of the store's outcome stays
  // here.
  checkout::SplitOutAnswer answer{made.tabId, made.table};
  co_return answer;
}

QCoro::Task<> TillCheckoutTables::payPartial(checkout::TableRef tab, QString method, std::optional<QString> person,
                                             double amount, double serviceShare, bool inRoomBook,
                                             double serviceWaived, double tip) {
  TableTab t = tabOf(tab);
  // The amount and the service share are passed as arguments of their own, while the room-book
  // flag, the waived service and the tip travel in the options. An unset `person` stays unset.
  PartialOptions options;
  options.inRoomBook = inRoomBook;
  options.serviceWaived = serviceWaived;
  options.tip = tip;
  co_await store().payPartial(std::move(t), std::move(method), std::move(person), amount, serviceShare, options);
}

// --- the till layout -------------------------------------------------------------------------------------------------

TillLayoutOpener::~TillLayoutOpener() {
  // Whoever waits for the screen is let go with the till.
  if (showing_) {
    // The flag drops before the signal, so a slot that calls `closed()` while it is being told
    // finds nothing showing and does not emit a second time.
    showing_ = false;
    Q_EMIT finished();
  }
}

QCoro::Task<> TillLayoutOpener::open(QPointer<QQuickItem> caller) {
  Q_UNUSED(caller);
  // A second caller returns at once; it does not wait for the screen the first one opened.
  if (showing_) co_return;  // one layout screen at a time
  showing_ = true;
  Q_EMIT openRequested();
  // A directly connected slot may already have called `closed()` during `openRequested`.
  // `finished` has then gone out, and waiting for it now would wait for a signal that has passed,
  // so the flag is checked again.
  if (showing_) co_await qCoro(this, &TillLayoutOpener::finished);
}

void TillLayoutOpener::closed() {
  // Repeated calls, or one with no screen open, emit nothing, so `finished` goes out once for each
  // opening.
  if (!showing_) return;
  showing_ = false;
  Q_EMIT finished();
}

// --- the checkout's pages ------------------------------------------------------------------------------------------

void TillCheckoutPages::setCamera(std::function<QPointer<QQuickItem>()> screen, QObject* scanners) {
  screen_ = std::move(screen);
  scanners_ = scanners;
}

namespace {

// Opens the camera page over `screen` and answers what it read (nothing when it was left), telling `ended` when the
// page has closed. It holds what it needs itself.
QCoro::Task<std::optional<QString>> readOnCameraPage(QPointer<QQuickItem> screen, QVariantMap properties,
                                                     std::function<void()> ended) {
  const std::optional<QVariant> read =
      co_await sheets::openAt(screen, QUrl(QString::fromLatin1(TillCheckoutPages::kCameraPage)), properties);
  // Called before the answer is looked at, so each of the three returns below leaves the scan
  // marked as ended.
  ended();
  if (!read) co_return std::nullopt;
  const QString text = read->toString();
  // A page that answered with empty text counts the same as one that was left.
  if (text.isEmpty()) co_return std::nullopt;
  co_return text;
}

}  // namespace

QCoro::Task<std::optional<QString>> TillCheckoutPages::scanWithCamera() {
  QPointer<QQuickItem> screen = screen_ ? screen_() : nullptr;
  // Both refusals come before the flag is set, so a call turned away during a running scan leaves
  // that scan's flag alone.
  if (!screen || scanning_) co_return std::nullopt;
  scanning_ = true;
  // The weak pointer is read now: the page is handed a null object when no scanners were set or
  // they have been destroyed.
  const QVariantMap properties{{QStringLiteral("scanners"), QVariant::fromValue<QObject*>(scanners_.data())}};
  // What the page read is the caller's whatever becomes of the pages meanwhile; the scan ends here only while they
  // are still here.
  std::function<void()> ended = scope_.guard([this] { scanning_ = false; });
  // Nothing of this object is read after the await, which lets the answer reach the caller even if
  // the pages were destroyed while the camera was open.
  const std::optional<QString> read = co_await readOnCameraPage(std::move(screen), properties, std::move(ended));
  co_return read;
}

void TillCheckoutPages::openLogScreen() { Q_EMIT logScreenWanted(); }

// --- the card-reader slot ------------------------------------------------------------------------------------------

RecoveringCardSlot::RecoveringCardSlot(RecoveryServices services, RecoveryTimings timings, QObject* parent)
    : TillCardSlot(parent), gateway_(payment_config::build()) {
  // The gateway is built in the initialiser list because the recovery is handed its raw pointer;
  // whatever gateway `services` carried is replaced. The gateway is also declared first, so on
  // destruction the recovery goes before the gateway it uses.
  services.gateway = gateway_.get();
  recovery_ = std::make_unique<PendingRecovery>(std::move(services), timings);
}

RecoveringCardSlot::~RecoveringCardSlot() {
  if (recovery_) recovery_->stop();
}

void RecoveringCardSlot::startRecovery() { recovery_->start(); }
void RecoveringCardSlot::stopRecovery() { recovery_->stop(); }

RecoveryServices recoveryServicesOf(const FeedRoleServices& feed, const TillSaleServices& services,
                                    DeviceSession& session, AskStaff ask) {
  const FeedServices& f = feed.feed;
  // The takings, ledger and hub are dereferenced unchecked, so `services.ready()` must hold before
  // this is called. `RecoveringCardSlot` puts its own gateway in later.
  RecoveryServices r{*services.pending, *services.ledger, *services.hub, f.log, f.clock, f.http, nullptr};
  // The callbacks below hold the session weakly and read it at each call, so they follow its
  // changes. Once it has gone they answer false, "GBP", an empty address and no headers.
  QPointer<DeviceSession> alive(&session);
  r.isSolin = [alive] { return alive && alive->isSolin(); };
  r.currency = [alive] { return alive ? alive->currency() : QStringLiteral("GBP"); };
  r.writeBase = [alive] { return alive ? alive->config().writeBase() : QString(); };
  r.headers = [alive] { return alive ? alive->headers() : HttpHeaders{}; };
  r.ask = std::move(ask);
  LocalStore* store = services.store;
  // Without a day book the answer is false for every reference, so no sale counts as recorded.
  r.saleRecorded = [store](const QString& ref) { return store && store->hasSale(ref); };
  HttpClient* http = &f.http;
  DevLog* log = &f.log;
  const Clock* clock = &f.clock;
  const TerminalSaleTimings timings = services.terminalTimings;
  // The captures live in this function object, not in the coroutine's frame, so `pollSale` has to
  // stay in place until a poll it started has finished.
  r.pollSale = [http, log, clock, alive, timings](QString at) -> QCoro::Task<std::optional<TerminalPoll>> {
    if (!alive) co_return std::nullopt;
    TerminalDevice device;
    device.token = [alive]() -> std::optional<QString> {
      return alive ? alive->fields().deviceToken : std::nullopt;
    };
    device.terminalId = [alive] { return alive ? alive->fields().terminalId : QString(); };
    // Each poll makes a sale object of its own, which stays in the coroutine's frame across the
    // await. The token, terminal id and address are callbacks, so they are read from the session
    // when needed.
    TerminalSale sale(*http, *log, *clock, [alive] { return alive ? alive->config().apiBase() : QString(); }, device,
                      timings);
    std::optional<TerminalPoll> p = co_await sale.poll(at);
    co_return p;
  };
  return r;
}

// --- the register and the checkout ---------------------------------------------------------------------------------

TillSales::TillSales(const FeedRoleServices& feed, const TillSaleServices& services, DeviceSession& session,
                     TablesState& tables, MenuRepo& menu, PaymentGateway* gateway, checkout::CashDrawerLink* drawer)
    : book_(services.book) {
  // Every cash sale the checkout finishes goes into the till's drawer.
  if (book_) book_->setCashDrawer(drawer);
  const FeedServices& f = feed.feed;
  // These four are made before the checkout host, because its factory below captures raw pointers
  // to the device, the machines and the pages.
  device_ = std::make_unique<checkout::SessionCheckoutDevice>(session, f.brand);
  machines_ = std::make_unique<CardMachines>(f.prefs);
  tables_ = std::make_unique<TillCheckoutTables>(tables);
  pages_ = std::make_unique<TillCheckoutPages>();

  // Every checkout opened here: the till's printers, designs, hub link and payments.
  DevLog* log = &f.log;
  const Clock* clock = &f.clock;
  HttpClient* http = &f.http;
  checkout::CheckoutDevice* device = device_.get();
  checkout::CheckoutPages* pages = pages_.get();
  CardMachines* machines = machines_.get();
  StationPrinters* printers = &feed.printers;
  PrintTemplates* templates = &f.templates;
  Preferences* prefs = &f.prefs;
  lan::LanRegistry* registry = feed.lan;
  QPointer<PaymentGateway> payments(gateway);
  QPointer<MenuRepo> menuOf(&menu);
  // A copy, because the factory can run long after this constructor has returned and the
  // `services` argument has gone.
  const TillSaleServices s = services;
  // Everything is captured by value: plain pointers to objects that outlive the checkout host, and
  // weak ones for the gateway and the menu. The destructor's order keeps this true for the objects
  // owned here.
  checkout_ = std::make_unique<checkout::CheckoutHost>([=]() {
    checkout::CheckoutServices c{*log, *clock, *http, *device, *s.book, *s.pending, *s.ledger, *s.hub};
    c.asker = s.asker;
    c.partners = s.partners;
    c.allowances = s.allowances;
    c.printers = printers;
    c.templates = templates;
    c.registry = registry;
    c.gateway = payments;
    c.machines = machines;
    c.pages = pages;
    c.categoryNames = [menuOf](const QString& line) {
      return menuOf ? checkout::menuCategoryNames(*menuOf, line) : QSet<QString>{};
    };
    // The link host is read from the preferences at each question, so a changed setting counts
    // without a new checkout.
    c.partnerLinkHost = [prefs] { return PartnerScan::linkHostFrom(prefs->getString(PartnerScan::kLinkHostKey)); };
    c.terminalTimings = s.terminalTimings;
    c.timings = s.checkoutTimings;
    return c;
  });
  opener_ = std::make_unique<CheckoutHostOpener>(*checkout_);

  registerTables_ = std::make_unique<TillRegisterTables>(tables);
  // The customisation, the menu arranging and the receipt roll are dereferenced here, so this
  // constructor needs services that are `ready()`. The display and the hub registry go in as
  // pointers.
  RegisterServices r{session,
                     *registerTables_,
                     menu,
                     f.prefs,
                     f.log,
                     f.clock,
                     *services.elements->tillCustomise(),
                     *services.elements->menuArrange(),
                     f.brand,
                     *services.ownRoll,
                     f.star,
                     &feed.printers,
                     services.display,
                     feed.lan,
                     opener_.get()};
  // Made after the opener and the register's tables, since its services refer to both.
  register_ = std::make_unique<RegisterHost>(r);
  layout_ = std::make_unique<TillLayoutOpener>();
}

TillSales::~TillSales() {
  // The sale book outlives the till: it lets go of the till's drawer first.
  if (book_) book_->setCashDrawer(nullptr);
  // The screens' registers hold the opener: it goes after the register host, and the checkout host last.
  layout_.reset();
  register_.reset();
  registerTables_.reset();
  opener_.reset();
  checkout_.reset();
  // The pages go after the checkout host whose factory points at them. The tables, machines and
  // device follow on their own when the members are destroyed.
  pages_.reset();
}

}  // namespace tavrin
