// The bill's guest copies: the print menu's unpaid copy, the copies of a checkout's legs, and printing one (the
// device's own roll, else the counter's printers), counted as printed only when a printer took it.
#include "floor/table_detail_state.h"

#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "feed/receipt_mark.h"
#include "printing/receipt_printer.h"
#include "printing/station_printers.h"
#include "session/device_session.h"
#include "tables/tables_state.h"

namespace tavrin::floorplan {

namespace {

const QString kPrint = QStringLiteral("print");

struct PrintPlace {
  ReceiptPrinter* roll;
  StationPrinters* printers;
  DevLog& log;
  lan::LanRegistry* lan;
  const Clock& clock;
};

// Prints a copy, whether the bill is still shown or not; what went wrong when nothing took it.
QCoro::Task<std::optional<QString>> printCopy(PrintPlace place, Receipt slip, QString saleRef) {
  ReceiptPrintOptions options;
  options.ownRoll = true;
  if (place.printers) options.width = place.printers->ownRollWidth();
  PrintResult roll{PrintOutcome::notSent, QStringLiteral("this device has no roll of its own")};
  if (place.roll) roll = co_await place.roll->print(slip, options);
  bool printed = roll.outcome == PrintOutcome::printed;
  QString message = roll.message;
  if (roll.outcome == PrintOutcome::notSent && place.printers) {
    // A copy counts as printed once a printer at the counter took it, and only then.
    const bool took = co_await place.printers->printFor(QStringLiteral("counter"), slip);
    printed = took;
    message = took ? QStringLiteral("Sent to the counter printer") : QStringLiteral("no printer at the counter took it");
  } else if (roll.outcome == PrintOutcome::unconfirmed) {
    // The roll may have it: it is printed nowhere else.
    message = QStringLiteral("the printer did not confirm — check the paper before reprinting (") + roll.message +
              QLatin1Char(')');
  }
  if (message.isEmpty()) message = printed ? QStringLiteral("printed") : QStringLiteral("no printer on this device");
  if (printed) {
    place.log.add(kPrint, QStringLiteral("Customer copy printed"), message);
    if (place.lan) markReceiptPrinted(*place.lan, place.clock.now(), {}, false, saleRef);
    co_return std::nullopt;
  }
  place.log.add(kPrint, QStringLiteral("Customer copy FAILED"), message, LogLevel::warn);
  co_return message;
}

}  // namespace

ShopPaper TableDetailScreenState::shopPaper() const {
  const DeviceSession& session = s_.session;
  const DeviceFields& f = session.fields();
  ShopPaper p;
  p.branchName = session.branchName();
  p.address = f.branchAddress;
  p.postcode = f.branchPostcode;
  p.phone = f.branchPhone;
  p.email = f.branchEmail;
  p.website = f.branchWebsite;
  p.legalName = f.legalName;
  p.legalAddress = f.legalAddress;
  p.vatRegistered = session.vatRegistered();
  p.vatNumber = f.vatNumber;
  p.vatRate = session.vatRate();
  p.serviceRate = session.serviceChargeRate();
  p.deviceName = session.deviceName();
  p.onPaper = s_.brand.onPaper();
  return p;
}

void TableDetailScreenState::printMenu() { run(printMenuNow(), "printing a customer copy"); }

QCoro::Task<> TableDetailScreenState::printMenuNow() {
  if (!tab_) co_return;
  const QVariantList entries{QVariantMap{{"value", QStringLiteral("customer")},
                                         {"title", QStringLiteral("Customer copy")},
                                         {"subtitle", QStringLiteral("What was ordered, and what it came to")}}};
  const QVariantMap question{{"entries", entries}};
  const std::optional<QVariant> answer = co_await scope_(ask(QStringLiteral("printMenu"), question));
  if (!tab_ || !answer || answer->toString() != QLatin1String("customer")) co_return;
  // The dine-in service as the shop charges it, when service is on for the bill; nothing else enters this copy.
  const BillTerms t = terms();
  const double rate = t.sessionServices.contains(QStringLiteral("dine-in")) && !serviceOff(t) ? t.sessionRate : 0;
  printGuestCopy(*tab_, menuCopy(checkoutLinesOf(rounds_), rate));
  say(QStringLiteral("Customer copy sent"));
}

void TableDetailScreenState::printLegs(const TableTab& tab, const checkout::CheckoutResult& result,
                                       const GuestCopy& whole) {
  const LegPlan plan = legPlan(result);
  if (plan.legs.isEmpty()) {
    if (plan.whole) printGuestCopy(tab, whole);
    return;
  }
  for (const GuestCopy& leg : plan.legs) printGuestCopy(tab, leg);
}

void TableDetailScreenState::printGuestCopy(const TableTab& tab, const GuestCopy& copy) {
  if (disposed_ || !copyPrints(copy, s_.session.invoice())) return;
  Receipt slip;
  try {
    slip = guestSlip(copy, shopPaper(), tab.tableNumber, tab.currency, s_.clock.now());
  } catch (const std::exception& e) {
    s_.log.add(kPrint, QStringLiteral("Customer copy could not be made"), QString::fromUtf8(e.what()), LogLevel::warn);
    say(QStringLiteral("Printed nothing — the receipt could not be made"), true);
    return;
  }
  const PrintPlace place{s_.ownRoll, s_.printers, s_.log, s_.lan, s_.clock};
  run(tellPrinted(printCopy(place, std::move(slip), copy.saleRef)), "printing a customer copy");
}

QCoro::Task<> TableDetailScreenState::tellPrinted(QCoro::Task<std::optional<QString>> printing) {
  // The copy prints to its end; a bill still shown is told when nothing took it.
  const std::optional<QString> failed = co_await scope_(std::move(printing));
  if (failed) say(QStringLiteral("Receipt did not print — ") + *failed, true);
}

}  // namespace tavrin::floorplan
