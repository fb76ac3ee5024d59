/*
 * Takes a basket through a card sale while held_ mirrors one JSON record in the preferences store.
 * The usual path is holdSaleForPayment, startCardPaymentForAmount, watchTerminal until it reports
 * paid, markHeldSalePaid, then placement or queuePaidSale, and last releaseHeldSale. A machine
 * that gives no answer leads to placeUnconfirmedSale instead, and recoverHeldSale settles a record
 * left by an earlier run. Changes are made to held_ in memory first and then stored by writeHeld.
 */
#include "roles/kiosk/state/kiosk_card_sale.h"

#include "core/domain/format.h"
#include "core/domain/json.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "session/device_session.h"
#include "tables/domain/tab_rules.h"

namespace tavrin::kiosk {

namespace {

const QString kOrder = QStringLiteral("order");
const QString kPay = QStringLiteral("pay");

QString pounds(double amount) { return format::decimals2(amount); }
// No zone or offset is written, so the text reads as the clock's own wall time.
QString localIso(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// A payload carrying this object under "cardUnconfirmed" is no longer rebuilt by refreshHeldSale,
// and payloadToPlace hands it out although it is not paid.
Json unconfirmedOf(double amount, const QString& terminalId, const QString& at, const QString& device,
                   const QString& ref) {
  Json j = Json::object();
  j["amount"] = tabs::roundToPence(amount);
  j["terminalId"] = jr::ss(terminalId);
  j["at"] = jr::ss(at);
  j["device"] = jr::ss(device);
  j["ref"] = jr::ss(ref);
  return j;
}

}  // namespace

// The terminal gets callbacks for the address, token, terminal id and headers, so a change in the
// session is seen at the next call. They capture the context by reference, so it has to outlive
// this object.
KioskCardSale::KioskCardSale(KioskContext& context, KioskOrders& orders)
    : KioskPart(context),
      orders_(orders),
      terminal_(context.s.http, context.s.log, context.s.clock, [&context] { return context.apiBase(); },
                TerminalDevice{[&context] { return context.deviceToken; },
                               [&context] { return context.session ? context.session->terminalId() : QString(); },
                               [&context]() -> QCoro::Task<> {
                                 if (context.session) co_await context.scope(context.session->refreshMaster());
                               },
                               QStringLiteral("kiosk"), [&context] { return context.headers(); }},
                TerminalSaleTimings{context.options.saleTimeoutMs, context.options.statusTimeoutMs,
                                    context.options.cancelTimeoutMs}) {}

// Empty when nothing is held or the record has no payload object.
QString KioskCardSale::heldCid() const {
  if (!held_) return {};
  if (const Json* payload = jr::map(*held_, {"payload"})) return jr::textOr(*payload, {"clientOrderId"});
  return {};
}

// Stores whatever held_ is now: a value replaces the record, none removes the key. Callers
// therefore change or reset held_ first and then await this.
QCoro::Task<> KioskCardSale::writeHeld() {
  if (held_)
    c_.s.prefs.setString(kHeldKey, QString::fromStdString(held_->dump()));
  else
    c_.s.prefs.remove(kHeldKey);
  // The write lands whatever happens to the state meanwhile (the store holds the record already).
  co_await c_.scope(c_.s.prefs.written());
}

QCoro::Task<> KioskCardSale::holdSaleForPayment(QString name, double total) {
  // Trimmed before the cut, so leading spaces do not use up the 40 characters.
  const QString guest = name.trimmed().left(40);
  Json payload = orders_.basketAsOrder(guest);
  Json sale = Json::object();
  sale["payload"] = payload;
  sale["total"] = tabs::roundToPence(total);
  sale["name"] = jr::ss(guest);
  sale["at"] = jr::ss(localIso(c_.s.clock.now()));
  sale["paid"] = false;
  // The basket as its slip shows it, for a slip owed after a stop.
  sale["lines"] = orders_.slipLines();
  // Replaces whatever was held before, so a paid sale has to be queued or released before a new
  // one is held.
  held_ = std::move(sale);
  co_await writeHeld();
  c_.s.log.add(kOrder, QStringLiteral("basket held on disk before the card is offered"),
               QStringLiteral("cid=") + heldCid() + QStringLiteral(", £") + pounds(total));
  notify();
}

QCoro::Task<> KioskCardSale::refreshHeldSale(double total) {
  // A paid or possibly paid order must stay as it was when the card was offered; later basket
  // changes may not reach it.
  if (!held_ || jr::trueOnly(*held_, {"paid"})) co_return;
  const Json* payload = jr::map(*held_, {"payload"});
  if (!payload || jr::map(*payload, {"cardUnconfirmed"})) co_return;
  const QString cid = jr::textOr(*payload, {"clientOrderId"});
  Json fresh = orders_.basketAsOrder(jr::textOr(*held_, {"name"}));
  // The rebuilt order takes the held id back, so the machine, the record and the later placement
  // go on naming the same order.
  fresh["clientOrderId"] = jr::ss(cid);
  (*held_)["payload"] = std::move(fresh);
  (*held_)["total"] = tabs::roundToPence(total);
  (*held_)["lines"] = orders_.slipLines();
  co_await writeHeld();
}

QCoro::Task<SaleStart> KioskCardSale::startCardPaymentForAmount(double amount) {
  // The held order matches what the machine is asked for before it is asked.
  co_await refreshHeldSale(amount);
  const TerminalStart started =
      co_await c_.scope(terminal_.start(c_.currency, tabs::roundToPence(amount), heldCid()));
  if (!started.at) {
    // Two errors pass through as they are and any other is narrowed to offline or would not start,
    // which keeps the screens to four codes. A start with neither handle nor error text is read as
    // "pay_would_not_start".
    const QString error = started.error.value_or(QStringLiteral("pay_would_not_start"));
    if (error == QLatin1String("pay_no_terminal") || error == QLatin1String("pay_unreachable"))
      co_return SaleStart{std::nullopt, error};
    co_return SaleStart{std::nullopt, terminal_sale::looksOffline(error) ? QStringLiteral("pay_terminal_offline")
                                                                         : QStringLiteral("pay_would_not_start")};
  }
  // The machine's handle is on disk before its progress is asked, so that a stop now can still ask it.
  if (held_) {
    (*held_)["terminalAt"] = jr::ss(*started.at);
    co_await writeHeld();
  }
  co_return SaleStart{started.at, std::nullopt};
}

QCoro::Task<SaleWatch> KioskCardSale::watchTerminal(QString at) {
  const std::optional<TerminalPoll> p = co_await c_.scope(terminal_.poll(at));
  SaleWatch w;
  // An unreadable poll returns everything empty, while a sale still running at least carries the
  // text the machine is showing.
  if (!p) co_return w;
  w.showing = p->showing;
  if (!p->finished) co_return w;
  // Set only once the sale is over, so false here is a definite no and not a sale still waiting.
  w.paid = p->ok;
  w.receipt = p->receipt;
  w.ref = p->ref;
  w.result = p->result;
  co_return w;
}

// Leaves held_ alone, since asking for a cancel does not prove that no money was taken.
QCoro::Task<> KioskCardSale::cancelTerminal(QString at) { co_await c_.scope(terminal_.cancel(at)); }

// The charged amount is kept apart from "total", and paidPayload reports this one. Does nothing
// when no sale is held; queuePaidSale then finds no paid record.
QCoro::Task<> KioskCardSale::markHeldSalePaid(QString ref, double amount) {
  if (!held_) co_return;
  (*held_)["paid"] = true;
  (*held_)["ref"] = jr::ss(ref);
  (*held_)["amount"] = tabs::roundToPence(amount);
  (*held_)["paidAt"] = jr::ss(localIso(c_.s.clock.now()));
  co_await writeHeld();
  c_.s.log.add(kOrder, QStringLiteral("paid — written down before the order is sent"),
               QStringLiteral("ref=") + ref + QStringLiteral(", £") + pounds(amount));
  notify();
}

// Works on a copy, so the held payload itself stays without payment fields. A held ref "R1" with
// amount 12.5 gives "cardRef" and "providerRef" "R1" and a payment amount of 12.5; a missing
// amount becomes 0.
Json KioskCardSale::paidPayload() const {
  Json payload = held_ ? jr::map(*held_, {"payload"}) ? *jr::map(*held_, {"payload"}) : Json::object() : Json::object();
  const QString ref = held_ ? jr::textOr(*held_, {"ref"}) : QString();
  double amount = 0;
  if (held_) amount = jr::numberLoose(*held_, {"amount"}).value_or(0);
  payload["paymentMethod"] = "card_online";
  payload["alreadyPaid"] = true;
  payload["cardRef"] = jr::ss(ref);
  payload["payment"] = Json{{"method", "card"}, {"amount", tabs::roundToPence(amount)}, {"provider", "dojo"},
                            {"providerRef", jr::ss(ref)}};
  return payload;
}

std::optional<Json> KioskCardSale::payloadToPlace() const {
  if (!held_) return std::nullopt;
  const Json* payload = jr::map(*held_, {"payload"});
  if (!payload) return std::nullopt;
  // An unpaid sale without the mark gives none, so a basket still waiting for its card cannot be
  // placed from here.
  if (jr::trueOnly(*held_, {"paid"}) || jr::map(*payload, {"cardUnconfirmed"})) return *payload;
  return std::nullopt;
}

QCoro::Task<PlacementResult> KioskCardSale::queuePaidSale() {
  if (held_ && jr::trueOnly(*held_, {"paid"})) {
    c_.s.log.add(kOrder, QStringLiteral("the order would not send and the money is in — queueing it"),
                 QStringLiteral("cid=") + heldCid() + QStringLiteral(", £") +
                     pounds(jr::numberLoose(*held_, {"amount"}).value_or(0)),
                 LogLevel::warn);
    co_return co_await orders_.queueOffline(paidPayload());
  }
  // Without a paid record there is no order body to queue. The customer still gets a local number
  // to be called by, and the error line tells the staff to match it with the money.
  const QString number = co_await orders_.nextLocalNumber();
  c_.s.log.add(kOrder,
               QStringLiteral("A PAID SALE HAS NO ORDER. Money taken, nothing to queue — called ") + number +
                   QStringLiteral(" at the counter"),
               QStringLiteral("held=") + (held_ ? QStringLiteral("unpaid") : QStringLiteral("missing")),
               LogLevel::error);
  co_return PlacementResult{number, true, QString(), false};
}

// Marks the held order as possibly paid, stores it, then tries to place it; a placement that
// throws or brings no number ends in the offline queue.
QCoro::Task<PlacementResult> KioskCardSale::placeUnconfirmedSale(QString name, QString ref, double amount) {
  const QString guest = name.trimmed().left(40);
  if (!held_) {
    Json sale = Json::object();
    sale["payload"] = orders_.basketAsOrder(guest);
    sale["total"] = tabs::roundToPence(amount);
    sale["name"] = jr::ss(guest);
    sale["at"] = jr::ss(localIso(c_.s.clock.now()));
    sale["paid"] = false;
    held_ = std::move(sale);
  }
  // operator[] adds a null payload when the key is absent, and the check below then fills it from
  // the basket.
  Json& payload = (*held_)["payload"];
  if (!payload.is_object()) payload = orders_.basketAsOrder(guest);
  // The order goes out as owed, so any field claiming payment is removed and only
  // "cardUnconfirmed" speaks of the card.
  payload["paymentMethod"] = "pay_at_counter";
  payload.erase("alreadyPaid");
  payload.erase("cardRef");
  payload.erase("payment");
  payload["cardUnconfirmed"] = unconfirmedOf(amount, c_.session ? c_.session->terminalId().trimmed() : QString(), jr::textOr(*held_, {"at"}), c_.deviceName, ref);
  co_await writeHeld();
  const QString cid = heldCid();
  c_.s.log.add(kOrder,
               QStringLiteral("the card machine never answered — sending the basket to the counter as owed, marked "
                              "\"card may have been taken\""),
               QStringLiteral("cid=") + cid + QStringLiteral(", £") + pounds(amount) + QStringLiteral(", ref=") + ref,
               LogLevel::warn);
  // Copied because the held record may change or go while the placement is awaited, and the queue
  // still needs this body if it fails.
  const Json copy = payload;
  PlacementResult result;
  bool failed = false;
  try {
    result = co_await orders_.placeOrder(guest, std::nullopt, std::nullopt);
  } catch (const OwnerGone&) {
    // Passed on rather than counted as a failed placement, which would go on to use this object
    // and the queue.
    throw;
  } catch (const std::exception&) {
    failed = true;
  }
  // An empty callout counts as a failure too, since the customer would have no number to collect
  // by.
  if (failed || result.callout.isEmpty()) co_return co_await orders_.queueOffline(copy);
  co_return result;
}

// The name and lines come from held_, so this has to run before held_ is reset.
void KioskCardSale::oweSlipOf(const Json& body, const QString& callout) {
  orders_.oweSlip(body, callout, held_ ? jr::textOr(*held_, {"name"}) : QString(),
                  held_ ? jr::field(*held_, "lines") : nullptr);
}

QCoro::Task<> KioskCardSale::releaseHeldSale(std::optional<QString> owedCallout) {
  if (owedCallout && held_) {
    // A paid sale's slip is built from paidPayload, so that it shows the payment. An unpaid sale
    // without the mark owes no slip, even when a callout is given.
    if (jr::trueOnly(*held_, {"paid"})) oweSlipOf(paidPayload(), *owedCallout);
    else if (std::optional<Json> payload = payloadToPlace()) oweSlipOf(*payload, *owedCallout);
  }
  held_.reset();
  co_await writeHeld();
  notify();
}

QCoro::Task<> KioskCardSale::releaseUnpaidHold() {
  // A paid sale stays held, because its record has still to become an order.
  if (held_ && !jr::trueOnly(*held_, {"paid"})) co_await releaseHeldSale();
}

void KioskCardSale::payScreenOpened() {
  ++payScreensOpen_;
  notify();
}

void KioskCardSale::payScreenClosed() {
  // A close without an open leaves 0; at -1 the next open would only bring the count to 0 and
  // saleAtMachine would miss it.
  payScreensOpen_ = std::max(0, payScreensOpen_ - 1);
  notify();
}

bool KioskCardSale::saleAtMachine() const {
  // A held but unpaid basket with no pay screen open does not count.
  return payScreensOpen_ > 0 || (held_ && jr::trueOnly(*held_, {"paid"}));
}

QCoro::Task<> KioskCardSale::recoverHeldSale() {
  const std::optional<Json> stored = c_.readObject(kHeldKey);
  if (!stored) co_return;
  held_ = *stored;
  const QString cid = heldCid();
  const double total = jr::numberLoose(*held_, {"total"}).value_or(0);
  const QString terminalAt = jr::textOr(*held_, {"terminalAt"});
  // Only an unpaid, unmarked sale with a handle can be asked about. A finished poll that is not ok
  // changes nothing here and falls through to the drop at the end.
  if (!jr::trueOnly(*held_, {"paid"}) && !terminalAt.isEmpty() && jr::map(*held_, {"payload"}) &&
      !jr::map(*jr::map(*held_, {"payload"}), {"cardUnconfirmed"})) {
    // The machine was asked for the money: it says once how that ended.
    const std::optional<TerminalPoll> p = co_await c_.scope(terminal_.poll(terminalAt));
    // The approval is stored first, and the paid branch further down then queues the order. The
    // held total serves as the amount, and the handle as the reference when the poll gives none.
    if (p && p->finished && p->ok) {
      (*held_)["paid"] = true;
      (*held_)["ref"] = jr::ss(p->ref.value_or(terminalAt));
      (*held_)["amount"] = tabs::roundToPence(total);
      (*held_)["paidAt"] = jr::ss(localIso(c_.s.clock.now()));
      co_await writeHeld();
      c_.s.log.add(kOrder, QStringLiteral("the card machine says the basket left at it was paid"),
                   QStringLiteral("cid=") + cid + QStringLiteral(", £") + pounds(total), LogLevel::warn);
    } else if (!p || !p->finished) {
      // No definite answer: the counter gets the order as owed, marked as possibly paid, and the staff decide.
      Json payload = *jr::map(*held_, {"payload"});
      payload["cardUnconfirmed"] = unconfirmedOf(total, c_.session ? c_.session->terminalId().trimmed() : QString(), jr::textOr(*held_, {"at"}), c_.deviceName, terminalAt);
      // Queued before the record is removed: a stop in between leaves the order in both places
      // rather than in neither.
      co_await orders_.appendToQueue(payload);
      oweSlipOf(payload, QString());
      held_.reset();
      co_await writeHeld();
      c_.s.log.add(kOrder,
                   QStringLiteral("the card machine could not say how the basket left at it ended — sent to the "
                                  "counter as owed, marked \"card may have been taken\""),
                   QStringLiteral("cid=") + cid + QStringLiteral(", £") + pounds(total), LogLevel::warn);
      notify();
      // Spawned and not awaited, so recovery ends without waiting for the sending.
      c_.spawn(orders_.flushQueue(), "queue flush");
      co_return;
    }
  }
  if (jr::trueOnly(*held_, {"paid"})) {
    co_await orders_.appendToQueue(paidPayload());
    // The record holds no collection number, so the slip is owed with an empty one. This too has
    // to come before the reset.
    oweSlipOf(paidPayload(), QString());
    c_.s.log.add(kOrder, QStringLiteral("a paid order survived the restart — sending it now"),
                 QStringLiteral("cid=") + cid + QStringLiteral(", £") + pounds(total) + QStringLiteral(", paid at ") +
                     jr::textOr(*held_, {"paidAt"}),
                 LogLevel::warn);
    held_.reset();
    co_await writeHeld();
    notify();
    c_.spawn(orders_.flushQueue(), "queue flush");
    co_return;
  }
  // Reached, for instance, by a declined sale or one stopped before the machine gave a handle.
  // Nothing is queued; the log keeps the amount and start time for the staff.
  c_.s.log.add(kOrder,
               QStringLiteral("a basket was at the card machine when this screen last stopped — check the terminal for £") +
                   pounds(total),
               QStringLiteral("started ") + jr::textOr(*held_, {"at"}) + QStringLiteral(", never confirmed paid"),
               LogLevel::warn);
  held_.reset();
  co_await writeHeld();
  notify();
}

}  // namespace tavrin::kiosk
