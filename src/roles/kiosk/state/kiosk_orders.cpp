/*
 * Turns the basket, or the body of a held card sale, into one order JSON and carries it to
 * whichever route takes it. The body's clientOrderId ties the hub asks, the earned voucher, the
 * log lines and the queue entry together. Once a route has the order, its discounts are used up,
 * the held sale is let go and a slip goes out through `placed`, after which the basket may be
 * emptied. The queue, the local counter and the owed slip live in the preferences store and
 * outlast a restart, while the members describe the current placement and flush. At start the
 * queued count is right only after readQueuedCount.
 */
#include "roles/kiosk/state/kiosk_orders.h"

#include "core/domain/format.h"
#include "core/domain/json.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "lan/lan_wire.h"
#include "roles/kiosk/rules/kiosk_order.h"
#include "roles/kiosk/rules/order_body.h"
#include "roles/kiosk/state/kiosk_basket.h"
#include "session/device_session.h"
#include "tables/domain/tab_rules.h"

#include <QStringList>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cmath>

namespace tavrin::kiosk {

namespace {

const QString kOrder = QStringLiteral("order");

QString pounds(double amount) { return format::decimals2(amount); }

// Empty when the body is not an object or has no id. Such an order is never matched as a duplicate
// by `queued`, and flushOnce sends it straight over HTTP without asking the hub.
QString cidOf(const Json& body) { return body.is_object() ? jr::textOr(body, {"clientOrderId"}) : QString(); }

}  // namespace

KioskOrders::KioskOrders(KioskContext& context, KioskBasket& basket, KioskDiscounts& discounts)
    : KioskPart(context), basket_(basket), discounts_(discounts) {}

// Each call makes a fresh order id, so building the same basket twice gives two different orders.
// That is why placeOrder reuses a held sale's body instead of calling this again.
Json KioskOrders::basketAsOrder(const QString& name) const {
  PlacedBasket b;
  b.lines = basket_.lines();
  b.dineMode = basket_.dineMode();
  b.deviceName = c_.deviceName;
  b.customerId = discounts_.customerId();
  b.guestName = guestName(name, discounts_.firstName(), discounts_.cardAttached(), discounts_.loyaltyName());
  b.clientOrderId = newClientOrderId(c_.s.clock.nowMs());
  b.tradingDay = tradingDay(c_.s.clock.now());
  b.allergens = basket_.avoidAllergens();
  b.voucherCode = discounts_.voucherCode();
  b.voucherOff = discounts_.voucherOff();
  b.partnerPass = discounts_.partnerPass();
  b.rewardApplied = discounts_.rewardApplied();
  b.rewardLine = discounts_.loyaltyRewardWrapLine();
  b.loyaltyMemberId = discounts_.loyaltyMemberId();
  return kiosk::basketAsOrder(b);
}

// The voucher survives only while the id being placed is the one that earned it. Passing nullopt,
// or any other id, drops it, so it cannot end up on the next customer's slip.
void KioskOrders::setPlacing(const std::optional<QString>& cid) {
  placingCid_ = cid;
  if (cid != earnedFor_) {
    earnedVoucher_.reset();
    earnedFor_.reset();
  }
}

// Mixes the arguments with the payment and discount members placeOrder has set, and with the live
// basket and loyalty card. It must therefore run before the basket is cleared.
PlacedOrder KioskOrders::slipOf(const Json& body, const QString& callout, bool offline, const QString& orderId,
                                const QString& name) const {
  PlacedOrder p;
  p.body = body;
  p.callout = callout;
  p.offline = offline;
  p.orderId = orderId;
  p.name = name;
  p.discount = lastDiscount_;
  p.discountLabel = lastDiscountLabel_;
  p.paidBy = lastPaidBy_;
  p.paidAmount = paidAmount_;
  p.paidRef = paidRef_;
  // The voucher goes on the slip only if it was earned by this very body, since an order sent by
  // another route may follow one the hub took.
  if (earnedFor_ && *earnedFor_ == cidOf(body)) p.earnedVoucher = earnedVoucher_;
  p.printHere = !c_.payBeforeKitchen();
  p.lines = basket_.lines();
  p.dineMode = basket_.dineMode();
  p.cardAttached = discounts_.cardAttached();
  if (p.cardAttached) {
    p.rewardReady = discounts_.rewardReady();
    p.reward = discounts_.loyaltyReward();
    p.stamps = discounts_.stampsAfterEarn() ? discounts_.stampsAfterEarn() : std::optional<int>(discounts_.loyaltyStamps());
    p.stampTarget = discounts_.stampTarget();
  }
  return p;
}

// The signal goes out before the basket is cleared, so directly connected listeners still see the
// basket as it was ordered. When the kiosk takes payment before the kitchen, printHere is false
// and the basket is left alone here.
void KioskOrders::tell(PlacedOrder order) {
  const bool clear = order.printHere;
  if (!c_.disposed) Q_EMIT placed(order);
  if (clear) basket_.clearCart();
}

// Returns a result when the hub, the cloud or the offline queue has the order, and throws
// runtime_error when the API answers with a refusal. A refusal is thrown before the discounts are
// used up, the held sale released or a slip told, so the basket is still there afterwards.
QCoro::Task<PlacementResult> KioskOrders::placeOrder(QString name, std::optional<QString> paidRef,
                                                     std::optional<double> paidAmount) {
  const QString guest = capName(name.trimmed());
  // 1. What is being placed, for the log.
  QStringList what;
  // This sum is for the log and ignores discounts: two items at 3.50 and one at 2.00 log as £9.00.
  double sum = 0;
  for (const CartLine& line : basket_.lines()) {
    what << QStringLiteral("%1x ").arg(line.quantity) + line.name;
    sum += line.unitPrice() * line.quantity;
  }
  c_.s.log.add(kOrder,
               QStringLiteral("placing an order: %1 line(s), £").arg(basket_.lines().size()) + pounds(sum),
               what.join(QStringLiteral(" · ")));
  // 2. The held sale's order when the card was taken (or may have been), so its id stays; else a new one.
  std::optional<Json> held = heldPayload ? heldPayload() : std::nullopt;
  // A held body keeps its own id and contents. The slip still uses the name passed to this call,
  // so the two can differ.
  Json body = held ? *held : basketAsOrder(guest);
  // 3, 4. The amount for the hub and the paid fields.
  const double payable = kiosk::payable(basket_.cartTotal(), kiosk::totalDiscountOff(
                                                                 basket_.cartTotal(), discounts_.voucherOff(),
                                                                 discounts_.partnerDiscountOff(),
                                                                 discounts_.loyaltyRewardDiscount()));
  // An amount actually paid wins over the computed one: with 10.50 passed in, the hub gets 10.50
  // even if the basket now works out at 11.00.
  const double hubAmount = tabs::roundToPence(paidAmount.value_or(payable));
  // The body gets paid fields only when there is a card reference. A paidAmount without one
  // changes the hub amount and the slip, but not the body.
  if (paidRef) addPaidFields(body, *paidRef, paidAmount.value_or(payable), cardReceipt);
  const QString cid = cidOf(body);
  // 5. The order being placed.
  setPlacing(cid);
  // 6. What the slip says of the discounts and the payment.
  const double voucherOff = discounts_.voucherOff();
  const double partnerOff = discounts_.partnerDiscountOff();
  const double rewardOff = discounts_.loyaltyRewardDiscount();
  // Stored in members now, before the first wait, because slipOf reads them much later, when
  // usedUp may already have changed the live discounts.
  lastDiscount_ = kiosk::totalDiscountOff(basket_.cartTotal(), voucherOff, partnerOff, rewardOff);
  lastDiscountLabel_ = slipDiscountLabel(voucherOff, partnerOff, rewardOff, discounts_.partnerPass().has_value(),
                                         discounts_.partnerLabel());
  lastPaidBy_ = paidByOf(paidRef, rewardOff);
  paidRef_ = paidRef;
  paidAmount_ = paidAmount;
  // 7, 8. What the order takes of the discounts is used up only once the order is taken; a pass check under way
  // is made void now.
  const DiscountsTaken taken = discounts_.taking();
  discounts_.voidPartnerChecks();
  notify();

  // 10. The hub, asked twice.
  if (c_.hubConnected()) {
    // Both asks carry the same body and id, so they name one order even if the first arrived and
    // its answer was lost.
    bool took = co_await c_.scope(c_.hub->submitOrder(body, cid, hubAmount));
    // A hub that stands by for the acting one sends it back at once, and would again.
    const bool standingBy = !took && c_.hub && c_.hub->takeRefusal(cid) == QLatin1String(lan::kStandingByReason);
    if (!took && !standingBy) {
      co_await c_.scope(QCoro::sleepFor(std::chrono::milliseconds(c_.options.hubAgainMs)));
      // The link can drop during the pause, so the connection is checked again before the second
      // ask.
      if (c_.hubConnected()) {
        took = co_await c_.scope(c_.hub->submitOrder(body, cid, hubAmount));
        if (took) c_.s.log.add(kOrder, QStringLiteral("the hub took it on the second ask"), QStringLiteral("cid=") + cid);
      }
    }
    if (took) {
      c_.s.log.add(kOrder, QStringLiteral("the hub took it — the kitchen has it already"), QStringLiteral("cid=") + cid);
      // The hub pointer is checked again after the waits, because stopHubLink moves it out of the
      // context at once.
      QString callout = c_.hub ? c_.hub->takeCallout(cid) : QString();
      earnedVoucher_ = c_.hub ? c_.hub->takeVoucher(cid) : std::nullopt;
      earnedFor_ = cid;
      if (callout.isEmpty()) {
        // The kitchen has it: never queued or posted again; the customer is called by a local number.
        callout = co_await nextLocalNumber();
        c_.s.log.add(kOrder, QStringLiteral("the hub took it without a number — calling it ") + callout,
                     QStringLiteral("cid=") + cid);
      }
      // The same order holds on the cloud route: discounts, held sale, then the slip. Telling
      // comes last because it can empty the basket that slipOf copies.
      co_await c_.scope(discounts_.usedUp(taken, cid));
      if (releaseHeld) co_await c_.scope(releaseHeld(callout));
      tell(slipOf(body, callout, false, QString(), guest));
      co_return PlacementResult{callout, false, QString(), true};
    }
    c_.s.log.add(kOrder, QStringLiteral("the hub did not take it — going round by the cloud"),
                 QStringLiteral("cid=") + cid + QStringLiteral(", connected=") +
                     (c_.hubConnected() ? QStringLiteral("true") : QStringLiteral("false")),
                 LogLevel::warn);
  }

  // 11. The device API.
  HttpResponse answer;
  // C++ does not allow co_await inside a catch handler, so the failure text is kept here and the
  // queueing is done after the try block.
  std::optional<QString> unsent;
  try {
    answer = co_await c_.scope(c_.s.http.send(c_.request("POST", c_.writeBase() + QStringLiteral("/api/device/orders"),
                                                         body, c_.options.orderTimeoutMs)));
  } catch (const OwnerGone&) {
    // Listed before the general handler so that a closed scope ends the placement and is not taken
    // for a network failure.
    throw;
  } catch (const std::exception& e) {
    unsent = QString::fromUtf8(e.what());
  }
  if (unsent) {
    c_.s.log.add(kOrder, QStringLiteral("the order could not be sent — queued"),
                 QStringLiteral("cid=") + cid + QStringLiteral("  ") + *unsent, LogLevel::warn);
    // queueOffline stores the order, releases the held sale and tells the slip itself, so only the
    // discounts are left to settle here.
    const PlacementResult queuedResult = co_await queueOffline(body);
    co_await c_.scope(discounts_.usedUp(taken, cid));
    co_return queuedResult;
  }
  const std::optional<Json> json = answerObject(answer.body);
  // Only a send that throws leads to the queue. Any answer other than 200 or 201 is passed to the
  // caller as an error, with the server's message when it gives one.
  if (answer.status != 200 && answer.status != 201) {
    QString message = QStringLiteral("Order failed (%1)").arg(answer.status);
    if (std::optional<QString> m = answerMessage(json)) message = *m;
    c_.s.log.add(kOrder, QStringLiteral("the order was refused"),
                 QStringLiteral("cid=") + cid + QStringLiteral("  http=%1  ").arg(answer.status) + message,
                 LogLevel::warn);
    throw std::runtime_error(message.toStdString());
  }
  QString number;
  QString orderId;
  if (json) {
    if (const Json* order = jr::map(*json, {"order"})) {
      number = jr::textOr(*order, {"orderNumber"}).left(40);
      orderId = jr::textOr(*order, {"_id"}).left(80);
    }
  }
  // An accepted order without a number gives an empty callout; no local number is drawn on this
  // route.
  const QString callout = number.isEmpty() ? QString() : calloutOf(number);
  co_await c_.scope(discounts_.usedUp(taken, cid));
  if (releaseHeld) co_await c_.scope(releaseHeld(callout));
  tell(slipOf(body, callout, false, orderId, guest));
  co_return PlacementResult{callout, false, orderId, true};
}

// Read from the store on every call. queuedCount_ is the cached figure, and saveQueue and
// readQueuedCount keep it in step.
Json KioskOrders::queue() const { return c_.readList(kQueueKey); }

void KioskOrders::readQueuedCount() {
  queuedCount_ = int(queue().size());
  notify();
}

bool KioskOrders::queued(const QString& clientOrderId) const {
  if (clientOrderId.isEmpty()) return false;
  for (const Json& e : queue())
    if (cidOf(e) == clientOrderId) return true;
  return false;
}

// Neither waits for the write nor notifies; callers do what they need of both.
void KioskOrders::saveQueue(const Json& list) {
  c_.writeList(kQueueKey, list);
  queuedCount_ = int(list.size());
}

QCoro::Task<> KioskOrders::appendToQueue(Json body) {
  Json list = queue();
  const QString cid = cidOf(body);
  // There is no wait between reading the list and saving it, so a flush on the same thread cannot
  // slip in and have its result overwritten. A body whose id is already queued is not added twice.
  if (!queued(cid)) {
    list.push_back(std::move(body));
    saveQueue(list);
  }
  // The write lands whatever happens to the owner meanwhile (the store holds the list already).
  co_await c_.scope(c_.s.prefs.written());
}

QCoro::Task<QString> KioskOrders::nextLocalNumber() {
  std::int64_t counter = 0;
  if (const Json* raw = c_.s.prefs.value(kCounterKey)) {
    if (raw->is_number()) counter = jr::clampToInt64(raw->get<double>());
    else if (raw->is_string()) counter = QString::fromStdString(raw->get<std::string>()).toLongLong();
  }
  // A missing, negative or unreadable counter counts as 0, so the next number is 1; a stored 41,
  // as number or text, gives 42. The upper bound keeps the addition from overflowing.
  counter = std::clamp<std::int64_t>(counter, 0, 999'999'999) + 1;
  // Set before the wait, so a second call made meanwhile reads the raised counter and gets a
  // different number.
  c_.s.prefs.setInt(kCounterKey, counter);
  co_await c_.scope(c_.s.prefs.written());
  co_return localNumber(counter);
}

QCoro::Task<PlacementResult> KioskOrders::queueOffline(Json body) {
  // The order is written to the store before a number is drawn or the held sale released, so a
  // stop in between does not lose it.
  co_await appendToQueue(body);
  c_.s.log.add(kOrder, QStringLiteral("order queued to send later"),
               QStringLiteral("cid=") + cidOf(body) + QStringLiteral(", %1 in the queue").arg(queuedCount_));
  // The number first, so that the slip owed when the held sale goes carries it.
  const QString number = co_await nextLocalNumber();
  if (releaseHeld) co_await c_.scope(releaseHeld(number));
  QString name;
  if (const Json* guest = jr::map(body, {"guest"})) name = jr::textOr(*guest, {"name"});
  tell(slipOf(body, number, true, QString(), name));
  notify();
  // `accepted` is true for a queued order too; `offline` is what tells it apart from a delivered
  // one.
  co_return PlacementResult{number, true, QString(), true};
}

// printOwedSlipAtStart reads these keys back, possibly in a later run, so a renamed key has to
// change in both places.
Json KioskOrders::slipLines() const {
  Json lines = Json::array();
  for (const CartLine& line : basket_.lines()) {
    Json options = Json::array();
    for (const SelectedOption& o : line.options) options.push_back(o.toJson());
    lines.push_back(Json{{"key", jr::ss(line.key)}, {"foodItemId", jr::ss(line.foodItemId)},
                         {"name", jr::ss(line.name)}, {"basePrice", line.basePrice}, {"quantity", line.quantity},
                         {"options", std::move(options)}});
  }
  return lines;
}

// There is one record under one key, so a new owed slip replaces an earlier one. The dine mode
// comes from the basket as it is now, even when `lines` is passed in.
void KioskOrders::oweSlip(const Json& body, const QString& callout, const QString& name, const Json* lines) {
  Json record = Json::object();
  record["body"] = body;
  record["callout"] = jr::ss(callout);
  record["name"] = jr::ss(name);
  record["lines"] = lines && lines->is_array() ? *lines : slipLines();
  record["eatIn"] = basket_.dineMode() == DineMode::eatIn;
  record["starts"] = 0;
  c_.s.prefs.setString(kSlipOwedKey, QString::fromStdString(record.dump()));
}

std::optional<Json> KioskOrders::owedSlip() const { return c_.readObject(kSlipOwedKey); }

QCoro::Task<> KioskOrders::forgetOwedSlip() {
  if (!c_.s.prefs.value(kSlipOwedKey)) co_return;
  c_.s.prefs.remove(kSlipOwedKey);
  co_await c_.scope(c_.s.prefs.written());
}

QCoro::Task<> KioskOrders::printOwedSlipAtStart() {
  std::optional<Json> record = owedSlip();
  if (!record) {
    // An unreadable record is let go.
    co_await forgetOwedSlip();
    co_return;
  }
  const Json* body = jr::map(*record, {"body"});
  const QString cid = body ? cidOf(*body) : QString();
  // A missing `starts` counts as 0. With no printer set, a record that has a body stays for a
  // later start; with one set, a record already tried or lacking a body is dropped.
  if (jr::numberLoose(*record, {"starts"}).value_or(0) >= 1 || !body || !printOwedSlip) {
    if (printOwedSlip)
      c_.s.log.add(kOrder, QStringLiteral("a slip owed by an earlier run was tried at a start already — not printed again"),
                   QStringLiteral("cid=") + cid, LogLevel::warn);
    if (printOwedSlip || !body) co_await forgetOwedSlip();
    co_return;
  }
  PlacedOrder p;
  p.body = *body;
  p.callout = jr::textOr(*record, {"callout"});
  if (p.callout.isEmpty()) {
    p.callout = co_await nextLocalNumber();
    (*record)["callout"] = jr::ss(p.callout);
  }
  // Marked as tried before it prints: a stop during the print does not print it again and again.
  (*record)["starts"] = 1;
  c_.s.prefs.setString(kSlipOwedKey, QString::fromStdString(record->dump()));
  co_await c_.scope(c_.s.prefs.written());
  // Marked offline so that the slip prints at once. Discounts are not part of the record, so those
  // fields keep their defaults.
  p.offline = true;
  p.name = jr::textOr(*record, {"name"});
  p.dineMode = jr::trueOnly(*record, {"eatIn"}) ? DineMode::eatIn : DineMode::takeaway;
  if (jr::trueOnly(*body, {"alreadyPaid"})) p.paidBy = QStringLiteral("card");
  if (const Json* lines = jr::field(*record, "lines"); lines && lines->is_array()) {
    for (const Json& l : *lines) {
      CartLine line;
      line.key = jr::textOr(l, {"key"});
      line.foodItemId = jr::textOr(l, {"foodItemId"});
      line.name = jr::textOr(l, {"name"});
      line.basePrice = jr::numberLoose(l, {"basePrice"}).value_or(0);
      // Missing fields fall back rather than fail: quantity to 1, prices to 0, texts to empty.
      line.quantity = int(jr::numberLoose(l, {"quantity"}).value_or(1));
      if (const Json* options = jr::field(l, "options"); options && options->is_array())
        for (const Json& o : *options)
          line.options.append(SelectedOption{jr::textOr(o, {"optionName"}), jr::textOr(o, {"value"}),
                                             jr::numberLoose(o, {"price"}).value_or(0), jr::trueOnly(o, {"none"})});
      p.lines.append(std::move(line));
    }
  }
  c_.s.log.add(kOrder, QStringLiteral("the last run stopped before a paid order's slip printed — printing it now"),
               QStringLiteral("cid=") + cid + QStringLiteral(", ") + p.callout, LogLevel::warn);
  // If printing throws, the record stays with `starts` at 1, and the next start drops it instead
  // of printing.
  co_await c_.scope(printOwedSlip(std::move(p)));
  co_await forgetOwedSlip();
}

QCoro::Task<> KioskOrders::flushQueue() {
  // Calls made during a flush fold into one further pass: three of them set the same flag and
  // cause one repeat, not three.
  if (flushing_) {
    flushAgain_ = true;
    co_return;
  }
  flushing_ = true;
  // No guard object: its destructor would reach into a state that may have gone when the task ends.
  try {
    do {
      flushAgain_ = false;
      co_await flushOnce();
    } while (flushAgain_ && !c_.disposed);
  } catch (const OwnerGone&) {
    // Leaves without touching a member, since the owner may already be gone.
    throw;
  } catch (...) {
    // Without this reset, every later flush would see one still running and return at once.
    flushing_ = false;
    throw;
  }
  flushing_ = false;
}

// Works through a snapshot and rewrites the stored queue only at the end. If the run stops midway,
// entries already delivered are offered again next time, where a 409 counts as delivered.
QCoro::Task<> KioskOrders::flushOnce() {
  const Json entries = queue();
  if (entries.empty() || !c_.hasToken()) co_return;
  ++flushes_;
  // Kept as text because the queue is read afresh at the end and its entries are matched by
  // content, not by position.
  std::vector<std::string> done;  // the entries that leave the queue, as written
  for (const Json& entry : entries) {
    const QString cid = cidOf(entry);
    if (c_.hubConnected() && !cid.isEmpty()) {
      if (co_await c_.scope(c_.hub->submitOrder(entry, cid))) {
        done.push_back(entry.dump());
        continue;
      }
    }
    // Looked up for every entry, as the hub's server may come or go during the waits.
    const QString base = c_.hubServerBase().value_or(c_.cloudBase());
    int status = 0;
    std::optional<Json> answer;
    try {
      const HttpResponse r = co_await c_.scope(c_.s.http.send(
          c_.request("POST", base + QStringLiteral("/api/device/orders"), entry, c_.options.orderTimeoutMs)));
      status = r.status;
      answer = answerObject(r.body);
    } catch (const OwnerGone&) {
      throw;
    } catch (const std::exception&) {
      continue;  // kept for the next flush
    }
    // Delivered, or the record already has it.
    if ((status >= 200 && status < 300) || status == 409) {
      done.push_back(entry.dump());
      continue;
    }
    // Kept: the device is not let in just now, the server was slow or busy, or it failed.
    if (status == 401 || status == 403 || status == 408 || status == 429 || status >= 500 || status < 200) continue;
    // Refused for good: it leaves the queue, and the staff hear of it.
    done.push_back(entry.dump());
    const QString message = answerMessage(answer).value_or(QString());
    const QString detail = QStringLiteral("cid=") + cid + QStringLiteral("  http=%1  ").arg(status) + message;
    // A sale whose card result is unconfirmed is logged as paid, because the customer's money may
    // have been taken.
    const bool paid = jr::trueOnly(entry, {"alreadyPaid"}) || jr::map(entry, {"cardUnconfirmed"});
    if (paid) {
      double amount = 0;
      QString ref;
      if (const Json* payment = jr::map(entry, {"payment"})) amount = jr::numberLoose(*payment, {"amount"}).value_or(0);
      if (const Json* unconfirmed = jr::map(entry, {"cardUnconfirmed"})) {
        // The unconfirmed amount wins over the payment's: 10.50 in `payment` and 12.00 here log as
        // £12.00. For the reference, the entry's own cardRef comes first and this one is the
        // fallback.
        amount = jr::numberLoose(*unconfirmed, {"amount"}).value_or(amount);
        ref = jr::textOr(*unconfirmed, {"ref"});
      }
      ref = jr::textOr(entry, {"cardRef"}, ref);
      c_.s.log.add(kOrder,
                   QStringLiteral("A PAID ORDER WAS REFUSED — £") + pounds(amount) + QStringLiteral(" card ref ") +
                       (ref.isEmpty() ? QStringLiteral("-") : ref) + QStringLiteral("; settle it with the customer"),
                   detail, LogLevel::error);
    } else {
      c_.s.log.add(kOrder, QStringLiteral("a queued order was refused and dropped"), detail, LogLevel::error);
    }
  }
  // What was queued meanwhile stays: only the entries handled here leave, in their order.
  Json kept = Json::array();
  // Each match uses up one item of `done`, so of two identical entries with one delivered, one
  // stays. With A and B in the snapshot, A delivered and C added meanwhile, B and C remain.
  for (const Json& entry : queue()) {
    auto it = std::find(done.begin(), done.end(), entry.dump());
    if (it != done.end())
      done.erase(it);
    else
      kept.push_back(entry);
  }
  saveQueue(kept);
  co_await c_.scope(c_.s.prefs.written());
  notify();
}

void KioskOrders::startHubLink() {
  // Does nothing if a link exists, so repeated calls are harmless; it also needs a link factory, a
  // token and a session.
  if (c_.hub || !c_.s.hubLink || !c_.hasToken() || !c_.session) return;
  const Json identity{{"name", jr::ss(c_.deviceName)}, {"role", "kiosk"}, {"station", ""}};
  // This callback and the next capture `this`, so the link must not call them once this object is
  // gone.
  auto onMessage = [this](const Json& m) {
    if (onHubMessage) onHubMessage(m);
  };
  // Gives the link a reason why the kiosk is occupied, a held sale before waiting orders, or
  // nullopt when neither applies. It relies on the cached count, which `load` reads before
  // starting the link.
  auto busy = [this]() -> std::optional<QString> {
    if (holdsSale && holdsSale()) return QStringLiteral("a customer is at the card machine");
    if (queuedCount_ > 0) return QStringLiteral("%1 order(s) still to send").arg(queuedCount_);
    return std::nullopt;
  };
  c_.hub = c_.s.hubLink(identity, onMessage, busy);
  if (!c_.hub) return;
  // The branch is handed over before start is called; start itself then runs in the background.
  c_.hub->setBranch(c_.session->fields().branchKey, c_.session->branchSubdomain());
  c_.spawn(c_.hub->start(c_.session->masterUrl(), c_.session->standbyUrl()), "hub link start");
}

void KioskOrders::followHub() {
  // The session must already name the new master when this is called. If it names none, the link
  // stays where it is.
  if (!c_.hub || !c_.session) return;
  if (const std::optional<QString> master = c_.session->masterUrl())
    c_.spawn(c_.hub->retarget(*master), "following the shop's hub");
}

QCoro::Task<> KioskOrders::stopHubLink() {
  if (!c_.hub) co_return;
  // Taking ownership empties c_.hub at once, so other code sees no hub and a second call returns
  // early, while this local keeps the client alive until it has stopped.
  std::unique_ptr<lan::MasterClient> hub = std::move(c_.hub);
  // Awaited without the scope on purpose: `dispose` closes the scope before it spawns this, and
  // the stop still has to run. No member is touched afterwards.
  co_await hub->stop();
}

}  // namespace tavrin::kiosk
