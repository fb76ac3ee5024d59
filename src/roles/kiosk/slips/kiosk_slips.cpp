/*
 * Builds a customer's slip from a placed order, decides whether it prints now or waits to be asked
 * for, and prints jobs sent to the device. `printSlip` either parks the slip from `buildSlip` in
 * `pendingSlip_` or prints it; a parked slip leaves through `printPendingSlip` or
 * `takePendingSlip`, and `changed` tells of each such move. Slips try the counter's printers
 * before the own roll, remote jobs the other way round. `registerPrintHandler` must run for remote
 * jobs to arrive through the agent, and `dispose` takes the handler off again.
 */
#include "roles/kiosk/slips/kiosk_slips.h"

#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "printing/qr_code.h"
#include "printing/receipt_printer.h"
#include "printing/station_printers.h"
#include "printing/tickets/card_receipt.h"
#include "printing/tickets/customer_slip.h"
#include "roles/kiosk/rules/order_body.h"
#include "roles/kiosk/rules/slip_rules.h"
#include "services/device_agent.h"
#include "session/device_session.h"

namespace tavrin {
namespace {

const QString kPrint = QString::fromLatin1(KioskSlips::kChannel);

bool stationPrintersIn(const KioskSlipServices& s) { return s.printers && !s.printers->printers().empty(); }

int ownRollWidthIn(const KioskSlipServices& s) { return s.printers ? s.printers->ownRollWidth() : 384; }

// The counter's printers first; when none took it (and none may have it on paper), the own roll. Uses only the
// services, which outlive the slips part, so a print under way ends even when the part has gone.
QCoro::Task<> printOnKiosk(KioskSlipServices s, Receipt receipt) {
  if (stationPrintersIn(s)) {
    try {
      // The receipt is not moved here, because the own roll still needs it when this attempt
      // fails.
      const PrintResult result =
          co_await s.printers->printForResult(QString::fromLatin1(KioskSlips::kStation), receipt);
      if (result.outcome != PrintOutcome::notSent) co_return;
      s.log.add(kPrint, QStringLiteral("the counter's printers did not take the slip"), result.message,
                LogLevel::warn);
    } catch (const std::exception& e) {
      s.log.add(kPrint, QStringLiteral("the counter's printers did not take the slip"), QString::fromUtf8(e.what()),
                LogLevel::warn);
    }
  }
  try {
    co_await s.ownRoll.print(std::move(receipt), ReceiptPrintOptions{.ownRoll = true, .width = ownRollWidthIn(s)});
  } catch (const std::exception&) {
    // The own roll's failure is not the customer's: the slip is offered again on the done screen.
  }
}

// Answers whether the job was printed. The own roll comes first and the counter's printers are the
// second choice, both after a refused print and after a thrown one; a job that cannot be read
// answers false before any printer is tried.
QCoro::Task<bool> remoteJobOn(KioskSlipServices s, Json job) {
  QStringList keys;
  if (job.is_object())
    for (auto it = job.begin(); it != job.end(); ++it) keys << QString::fromStdString(it.key());
  // The job's keys only: its text may carry anything.
  s.log.add(kPrint, QStringLiteral("received remote print job"),
            keys.isEmpty() ? QStringLiteral("no keys") : QStringLiteral("keys: ") + keys.join(QStringLiteral(", ")));
  Receipt receipt;
  try {
    receipt = KioskSlips::remoteJobReceipt(job);
  } catch (const std::exception& e) {
    s.log.add(kPrint, QStringLiteral("the remote print job could not be read"), QString::fromUtf8(e.what()),
              LogLevel::warn);
    co_return false;
  }
  try {
    const PrintResult own =
        co_await s.ownRoll.print(receipt, ReceiptPrintOptions{.ownRoll = true, .width = ownRollWidthIn(s)});
    if (own.printed()) {
      s.log.add(kPrint, QStringLiteral("printed via built-in ReceiptPrinter: ") + own.message);
      co_return true;
    }
    s.log.add(kPrint, QStringLiteral("ReceiptPrinter failed: ") + own.message, std::nullopt, LogLevel::warn);
  } catch (const std::exception& e) {
    s.log.add(kPrint, QStringLiteral("ReceiptPrinter threw: ") + QString::fromUtf8(e.what()), std::nullopt,
              LogLevel::warn);
  }
  if (!stationPrintersIn(s)) co_return false;
  // Printed only when a counter printer took it (or may have it on paper).
  const PrintResult station =
      co_await s.printers->printForResult(QString::fromLatin1(KioskSlips::kStation), std::move(receipt));
  co_return station.outcome != PrintOutcome::notSent;
}

// The handler has to return a task, so a bare false is wrapped in one.
QCoro::Task<bool> noPrinterHere() { co_return false; }

}  // namespace

// Reads what it needs from `body` first and moves it into the order last, since `guest`, `paid`
// and `reward` point into it.
KioskPlacedOrder KioskPlacedOrder::fromBody(Json body, QList<kiosk::CartLine> lines, QString callout) {
  KioskPlacedOrder o;
  if (const std::optional<QString> cid = jr::text(body, {"clientOrderId"}); cid && !cid->isEmpty())
    o.clientOrderId = cid;
  if (const Json* guest = jr::field(body, "guest"); guest && guest->is_object())
    o.customerName = jr::textOr(*guest, {"name"});
  // Just the exact comment "EAT IN" means eating in; a missing or different comment makes the
  // order a takeaway.
  o.dineMode = jr::textOr(body, {"comment"}) == QLatin1String("EAT IN") ? kiosk::DineMode::eatIn
                                                                      : kiosk::DineMode::takeaway;
  const Json* paid = jr::field(body, "alreadyPaid");
  // Only a JSON true counts as paid: a missing field, a number or the text "true" leaves the order
  // unpaid, and `paidBy` is then not set.
  o.paid = paid && paid->is_boolean() && paid->get<bool>();
  if (o.paid) {
    const Json* reward = jr::field(body, "loyaltyDiscount");
    const double rewardOff = reward && reward->is_number() ? reward->get<double>() : 0;
    o.paidBy = kiosk::paidByOf(jr::text(body, {"cardRef"}), rewardOff);
  }
  o.body = std::move(body);
  o.lines = std::move(lines);
  o.callout = std::move(callout);
  return o;
}

KioskSlips::KioskSlips(KioskSlipServices services, QObject* parent) : QObject(parent), s_(services) {}

KioskSlips::~KioskSlips() { dispose(); }

void KioskSlips::setShop(const kiosk::KioskShop& shop) { shop_ = shop; }

void KioskSlips::registerPrintHandler() {
  if (!s_.agent) return;
  // Should the agent call the handler after this object is gone, the pointer is null by then and
  // the answer is false.
  QPointer<KioskSlips> self(this);
  s_.agent->setPrintHandler([self](Json job) -> QCoro::Task<bool> {
    if (!self) return noPrinterHere();
    return self->printRemoteJob(std::move(job));
  });
  handlerRegistered_ = true;
}

void KioskSlips::dispose() {
  // The flag keeps this from clearing a handler that this object did not register, and from
  // clearing twice when the destructor runs after an explicit call.
  if (handlerRegistered_ && s_.agent) s_.agent->clearPrintHandler();
  handlerRegistered_ = false;
  scope_.close();
}

bool KioskSlips::hasStationPrinters() const { return stationPrintersIn(s_); }

int KioskSlips::ownRollWidth() const { return ownRollWidthIn(s_); }

bool KioskSlips::slipPrintsUnasked() const {
  // Without a session the rule runs on a day start of 4, a receipt hour of 23 and the mode "ask".
  const int start = s_.session ? s_.session->tradingDayStartHour() : 4;
  const int hour = s_.session ? s_.session->kioskReceiptFromHour() : 23;
  const QString mode = s_.session ? s_.session->kioskReceipt() : QStringLiteral("ask");
  return kiosk::slipPrintsItself(s_.clock.now(), start, hour, mode);
}

bool KioskSlips::voucherGoesOn(const KioskPlacedOrder& order) {
  return order.earnedVoucher && order.earnedFor && *order.earnedFor == order.clientOrderId.value_or(QString());
}

Receipt KioskSlips::buildSlip(const KioskPlacedOrder& order) const {
  SlipParts parts;
  parts.addressLine = shop_.addressLine;
  parts.shopName = shop_.branchName;
  parts.phone = shop_.phone;
  parts.postcode = shop_.postcode;
  parts.printedName = s_.brand ? s_.brand->brand().onPaper(shop_.branchName) : shop_.branchName;
  parts.callout = order.callout;
  parts.server = shop_.deviceName.isEmpty() ? QStringLiteral("Kiosk") : shop_.deviceName;
  parts.place = order.dineMode == kiosk::DineMode::eatIn ? QStringLiteral("EAT IN") : QStringLiteral("TAKE AWAY");
  for (const kiosk::CartLine& line : order.lines) {
    const kiosk::SlipLine l = kiosk::slipLineOf(line);
    SlipItem item{.meal = l.meal, .name = l.name, .qty = l.qty, .subtotal = l.subtotal};
    for (const kiosk::SlipLineOption& o : l.options) item.options.append(SlipOption{o.label, o.price});
    parts.items.append(std::move(item));
  }
  parts.money = [](double amount) { return kiosk::cartCurrency(amount); };
  parts.date = kiosk::slipTimeStamp(s_.clock.now());
  parts.total = kiosk::slipTotal(kiosk::cartTotal(order.lines), order.discount);

  SlipOptions options;
  options.customerName = order.customerName;
  options.discount = order.discount;
  options.discountLabel = order.discountLabel;
  options.paidBy = order.paidBy;
  options.paid = order.paid;
  options.unpaidLine = order.unconfirmed ? QStringLiteral("CARD PAYMENT NOT CONFIRMED")
                                         : QStringLiteral("Pay at the counter");
  options.unpaidNote =
      order.unconfirmed ? QStringLiteral("Show this at the counter. Please do not pay again.") : QString();
  options.vatRegistered = shop_.vatRegistered;
  options.vatNumber = shop_.vatNumber;
  if (voucherGoesOn(order) && order.earnedVoucher->value > 0) {
    const lan::EarnedVoucher& v = *order.earnedVoucher;
    // A code that cannot be encoded leaves an empty QR picture; the voucher still carries its
    // code, value and end date.
    options.voucher = SlipVoucher{.code = v.code,
                                  .minSpend = v.minSpend,
                                  .qr = qr::encode(kiosk::voucherQrText(v.code)).value_or(QrModules{}),
                                  .until = kiosk::voucherUntilText(v.until),
                                  .value = v.value};
  }
  // A known card wins over the invitation to join: with `order.card` its stamps go on, without it
  // the join address as a QR code, and with neither the loyalty part stays out.
  if (s_.session && s_.session->loyaltyCard()) {
    const QString join = s_.session->fields().loyaltyJoinUrl;
    if (order.card) {
      options.loyalty = SlipLoyalty{.joinQr = std::nullopt,
                                    .ready = order.card->ready,
                                    .reward = order.card->reward,
                                    .stamps = order.card->stamps,
                                    .target = order.card->target};
    } else if (!join.isEmpty()) {
      options.loyalty = SlipLoyalty{.joinQr = qr::encode(join), .ready = false, .stamps = std::nullopt, .target = 0};
    }
  }
  return customer_slip::buildCustomerSlip(parts, options);
}

QCoro::Task<> KioskSlips::printSlip(KioskPlacedOrder order, bool always) {
  const bool voucher = voucherGoesOn(order);
  Receipt slip = buildSlip(order);
  // The slip waits just when all four hold: not forced, not due to print by itself, no voucher
  // earned for it, and a callout present. A later waiting slip replaces the earlier one.
  if (!always && !slipPrintsUnasked() && !voucher && !order.callout.isEmpty()) {
    pendingSlip_ = std::move(slip);
    Q_EMIT changed();
    co_return;
  }
  const bool hadPending = pendingSlip_.has_value();
  // A slip that gets past the wait drops the one still waiting, so an older slip is no longer
  // offered.
  pendingSlip_.reset();
  if (hadPending) Q_EMIT changed();
  const QString key = kiosk::slipPrintKey(order.clientOrderId, order.callout);
  // A numbered slip prints once for its order; the key is taken before the print, so a second call while the
  // first prints stops here too.
  if (!order.callout.isEmpty() && key == lastSlipKey_) co_return;
  // Only the latest key is kept. A slip without a callout sets it too but is not stopped by it.
  lastSlipKey_ = key;
  // Nothing of this object may be used after this await, as the print can outlast it.
  co_await printOnKiosk(s_, std::move(slip));
}

QCoro::Task<> KioskSlips::printPendingSlip() {
  if (!pendingSlip_) co_return;
  Receipt slip = std::move(*pendingSlip_);
  // Moving out of an optional leaves it engaged, so it is reset by hand; doing so before the print
  // makes a second call meanwhile return at once.
  pendingSlip_.reset();
  Q_EMIT changed();
  co_await printOnKiosk(s_, std::move(slip));
}

// Hands the waiting slip to the caller without printing it; empty, and without a signal, when none
// waits.
std::optional<Receipt> KioskSlips::takePendingSlip() {
  std::optional<Receipt> slip = std::move(pendingSlip_);
  pendingSlip_.reset();
  if (slip) Q_EMIT changed();
  return slip;
}

QCoro::Task<> KioskSlips::printRaw(Receipt receipt) { return printOnKiosk(s_, std::move(receipt)); }

QCoro::Task<bool> KioskSlips::printRemoteJob(Json job) { return remoteJobOn(s_, std::move(job)); }

Receipt KioskSlips::remoteJobReceipt(const Json& job) {
  // The sources rank "receipt", "lines", "text", then a test page. "lines" is looked at when
  // "receipt" is absent, not when it is empty: an empty "receipt" list with the text "Hi" prints
  // "Hi" centred and bold.
  const Json* lines = jr::field(job, "receipt");
  if (!lines) lines = jr::field(job, "lines");
  if (lines && lines->is_array() && !lines->empty()) return card_receipt::buildCardReceipt(*lines);
  if (const Json* text = jr::field(job, "text")) {
    return Receipt({ReceiptLine{.text = jr::textOf(*text), .align = LineAlign::center, .bold = true},
                    ReceiptLine{.feed = 2}});
  }
  return Receipt({ReceiptLine{.text = QStringLiteral("Test Print — Tavrin Kiosk"), .align = LineAlign::center,
                              .bold = true},
                  ReceiptLine{.text = QStringLiteral("Printer: Built-in / USB"), .align = LineAlign::center},
                  ReceiptLine{.feed = 2}});
}

}  // namespace tavrin
