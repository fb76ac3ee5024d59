// Charging a card: on the in-app card reader when the branch offers it and it is ready, on the network card
// machine when one is assigned (a mobile till picks one for every charge), else by hand on a stand-alone machine.
// A card sale on the machine is kept in the pending file from before it starts until it is booked, so that one a
// crash interrupts is settled afterwards.

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "payments/hub_takings.h"
#include "payments/payment_gateway.h"
#include "payments/pending_takings.h"
#include "payments/terminal_picker.h"
#include "payments/zettle_ledger.h"
#include "printing/tickets/customer_slip.h"
#include "checkout/checkout_core.h"
#include "checkout/checkout_dialogs.h"
#include "checkout/checkout_rules.h"

#include <memory>

namespace tavrin::checkout {

namespace {

// Each charge goes through `cardCharge`, which picks one of three routes and answers true when the
// payment counts as taken by card. A false with `cashInstead` set tells the caller to go on in
// cash; a plain false means back to the bill. The reader and the network machine write a pending
// entry before any money is asked for, while the by-hand route writes none. A retry calls
// `cardCharge` again and not the route that failed, so the route is chosen afresh. Results are
// left in the shared `CheckoutCore`: `cardTaken`, `providerRef`, `inFlight`, `readerPayments` and
// the fields for an earlier sale.
const QString kPay = QStringLiteral("pay");
const QString kA = QStringLiteral("\n\nNothing has been taken. Try the card again, or take it another way.");
const QString kB = QStringLiteral(
    "\n\nThe till could not hear back from the machine, so it does not know whether the card went through. Check the "
    "terminal before choosing.");

// How a failed machine sale is shown. `manual` says whether the staff may record the payment as
// taken by hand; `terminalCharge` tests it again when the answer comes back.
struct FailureLook {
  QString title;
  QString colour;  // "error" or "warning"
  QString text;
  bool manual = false;
};

// Only outcomes that tell the customer nothing was taken get `kA`. Recording by hand is offered
// where the end is unknown (`timedOut`, `networkError`) and where no machine is assigned.
// `timedOut` replaces the result's own message with a fixed text; the others begin with that
// message.
FailureLook failureLookOf(const TerminalResult& r) {
  const QString message = r.message();
  switch (r.outcome) {
    case TerminalOutcome::declined:
      return {QStringLiteral("Card declined"), QStringLiteral("error"), message + kA, false};
    case TerminalOutcome::cancelled:
      return {QStringLiteral("Card payment cancelled"), QStringLiteral("error"), message + kA, false};
    case TerminalOutcome::expired:
      return {QStringLiteral("Card payment timed out"), QStringLiteral("error"), message + kA, false};
    case TerminalOutcome::timedOut:
      return {QStringLiteral("Payment result cannot be confirmed"), QStringLiteral("warning"),
              QStringLiteral("The transaction result cannot be confirmed.\n\nPlease check the card machine screen for "
                             "the result before proceeding."),
              true};
    case TerminalOutcome::networkError:
      return {QStringLiteral("The card machine did not answer"), QStringLiteral("warning"), message + kB, true};
    case TerminalOutcome::notPaired:
      return {QStringLiteral("No card machine assigned"), QStringLiteral("warning"), message + kA, true};
    case TerminalOutcome::offline:
      return {QStringLiteral("The card machine is off the network"), QStringLiteral("warning"), message + kA, false};
    // `wouldNotStart` uses the closing return below. `approved` is listed to complete the switch:
    // `terminalCharge` returns before it asks for a look.
    case TerminalOutcome::wouldNotStart:
    case TerminalOutcome::approved:
      break;
  }
  return {QStringLiteral("The card machine did not answer"), QStringLiteral("warning"), message + kA, false};
}

// Gives no value when the checkout is gone or the question went unanswered, else the staff's
// verdict. `alive` is taken by value so that the flag outlives the checkout; the two raw pointers
// may be used only after it has been tested.
QCoro::Task<std::optional<bool>> askSignature(std::shared_ptr<bool> alive, const TaskScope* scope, CheckoutAsker* asker) {
  if (!*alive) co_return std::nullopt;  // asked by the card machine after the checkout closed
  Question q{QStringLiteral("signature"),
             {{"title", QStringLiteral("Check the signature")},
              {"text", QStringLiteral("The card machine is asking for a signature. Ask the customer to sign the slip, "
                                      "then compare it with the signature on the back of the card.")}}};
  const std::optional<QVariant> answer = co_await (*scope)(asker->ask(std::move(q)));
  if (!answer) co_return std::nullopt;
  co_return answer->toBool();
}

// Whether an outcome leaves it unknown whether the card was charged.
bool unknownOutcome(TerminalOutcome o) { return o == TerminalOutcome::timedOut || o == TerminalOutcome::networkError; }

// The pending taking of a card sale on the network card machine, written again with the sale's handle.
QCoro::Task<> keepHandle(PendingTakings* pending, PendingTaking kept, QString at) {
  // The parameters are taken by value, so this coroutine owns the entry while the write is under
  // way, even if the callback that started it is gone.
  kept.sale = std::move(at);
  co_await pending->put(std::move(kept));
}

// Drops the pending entries other than `own` that wait on the same sale on the network card machine: a charge of
// the same basket that a crash cut off, whose money this sale now books.
QCoro::Task<> dropOthersOf(PendingTakings* pending, QString own, QString at) {
  // Entries with no handle yet are passed over, since nothing ties them to this sale. The caller's
  // own entry stays, because it must last until the sale is booked.
  const QList<PendingTaking> all = co_await pending->all();
  for (const PendingTaking& t : all)
    if (t.id != own && t.sale && *t.sale == at) co_await pending->drop(t.id);
}

}  // namespace

QCoro::Task<bool> Tenders::cardCharge(double amount) {
  // Cleared on every attempt, so a retry never starts with the mark of an earlier charge.
  c_.cardTaken = false;
  PaymentGateway* gateway = c_.sv.gateway.data();
  if (gateway && c_.device.tenders.contains(QStringLiteral("zettle"))) {
    if (gateway->active() != gateway->provider()) gateway->activate();
    bool ready = false;
    if (PaymentProvider* provider = gateway->provider()) {
      // A reader that is not ready is no failure: control falls through to the card machine and
      // then to the by-hand question.
      const bool answer = co_await c_.scope(provider->ensureReady());
      ready = answer;
    }
    if (ready) {
      const bool taken = co_await readerCharge(amount);
      co_return taken;
    }
  }
  if (c_.device.role == QLatin1String("mobile-till") && c_.sv.machines) {
    PickerDevice device;
    // The functions below read the device when they are called, so the picker sees its current
    // values and not `c_.device`, which was copied as the checkout opened.
    CheckoutDevice* d = &c_.sv.device;
    device.branch = [d] { return d->fields().branchSubdomain; };
    device.terminalId = [d] { return d->fields().terminalId; };
    device.cloudBase = [d] { return d->cloudBase(); };
    device.headers = [d] { return d->headers(); };
    auto picker = std::make_unique<TerminalPicker>(
        TerminalPicker::Services{c_.sv.http, c_.sv.log, *c_.sv.machines, device}, c_.m(amount));
    // `picker` owns the sheet during the wait, so it is freed if this coroutine is destroyed
    // before an answer. `sheet` is only a view of it.
    TerminalPicker* sheet = picker.get();
    c_.livePicker = sheet;
    c_.ask.show(QStringLiteral("picker"), sheet);
    // Loading the list runs beside the wait for an answer, so the staff can cancel while it is
    // still loading.
    c_.spawn(sheet->open(), QStringLiteral("card machine list"));
    const TerminalPick pick = co_await c_.scope(sheet->answerWhenGiven());
    c_.ask.hide(QStringLiteral("picker"));
    // Deletion is left to the event loop, because the code that resumed this coroutine may still
    // be running inside the sheet.
    picker.release()->deleteLater();
    if (pick.cancelled) co_return false;
    c_.sv.device.chooseTerminal(pick.tpi.value_or(QString()));
  }
  // Read from the live session and not from the `c_.device` copy, because the picker may just have
  // changed it. An id of spaces alone counts as none.
  if (c_.sv.device.fields().terminalId.trimmed().isEmpty()) {
    const bool taken = co_await byHand(amount);
    co_return taken;
  }
  const bool taken = co_await terminalCharge(amount);
  co_return taken;
}

QCoro::Task<bool> Tenders::readerCharge(double amount) {
  // Tested before anything is written, so a refusal leaves no pending entry: 0.99 stops here, 1.00
  // goes on. `cashInstead` is left alone, so the staff choose cash themselves on the bill.
  if (amount < 1.0) {
    Question q{QStringLiteral("notice"),
               {{"title", QStringLiteral("Too small for the card reader")},
                {"text", QStringLiteral("Zettle takes card payments from £1.00. Take this one in cash.")},
                {"button", QStringLiteral("OK")}}};
    co_await c_.ask.ask(std::move(q));
    co_return false;
  }
  // One id serves both the pending entry and the gateway's charge, which ties the two together.
  // Each attempt stamps a new one.
  const QString id = QString::number(uniqueStamp(c_.sv.clock.nowMs(), StampScale::millis));
  co_await c_.scope(pendingPut(id, QStringLiteral("card"), amount));
  // Stands as the answer if the gateway has gone by now. The pointer is fetched again below
  // because the object may have been destroyed during the wait above.
  PaymentResult r = PaymentResult::fail(QStringLiteral("No card terminal is set up."));
  if (PaymentGateway* gateway = c_.sv.gateway.data()) {
    PaymentResult answer = co_await c_.scope(gateway->charge(pence(amount), id));
    r = std::move(answer);
  }
  if (!r.ok) {
    // The entry goes before the dialog opens, so a till stopped while the question is showing has
    // nothing left to settle for this attempt.
    co_await c_.scope(c_.sv.pending.drop(id));
    const QString title = r.cancelled ? QStringLiteral("Card payment cancelled") : QStringLiteral("Card not taken");
    const QString text = r.cancelled ? QStringLiteral("Nothing has been taken.")
                                     : r.message.value_or(QStringLiteral("The reader did not approve it."));
    const std::optional<QString> choice = co_await c_.scope(cardFailed(title, text));
    // No answer compares unequal to both words and ends in the plain false below.
    if (choice == QStringLiteral("again")) {
      const bool again = co_await cardCharge(amount);
      co_return again;
    }
    if (choice == QStringLiteral("cash")) c_.cashInstead = true;
    co_return false;
  }
  c_.cardTaken = true;
  c_.log(QStringLiteral("card taken on the in-app terminal"),
         (r.cardType.value_or(QString()) + QLatin1Char(' ') + r.maskedPan.value_or(QString())).trimmed());
  const SlipCard slip = customer_slip::slipCardOf(r.applicationName, r.authCode, r.cardType, r.entryMode, r.maskedPan,
                                                  r.cardReference, amount, r.aid, r.tvr);
  // The values are passed by position, so they must stay in the order `CardSlip` expects.
  c_.bill.s.cardSlips.push_back(CardSlip{slip.aid, slip.amount, slip.authCode, slip.brand, slip.entry, slip.last4,
                                         slip.reference, slip.tvr});
  c_.changed();
  // Without a reference the payment still counts as taken and keeps its slip, but it gets no
  // ledger record and no report to the hub from here.
  if (r.paymentRef && !r.paymentRef->isEmpty()) {
    ZettlePayment p;
    p.reference = *r.paymentRef;
    p.amountMinor = pence(amount);
    p.takenAt = c_.sv.clock.now();
    p.label = c_.in.title;
    p.card = ZettleLedger::cardLabel(r.cardType, r.maskedPan);
    p.slip = zettle_payment::slipOf(slip);
    // Must come before `cardToBook`, which looks the payment up in this list to number it.
    c_.readerPayments.push_back(p);
    c_.providerRef = *r.paymentRef;
    ZettleLedger& ledger = c_.sv.ledger;
    co_await c_.scope(ledger.record(p));
    cardToBook(p);
  }
  // Dropped last, once the ledger has the payment, so a crash before this point still finds the
  // pending entry.
  co_await c_.sv.pending.drop(id);
  co_return true;
}

// Only "again" and "cash" are passed on. Any other answer, or none, becomes no value, which the
// caller takes as back to the bill.
QCoro::Task<std::optional<QString>> Tenders::cardFailed(QString title, QString text) {
  Question q{QStringLiteral("readerFailed"),
             {{"title", title}, {"text", text + QStringLiteral("\n\nTry the card again, or take it another way.")}}};
  const std::optional<QVariant> answer = co_await c_.ask.ask(std::move(q));
  if (!answer) co_return std::nullopt;
  const QString v = answer->toString();
  if (v == QLatin1String("again") || v == QLatin1String("cash")) co_return v;
  co_return std::nullopt;
}

// Writes the pending entry, runs the sale with callbacks into this checkout, then either leaves
// the entry for booking or decides from the outcome whether it may go. The callbacks can be called
// after the checkout has closed, so they hold copies or test `alive` first.
QCoro::Task<bool> Tenders::terminalCharge(double amount) {
  auto alive = c_.alive;
  // Kept on disk before the sale starts: a crash from here on leaves it to the recovery.
  const QString id = c_.saleRef() + QStringLiteral("-card-") +
                     QString::number(uniqueStamp(c_.sv.clock.nowMs(), StampScale::millis));
  co_await c_.scope(pendingPut(id, QStringLiteral("card"), amount));
  auto waiting = std::make_unique<CardWaiting>(QStringLiteral("Card · ") + c_.m(amount));
  // Turns null when the dialog is destroyed, which is how the callbacks notice that it has gone.
  QPointer<CardWaiting> dialog = waiting.get();
  c_.ask.show(QStringLiteral("cardWaiting"), dialog.data());
  // Filled by `onStarted` and read once the sale has ended. It is shared so that a late callback
  // still has somewhere valid to write.
  auto started = std::make_shared<std::optional<QString>>();

  TerminalChargeCalls calls;
  // A closed checkout or a missing dialog counts as a request to cancel, so a sale is not left
  // waiting with nobody watching it. `alive` is tested first.
  calls.cancelRequested = [alive, dialog] { return !*alive || !dialog || dialog->cancelling(); };
  calls.onStatus = [alive, dialog](const QString& text) {
    if (*alive && dialog) dialog->setStatus(text);
  };
  CheckoutAsker* asker = &c_.ask;
  calls.onSignature = [alive, scope = &c_.scope, asker] { return askSignature(alive, scope, asker); };
  calls.onSignatureGone = [alive, asker] {
    if (*alive) asker->dismiss(QStringLiteral("signature"));
  };
  PendingTakings* pending = &c_.sv.pending;
  // Built with the same id as the entry written above, so the handle is added to that payment and
  // not to a second one.
  const PendingTaking kept = takingOf(id, QStringLiteral("card"), amount);
  // This does not test `alive`, because the handle has to reach the file even if the checkout has
  // closed; it touches nothing of the checkout itself. The lambda returns the task of `keepHandle`
  // and is no coroutine, so its captures need not outlive the call.
  calls.onStarted = [pending, kept, started](QString at) -> QCoro::Task<> {
    *started = at;
    // The sale's handle is on disk before the machine is first asked: the recovery asks the device API how the sale
    // ended.
    return keepHandle(pending, kept, at);
  };

  if (!c_.in.basketRef.isEmpty()) calls.reference = c_.in.basketRef;

  TerminalResult r;
  // A charge function supplied with the services takes the place of the real sale; both get the
  // same callbacks and are judged by the same code below.
  if (c_.sv.terminalCharge) {
    TerminalResult answer = co_await c_.scope(c_.sv.terminalCharge(c_.in.currency, amount, calls));
    r = std::move(answer);
  } else {
    CheckoutDevice* d = &c_.sv.device;
    TerminalDevice device;
    // Read at each call, so a token renewed by `refresh` is used from the next request on.
    device.token = [d] { return d->fields().deviceToken; };
    device.terminalId = [d] { return d->fields().terminalId; };
    device.refresh = [d] { return d->refreshProfile(); };
    TerminalSale sale(c_.sv.http, c_.sv.log, c_.sv.clock, [d] { return d->apiBase(); }, device,
                      c_.sv.terminalTimings);
    TerminalResult answer = co_await c_.scope(sale.charge(c_.in.currency, amount, calls));
    r = std::move(answer);
  }
  // Hidden while it still exists, then destroyed; from there on the callbacks see a null `dialog`.
  c_.ask.hide(QStringLiteral("cardWaiting"));
  waiting.reset();
  if (r.outcome == TerminalOutcome::approved) {
    if (r.earlier && started->has_value()) {
      // The money was taken by an earlier charge of this basket that a crash cut off: this sale books it, under
      // the id the recovery gives it, and that charge's own pending entry goes (this one carries the same handle).
      c_.earlierSale = **started;
      // The amount is the one asked for now. Example: entries A and B both carry handle H, A from
      // the interrupted charge and B from this one. A is dropped, B goes on to `inFlight`, and the
      // money is booked once.
      c_.earlierAmount = amount;
      co_await c_.scope(dropOthersOf(pending, id, **started));
      c_.log(QStringLiteral("this ticket's card was taken before the till closed — booked with its order now"),
             QStringLiteral("at=") + **started, 1, kPay);
    }
    c_.providerRef = r.ref;
    c_.cardLabel = r.cardLabel();
    c_.terminalReceipt = r.receipt;
    c_.cardTaken = true;
    // The entry is not dropped here: it stays on disk until the booking that clears `inFlight`.
    c_.inFlight << id;
    c_.changed();
    co_return true;
  }
  // A sale that certainly took nothing leaves the pending file; one whose end is unknown stays for the recovery
  // unless the staff record it below.
  const bool keep = unknownOutcome(r.outcome) && started->has_value();
  // A timeout with a handle keeps the entry. A timeout before any handle arrived drops it, as
  // there is no sale to ask about, and so does a decline.
  if (!keep) co_await c_.scope(c_.sv.pending.drop(id));
  const FailureLook look = failureLookOf(r);
  Question q{QStringLiteral("cardFailed"),
             {{"title", look.title}, {"text", look.text}, {"colour", look.colour}, {"manual", look.manual}}};
  const std::optional<QVariant> answer = co_await c_.scope(c_.ask.ask(std::move(q)));
  const QString message = r.message();
  // No answer becomes an empty choice, which matches no branch and ends at the notice below.
  const QString choice = answer ? answer->toString() : QString();
  if (choice == QLatin1String("cancel")) {
    c_.log(QStringLiteral("card refused — back to the bill, nothing taken"), message, 0, kPay);
    co_return false;
  }
  if (choice == QLatin1String("again")) {
    c_.log(QStringLiteral("card refused — trying the terminal again"), message, 0, kPay);
    // An entry kept for an unknown end stays in the file while the new attempt writes its own. If
    // the machine then answers with that earlier sale, `dropOthersOf` removes the old entry.
    const bool again = co_await cardCharge(amount);
    co_return again;
  }
  if (choice == QLatin1String("cash")) {
    c_.log(QStringLiteral("card refused — taking it as cash instead"), message, 0, kPay);
    c_.cashInstead = true;
    co_return false;
  }
  if (choice == QLatin1String("manual") && look.manual) {
    c_.log(QStringLiteral("card taken on the machine by hand — no acquirer reference"),
           message + QStringLiteral(" · ") + c_.m(amount) + QStringLiteral(" · recorded by ") +
               (c_.staff().isEmpty() ? QStringLiteral("the till") : c_.staff()),
           1, kPay);
    // A payment recorded by hand has no acquirer reference, so one left from an earlier charge
    // must not be booked with it.
    c_.providerRef.reset();
    c_.cardTaken = true;
    // The staff have now settled the unknown end. Booking the sale drops the entry, so the
    // recovery does not count the same money again.
    if (keep) c_.inFlight << id;
    c_.changed();
    co_return true;
  }
  c_.say(message, true);
  co_return false;
}

// The till only records what the staff say here. Closing the question returns false and writes no
// log line.
QCoro::Task<bool> Tenders::byHand(double amount) {
  Question q{QStringLiteral("byHand"),
             {{"title", QStringLiteral("Card · ") + c_.m(amount)},
              {"text", QStringLiteral("This till has no card machine connected to it.\n\nTake the payment on the "
                                      "machine, then confirm it went through. It is recorded as a card payment either "
                                      "way.")}}};
  const std::optional<QVariant> answer = co_await c_.scope(c_.ask.ask(std::move(q)));
  if (!answer) co_return false;
  const QString choice = answer->toString();
  if (choice == QLatin1String("taken")) {
    c_.cardTaken = true;
    c_.log(QStringLiteral("card payment confirmed by hand — no terminal on this till"),
           c_.m(amount) + QStringLiteral(" · confirmed by ") +
               (c_.staff().isEmpty() ? QStringLiteral("the till") : c_.staff()),
           1);
    c_.changed();
    co_return true;
  }
  if (choice == QLatin1String("cash")) {
    c_.log(QStringLiteral("card not taken on the machine — taking it as cash instead"), std::nullopt, 0, kPay);
    // Set together with a false result: the card was not taken, and the caller is to go on in
    // cash.
    c_.cashInstead = true;
  }
  co_return false;
}

QCoro::Task<std::optional<bool>> Tenders::confirmCardTip(double bill, double typed) {
  // Rounded to remove the residue of subtracting doubles: 25.00 typed on a bill of 22.50 gives
  // 2.50. `typed` is expected to be above `bill`; nothing here checks it.
  const double tip = round2(typed - bill);
  Question q{QStringLiteral("cardTip"),
             {{"title", QStringLiteral("Charge ") + c_.m(typed) + QStringLiteral(" on the card?")},
              {"text", QStringLiteral("The bill is ") + c_.m(bill) + QStringLiteral(". The other ") + c_.m(tip) +
                           QStringLiteral(" goes down as a tip.")},
              {"only", QStringLiteral("Only ") + c_.m(bill)},
              {"yes", QStringLiteral("Yes — ") + c_.m(tip) + QStringLiteral(" tip")}}};
  const std::optional<QVariant> answer = co_await c_.ask.ask(std::move(q));
  // No value means the question was closed, which differs from false, the choice to charge the
  // bill alone.
  if (!answer) co_return std::nullopt;
  co_return answer->toBool();
}

void Tenders::cardToBook(const ZettlePayment& payment) {
  // With the link down nothing is sent and the reference stays out of `readerRefsBooked`, so that
  // set holds only payments whose sending succeeded.
  if (!c_.hubUp()) return;
  int position = 0;
  // The place in the list makes the id: the second reader payment of a sale ends in "-z1". The
  // same payment gets the same id each time while the list keeps its order.
  for (int i = 0; i < c_.readerPayments.size(); ++i)
    if (c_.readerPayments[i].reference == payment.reference) position = i;
  Json p = Json::object();
  p["id"] = jr::ss(c_.saleRef() + QStringLiteral("-z") + QString::number(position));
  p["at"] = jr::ss(c_.utcNow());
  // Back from pence to pounds: 1250 becomes 12.5.
  p["amount"] = double(payment.amountMinor) / 100.0;
  p["method"] = "card";
  // Anything under half a penny is treated as no tip, which keeps rounding residue out of the
  // report; 0.01 is sent.
  if (c_.bill.s.tipCharging > 0.004) p["tip"] = c_.bill.s.tipCharging;
  p["provider"] = "zettle";
  p["zettleRef"] = jr::ss(payment.reference);
  p["card"] = jr::ss(payment.card);
  c_.addPaymentTail(p, c_.table());
  if (c_.bill.s.mode == QLatin1String("item") && !c_.bill.s.tickedUnits.empty())
    p["plates"] = c_.bill.plateMaps(c_.bill.s.tickedUnits);
  if (c_.sv.hub.sendNow(p)) c_.readerRefsBooked.insert(payment.reference);
}

}  // namespace tavrin::checkout
