/*
 * Takes one order through its card payment: a sale is started at the machine, polled, and ends
 * approved, unconfirmed or paid elsewhere, or the customer leaves. handle_ is the sale being
 * watched, starting_ covers the time before there is one, and done_ is set by the first ending
 * before it waits, which shuts out the others. An ending prints the slip, clears the cart and then
 * emits finished(). open() comes first and works once; close() ends the waits made through scope_,
 * while detached work such as a cancel holds the state weakly and carries on.
 */
#include "roles/kiosk/pay/pay_screen_state.h"

#include "core/domain/json.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "roles/kiosk/pay/pay_rules.h"
#include "roles/kiosk/state/kiosk_state.h"

#include <QCoro/QCoroSignal>

#include <memory>

namespace tavrin {

using kiosk::KioskState;
using kiosk::PlacementResult;
using kiosk::SaleStart;
using kiosk::SaleWatch;

namespace {

const QString kChannel = QStringLiteral("kiosk");

// Opens once, by whichever comes first: the work it waits for or its time limit.
class Gate : public QObject {
  Q_OBJECT
 public:
  bool isOpen = false;
  void openNow() {
    // Whichever comes second finds the gate open, so opened() is sent once.
    if (isOpen) return;
    isOpen = true;
    Q_EMIT opened();
  }
 Q_SIGNALS:
  void opened();
};

// Anything but a list gives no lines. A line that is not a string is kept as its JSON text, so 12
// reads "12".
QVariantList receiptList(const Json& lines) {
  QVariantList out;
  if (!lines.is_array()) return out;
  for (const Json& line : lines) out.push_back(line.is_string() ? QString::fromStdString(line.get<std::string>())
                                                                : QString::fromStdString(line.dump()));
  return out;
}

}  // namespace

// Starts from the order's body and lets the placement's own values win; an empty name, payer or
// discount label leaves what the body gave.
KioskPlacedOrder kioskSlipOrderOf(const kiosk::PlacedOrder& placed) {
  KioskPlacedOrder order = KioskPlacedOrder::fromBody(placed.body, placed.lines, placed.callout);
  if (!placed.name.isEmpty()) order.customerName = placed.name;
  order.dineMode = placed.dineMode;
  if (!placed.paidBy.isEmpty()) {
    order.paid = true;
    order.paidBy = placed.paidBy;
  }
  order.discount = placed.discount;
  if (!placed.discountLabel.isEmpty()) order.discountLabel = placed.discountLabel;
  order.earnedVoucher = placed.earnedVoucher;
  if (placed.earnedVoucher) order.earnedFor = order.clientOrderId;
  if (placed.cardAttached) {
    KioskSlipCard card;
    card.ready = placed.rewardReady;
    card.reward = placed.reward;
    // An unknown count leaves the card's default.
    if (placed.stamps) card.stamps = *placed.stamps;
    card.target = placed.stampTarget;
    order.card = card;
  }
  return order;
}

PayScreenState::PayScreenState(QObject* parent) : QObject(parent) {
  connect(&poll_, &QTimer::timeout, this, &PayScreenState::pollTick);
  limit_.setSingleShot(true);
  // One timer serves two waits, the limit of a try and the short return after a cancelled sale;
  // the flag is read when it fires.
  connect(&limit_, &QTimer::timeout, this, [this] { limitFired(limitCancelled_); });
}

PayScreenState::~PayScreenState() { close(); }

void PayScreenState::open(QObject* state, QObject* slips, const QString& orderId, const QString& number,
                          const QString& name, double amount) {
  auto* kiosk = qobject_cast<KioskState*>(state);
  if (!kiosk) return;
  // Held weakly: once the slips object is gone, the print function does nothing.
  QPointer<KioskSlips> printer(qobject_cast<KioskSlips*>(slips));
  PaySlipPrinter print = [printer](KioskPlacedOrder order, bool always) -> QCoro::Task<> {
    if (printer) co_await printer->printSlip(std::move(order), always);
  };
  open(*kiosk, std::move(print), orderId, number, name, amount);
}

void PayScreenState::open(KioskState& state, PaySlipPrinter printSlip, const QString& orderId,
                          const QString& number, const QString& name, double amount) {
  // Nothing here resets closed_, so a second open(), or one after close(), is ignored.
  if (open_ || closed_) return;
  state_ = &state;
  printSlip_ = std::move(printSlip);
  orderId_ = orderId;
  number_ = number;
  name_ = name;
  amount_ = amount;
  open_ = true;
  state.payScreenOpened();
  state.onOrderPaid = [this](const QString& id, const QString& cid) { orderPaid(id, cid); };
  connect(&state, &KioskState::changed, this, &PayScreenState::changed);
  // What this screen's placement tells, for its slip.
  placedLink_ = connect(&state, &KioskState::placed, this, [this](const kiosk::PlacedOrder& placed) {
    // Placements told before an ending are not kept; without one, printSlip builds the slip from
    // the basket.
    if (done_) placed_ = placed;
  });
  // Started after the connections above, so that a payment told during the start is heard.
  run(startPayment(), "starting the card sale");
  // Runs from the start; pollTick lets the ticks pass until there is a handle.
  poll_.start(pollMs_);
  notify();
}

void PayScreenState::run(QCoro::Task<> task, const char* what) {
  runDetached(std::move(task), state_ ? QPointer<DevLog>(&state_->context().s.log) : QPointer<DevLog>(), kChannel,
              QString::fromLatin1(what));
}

double PayScreenState::due() const {
  // The basket's total, which follows its discounts, as long as there are lines; an empty basket
  // falls back on the amount given to open().
  if (state_ && !state_->lines().isEmpty()) return state_->payable();
  return amount_;
}

QString PayScreenState::currency() const { return state_ ? state_->context().currency : QStringLiteral("GBP"); }

QString PayScreenState::statusKey() const {
  // The screen's own message wins over the machine's word. With neither, the empty word reads
  // "pay_waiting".
  if (!message_.isEmpty()) return message_;
  return kiosk_pay::payLine(showing_);
}

// Empty while a sale is starting or at the machine and after an ending; discountName and
// discountOff follow it and then answer empty and 0. A partner pass comes before a voucher.
QString PayScreenState::discountKind() const {
  if (!state_ || done_ || starting_ || handle_ || state_->lines().isEmpty()) return {};
  if (state_->discounts().partnerPass()) return QStringLiteral("partner");
  if (state_->discounts().voucherCode()) return QStringLiteral("voucher");
  return QStringLiteral("button");
}

QString PayScreenState::discountName() const {
  if (!state_) return {};
  const QString kind = discountKind();
  if (kind == QLatin1String("partner")) return state_->discounts().partnerLabel();
  if (kind == QLatin1String("voucher")) return state_->discounts().voucherCode().value_or(QString());
  return {};
}

double PayScreenState::discountOff() const {
  if (!state_) return 0;
  const QString kind = discountKind();
  if (kind == QLatin1String("partner")) return state_->discounts().partnerDiscountOff();
  if (kind == QLatin1String("voucher")) return state_->discounts().voucherOff();
  return 0;
}

double PayScreenState::voucherOff() const { return state_ ? state_->discounts().voucherOff() : 0; }

void PayScreenState::armLimit(int ms, bool cancelled) {
  limit_.stop();
  limitCancelled_ = cancelled;
  limit_.start(ms);
}

void PayScreenState::cancelAtMachine(const QString& handle) {
  if (!state_) return;
  // The cancel goes to the machine whether or not the screen stays to hear its answer.
  QPointer<KioskState> state = state_;
  // State and handle are parameters, so they live in the coroutine's frame after the lambda itself
  // is gone.
  run([](QPointer<KioskState> state, QString handle) -> QCoro::Task<> {
        if (state) co_await state->cancelTerminal(std::move(handle));
      }(state, handle),
      "cancelling the card sale");
}

QCoro::Task<> PayScreenState::startPayment() {
  if (done_ || !state_) co_return;
  ++tries_;
  // Each try gets the full limit again, which also replaces a return still waiting after a
  // cancelled sale.
  armLimit(limitMs_, false);
  starting_ = true;
  notify();
  // Read once, so the held sale and the card machine get the same figure even if the basket
  // changes during the waits.
  const double amount = due();
  co_await scope_(state_->refreshHeldSale(amount));
  const SaleStart started = co_await scope_(state_->startCardPaymentForAmount(amount));
  starting_ = false;
  if (done_ || left_ || !open_) {
    // A finish came first (paid elsewhere), or the customer was sent on while the machine was still taking the
    // sale: the new sale is not wanted, and is not left waiting for a card at the machine.
    if (started.at) cancelAtMachine(*started.at);
    notify();
    co_return;
  }
  if (started.at)
    handle_ = *started.at;
  else
    message_ = started.error.value_or(QStringLiteral("pay_would_not_start"));
  notify();
}

void PayScreenState::tryAgain() {
  // Refused while a sale is starting or at the machine, so that two never run side by side.
  // startPayment counts the tries, the first one included.
  if (!open_ || done_ || starting_ || handle_ || tries_ >= kMaxTries) return;
  message_.clear();
  showing_.clear();
  run(startPayment(), "starting the card sale again");
}

void PayScreenState::back() {
  if (!open_ || done_) return;
  // A sale still being started has no handle to cancel yet; startPayment sees this flag when its
  // answer comes and cancels it then.
  left_ = true;
  if (handle_) {
    cancelAtMachine(*handle_);
    handle_.reset();
  }
  notify();
  Q_EMIT leave();
}

void PayScreenState::pollTick() {
  // One question at a time: a tick that falls during a slow answer is dropped, not queued.
  if (!open_ || done_ || inFlight_ || !handle_ || !state_) return;
  run(pollOnce(*handle_), "asking the card machine");
}

QCoro::Task<> PayScreenState::pollOnce(QString handle) {
  inFlight_ = true;
  notify();
  SaleWatch w;
  try {
    w = co_await scope_(state_->watchTerminal(handle));
  } catch (const OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    // A failed request counts as not yet known.
  }
  inFlight_ = false;
  // The sale may have been cancelled or replaced during the wait; an answer for another handle
  // must not change the present one.
  if (!open_ || done_ || handle_ != handle) {
    notify();
    co_return;
  }
  if (w.showing) showing_ = *w.showing;
  // `paid` has three states: unset means the machine is still busy, and the next tick asks again.
  if (!w.paid) {
    notify();
    co_return;
  }
  if (*w.paid) {
    co_await finishApproved(std::move(w));
    co_return;
  }
  const QString result = w.result.value_or(QString()).toUpper();
  // Not treated as a refusal: the order goes to the shop marked as unconfirmed, and no further try
  // is offered.
  if (result == QLatin1String("TIMED_OUT")) {
    co_await sendUnconfirmed();
    co_return;
  }
  if (result == QLatin1String("EXPIRED")) {
    handle_.reset();
    message_ = QStringLiteral("pay_timed_out_nothing");
  } else if (result == QLatin1String("CANCELLED") || result == QLatin1String("VOID")) {
    message_ = QStringLiteral("pay_cancelled_nothing");
    cancelAtMachine(handle);
    handle_.reset();
    // Leaves the screen by itself after this shorter wait, unless a new try sets the timer anew.
    armLimit(cancelledReturnMs_, true);
  } else {
    // Any other result is a refusal. Letting the handle go is what allows tryAgain.
    handle_.reset();
    message_ = tries_ < kMaxTries ? QStringLiteral("pay_refused_try_another") : QStringLiteral("pay_refused_go_counter");
  }
  notify();
}

QCoro::Task<> PayScreenState::earnWithin(double amount) {
  // The stamp is earned without holding the customer up: the screen goes on after the wait's limit and the earn
  // carries on by itself.
  QPointer<KioskState> state = state_;
  // Shared by the earning task and this wait, since the earning may outlast the wait and the
  // screen.
  auto gate = std::make_shared<Gate>();
  const QString cid = state_->orders().placingCid().value_or(QString());
  run([](QPointer<KioskState> state, QString cid, double amount, std::shared_ptr<Gate> gate) -> QCoro::Task<> {
        // Opens the gate from its destructor, so a return, an exception or a missing state all end
        // the wait.
        struct Opener {
          std::shared_ptr<Gate> gate;
          ~Opener() { gate->openNow(); }
        } opener{gate};
        if (state) co_await state->discounts().earnLoyaltyStamp(std::move(cid), amount);
      }(state, cid, amount, gate),
      "earning the loyalty stamp");
  // The task above starts at once and may already be finished; its signal would then have been
  // sent before anyone waited for it.
  if (gate->isOpen) co_return;
  QTimer limit;
  limit.setSingleShot(true);
  connect(&limit, &QTimer::timeout, gate.get(), &Gate::openNow);
  limit.start(stampWaitMs_);
  co_await scope_(qCoro(gate.get(), &Gate::opened));
}

QCoro::Task<> PayScreenState::printSlip(const QString& number, bool paid, bool unconfirmed, bool always) {
  if (!printSlip_ || !state_) co_return;
  // The placement's details come first. Without them the slip is built from the basket, which is
  // why the cart is cleared only after printing.
  KioskPlacedOrder order = placed_ ? kioskSlipOrderOf(*placed_)
                                   : KioskPlacedOrder::fromBody(state_->orders().basketAsOrder(name_),
                                                                state_->lines(), number);
  order.callout = number;
  // The name given to the screen wins over the order's, cut to 40 characters.
  if (!name_.trimmed().isEmpty()) order.customerName = name_.trimmed().left(40);
  order.dineMode = state_->dineMode();
  if (paid) order.paid = true;
  // Keeps a payer the placement already named.
  if (paid && order.paidBy.isEmpty()) order.paidBy = QStringLiteral("card");
  order.unconfirmed = unconfirmed;
  // Comes last, because the placement's details may have marked the order as paid.
  if (unconfirmed) order.paid = false;
  co_await scope_(printSlip_(std::move(order), always));
}

QVariantMap PayScreenState::doneArgs(const QString& number, bool offline, double amount, bool paid,
                                     bool unconfirmed, const Json& receipt) const {
  return QVariantMap{{QStringLiteral("number"), number},
                     {QStringLiteral("offline"), offline},
                     {QStringLiteral("amount"), amount},
                     {QStringLiteral("currency"), currency()},
                     {QStringLiteral("eatIn"), state_ && state_->dineMode() == kiosk::DineMode::eatIn},
                     {QStringLiteral("paid"), paid},
                     {QStringLiteral("cardUnconfirmed"), unconfirmed},
                     {QStringLiteral("cardReceipt"), receiptList(receipt)}};
}

QCoro::Task<> PayScreenState::finishApproved(SaleWatch watch) {
  // Set before the first wait, so that the limit, a poll or a payment told from elsewhere cannot
  // start a second ending.
  done_ = true;
  handle_.reset();
  poll_.stop();
  limit_.stop();
  notify();
  state_->setCardReceipt(watch.receipt);
  // Read while the basket still has its lines, then used for the held sale, the order, the stamp
  // and the last page.
  const double amount = due();
  const QString ref = watch.ref.value_or(QString());
  // The held sale is marked as paid before the order is sent, so the mark is there even if the
  // sending fails.
  co_await scope_(state_->markHeldSalePaid(ref, amount));
  PlacementResult result;
  bool failed = false;
  try {
    result = co_await scope_(state_->placeOrder(name_, ref, amount));
  } catch (const OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    failed = true;
    state_->context().s.log.add(kChannel, QStringLiteral("the paid order would not send — queueing it"),
                                QString::fromUtf8(e.what()), LogLevel::warn);
  }
  // Done here and not in the handler, because co_await is not permitted inside a catch block.
  if (failed) result = co_await scope_(state_->queuePaidSale());
  if (!open_) co_return;
  // No number means one of two things: an accepted order gets a local number, and one that was not
  // accepted is queued as a paid sale, which gives the result used from here on.
  if (result.callout.isEmpty()) {
    if (result.accepted) {
      // The shop has the order, only without a number: it is called by a local one, not sent again.
      result.callout = co_await scope_(state_->orders().nextLocalNumber());
    } else {
      result = co_await scope_(state_->queuePaidSale());
    }
  }
  co_await earnWithin(amount);
  co_await printSlip(result.callout, true, false, result.offline);
  co_await scope_(state_->slipPrinted());
  state_->clearCart();
  // Tested again, since the screen may have closed during the waits above.
  if (open_) Q_EMIT finished(doneArgs(result.callout, result.offline, amount, true, false, watch.receipt));
}

QCoro::Task<> PayScreenState::sendUnconfirmed() {
  if (done_ || !open_) co_return;
  done_ = true;
  poll_.stop();
  limit_.stop();
  message_ = QStringLiteral("pay_unconfirmed");
  // Copied before handle_ is emptied, because the order is placed with it.
  const QString handle = handle_.value_or(QString());
  handle_.reset();
  notify();
  const double amount = due();
  const PlacementResult result = co_await scope_(state_->placeUnconfirmedSale(name_, handle, amount));
  co_await printSlip(result.callout, false, true, true);
  co_await scope_(state_->slipPrinted());
  state_->clearCart();
  if (open_) Q_EMIT finished(doneArgs(result.callout, result.offline, amount, false, true, Json::array()));
}

void PayScreenState::orderPaid(const QString& orderId, const QString& clientOrderId) {
  if (!open_ || done_ || !state_) return;
  // An empty id never matches. If the order id does not fit, the client's id is compared with the
  // one in the held sale's payload.
  bool ours = !orderId.isEmpty() && orderId == orderId_;
  if (!ours && !clientOrderId.isEmpty() && state_->heldSale()) {
    if (const Json* payload = jr::map(*state_->heldSale(), {"payload"}))
      ours = jr::textOr(*payload, {"clientOrderId"}) == clientOrderId;
  }
  if (!ours) return;
  run(paidElsewhere(), "finishing a sale paid elsewhere");
}

// Places no order, as the shop has it already: only the stamp, the slip with the number given to
// open(), and the clearing remain.
QCoro::Task<> PayScreenState::paidElsewhere() {
  if (done_ || !open_) co_return;
  done_ = true;
  poll_.stop();
  limit_.stop();
  handle_.reset();
  notify();
  co_await earnWithin(due());
  co_await printSlip(number_, true, false, false);
  // Read before the cart is cleared, while the basket still gives the total.
  const double amount = due();
  state_->clearCart();
  // The shop has the order already: the held sale is not left for the next start to send again.
  QPointer<KioskState> state = state_;
  run([](QPointer<KioskState> state) -> QCoro::Task<> {
        if (state) co_await state->releaseHeldSale();
      }(state),
      "letting the held sale go");
  if (open_) Q_EMIT finished(doneArgs(number_, false, amount, true, false, Json::array()));
}

void PayScreenState::limitFired(bool cancelled) {
  if (!open_ || done_) return;
  if (cancelled) {
    // A handle here means a sale is being watched again, so the return after a cancel no longer
    // applies.
    if (!handle_) {
      left_ = true;
      Q_EMIT leave();
    }
    return;
  }
  // The limit of a try: as in back(), the flag makes a sale still being started cancel itself when
  // its answer comes.
  left_ = true;
  if (handle_) {
    cancelAtMachine(*handle_);
    handle_.reset();
  }
  notify();
  Q_EMIT toFirstPage();
}

void PayScreenState::close() {
  if (!open_ || closed_) return;
  closed_ = true;
  open_ = false;
  poll_.stop();
  limit_.stop();
  disconnect(placedLink_);
  if (state_) {
    state_->payScreenClosed();
    // The hold is released only when no ending has begun and no sale is starting or at the
    // machine; a sale that could still be paid keeps it.
    if (!done_ && !handle_ && !starting_) {
      QPointer<KioskState> state = state_;
      run([](QPointer<KioskState> state) -> QCoro::Task<> {
            if (state) co_await state->releaseUnpaidHold();
          }(state),
          "letting the unpaid held sale go");
    }
    // The function captures this screen, so it must not stay behind in the state, which may live
    // longer.
    state_->onOrderPaid = nullptr;
  }
  // Ends the waits still under way; the release started above does not go through this scope and
  // carries on.
  scope_.close();
}

}  // namespace tavrin

#include "pay_screen_state.moc"
