/*
 * Sets up one payment at the till from its inputs and turns screen actions into changes of the
 * bill or into longer flows. The constructor builds the core and the parts that share it, then
 * fills the bill in a fixed order: mode and service, paid plates, discounts, tip and pad. Quick
 * actions edit the bill state and emit `changed`, while charges, questions, scans and printing
 * start as coroutines through `run`. Closing sets the flag and the result, which `result()` hands
 * to the waiting opener. The destructor ends what still waits before it deletes the parts.
 */
#include "checkout/checkout_state.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "lan/lan_wait.h"
#include "payments/pending_takings.h"
#include "checkout/checkout_core.h"
#include "checkout/checkout_dialogs.h"
#include "checkout/checkout_rules.h"
#include "checkout/sale_book.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tavrin::checkout {

namespace {

// The split modes accepted from outside. An unknown start mode becomes "whole", and `switchMode`
// ignores a name that is not in this list.
const QStringList kModes{QStringLiteral("whole"), QStringLiteral("seat"), QStringLiteral("equal"),
                         QStringLiteral("item"), QStringLiteral("custom")};

// A number of a map, 0 when absent or not a number.
double numberIn(const Json& m, const char* key) {
  const Json* v = jr::field(m, key);
  if (!v || !v->is_number()) return 0;
  const double d = v->get<double>();
  // A value that is not finite also counts as 0, so it cannot spread into the discount sums.
  return std::isfinite(d) ? d : 0;
}

// A whole number of a map, -1 when absent or not a number.
int wholeIn(const Json& m, const char* key) {
  // -1 lies below any valid index, so the range check on paid plates drops an entry whose number
  // is missing.
  const Json* v = jr::field(m, key);
  if (!v || !v->is_number()) return -1;
  return jr::clampToInt(v->get<double>());
}

// A free coroutine with its token taken by value, so the text lives as long as the wait does. The
// wait goes through the core's scope, which the destructor closes.
QCoro::Task<> loadPartners(CheckoutCore* core, PartnerPasses* partners, std::optional<QString> token) {
  const QList<VenuePartner> list = co_await core->scope(partners->venuePartners(token));
  core->venuePartners = list;
}

}  // namespace

CheckoutState::CheckoutState(CheckoutInputs inputs, CheckoutServices services, QObject* parent) : QObject(parent) {
  // Read before `services` is moved into the core below. The core keeps a reference to the asker,
  // so an own one is held in `ownAsker_`, declared before `core_` and therefore destroyed after
  // it.
  CheckoutAsker* asker = services.asker;
  if (!asker) {
    ownAsker_ = std::make_unique<QmlCheckoutAsker>();
    asker = ownAsker_.get();
  }
  core_ = std::make_unique<CheckoutCore>(std::move(inputs), std::move(services), *asker, *this);
  CheckoutCore& c = *core_;
  // The parts take the core by reference, so they can only be made once it exists. They are raw
  // pointers that the destructor deletes.
  c.tenders = new Tenders(c);
  c.splits = new Splits(c);
  c.discounts = new Discounts(c);
  c.finisher = new Finisher(c);
  c.papers = new Papers(c);
  noticeTimer_.setSingleShot(true);
  connect(&noticeTimer_, &QTimer::timeout, this, [this] {
    notice_.clear();
    noticeError_ = false;
    Q_EMIT noticeChanged();
  });

  // Opening, in order.
  BillState& s = c.bill.s;
  s.mode = kModes.contains(c.in.startMode) ? c.in.startMode : QStringLiteral("whole");
  s.orderType = c.in.eatIn ? QStringLiteral("eatin") : QStringLiteral("takeaway");
  c.tableText = c.in.tableNumber.value_or(QString());
  // The service policy of this sale's door.
  const QString door = s.orderType == QLatin1String("eatin") ? QStringLiteral("dine-in") : QStringLiteral("collection");
  s.serviceRate = c.device.serviceChargeServices.contains(door) ? c.device.serviceChargeRate : 0;
  // A rate of 0 keeps service off even when the opener allows it; with a rate, the opener's flag
  // decides.
  s.serviceOn = s.serviceRate > 0 ? c.in.serviceAllowed : false;
  c.policyRead = true;

  if (c.sv.partners) run(loadPartners(&c, c.sv.partners, c.device.deviceToken), QStringLiteral("venue partners"));

  // Paid plates come first because the table discount below is spread over the plates still
  // unpaid.
  if (c.in.paidPlates.is_array()) {
    for (const Json& m : c.in.paidPlates) {
      if (!m.is_object()) continue;
      const int i = wholeIn(m, "i");
      const int u = wholeIn(m, "u");
      const QString n = jr::textOr(m, {"n"});
      if (i < 0 || i >= c.in.lines.size() || c.in.lines[i].name != n || u < 0 || u >= std::max(c.in.lines[i].qty, 1))
        continue;
      if (const std::optional<int> k = c.bill.plateOf(i, u)) {
        s.paidUnits.insert(*k);
        s.earlierUnits.insert(*k);
      }
    }
  }
  if (c.in.tableDiscount && c.in.tableDiscount->is_object()) {
    const Json& d = *c.in.tableDiscount;
    const double pct = numberIn(d, "pct");
    const QString reason = jr::has(d, {"reason"}) ? jr::textOr(d, {"reason"}) : QStringLiteral("Discount");
    // A percentage wins over an amount and is kept as a rule with its categories. A fixed amount
    // is instead put on the unpaid plates at once.
    if (pct > 0) {
      QStringList cats;
      if (const Json* list = jr::field(d, "categories"); list && list->is_array())
        for (const Json& x : *list) cats << jr::textOf(x);
      s.percentOff = PercentOff{cats, pct, reason};
    } else {
      const double amount = numberIn(d, "amount");
      c.bill.offUnits(c.bill.unpaidPlates(), amount);
      if (isAllowanceReason(reason)) s.allowance = AllowanceOff{amount, reason};
    }
    s.discountReason = reason;
  }
  if (c.in.splitDiscount > 0.004) {
    // Unlike the table's amount, this discount is spread over all plates, paid ones included, and
    // its reason replaces the table's.
    std::vector<int> all;
    for (int k = 0; k < int(c.bill.units().size()); ++k) all.push_back(k);
    c.bill.offUnits(all, c.in.splitDiscount);
    s.discountReason = c.in.splitDiscountReason;
    // Allowances add up: 5.00 from the table and 3.00 from the split give one allowance of 8.00
    // under the split's reason.
    if (c.in.splitDiscountReason && isAllowanceReason(*c.in.splitDiscountReason))
      s.allowance = AllowanceOff{(s.allowance ? s.allowance->amount : 0) + c.in.splitDiscount, *c.in.splitDiscountReason};
  }
  s.allowanceBase = s.paidUnits;
  // An allowance and the "seat" mode do not go together, so a sale opened that way falls back to
  // "whole".
  if (s.allowance && s.mode == QLatin1String("seat")) s.mode = QStringLiteral("whole");
  if (c.in.tip > 0.004) s.tip = c.in.tip;
  // Cash already handed over is put on the pad with two decimals, 20 as "20.00". The pad stays
  // empty if `parseAmount` would refuse that text.
  if (c.in.presetTender == QStringLiteral("cash") && c.in.tendered > 0.004)
    s.pad = parseAmount(QString::number(c.in.tendered, 'f', 2)) ? QString::number(c.in.tendered, 'f', 2) : QString();
}

CheckoutState::~CheckoutState() {
  CheckoutCore& c = *core_;
  // A sale booked while its summary showed is the opener's still: it is handed back, as the summary would have.
  if (c.booked && !c.finished) {
    c.finished = true;
    // The exchange empties `booked`, so the sale is handed over once. The signal below is emitted
    // directly, since a queued call would be dropped with this object.
    c.result = std::exchange(c.booked, std::nullopt);
    c.finisher->keepSummarysChoices(*c.result);
    closedFlag_ = true;
    Q_EMIT closedChanged();
  }
  *c.alive = false;
  // The alive flag is down and the scope closed before the dialogs are answered, because a flow
  // resumed by an answer must already find the screen gone.
  c.scope.close();
  // Every flow waiting on a dialog goes on, sees that the screen has gone, and ends.
  if (auto* summary = qobject_cast<SaleSummary*>(c.liveSummary.data())) summary->back();
  if (QObject* picker = c.livePicker.data()) QMetaObject::invokeMethod(picker, "close");
  c.ask.dismissAll();
  // What it left in the pending file is the recovery's from now on (a finished sale's entries go once written).
  for (const QString& id : c.held)
    if (!c.sv.book.holdsPending(id)) c.sv.pending.release(id);
  // Deleted only after the dialogs have been answered, while the core they refer to is still
  // there.
  delete c.tenders;
  delete c.splits;
  delete c.discounts;
  delete c.finisher;
  delete c.papers;
  c.tenders = nullptr;
  c.splits = nullptr;
  c.discounts = nullptr;
  c.finisher = nullptr;
  c.papers = nullptr;
}

void CheckoutState::run(QCoro::Task<> task, const QString& what) { core_->spawn(std::move(task), what); }

void CheckoutState::shown() {
  // Later calls do nothing, so a screen that draws again cannot start the preset charge twice.
  if (shown_) return;
  shown_ = true;
  CheckoutCore& c = *core_;
  if (c.in.presetTender && !c.finished) run(c.tenders->chargeWhole(c.in.presetTender), QStringLiteral("preset charge"));
}

QCoro::Task<std::optional<CheckoutResult>> CheckoutState::result() {
  // A copy: the result is read again by later callers and the view (see the coroutine notes in docs/layout.md).
  if (closed()) {
    std::optional<CheckoutResult> out = core_->result;
    co_return out;
  }
  // The opener is owed an answer also when the screen goes without one: the result is taken when it closes, and
  // nothing of the screen is read after the wait.
  lan::OneShot<bool> shot;
  // Shared with the slot rather than kept in this object, so the waiting coroutine can read it
  // after the screen has been destroyed.
  auto taken = std::make_shared<std::optional<CheckoutResult>>();
  // The slot disconnects itself through this handle, which is only filled after the lambda has
  // been made; hence the shared pointer.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(this, &CheckoutState::closedChanged, this, [this, shot, taken, connection] {
    QObject::disconnect(*connection);
    *taken = core_->result;
    // Given last, so that the result is in place when the waiter goes on.
    shot.give(true);
  });
  // `destroyed` comes when the members are already gone, so this slot captures nothing but the
  // shot. The waiter then gets none unless a result was taken earlier.
  connect(this, &QObject::destroyed, [shot] { shot.give(false); });
  co_await shot.wait(std::numeric_limits<int>::max());
  std::optional<CheckoutResult> out = *taken;
  co_return out;
}

// None while the screen is open and also after it closed without a result; `closed()` tells the
// two apart.
const std::optional<CheckoutResult>& CheckoutState::resultIfClosed() const { return core_->result; }

bool CheckoutState::closed() const { return closedFlag_; }

void CheckoutState::emitClosed() {
  // Set at once, ahead of the queued signal, so a call to `result()` in between returns directly
  // instead of waiting.
  closedFlag_ = true;
  // The opener hears of it on the next turn of the loop: the step that closed the screen may still be running.
  QMetaObject::invokeMethod(this, [this] { Q_EMIT closedChanged(); }, Qt::QueuedConnection);
}

void CheckoutState::emitChanged() { Q_EMIT changed(); }

void CheckoutState::sayNotice(const QString& text, bool error, bool longer) {
  notice_ = text;
  noticeError_ = error;
  // Starting a running timer restarts it, so a new notice gets its full time whatever was left of
  // the last one.
  noticeTimer_.start(longer ? core_->sv.timings.longNoticeMs : core_->sv.timings.noticeMs);
  Q_EMIT noticeChanged();
  Q_EMIT said(text);
}

// Null when the opener passed its own asker.
QObject* CheckoutState::dialogs() const { return ownAsker_.get(); }
QString CheckoutState::pad() const { return core_->bill.s.pad; }
QString CheckoutState::mode() const { return core_->bill.s.mode; }

// --- the pad and the keys ----------------------------------------------------------------------------------------------

void CheckoutState::press(const QString& key) {
  BillState& s = core_->bill.s;
  if (key == QLatin1String("00")) {
    // Two separate presses, each under the pad's limits: "5" becomes "500", but "50000" becomes
    // "500000" because the second zero would pass the maximum.
    s.pad = padPress(padPress(s.pad, QStringLiteral("0")), QStringLiteral("0"));
  } else {
    s.pad = padPress(s.pad, key);
  }
  Q_EMIT changed();
}

void CheckoutState::longBack() {
  BillState& s = core_->bill.s;
  if (s.pad == QLatin1String("8293")) {
    // Cleared first, so the typed code does not stay behind as an amount.
    s.pad.clear();
    Q_EMIT changed();
    if (core_->sv.pages) core_->sv.pages->openLogScreen();
    Q_EMIT logScreenWanted();
    return;
  }
  press(QStringLiteral("C"));
}

void CheckoutState::cashKey() {
  if (core_->finished) return;
  run(core_->splits->chargeKey(QStringLiteral("cash")), QStringLiteral("cash key"));
}

void CheckoutState::cardKey() {
  if (core_->finished) return;
  run(core_->splits->chargeKey(QStringLiteral("card")), QStringLiteral("card key"));
}

void CheckoutState::tipKey() {
  if (core_->finished) return;
  run(core_->tenders->askTip(), QStringLiteral("tip"));
}

void CheckoutState::charge() {
  if (core_->finished) return;
  // No tender is named here, unlike the preset charge in `shown()`, which passes its own.
  run(core_->tenders->chargeWhole(std::nullopt), QStringLiteral("charge"));
}

void CheckoutState::keepOpen() { core_->finisher->popKeepOpen(); }

bool CheckoutState::back() {
  CheckoutCore& c = *core_;
  if (c.finished) return true;
  // Once money has been taken here, the screen may not simply close: the keep-open flow takes over
  // and the caller gets false.
  if (c.bill.takenHere() > 0.001) {
    c.finisher->popKeepOpen();
    return false;
  }
  // Marked finished before closing, so further keys and scans are ignored.
  c.finished = true;
  c.close(std::nullopt);
  return true;
}

// --- splits ------------------------------------------------------------------------------------------------------------

void CheckoutState::switchMode(const QString& mode) {
  Bill& b = core_->bill;
  if (!kModes.contains(mode) || mode == b.s.mode) return;
  if (mode == QLatin1String("seat") && !b.seatTabOffered()) return;
  // The bill can refuse the change. The ticks are cleared only after it succeeded, so a refusal
  // leaves the selection as it was.
  if (!b.switchMode(mode)) {
    core_->say(QStringLiteral("By person does not carry today's allowance. Use Whole bill, Split or By item."));
    return;
  }
  b.s.tickedUnits.clear();
  Q_EMIT changed();
}

void CheckoutState::setPeople(int people) {
  core_->bill.setPeople(people);
  Q_EMIT changed();
}

void CheckoutState::askPeople() { run(core_->splits->askPeopleCount(), QStringLiteral("people")); }

void CheckoutState::pickGuest(int key) {
  BillState& s = core_->bill.s;
  // A paid share cannot be chosen again. Choosing one here leaves the pad alone, while `takeGuest`
  // also fills it.
  if (core_->bill.shareIsPaid(key)) return;
  s.guest = key;
  Q_EMIT changed();
}

void CheckoutState::takeGuest(int key) {
  Bill& b = core_->bill;
  if (b.shareIsPaid(key)) return;
  b.s.guest = key;
  const double due = b.s.mode == QLatin1String("seat") ? b.seatDue(key) : b.equalDue(key);
  // A tip that waits is taken with this share: the pad holds both, as the amount box says ("INCL. … TIP").
  const double tip = b.s.tip > 0.004 ? b.s.tip : 0;
  // A share of 12.50 with a waiting tip of 2.00 puts "14.50" on the pad.
  b.s.pad = QString::number(round2(due + tip), 'f', 2);
  Q_EMIT changed();
}

void CheckoutState::toggleUnit(int plate) {
  BillState& s = core_->bill.s;
  // Plates are indexes into the bill's units; one out of range or already paid is ignored. The
  // rest are kept in the order they were ticked.
  if (plate < 0 || plate >= int(core_->bill.units().size()) || s.paidUnits.count(plate)) return;
  auto it = std::find(s.tickedUnits.begin(), s.tickedUnits.end(), plate);
  if (it != s.tickedUnits.end())
    s.tickedUnits.erase(it);
  else
    s.tickedUnits.push_back(plate);
  Q_EMIT changed();
}

void CheckoutState::payCustom(double amount) {
  if (core_->finished) return;
  run(core_->splits->payCustomAmount(amount), QStringLiteral("custom amount"));
}

void CheckoutState::takeCustom() {
  const std::optional<double> v = parseAmount(core_->customText);
  // Text that is no amount, zero or a negative number starts nothing; "12,50" is taken as 12.5.
  if (!v || *v <= 0) return;
  payCustom(*v);
}

void CheckoutState::setCustomText(const QString& text) {
  // Cut to the longest text `parseAmount` reads, so typing on cannot make a valid amount
  // unreadable by length.
  core_->customText = text.left(kMaxAmountText);
  Q_EMIT changed();
}

// The namespace is needed: the member hides the free function, and an unqualified call would call
// itself.
int CheckoutState::peopleChips(double width) const { return checkout::peopleChips(width); }

// --- service, discounts, extras, scans ---------------------------------------------------------------------------------

void CheckoutState::toggleService() { core_->discounts->toggleService(); }

void CheckoutState::setServiceOn(bool on) {
  BillState& s = core_->bill.s;
  if (s.serviceOn == on) return;
  s.serviceOn = on;
  Q_EMIT changed();
}

void CheckoutState::setServiceRate(double rate) {
  // NaN would pass through rounding and clamping, so it is stopped here. Other rates become whole
  // percents from 0 to 20: 12.5 gives 13 and 25 gives 20.
  if (!std::isfinite(rate)) return;
  core_->bill.s.serviceRate = std::clamp(std::round(rate), 0.0, 20.0);
  Q_EMIT changed();
}

void CheckoutState::serviceOnItems() {
  BillState& s = core_->bill.s;
  // Only an eat-in bill can switch service this way.
  if (s.orderType != QLatin1String("eatin")) return;
  s.serviceOn = !s.serviceOn;
  core_->say(s.serviceOn ? QStringLiteral("Service back on this bill") : QStringLiteral("Service taken off this bill"));
  Q_EMIT changed();
}

void CheckoutState::setExtra(int line, const QString& text) {
  if (line < 0 || line >= core_->in.lines.size()) return;
  // Blank, unreadable, zero or negative text removes the line's extra, so stored extras are above
  // zero.
  const std::optional<double> v = parseAmount(text);
  if (v && *v > 0)
    core_->bill.s.extras[line] = *v;
  else
    core_->bill.s.extras.erase(line);
  Q_EMIT changed();
}

void CheckoutState::applyDiscount() {
  if (core_->finished) return;
  run(core_->discounts->applyDiscount(), QStringLiteral("discount"));
}

void CheckoutState::clearDiscount() { core_->discounts->clearDiscount(); }

void CheckoutState::setTableText(const QString& text) {
  core_->tableText = text.left(40);
  Q_EMIT changed();
}

void CheckoutState::keyText(const QString& text) { core_->scanBuffer = scanAppend(core_->scanBuffer, text); }

void CheckoutState::keyEnter() {
  if (core_->scanBuffer.isEmpty()) return;
  const QString text = core_->scanBuffer;
  // Emptied before the scan is handled, so the next code starts clean even when this one is
  // ignored on a finished sale.
  core_->scanBuffer.clear();
  scan(text);
}

void CheckoutState::scan(const QString& text) {
  if (core_->finished) return;
  run(core_->discounts->onBarcodeScanned(text), QStringLiteral("scan"));
}

void CheckoutState::printBill() {
  // A second tap while a bill prints is ignored. A finished sale is not held back here.
  if (core_->printingBill) return;
  run(core_->papers->printBill(), QStringLiteral("bill"));
}

QVariantMap CheckoutState::changeLineFor(const QString& typed, double due) const {
  // Money is written by the core's own formatter, passed in as a function because the rule itself
  // knows no currency.
  const ChangeLine line = changeLine(typed, due, [this](double v) { return core_->m(v); });
  return {{QStringLiteral("text"), line.text}, {QStringLiteral("short"), line.isShort}};
}

}  // namespace tavrin::checkout
