// The order journey over the till's feed, table store, checkout, register and printers.

#include "roles/terminal/till_journey.h"

#include "checkout/checkout_host.h"
#include "core/domain/format.h"
#include "core/platform/clock.h"
#include "core/platform/tasks.h"
#include "feed/order_receipt.h"
#include "feed/order_slip.h"
#include "feed/receipt_mark.h"
#include "feed/terminal_state.h"
#include "payments/zettle_ledger.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "register/register_host.h"
#include "roles/terminal/refunds/card_refund_flow.h"
#include "roles/terminal/refunds/qml_refund_asks.h"
#include "roles/terminal/terminal_role_app.h"
#include "roles/terminal/till_sales.h"
#include "session/device_session.h"
#include "tables/tables_state.h"

namespace tavrin {

namespace {

const QString kTill = QStringLiteral("till");

// Thrown by the actions that must reach the feed. Lookups answer with an empty value instead, so a
// screen can still be drawn without one.
struct NoFeed : std::runtime_error {
  NoFeed() : std::runtime_error("The order feed is not running on this till.") {}
};
struct NoStore : std::runtime_error {
  NoStore() : std::runtime_error("The table store is not running on this till.") {}
};

// A settlement's body as the records take it: the method, the service charge and the discount in pounds.
Json paymentBody(const journey::Settlement& s) {
  Json body = Json::object();
  body["paymentMethod"] = jr::ss(s.method);
  if (s.service > 0.001) body["serviceCharge"] = std::round(s.service * 100) / 100;
  // A discount of 0.004 or less is left out, and its reason with it. A larger one goes out in
  // whole pennies: 1.237 becomes 123.7, rounds to 124 and is sent as 1.24.
  if (s.discount > 0.004) {
    body["discount"] = std::round(s.discount * 100) / 100;
    if (s.discountReason && !s.discountReason->isEmpty()) body["discountReason"] = jr::ss(*s.discountReason);
  }
  return body;
}

}  // namespace

TillJourney::TillJourney(TerminalRoleApp& till, QObject* parent) : QObject(parent), till_(till) {
  // The host comes first because the connections below need its collections state. It keeps `this`
  // both as its links and in the lookup, which holds as the host is owned here and, being the last
  // member declared, is destroyed before the asker and the other members.
  host_ = std::make_unique<journey::JourneyHost>(*this, [this](const QString& id) { return find(id); });
  // The store and the feed are looked up once here, so each must already exist for its changes to
  // rebuild the collections.
  if (TablesState* tables = till_.tables())
    connect(tables, &TableStoreLink::changed, host_->collections(), &journey::CollectionsState::rebuild);
  if (TerminalState* feed = till_.feed())
    connect(feed, &TerminalState::changed, host_->collections(), &journey::CollectionsState::rebuild);
  // The preferences are the device's own, read at start: the switch takes the stored value at once.
  host_->collections()->setPrefs(&till_.services().feed.feed.prefs);
}

TillJourney::~TillJourney() = default;

// Searches the live feed first, then the orders awaiting collection, then those collected today.
// An order present in more than one is therefore answered from the feed. The answer is a copy, so
// it stays valid when the lists change.
std::optional<Order> TillJourney::find(const QString& id) {
  if (TerminalState* feed = till_.feed())
    for (const Order& o : feed->orders())
      if (o.id == id) return o;
  for (const Order& o : awaitingCollection())
    if (o.id == id) return o;
  for (const Order& o : collectedToday())
    if (o.id == id) return o;
  return std::nullopt;
}

DevLog& TillJourney::log() { return till_.services().feed.feed.log; }
QDateTime TillJourney::now() { return till_.services().feed.feed.clock.now(); }
bool TillJourney::tablesEnabled() { return till_.session().tablesEnabled(); }
std::optional<QString> TillJourney::staff() {
  return till_.tables() ? till_.tables()->currentStaff() : std::nullopt;
}
QString TillJourney::deviceName() { return till_.session().deviceName(); }

// Each notice goes two ways: as a signal for whoever listens to this object, and to the host for
// its own display.
void TillJourney::notice(const QString& text, const QString& colour, int ms) {
  Q_EMIT noticeShown(text, colour, ms);
  host_->showNotice(text, colour, ms);
}

QCoro::Task<std::optional<checkout::CheckoutResult>> TillJourney::checkout(checkout::CheckoutInputs inputs) {
  TillSales* sales = till_.sales();
  if (!sales) throw std::runtime_error("The checkout is not ready on this till.");
  std::optional<checkout::CheckoutResult> result = co_await sales->checkout().open(std::move(inputs));
  co_return result;
}

// Without a table store an order is paid alone: the list holds just the order given and is not
// empty.
QList<Order> TillJourney::payTogether(const Order& order) {
  return till_.tables() ? till_.tables()->payTogether(order) : QList<Order>{order};
}

// Without a table store each order forms its own group, in the order given. Three orders give
// three groups, which matches the 3 that `groupCount` answers in the same case, so keep the two
// fallbacks alike.
QList<QList<Order>> TillJourney::groupAddOns(const QList<Order>& orders) {
  if (till_.tables()) return till_.tables()->groupAddOns(orders);
  QList<QList<Order>> out;
  for (const Order& o : orders) out.push_back(QList<Order>{o});
  return out;
}

qsizetype TillJourney::groupCount(const QList<Order>& orders) {
  return till_.tables() ? till_.tables()->groupCount(orders) : orders.size();
}

// Turns each settlement into one payment request and hands them all to the queue in a single call.
// It throws when there is no store or the queue refuses them, so a normal return means the queue
// has taken the payments, not that the records have answered.
QCoro::Task<> TillJourney::queueSettlements(QList<journey::Settlement> settlements) {
  TablesState* tables = till_.tables();
  if (!tables) throw NoStore();
  std::vector<TablesActions::Queued> changes;
  // The path carries the order id through `TablesContext::segment`, the same form
  // `settlementQueued` looks up. The last field is the order's short reference and total, for
  // example "#" and the reference, a space, then the money text.
  for (const journey::Settlement& s : settlements)
    changes.push_back({QStringLiteral("/api/device/orders/") + TablesContext::segment(s.order.id) +
                           QStringLiteral("/payment"),
                       paymentBody(s),
                       QStringLiteral("#") + s.order.shortRef() + QLatin1Char(' ') +
                           format::money(s.order.total, s.order.currency)});
  if (!tables->actionQueue().queueActions(std::move(changes)))
    throw std::runtime_error("The payment could not be kept on this till.");
  // Answered once the queue is on disk: a till that stops now sends the payments when it starts again.
  QPointer<TablesState> store(tables);
  // The store can be destroyed during this wait, so it is watched through a guarded pointer. A
  // failed write is logged, not thrown: the queue already holds the payments in memory, and an
  // exception would tell the caller they had not been taken.
  const bool onDisk = co_await tables->actionQueue().kept();
  if (!onDisk && store)
    log().add(kTill, QStringLiteral("the payments kept could not be written to disk; they are sent from memory"),
              QString::number(settlements.size()) + QStringLiteral(" order(s)"), LogLevel::error);
}

// The id must pass through the same `segment` call as in `queueSettlements`, or an id that it
// alters would not be found.
bool TillJourney::settlementQueued(const QString& orderId) {
  return till_.tables() && till_.tables()->actionQueue().paymentQueued(TablesContext::segment(orderId));
}

QCoro::Task<> TillJourney::setStatus(Order order, QString status, StatusChange change) {
  TerminalState* feed = till_.feed();
  if (!feed) throw NoFeed();
  co_await feed->setStatus(std::move(order), std::move(status), std::move(change));
}

QCoro::Task<std::optional<Order>> TillJourney::changeService(Order order, std::optional<QString> by, bool toTable,
                                                             QString table, std::optional<QString> reason) {
  TerminalState* feed = till_.feed();
  if (!feed) throw NoFeed();
  std::optional<Order> updated =
      co_await feed->changeService(std::move(order), std::move(by), toTable, std::move(table), std::move(reason));
  co_return updated;
}

QCoro::Task<> TillJourney::seatOrder(Order order, QString table) {
  TablesState* tables = till_.tables();
  if (!tables) throw NoStore();
  co_await tables->seatOrder(std::move(order), std::move(table));
}

// Having no store counts as no table picked, so the caller gets an empty answer here and not the
// exception `seatOrder` throws.
QCoro::Task<std::optional<QString>> TillJourney::pickTable(QString note, QString title) {
  TablesState* tables = till_.tables();
  if (!tables) co_return std::nullopt;
  std::optional<QString> table = co_await tables->moves().pickTable(std::move(note), std::move(title));
  co_return table;
}

QCoro::Task<> TillJourney::markCollected(Order order, std::optional<QString> note) {
  TablesState* tables = till_.tables();
  if (!tables) throw NoStore();
  co_await tables->markCollected(std::move(order), std::move(note));
}

QCoro::Task<bool> TillJourney::refundCard(Order order, QString amountText, QString label, double amount) {
  TerminalState* feed = till_.feed();
  if (!feed) throw NoFeed();
  // The card refund flow: its progress, signature and failure dialogs over the till's screen.
  auto machine = std::make_shared<refunds::FeedRefundMachine>(feed);
  // Both helpers are shared pointers passed to the flow, while this coroutine also holds them
  // until the flow has answered.
  auto asks = std::make_shared<refunds::QmlRefundAsks>(till_.screen());
  const bool refunded = co_await refunds::runCardRefund(machine, asks, log(), order.id, amountText, label, amount);
  co_return refunded;
}

// Returns at once, with printing carried on as a detached task. The bill and the name are taken by
// value and moved into that task because the caller's own may be gone before it ends. A failure
// reaches only the log, as a warning.
void TillJourney::printSlip(Order bill, QString servedBy) {
  const TillSaleServices& s = till_.services().sales;
  // The slip goes to the till's own roll and nowhere else, and the context below dereferences that
  // pointer, so this check must stay ahead of it.
  if (!s.ownRoll) return;
  const FeedServices& f = till_.services().feed.feed;
  OrderSlipContext context{till_.session(), f.brand, &till_.printers(), *s.ownRoll, f.star, f.log, f.clock, s.ledger};
  runDetached(printOrderSlip(context, std::move(bill), std::move(servedBy)), QPointer<DevLog>(&f.log),
              QStringLiteral("print"), QStringLiteral("printing the customer's slip"), LogLevel::warn);
}

void TillJourney::addToTakeaway(Order order) {
  // Stored before the signal goes out, because a directly connected listener may call `open` at
  // once and needs the order to be there. A second request before then replaces the first.
  adding_ = order;
  Q_EMIT addItemsAsked(order.id);
}

// Uses up the order kept by `addToTakeaway`: it is copied into the register's inputs and then
// cleared, so a second call returns null until another order is asked for. When the sales part is
// not there the order stays kept. The tab id and the order-only flag have no effect here.
QObject* TillJourney::open(QQuickItem* screen, const QString&, bool) {
  TillSales* sales = till_.sales();
  if (!sales || !adding_) return nullptr;
  RegisterInputs inputs;
  inputs.addingTo = adding_;
  adding_.reset();
  return sales->registers().openFor(screen, std::move(inputs));
}

QList<Order> TillJourney::awaitingCollection() {
  return till_.tables() ? till_.tables()->awaitingCollection() : QList<Order>{};
}

// Empty without a table store, as is the awaiting list, which leaves `find` with the feed alone to
// search.
QList<Order> TillJourney::collectedToday() {
  return till_.tables() ? till_.tables()->collectedToday() : QList<Order>{};
}

qsizetype TillJourney::collectedTodayGroups() {
  return till_.tables() ? till_.tables()->collectedTodayGroups() : 0;
}

std::optional<QString> TillJourney::takeActionAlert() {
  TablesState* tables = till_.tables();
  if (!tables || tables->actionAlertText().isEmpty()) return std::nullopt;
  const QString text = tables->actionAlertText();
  // Cleared after this build: the store notifies again, and the next build finds no alert.
  QMetaObject::invokeMethod(tables, [tables] { tables->clearActionAlert(); }, Qt::QueuedConnection);
  return text;
}

void TillJourney::webArrivalsSeen() {
  if (TerminalState* feed = till_.feed()) feed->webArrivalsSeen();
}

QCoro::Task<> TillJourney::refreshShelf() {
  if (TablesState* tables = till_.tables()) co_await tables->refresh();
}

// Builds the receipt that `star`, `ownRoll` and `counter` all print, marked as a reprint and
// stamped with the time of the request.
QCoro::Task<Receipt> TillJourney::reprintOf(Order order) {
  const FeedServices& f = till_.services().feed.feed;
  OrderReceiptArgs args;
  args.reprint = true;
  const QDateTime at = f.clock.now();
  Receipt receipt = co_await receiptForOrder(till_.session(), f.brand, std::move(order), till_.services().sales.ledger,
                                             at, args);
  co_return receipt;
}

QCoro::Task<bool> TillJourney::star(Order order) {
  Receipt receipt = co_await reprintOf(std::move(order));
  const bool took = co_await till_.services().feed.feed.star.printReceipt(std::move(receipt));
  co_return took;
}

QCoro::Task<PrintResult> TillJourney::ownRoll(Order order) {
  ReceiptPrinter* roll = till_.services().sales.ownRoll;
  // Answered before the receipt is built, so a till without a roll does none of that work. The
  // caller gets a result to show and not an exception.
  if (!roll) co_return PrintResult(PrintOutcome::notSent, QStringLiteral("no receipt roll here"), true);
  Receipt receipt = co_await reprintOf(std::move(order));
  ReceiptPrintOptions options;
  options.width = till_.printers().ownRollWidth();
  options.ownRoll = true;
  const PrintResult r = co_await roll->print(std::move(receipt), options);
  co_return r;
}

bool TillJourney::printersConfigured() { return !till_.printers().printers().empty(); }

QCoro::Task<bool> TillJourney::counter(Order order) {
  Receipt receipt = co_await reprintOf(std::move(order));
  const QString station = QStringLiteral("counter");
  const bool took = co_await till_.printers().printFor(station, std::move(receipt));
  co_return took;
}

// Marks the receipt under both ids an order can carry, the client's and its own, so that either
// one finds the mark. An order without a client id contributes an empty string in the first place.
// Without a registry nothing is recorded.
void TillJourney::markPrinted(const Order& order) {
  if (lan::LanRegistry* registry = till_.services().feed.lan) {
    const QStringList ids{order.clientOrderId.value_or(QString()), order.id};
    markReceiptPrinted(*registry, now(), ids, true);
  }
}

QCoro::Task<PrintResult> TillJourney::kitchenTicket(Order order) {
  TerminalState* feed = till_.feed();
  // A missing feed is reported as a result that was not sent, unlike `setStatus`, which throws.
  if (!feed) co_return PrintResult(PrintOutcome::notSent, QStringLiteral("no order feed here"));
  const PrintResult r = co_await feed->printKitchen(std::move(order));
  co_return r;
}

}  // namespace tavrin
