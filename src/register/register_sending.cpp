#include "register/register_sending.h"

#include "core/domain/brand.h"
#include "core/domain/format.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "printing/station_printers.h"
#include "register/register_asks.h"
#include "register/register_sheets.h"
#include "register/register_slip.h"
#include "register/register_state.h"
#include "register/register_ticket.h"
#include "register/rules/amount_entry.h"
#include "register/rules/ticket_rules.h"
#include "register/register_tables.h"
#include "core/platform/tasks.h"
#include "session/device_session.h"
#include "shell/customer_display.h"

#include <QUuid>

#include <exception>
#include <functional>

namespace tavrin {

namespace {

const QString kTill = QStringLiteral("till");

QString failureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Something went wrong");
  }
}

// What a paid sale is recorded as: a counter ticket's sale with its serve mode, allergies and table as the checkout
// took them, a quick sale as a takeaway.
struct SaleTerms {
  QString orderType;
  QStringList allergens;
  std::optional<QString> table;
};

SaleTerms termsOf(const UnrecordedSale& sale) {
  const bool counter = sale.kind == UnrecordedSale::Kind::counter;
  SaleTerms t;
  t.orderType = counter ? sale.result.orderType : QStringLiteral("takeaway");
  if (counter) t.allergens = sale.allergens;
  if (counter) t.table = sale.result.tableNumber;
  return t;
}

// A paid sale recorded: through the recorder given, else the table store (as the order made for it when the
// checkout finished it, if it was).
QCoro::Task<std::optional<QString>> recordSale(RegisterServices s, UnrecordedSale sale, std::function<void()> kept) {
  const SaleTerms t = termsOf(sale);
  if (s.recorder) {
    std::optional<QString> number = co_await s.recorder->counterSale(sale.lines, sale.result, t.orderType, t.allergens);
    co_return number;
  }
  std::optional<QString> number = co_await s.tables.recordSale(sale.lines, sale.result, t.orderType, t.allergens,
                                                               t.table, std::move(kept), sale.order);
  co_return number;
}

// The key's draft goes when it still is the ticket that left (the screen went before it could clear it).

void clearDraftIf(RegisterTables& tables, const QString& key, const QString& sig) {
  const auto draft = tables.draftFor(key);
  if (draft && reg::cartSig(*draft) == sig) tables.saveDraft(key, {});
}

QString saleLine(const QString& kind, const checkout::CheckoutResult& r, double total, const QString& currency) {
  QString text = kind + QStringLiteral(" of ") + format::money(total, currency) + QStringLiteral(" paid by ") + r.method;
  if (r.tip > 0.001) text += QStringLiteral(", with a ") + format::money(r.tip, currency) + QStringLiteral(" tip");
  if (r.discount > 0.001)
    text += QStringLiteral(", less ") + format::money(r.discount, currency) + QStringLiteral(" discount");
  return text;
}

register_slip::PrintContext printContext(const RegisterServices& s, QPointer<RegisterState> owner) {
  return register_slip::PrintContext{
      s.star, s.ownRoll, s.printers, s.log, s.lan, s.clock,
      [owner](const QString& text) {
        if (owner) owner->core().toast(text, true, 6000);
      },
      {}};
}

// Prints a slip; none when it printed (or the roll may have it), else why it reached no printer.
QCoro::Task<std::optional<QString>> printOnce(register_slip::PrintContext context, Receipt slip, bool paid,
                                              QString saleRef) {
  QString why = QStringLiteral("no printer took it");
  context.notPrinted = [&why](const QString& w) { why = w; };
  const register_slip::Printed where = co_await register_slip::printSlip(context, std::move(slip), paid, saleRef);
  if (where == register_slip::Printed::nowhere) co_return why;
  co_return std::nullopt;
}

// Prints a slip; one that reached no printer is told on the register's screen with a way to print it again (or,
// with the screen gone, only in the log), and `printed` runs once it printed.
QCoro::Task<> printTold(register_slip::PrintContext context, Receipt slip, bool paid, QString saleRef,
                        QPointer<RegisterState> owner, std::function<void()> printed) {
  const std::optional<QString> why = co_await printOnce(context, slip, paid, saleRef);
  if (!why) {
    if (printed) printed();
    co_return;
  }
  const QString what = paid ? QStringLiteral("The receipt") : QStringLiteral("The bill");
  context.log.add(QStringLiteral("print"), what + QStringLiteral(" did not print"), *why, LogLevel::warn);
  if (!owner) co_return;
  owner->printTroubles()->add(what, *why, [context, slip, paid, saleRef]() {
    return printOnce(context, slip, paid, saleRef);
  });
}

void startSlip(const RegisterServices& s, QPointer<RegisterState> owner, QList<PosLine> lines, bool paid, bool eatIn,
               std::optional<QString> number, std::optional<checkout::CheckoutResult> result,
               std::function<void()> printed = {}) {
  register_slip::SlipInputs in{std::move(lines), paid, eatIn, std::move(number), result, s.clock.now()};
  Receipt slip = customer_slip::buildCustomerSlip(register_slip::partsOf(s.session, s.brand.onPaper(), in),
                                                  register_slip::optionsOf(s.session, in));
  const QString saleRef = result ? result->saleRef : QString();
  register_slip::PrintContext context = printContext(s, owner);
  runDetached(printTold(std::move(context), std::move(slip), paid, saleRef, owner, std::move(printed)), &s.log,
              QStringLiteral("print"), QStringLiteral("printing a customer slip"));
}

using Recorded = RegisterSending::Recorded;

QString paidLine(const UnrecordedSale& sale, const QString& currency) {
  if (sale.kind == UnrecordedSale::Kind::counter)
    return saleLine(QStringLiteral("Counter sale"), sale.result, sale.total, currency);
  return QStringLiteral("Quick sale of ") + format::money(sale.total, currency) + QStringLiteral(" paid by ") +
         sale.result.method;
}

// Records a paid sale to its end, whether or not the register is still there: a failure is told in the log (a
// counter sale's to the customer display as well); a recorded counter sale's draft goes, the display is told it is
// paid and its slip printed when one is wanted (its troubles told on the register while it is there).
QCoro::Task<Recorded> recordPaid(RegisterServices s, UnrecordedSale sale, QString key, QString currency,
                                 QPointer<RegisterState> owner) {
  const bool counter = sale.kind == UnrecordedSale::Kind::counter;
  Recorded out;
  std::exception_ptr failure;
  try {
    // A counter sale's ticket leaves the device as soon as the sale itself is kept there: a till stopped while the
    // hub is still taking the order starts again without the paid lines on its ticket, not with them rung again.
    std::function<void()> kept;
    if (counter) kept = [&tables = s.tables, key, sig = reg::cartSig(sale.lines)] { clearDraftIf(tables, key, sig); };
    std::optional<QString> recorded = co_await recordSale(s, sale, std::move(kept));
    out.number = std::move(recorded);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const QString text = failureText(failure);
    if (counter && s.display) s.display->paymentCancelled();
    s.log.add(kTill, paidLine(sale, currency) + QStringLiteral(" could not be recorded"), text, LogLevel::error);
    out.failure = screenText(text);
    co_return out;
  }
  if (!counter) co_return out;
  clearDraftIf(s.tables, key, reg::cartSig(sale.lines));
  if (s.display) s.display->paid();
  if (s.session.invoice() == QLatin1String("auto") || sale.result.printReceipt)
    startSlip(s, owner, sale.lines, true, sale.eatIn, out.number, sale.result);
  co_return out;
}

// A sale charged at the checkout: none when the checkout closed without taking the money, else the sale as paid and
// what recording it came to. Once the money is taken the sale is recorded whether or not the register is still there.
struct Charged {
  UnrecordedSale sale;
  Recorded recorded;
};

QCoro::Task<std::optional<Charged>> chargeAndRecord(RegisterServices s, checkout::CheckoutInputs request,
                                                    UnrecordedSale sale, QString key, QString currency,
                                                    QPointer<RegisterState> owner) {
  // The order the sale becomes is made as the checkout finishes the sale and goes to disk in the sale's own write:
  // a till stopped from then on starts again with the order in its queue, whatever else it had still to do; and
  // without the paid lines on its ticket.
  auto made = std::make_shared<std::optional<PaidOrder>>();
  if (!s.recorder)
    request.rowsWithSale = [tables = &s.tables, sale, key, made](const checkout::CheckoutResult& r) {
      UnrecordedSale paid = sale;
      paid.result = r;
      const SaleTerms t = termsOf(paid);
      *made = tables->paidOrder(paid.lines, r, t.orderType, t.allergens, t.table);
      if (paid.kind == UnrecordedSale::Kind::counter) clearDraftIf(*tables, key, reg::cartSig(paid.lines));
      const PaidOrder& order = **made;
      return std::vector<checkout::RowWithSale>{
          checkout::RowWithSale{order.queueKind, order.payload.clientOrderId, order.payload.toJson()}};
    };
  std::optional<checkout::CheckoutResult> result = co_await s.checkout->open(std::move(request));
  if (!result) {
    if (sale.kind == UnrecordedSale::Kind::counter && s.display) s.display->paymentCancelled();
    co_return std::nullopt;
  }
  sale.result = *result;
  sale.order = *made;
  s.log.add(kTill, paidLine(sale, currency));
  Recorded recorded = co_await recordPaid(s, sale, key, currency, owner);
  Charged out;
  out.sale = std::move(sale);
  out.recorded = std::move(recorded);
  co_return out;
}

// A send to the kitchen or a table, to its end whether or not the register is still there: its failure's text, or
// none, the sent ticket's draft then gone when `clearsDraft`.
QCoro::Task<std::optional<QString>> sendAndClear(QCoro::Task<> send, RegisterTables& tables, QString key, QString sig,
                                                 bool clearsDraft) {
  std::optional<QString> failure;
  try {
    co_await std::move(send);
  } catch (...) {
    failure = failureText(std::current_exception());
  }
  if (!failure && clearsDraft) clearDraftIf(tables, key, sig);
  co_return failure;
}

QString newBasket() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace

QCoro::Task<QString> RegisterTables::basketFor(QString, QList<PosLine>) { co_return newBasket(); }

RegisterSending::RegisterSending(RegisterCore& core) : c_(core) {}

void RegisterSending::maybePopTicket() {
  if (!c_.tableMode() && c_.owner && !c_.disposed) Q_EMIT c_.owner->closeRoutes();
}

// --- sending -------------------------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> RegisterSending::awaitSend(QCoro::Task<> send, QString sig, bool clearsDraft,
                                                                bool wholeText) {
  const QString key = c_.key();
  const std::optional<QString> failure =
      co_await (*scope_)(sendAndClear(std::move(send), c_.s.tables, key, sig, clearsDraft));
  if (failure) {
    c_.ticket->change([&] { c_.busy = false; });
    c_.toast(wholeText ? *failure : screenText(*failure), true);
  }
  co_return failure;
}

QCoro::Task<> RegisterSending::sendTakeaway() {
  if (c_.disposed || c_.lines.isEmpty() || c_.busy || c_.paidUnrecorded()) co_return;
  RegisterServices s = c_.s;
  const bool adding = c_.adding();
  const QList<PosLine> lines = c_.lines;
  const QStringList allergens = c_.counterAllergens;
  const std::optional<QDateTime> pickup = reg::pickupAt(c_.pickupTime, s.clock.now());
  const std::optional<Order> addTo = c_.in.addingTo;
  c_.ticket->change([&] { c_.busy = true; });
  // The kitchen ticket prints once the order is sent, whether or not the register is still there.
  QCoro::Task<> send = [](RegisterServices s, QList<PosLine> lines, std::optional<Order> addTo, QStringList allergens,
                          std::optional<QDateTime> pickup) -> QCoro::Task<> {
    co_await s.tables.takeawayTicket(lines, addTo, allergens, pickup);
    runDetached(s.tables.printKitchenFor(lines, allergens), &s.log, kTill, QStringLiteral("a kitchen ticket"));
  }(s, lines, addTo, allergens, pickup);
  const std::optional<QString> failure = co_await awaitSend(std::move(send), reg::cartSig(lines), !adding, true);
  if (failure) co_return;
  c_.ticket->change([&] {
    c_.setLines({});
    c_.counterAllergens.clear();
    c_.pickupTime.reset();
    c_.busy = false;
  });
  if (adding) {
    c_.toast(QStringLiteral("Added to #") + addTo->shortRef() + QStringLiteral(" — sent to the kitchen"));
    Q_EMIT c_.owner->leave();
  } else {
    c_.toast(QStringLiteral("Takeaway sent to kitchen"));
  }
}

QCoro::Task<> RegisterSending::sendEatIn() {
  if (c_.disposed || c_.lines.isEmpty()) co_return;
  if (c_.adding()) {
    co_await sendTakeaway();
    co_return;
  }
  if (!c_.s.session.tableService() || c_.s.session.payBeforeKitchen()) {
    co_await charge();
    co_return;
  }
  if (c_.busy || c_.paidUnrecorded()) co_return;
  if (!c_.eatInTable) {
    co_await (*scope_)(c_.ticket->pickEatInTable());
    if (!c_.eatInTable) co_return;
  }
  const TableTab table = *c_.eatInTable;
  const QList<PosLine> lines = c_.lines;
  const QStringList allergens = c_.counterAllergens;
  const std::optional<QDateTime> pickup = reg::pickupAt(c_.pickupTime, c_.s.clock.now());
  c_.ticket->change([&] { c_.busy = true; });
  QCoro::Task<> send = c_.s.tables.sendRound(table, lines, pickup, allergens);
  const std::optional<QString> failure = co_await awaitSend(std::move(send), reg::cartSig(lines), true, false);
  if (failure) co_return;
  c_.ticket->change([&] {
    c_.setLines({});
    c_.counterAllergens.clear();
    c_.eatInTable.reset();
    c_.busy = false;
  });
  c_.toast(QStringLiteral("Sent to Table ") + table.tableNumber + QStringLiteral(" — pay at the table"));
  maybePopTicket();
}

QCoro::Task<> RegisterSending::sendToTable() {
  if (c_.disposed || !c_.tableMode() || c_.lines.isEmpty() || c_.busy) co_return;
  const TableTab tab = *c_.in.tab;
  const QList<PosLine> lines = c_.lines;
  const std::optional<QDateTime> pickup = reg::pickupAt(c_.pickupTime, c_.s.clock.now());
  c_.ticket->change([&] { c_.busy = true; });
  const QStringList noAllergens;
  QCoro::Task<> send = c_.s.tables.sendRound(tab, lines, pickup, noAllergens);
  const std::optional<QString> failure = co_await awaitSend(std::move(send), reg::cartSig(lines), true, false);
  if (failure) co_return;
  c_.ticket->change([&] {
    c_.setLines({});
    c_.pickupTime.reset();
    c_.busy = false;
  });
  c_.toast(QStringLiteral("Sent to kitchen — Table ") + tab.tableNumber);
  Q_EMIT c_.owner->closeRoutes();
}

// --- charging ------------------------------------------------------------------------------------------------------

QCoro::Task<> RegisterSending::charge() {
  if (c_.disposed || c_.lines.isEmpty() || c_.busy) co_return;
  if (c_.paidUnrecorded()) {
    co_await recordAgain();
    co_return;
  }
  RegisterServices s = c_.s;
  const QString currency = c_.currency();
  const QList<PosLine> lines = c_.lines;
  const double total = reg::cartTotal(lines);
  const bool eatIn = c_.eatIn;
  if (s.display) s.display->payment(total, currency);
  if (!s.checkout) {
    if (s.display) s.display->paymentCancelled();
    c_.toast(QStringLiteral("The checkout cannot be opened on this device"), true);
    co_return;
  }
  checkout::CheckoutInputs request;
  request.lines = billLinesOf(lines, currency);
  request.currency = currency;
  request.title = QStringLiteral("Checkout");
  request.eatIn = eatIn;
  request.serviceAllowed = c_.withService;
  // The ticket's identity goes to disk with its draft before the card machine is asked: a till stopped while the
  // machine works rings the same ticket again under it, and is answered with the payment already taken.
  c_.ticket->change([&] { c_.busy = true; });
  const std::shared_ptr<TaskScope> scope = scope_;
  request.basketRef = co_await (*scope)(s.tables.basketFor(c_.key(), lines));
  c_.ticket->change([&] { c_.busy = false; });
  if (c_.disposed) co_return;
  UnrecordedSale sale{UnrecordedSale::Kind::counter, lines, {}, c_.counterAllergens, eatIn, total, {}, {}};
  co_await charged(std::move(request), std::move(sale));
}

QCoro::Task<> RegisterSending::charged(checkout::CheckoutInputs request, UnrecordedSale sale) {
  // Busy from the checkout on, so that the ticket is not charged again while its sale is recorded.
  c_.ticket->change([&] { c_.busy = true; });
  const QString key = c_.key();
  const QString currency = c_.currency();
  const QPointer<RegisterState> owner = c_.owner;
  // The scope held here: the checkout may let the register go before the step first waits.
  const std::shared_ptr<TaskScope> scope = scope_;
  const std::optional<Charged> paid =
      co_await (*scope)(chargeAndRecord(c_.s, std::move(request), std::move(sale), key, currency, owner));
  if (!paid) {
    c_.ticket->change([&] { c_.busy = false; });
    co_return;
  }
  recorded(paid->sale, paid->recorded);
}

QCoro::Task<> RegisterSending::record(UnrecordedSale sale) {
  c_.ticket->change([&] { c_.busy = true; });
  const QString key = c_.key();
  const QString currency = c_.currency();
  const QPointer<RegisterState> owner = c_.owner;
  const std::shared_ptr<TaskScope> scope = scope_;
  const Recorded r = co_await (*scope)(recordPaid(c_.s, sale, key, currency, owner));
  recorded(sale, r);
}

void RegisterSending::recorded(UnrecordedSale sale, const Recorded& r) {
  if (r.failure) {
    sale.failure = *r.failure;
    keepUnrecorded(sale);
    c_.ticket->change([&] { c_.busy = false; });
    c_.toast(*r.failure, true);
    return;
  }
  dropUnrecorded(sale.result.saleRef);
  if (sale.kind != UnrecordedSale::Kind::counter) {
    c_.ticket->change([&] { c_.busy = false; });
    c_.toast(QStringLiteral("Quick sale ") + format::money(sale.total, c_.currency()) + QStringLiteral(" recorded"));
    return;
  }
  c_.ticket->change([&] {
    c_.setLines({});
    c_.counterAllergens.clear();
    c_.busy = false;
  });
  c_.toast(QStringLiteral("Payment recorded"));
  maybePopTicket();
}

void RegisterSending::keepUnrecorded(UnrecordedSale sale) {
  for (const UnrecordedSale& u : c_.unrecorded)
    if (u.result.saleRef == sale.result.saleRef && u.kind == sale.kind) return;
  c_.ticket->change([&] { c_.unrecorded.append(std::move(sale)); });
}

void RegisterSending::dropUnrecorded(const QString& saleRef) {
  c_.ticket->change([&] {
    c_.unrecorded.removeIf([&](const UnrecordedSale& u) { return u.result.saleRef == saleRef; });
  });
}

QCoro::Task<> RegisterSending::recordAgain() {
  if (c_.disposed || c_.busy || c_.unrecorded.isEmpty()) co_return;
  UnrecordedSale sale = c_.unrecorded.front();
  co_await record(std::move(sale));
}

// --- holding ---------------------------------------------------------------------------------------------------------

QCoro::Task<> RegisterSending::save() {
  if (c_.disposed || c_.lines.isEmpty() || c_.busy || c_.paidUnrecorded()) co_return;
  const QString label = c_.tableMode() ? QStringLiteral("Table ") + c_.in.tab->tableNumber : QString();
  c_.s.tables.holdTicket(c_.counterAllergens, c_.eatIn, label, c_.lines);
  c_.ticket->change([&] {
    c_.setLines({});
    c_.counterAllergens.clear();
  });
  c_.toast(QStringLiteral("Saved — reopen it from “Saved”"));
  maybePopTicket();
}

QCoro::Task<> RegisterSending::openSaved() {
  if (c_.disposed || !c_.asks) co_return;
  co_await c_.asks->savedTickets();
}

void RegisterSending::restoreHeld(const QString& id) {
  if (c_.asks) c_.asks->closeSavedTickets();
  if (c_.disposed) return;
  if (!c_.lines.isEmpty()) {
    c_.toast(QStringLiteral("Finish or clear the current ticket first"), true);
    return;
  }
  const QList<HeldTicket> held = c_.s.tables.heldTickets();
  for (const HeldTicket& t : held) {
    if (t.id != id) continue;
    c_.ticket->change([&] {
      for (const PosLine& l : reg::bounded(t.lines)) c_.appendLine(l);
      if (!c_.tableMode()) {
        c_.eatIn = t.eatIn;
        for (PosLine& l : c_.lines) l.eatIn = c_.eatIn;
      }
      c_.counterAllergens = t.allergens;
    });
    c_.s.tables.removeHeld(id);
    return;
  }
}

void RegisterSending::removeHeld(const QString& id) { c_.s.tables.removeHeld(id); }

// --- quick sale, custom item, papers ---------------------------------------------------------------------------------

QCoro::Task<> RegisterSending::quickSale() {
  if (c_.disposed || c_.busy || !c_.asks) co_return;
  RegisterServices s = c_.s;
  const QString currency = c_.currency();
  const QString title = QStringLiteral("Quick sale — amount");
  const QString prefix = format::currencySymbol(currency).trimmed() + QLatin1Char(' ');
  const QString empty;
  const std::optional<QString> answer = co_await (*scope_)(c_.asks->keyboard(title, empty, true, prefix));
  if (!answer) co_return;
  const reg::TypedAmount typed = reg::readTypedAmount(*answer);
  const QString refusal = reg::amountRefusal(typed, *answer, currency);
  if (!refusal.isEmpty()) {
    c_.toast(refusal, true);
    co_return;
  }
  const double amount = reg::round2(typed.value);
  if (!(amount > 0)) {
    c_.toast(QStringLiteral("A quick sale needs an amount above ") + format::money(0, currency) +
                 QStringLiteral(" — nothing was sold"),
             true);
    co_return;
  }
  if (!s.checkout) {
    c_.toast(QStringLiteral("The checkout cannot be opened on this device"), true);
    co_return;
  }
  PosLine line{.item = MenuItem::custom(QStringLiteral("Quick sale"), QStringLiteral("none"), amount)};
  line.eatIn = false;
  checkout::CheckoutInputs request;
  checkout::BillLine quick;
  quick.eatIn = false;
  quick.name = QStringLiteral("Quick sale");
  quick.qty = 1;
  quick.seat = 0;
  quick.subtotal = amount;
  request.lines = {quick};
  request.currency = currency;
  request.title = QStringLiteral("Quick sale");
  request.eatIn = false;
  request.serviceAllowed = false;
  request.presetTender = QStringLiteral("card");
  request.basketRef = newBasket();  // a quick sale is a basket of its own each time
  UnrecordedSale sale{UnrecordedSale::Kind::quick, {line}, {}, {}, false, amount, {}, {}};
  co_await charged(std::move(request), std::move(sale));
}

QCoro::Task<> RegisterSending::addCustomItem() {
  if (c_.disposed || !c_.asks || c_.paidUnrecorded()) co_return;
  const std::optional<CustomItemAnswer> answer = co_await (*scope_)(c_.asks->customItem());
  if (!answer) co_return;
  const QString name = answer->name.trimmed();
  const reg::TypedAmount price = reg::readTypedAmount(answer->price);
  const QString refusal = reg::amountRefusal(price, answer->price, c_.currency());
  if (!refusal.isEmpty()) {
    c_.toast(refusal, true);
    co_return;
  }
  const QString station = answer->station.trimmed().toLower();
  if (name.isEmpty() || price.kind != reg::TypedAmount::Kind::amount || price.value < 0 ||
      (station != QLatin1String("kitchen") && station != QLatin1String("bar"))) {
    c_.toast(QStringLiteral("A name and a price are needed"), true);
    co_return;
  }
  PosLine line{.item = MenuItem::custom(name, station, price.value)};
  line.note = answer->note.trimmed();
  line.seat = c_.seat;
  line.eatIn = c_.eatIn;
  c_.ticket->editCart([&] { c_.appendLine(line); });
}

void RegisterSending::printSlip(QList<PosLine> lines, bool paid, std::optional<QString> number,
                                std::optional<checkout::CheckoutResult> result) {
  startSlip(c_.s, c_.owner, std::move(lines), paid, c_.eatIn, std::move(number), std::move(result));
}

void RegisterSending::printInvoice() {
  if (c_.disposed || c_.lines.isEmpty()) return;
  // Said once it printed; a bill that did not print is told with a way to print it again.
  QPointer<RegisterState> owner = c_.owner;
  startSlip(c_.s, owner, c_.lines, false, c_.eatIn, std::nullopt, std::nullopt, [owner] {
    if (owner) owner->core().toast(QStringLiteral("Invoice printed"));
  });
}

QCoro::Task<> RegisterSending::kickDrawer() {
  StationPrinters* printers = c_.s.printers;
  if (!printers) {
    c_.toast(QStringLiteral("Nothing answered. The drawer hangs off the receipt printer — check that first."));
    co_return;
  }
  const bool opened = co_await (*scope_)(printers->kickDrawer());
  c_.toast(opened ? QStringLiteral("Drawer opened.")
                  : QStringLiteral("Nothing answered. The drawer hangs off the receipt printer — check that first."));
}

}  // namespace tavrin
