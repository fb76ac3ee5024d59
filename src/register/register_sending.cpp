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

#include <exception>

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

// The key's draft goes when it still is the ticket that left (the screen went before it could clear it).
// A paid sale recorded: through the recorder given, else the table store.
QCoro::Task<std::optional<QString>> recordSale(RegisterServices s, UnrecordedSale sale) {
  const bool counter = sale.kind == UnrecordedSale::Kind::counter;
  const QString orderType = counter ? sale.result.orderType : QStringLiteral("takeaway");
  const QStringList allergens = counter ? sale.allergens : QStringList{};
  if (s.recorder) {
    std::optional<QString> number = co_await s.recorder->counterSale(sale.lines, sale.result, orderType, allergens);
    co_return number;
  }
  // What the checkout took is what the records keep, whatever the kind of sale.
  const std::optional<QString> table = counter ? sale.result.tableNumber : std::nullopt;
  std::optional<QString> number = co_await s.tables.recordSale(sale.lines, sale.result, orderType, allergens, table);
  co_return number;
}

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

}  // namespace

RegisterSending::RegisterSending(RegisterCore& core) : c_(core) {}

void RegisterSending::maybePopTicket() {
  if (!c_.tableMode() && c_.owner && !c_.disposed) Q_EMIT c_.owner->closeRoutes();
}

// --- sending -------------------------------------------------------------------------------------------------------

QCoro::Task<RegisterSending::Sent> RegisterSending::awaitSend(QCoro::Task<> send, QString sig, bool clearsDraft,
                                                              bool wholeText) {
  std::weak_ptr<bool> alive = alive_;
  RegisterTables& tables = c_.s.tables;
  const QString key = c_.key();
  Sent out;
  try {
    co_await std::move(send);
  } catch (...) {
    out.failure = failureText(std::current_exception());
  }
  out.gone = !alive.lock();
  if (out.gone) {
    if (!out.failure && clearsDraft) clearDraftIf(tables, key, sig);
    co_return out;
  }
  if (out.failure) {
    c_.ticket->change([&] { c_.busy = false; });
    c_.toast(wholeText ? *out.failure : screenText(*out.failure), true);
  }
  co_return out;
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
  QCoro::Task<> send = [](RegisterTables& tables, QList<PosLine> lines, std::optional<Order> addTo, QStringList allergens,
                          std::optional<QDateTime> pickup) -> QCoro::Task<> {
    co_await tables.takeawayTicket(lines, addTo, allergens, pickup);
  }(s.tables, lines, addTo, allergens, pickup);
  const Sent sent = co_await awaitSend(std::move(send), reg::cartSig(lines), !adding, true);
  if (!sent.failure)
    runDetached(s.tables.printKitchenFor(lines, allergens), &s.log, kTill, QStringLiteral("a kitchen ticket"));
  if (sent.gone || sent.failure) co_return;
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
  std::weak_ptr<bool> alive = alive_;
  if (!c_.eatInTable) {
    co_await c_.ticket->pickEatInTable();
    if (!alive.lock() || !c_.eatInTable) co_return;
  }
  const TableTab table = *c_.eatInTable;
  const QList<PosLine> lines = c_.lines;
  const QStringList allergens = c_.counterAllergens;
  const std::optional<QDateTime> pickup = reg::pickupAt(c_.pickupTime, c_.s.clock.now());
  c_.ticket->change([&] { c_.busy = true; });
  QCoro::Task<> send = c_.s.tables.sendRound(table, lines, pickup, allergens);
  const Sent sent = co_await awaitSend(std::move(send), reg::cartSig(lines), true, false);
  if (sent.gone || sent.failure) co_return;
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
  const Sent sent = co_await awaitSend(std::move(send), reg::cartSig(lines), true, false);
  if (sent.gone || sent.failure) co_return;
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
  std::weak_ptr<bool> alive = alive_;
  RegisterServices s = c_.s;
  const QString currency = c_.currency();
  const QList<PosLine> lines = c_.lines;
  const double total = reg::cartTotal(lines);
  const QStringList allergens = c_.counterAllergens;
  const bool eatIn = c_.eatIn;
  const QString key = c_.key();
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
  std::optional<checkout::CheckoutResult> result = co_await s.checkout->open(std::move(request));
  if (!result) {
    if (s.display) s.display->paymentCancelled();
    co_return;
  }
  // The money is taken: from here on the sale is recorded whether or not the screen is still there.
  s.log.add(kTill, saleLine(QStringLiteral("Counter sale"), *result, total, currency));
  UnrecordedSale sale{UnrecordedSale::Kind::counter, lines, *result, allergens, eatIn, total, {}};
  if (!alive.lock()) {
    runDetached(
        [](RegisterServices s, UnrecordedSale sale, QString key, QString currency) -> QCoro::Task<> {
          try {
            const std::optional<QString> number = co_await recordSale(s, sale);
            clearDraftIf(s.tables, key, reg::cartSig(sale.lines));
            if (s.display) s.display->paid();
            if (s.session.invoice() == QLatin1String("auto") || sale.result.printReceipt)
              startSlip(s, nullptr, sale.lines, true, sale.eatIn, number, sale.result);
          } catch (const std::exception& e) {
            if (s.display) s.display->paymentCancelled();
            s.log.add(kTill, saleLine(QStringLiteral("Counter sale"), sale.result, sale.total, currency) +
                                 QStringLiteral(" could not be recorded"),
                      QString::fromUtf8(e.what()), LogLevel::error);
          }
        }(s, sale, key, currency),
        &s.log, kTill, QStringLiteral("recording a counter sale"));
    co_return;
  }
  co_await record(std::move(sale));
}

QCoro::Task<> RegisterSending::record(UnrecordedSale sale) {
  std::weak_ptr<bool> alive = alive_;
  RegisterServices s = c_.s;
  const QString key = c_.key();
  const QString currency = c_.currency();
  const bool counter = sale.kind == UnrecordedSale::Kind::counter;
  c_.ticket->change([&] { c_.busy = true; });
  std::optional<QString> number;
  std::exception_ptr failure;
  try {
    std::optional<QString> recorded = co_await recordSale(s, sale);
    number = std::move(recorded);
  } catch (...) {
    failure = std::current_exception();
  }
  const QString kind = counter ? QStringLiteral("Counter sale") : QStringLiteral("Quick sale");
  if (failure) {
    const QString text = failureText(failure);
    if (counter && s.display) s.display->paymentCancelled();
    s.log.add(kTill, saleLine(kind, sale.result, sale.total, currency) + QStringLiteral(" could not be recorded"), text,
              LogLevel::error);
    if (!alive.lock()) co_return;
    sale.failure = screenText(text);
    keepUnrecorded(sale);
    c_.ticket->change([&] { c_.busy = false; });
    c_.toast(screenText(text), true);
    co_return;
  }
  if (!alive.lock()) {
    if (counter) {
      clearDraftIf(s.tables, key, reg::cartSig(sale.lines));
      if (s.display) s.display->paid();
    }
    co_return;
  }
  dropUnrecorded(sale.result.saleRef);
  if (!counter) {
    c_.ticket->change([&] { c_.busy = false; });
    c_.toast(QStringLiteral("Quick sale ") + format::money(sale.total, currency) + QStringLiteral(" recorded"));
    co_return;
  }
  c_.ticket->change([&] {
    c_.setLines({});
    c_.counterAllergens.clear();
    c_.busy = false;
  });
  c_.toast(QStringLiteral("Payment recorded"));
  if (s.display) s.display->paid();
  if (s.session.invoice() == QLatin1String("auto") || sale.result.printReceipt)
    printSlip(sale.lines, true, number, sale.result);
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
  std::weak_ptr<bool> alive = alive_;
  RegisterServices s = c_.s;
  const QString currency = c_.currency();
  const QString title = QStringLiteral("Quick sale — amount");
  const QString prefix = format::currencySymbol(currency).trimmed() + QLatin1Char(' ');
  const QString empty;
  const std::optional<QString> answer = co_await c_.asks->keyboard(title, empty, true, prefix);
  if (!answer || !alive.lock()) co_return;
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
  std::optional<checkout::CheckoutResult> result = co_await s.checkout->open(std::move(request));
  if (!result) co_return;
  s.log.add(kTill, QStringLiteral("Quick sale of ") + format::money(amount, currency) + QStringLiteral(" paid by ") +
                       result->method);
  UnrecordedSale sale{UnrecordedSale::Kind::quick, {line}, *result, {}, false, amount, {}};
  if (!alive.lock()) {
    runDetached(
        [](RegisterServices s, UnrecordedSale sale, QString currency) -> QCoro::Task<> {
          try {
            co_await recordSale(s, sale);
          } catch (const std::exception& e) {
            s.log.add(kTill, QStringLiteral("Quick sale of ") + format::money(sale.total, currency) +
                                 QStringLiteral(" could not be recorded"),
                      QString::fromUtf8(e.what()), LogLevel::error);
          }
        }(s, sale, currency),
        &s.log, kTill, QStringLiteral("recording a quick sale"));
    co_return;
  }
  co_await record(std::move(sale));
}

QCoro::Task<> RegisterSending::addCustomItem() {
  if (c_.disposed || !c_.asks || c_.paidUnrecorded()) co_return;
  std::weak_ptr<bool> alive = alive_;
  const std::optional<CustomItemAnswer> answer = co_await c_.asks->customItem();
  if (!answer || !alive.lock()) co_return;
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
  std::weak_ptr<bool> alive = alive_;
  StationPrinters* printers = c_.s.printers;
  if (!printers) {
    c_.toast(QStringLiteral("Nothing answered. The drawer hangs off the receipt printer — check that first."));
    co_return;
  }
  const bool opened = co_await printers->kickDrawer();
  if (!alive.lock()) co_return;
  c_.toast(opened ? QStringLiteral("Drawer opened.")
                  : QStringLiteral("Nothing answered. The drawer hangs off the receipt printer — check that first."));
}

}  // namespace tavrin
