// Taking the rest of the bill: the whole-bill charge, the tender question, the cash handed over, tips, the cash
// drawer, and taking a cash payment back when its summary is closed without confirming.

#include "core/platform/clock.h"
#include "payments/pending_takings.h"
#include "printing/station_printers.h"
#include "checkout/checkout_core.h"
#include "checkout/checkout_rules.h"

#include <cmath>

namespace tavrin::checkout {

namespace {

// Settles what is still owed on a bill: it works out the tender and the amount, records the
// payment in the shared bill state, then shows a summary that finishes the sale. Cash is written
// to the pending takings before the summary opens. If that summary is closed unconfirmed, the leg,
// the cash and change figures and the tip are put back and the pending entry is dropped. Amounts
// smaller than the balance go to the splits object instead. A tip stays separate from the leg's
// amount throughout, so undoing can match a leg by amount alone.
const QString kCash = QStringLiteral("cash");
const QString kCard = QStringLiteral("card");

QString twoDecimals(double v) { return QString::number(v, 'f', 2); }

}  // namespace

// Runs one of three routes: cash with an amount on the pad, a part payment, or the whole balance
// through askMethod. A dismissed question returns before any leg is added.
QCoro::Task<> Tenders::chargeWhole(std::optional<QString> preset) {
  Bill& b = c_.bill;
  if (b.splitsOut()) {
    c_.splits->splitOut(preset, 0);
    co_return;
  }
  const bool cashPreset = preset == kCash;
  if (cashPreset && b.padValue() <= 0.001) {
    const std::optional<double> handed = co_await c_.scope(askCashReceived(b.remainingBalance() + b.s.tip));
    if (!handed) co_return;
    // The answer goes onto the pad as text, so the block below treats it exactly like an amount
    // the cashier typed.
    b.s.pad = twoDecimals(*handed);
    c_.changed();
  }
  if (cashPreset && b.padValue() > 0.001) {
    // Balance and tip are copied before the state changes, because the new leg and the cleared tip
    // would alter what is read later, and the undo needs the original figures. With balance 20,
    // tip 2 and 30 handed over, due is 22 and extra is 8.
    const double balance = b.remainingBalance();
    const double tip = b.s.tip;
    const double cash = b.padValue();
    const double due = balance + tip;
    // Counted before the amounts are compared, so cash that turns out to be a part payment is
    // already included when partPayment runs.
    b.s.cashTaken += cash;
    openDrawer();
    const double extra = cash - due;
    if (extra > 0.001) {
      b.s.change += extra;
    } else if (cash < due - 0.001) {
      c_.changed();
      co_await c_.splits->partPayment(kCash, cash);
      co_return;
    }
    if (extra <= 0.001)
      c_.log(QStringLiteral("Took ") + c_.m(cash) + QStringLiteral(" cash and settled the bill"));
    else
      c_.log(QStringLiteral("Took ") + c_.m(cash) + QStringLiteral(" cash for a ") + c_.m(due) +
             QStringLiteral(" bill — ") + c_.m(extra) + QStringLiteral(" change"));
    b.s.byCard = false;
    // The leg holds the balance without the tip: 20 with tip 2 in the example, not 22 or the 30
    // received.
    b.s.legs.push_back(Leg{balance, kCash, tip});
    b.s.tipTaken += tip;
    b.s.tip = 0;
    b.s.pad.clear();
    c_.changed();
    // An exact payment can leave extra a hair below zero through floating-point error, so it is
    // clamped.
    const double change = std::max(extra, 0.0);
    b.noteLeg(QStringLiteral("rest"), kCash, balance, change);
    // The number is the leg count after the push, so a cash payment recorded as the third leg ends
    // in "-cash3".
    const QString id = c_.saleRef() + QStringLiteral("-cash") + QString::number(b.s.legs.size());
    co_await c_.scope(pendingPut(id, kCash, due));
    c_.inFlight << id;
    const bool confirmed = co_await c_.scope(c_.papers->showSummary(change));
    if (confirmed) {
      // The sale is booked first; its row and the pending entry's drop follow one another in the book.
      c_.finisher->finish();
      co_return;
    }
    // Reverses the tip move made above: the amount leaves the taken total and becomes the bill's
    // open tip again, ready for another attempt.
    c_.bill.s.tipTaken = std::max(c_.bill.s.tipTaken - tip, 0.0);
    c_.bill.s.tip = tip;
    undoCash(cash, balance, change);
    c_.inFlight.removeAll(id);
    co_await c_.sv.pending.drop(id);
    co_return;
  }
  const double balance = b.remainingBalance();
  const double typed = b.padValue();
  // An amount judged a part payment is charged by itself, without the bill's open tip.
  if (typed > 0.001 && isPartPayment(typed, balance, b.s.people)) {
    const std::optional<QString> method = co_await c_.scope(askMethod(typed, preset));
    if (!method) co_return;
    c_.log(QStringLiteral("Took ") + c_.m(typed) + QStringLiteral(" of ") + c_.m(balance) + QStringLiteral(" by ") +
           *method);
    co_await c_.splits->partPayment(*method, typed);
    co_return;
  }
  // More typed than owed on a card may be meant as a tip: 25 typed on a balance of 20 offers 5.
  // Refusing clears the pad and charges the balance plus any tip already set; dismissing the
  // question leaves everything unchanged.
  if (preset == kCard && typed > balance + 0.004) {
    const std::optional<bool> asTip = co_await c_.scope(confirmCardTip(balance, typed));
    if (!asTip) co_return;
    if (*asTip) c_.bill.s.tip = round2(typed - balance);
    c_.bill.s.pad.clear();
    c_.changed();
  }
  const double tip = c_.bill.s.tip;
  // Set just while the tender is being taken, and cleared before the result is checked so a
  // refused payment doesn't leave it behind.
  c_.bill.s.tipCharging = tip;
  const std::optional<QString> method = co_await c_.scope(askMethod(balance + tip, preset));
  c_.bill.s.tipCharging = 0;
  if (!method) co_return;
  c_.log(QStringLiteral("Took ") + c_.m(balance + tip) + QStringLiteral(" by ") + *method +
         (tip > 0.004 ? QStringLiteral(" (") + c_.m(tip) + QStringLiteral(" tip)") : QString()));
  BillState& s = c_.bill.s;
  s.byCard = *method == kCard;
  if (tip > 0.004) {
    s.tipTaken += tip;
    s.tip = 0;
  }
  s.legs.push_back(Leg{balance, *method, tip > 0.004 ? tip : 0});
  s.pad.clear();
  c_.changed();
  c_.bill.noteLeg(QStringLiteral("rest"), *method, balance, s.change);
  std::optional<QString> cashId;
  if (*method == kCash) {
    cashId = c_.saleRef() + QStringLiteral("-cash") + QString::number(s.legs.size());
    co_await c_.scope(pendingPut(*cashId, kCash, balance));
    c_.inFlight << *cashId;
  }
  const double change = c_.bill.s.change;
  if (!cashId) c_.finisher->bookAhead(change);
  const bool confirmed = co_await c_.scope(c_.papers->showSummary(change));
  // An unconfirmed summary reverses cash alone.
  if (confirmed || !cashId) {
    // A card that was charged is finished all the same.
    c_.finisher->finish();
    co_return;
  }
  c_.bill.s.tipTaken = std::max(c_.bill.s.tipTaken - tip, 0.0);
  c_.bill.s.tip = tip;
  // The first figure includes the tip because askMethod added balance plus tip to cashTaken; the
  // second is the leg's amount, which excludes it.
  undoCash(balance + tip, balance);
  c_.inFlight.removeAll(*cashId);
  co_await c_.sv.pending.drop(*cashId);
}

// Returns the tender that was taken, or nothing if none was. Cash is added to cashTaken here, so a
// caller that abandons the payment must subtract it again.
QCoro::Task<std::optional<QString>> Tenders::askMethod(double amount, std::optional<QString> preset) {
  const TenderKinds kinds = tenderKinds(c_.device.tenders);
  std::optional<QString> choice = preset;
  if (!choice) {
    // True when exactly one tender is enabled, which needs no question. With both or neither, the
    // picker is shown.
    if (kinds.cash != kinds.card) {
      choice = kinds.cash ? kCash : kCard;
    } else {
      const std::optional<QString> picked = co_await c_.scope(pickTender(kinds.cash, kinds.card, amount));
      choice = picked;
    }
  }
  if (!choice) co_return std::nullopt;
  if (*choice == kCash) {
    c_.bill.s.cashTaken += amount;
    c_.changed();
    co_return kCash;
  }
  if (*choice != kCard) co_return std::nullopt;
  const bool taken = co_await c_.scope(cardCharge(amount));
  if (taken) co_return kCard;
  // The flag is consumed so that it acts once. The pad is emptied for the cash amount, and the
  // empty result below ends this charge without a leg.
  if (c_.cashInstead) {
    c_.cashInstead = false;
    openDrawer();
    c_.bill.s.pad.clear();
    c_.changed();
    c_.say(QStringLiteral("Card not taken. Type what the guest hands over for ") + c_.m(amount) +
               QStringLiteral(", then press CASH."),
           false, true);
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> Tenders::pickTender(bool cash, bool card, double amount) {
  QVariantList tiles;
  if (cash) tiles << QVariantMap{{"value", kCash}, {"label", QStringLiteral("Cash")}, {"icon", QStringLiteral("cash")}};
  if (card) tiles << QVariantMap{{"value", kCard}, {"label", QStringLiteral("Card")}, {"icon", QStringLiteral("card")}};
  Question q{QStringLiteral("tender"),
             {{"title", QStringLiteral("Select payment type")}, {"amount", c_.m(amount)}, {"tiles", tiles}}};
  const std::optional<QVariant> answer = co_await c_.ask.ask(std::move(q));
  if (!answer) co_return std::nullopt;
  const QString value = answer->toString();
  // Accepts an answer only if that tender was offered, so with no tiles nothing can be chosen.
  if ((value == kCash && cash) || (value == kCard && card)) co_return value;
  co_return std::nullopt;
}

QCoro::Task<std::optional<double>> Tenders::askCashReceived(double due) {
  QVariantList quick;
  for (double a : quickAmounts(due))
    quick << QVariantMap{{"amount", a},
                         {"label", std::fabs(a - due) <= 0.005 ? QStringLiteral("Exact ") + c_.m(a) : c_.m(a)}};
  Question q{QStringLiteral("cash"),
             {{"title", QStringLiteral("Cash · ") + c_.m(due)}, {"due", due}, {"quick", quick}}};
  const std::optional<QVariant> answer = co_await c_.ask.ask(std::move(q));
  if (!answer) co_return std::nullopt;
  // The dialog answers a number or the typed text; both are read as a typed amount.
  const std::optional<double> v = parseAmount(answer->toString());
  // Unreadable, zero or negative amounts count as no answer.
  if (!v || *v <= 0.004) co_return std::nullopt;
  co_return v;
}

QCoro::Task<> Tenders::askTip() {
  const Bill& b = c_.bill;
  const bool item = b.s.mode == QLatin1String("item");
  // The tip base is the ticked plates' share in item mode, otherwise the whole remaining balance.
  const double base = item ? (b.s.tickedUnits.empty() ? 0 : b.selShare()) : b.remainingBalance();
  if (base <= 0.004) {
    c_.say(item ? QStringLiteral("Tick the plates this guest had first")
                : QStringLiteral("Nothing owed to add a tip to"));
    co_return;
  }
  const double typed = b.padValue();
  QVariantList choices;
  for (const TipChoice& t : tipChoices(base, typed, [this](double v) { return c_.m(v); }))
    choices << QVariantMap{{"label", t.label}, {"amount", t.amount}, {"amountText", QStringLiteral("+") + c_.m(t.amount)}};
  Question q{QStringLiteral("tip"),
             {{"title", QStringLiteral("Tip on ") + c_.m(base)}, {"choices", choices}, {"noTip", b.s.tip > 0.004}}};
  const std::optional<QVariant> answer = co_await c_.scope(c_.ask.ask(std::move(q)));
  if (!answer) co_return;
  bool ok = false;
  const double tip = answer->toDouble(&ok);
  // Zero is valid and removes the tip.
  if (!ok || !std::isfinite(tip) || tip < 0 || tip > kMaxAmount) co_return;
  c_.bill.s.tip = tip;
  // A pad figure chosen as the tip is cleared so it isn't also read as a payment amount.
  if (typed > 0.004 && std::fabs(typed - tip) <= 0.005) c_.bill.s.pad.clear();
  c_.changed();
  c_.say(tip > 0.004 ? QStringLiteral("Tip ") + c_.m(tip) + QStringLiteral(" — to take ") + c_.m(base + tip)
                     : QStringLiteral("Tip taken off"));
}

void Tenders::openDrawer() {
  if (!c_.device.hasDrawer || !c_.sv.printers) return;
  // The lambda captures nothing and takes the pointer as a parameter, so the coroutine's frame
  // keeps its own copy after the lambda is gone.
  auto kick = [](StationPrinters* printers) -> QCoro::Task<> { co_await printers->kickDrawer(); };
  c_.spawn(kick(c_.sv.printers), QStringLiteral("cash drawer"));
}

void Tenders::undoCash(double received, double amount, double change) {
  BillState& s = c_.bill.s;
  int found = -1;
  // Searches from the newest leg, so of two equal cash payments the later one is removed.
  for (int i = int(s.legs.size()) - 1; i >= 0; --i)
    if (s.legs[i].method == kCash && std::fabs(s.legs[i].amount - amount) <= 0.005) {
      found = i;
      break;
    }
  if (found < 0) {
    // Nothing of this payment was recorded: there is nothing to take back, and the papers stay as they are.
    c_.changed();
    c_.log(QStringLiteral("Cash summary closed without confirming — no cash payment of ") + c_.m(amount) +
               QStringLiteral(" to take back"),
           std::nullopt, 1);
    return;
  }
  s.legs.removeAt(found);
  s.cashTaken = std::max(s.cashTaken - received, 0.0);
  s.change = std::max(s.change - change, 0.0);
  c_.bill.dropLastPaper();
  c_.changed();
  c_.log(QStringLiteral("Cash summary closed without confirming — ") + c_.m(amount) + QStringLiteral(" not taken"));
}

PendingTaking Tenders::takingOf(QString id, QString method, double amount) const {
  PendingTaking t;
  t.id = std::move(id);
  t.method = std::move(method);
  // Stored as whole pence: 22.50 becomes 2250.
  t.amountMinor = pence(amount);
  t.at = c_.sv.clock.now();
  t.label = c_.in.title;
  t.table = c_.table();
  t.staff = c_.staff();
  t.orders = c_.in.orderIds;
  t.what = linesSummary(c_.in.lines);
  return t;
}

QCoro::Task<> Tenders::pendingPut(QString id, QString method, double amount, std::optional<QString> sale) {
  PendingTaking t = takingOf(std::move(id), std::move(method), amount);
  t.sale = std::move(sale);
  // Held while this checkout takes it: the recovery leaves it to the checkout until it ends.
  c_.sv.pending.hold(t.id);
  // The id must be read before the move below empties the record.
  c_.held << t.id;
  co_await c_.sv.pending.put(std::move(t));
}

}  // namespace tavrin::checkout
