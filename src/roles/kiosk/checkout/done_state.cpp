/*
 * Runs the page shown after an order: it turns the arguments map into typed values, offers the
 * prints and leaves by a tap or a deadline. Both print tasks follow the same path: check the
 * flags, startPrint, wait for printReceipt, set the printed flags, endPrint, and log a failure.
 * busy_ keeps the two from overlapping, and left_ keeps a print that ends late from starting the
 * return again.
 */
#include "roles/kiosk/checkout/done_state.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "printing/tickets/card_receipt.h"
#include "roles/kiosk/screens/kiosk_deadline.h"

#include <QPointer>

namespace tavrin {

namespace {

// A plain value as the card terminal's receipt lines hold it.
Json jsonOfVariant(const QVariant& v) {
  // Both list types are caught here because toList converts either: a QStringList of A and B
  // becomes ["A","B"].
  if (v.metaType() == QMetaType::fromType<QVariantList>() || v.metaType() == QMetaType::fromType<QStringList>()) {
    Json out = Json::array();
    for (const QVariant& e : v.toList()) out.push_back(jsonOfVariant(e));
    return out;
  }
  switch (v.metaType().id()) {
    case QMetaType::QVariantMap: {
      Json out = Json::object();
      const QVariantMap m = v.toMap();
      for (auto it = m.begin(); it != m.end(); ++it) out[it.key().toStdString()] = jsonOfVariant(it.value());
      return out;
    }
    case QMetaType::Bool:
      return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
      return v.toDouble();
    // An argument missing from the map arrives as an invalid QVariant and becomes null.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
      return nullptr;
    default:
      return v.toString().toStdString();
  }
}

}  // namespace

DoneArgs DoneArgs::of(const QVariantMap& args) {
  DoneArgs a;
  a.number = args.value(QStringLiteral("number")).toString();
  a.offline = args.value(QStringLiteral("offline")).toBool();
  a.amount = args.value(QStringLiteral("amount")).toDouble();
  const QString currency = args.value(QStringLiteral("currency")).toString();
  // An absent or empty currency keeps the default "GBP".
  if (!currency.isEmpty()) a.currency = currency;
  a.eatIn = args.value(QStringLiteral("eatIn")).toBool();
  a.paid = args.value(QStringLiteral("paid")).toBool();
  a.cardUnconfirmed = args.value(QStringLiteral("cardUnconfirmed")).toBool();
  const Json lines = jsonOfVariant(args.value(QStringLiteral("cardReceipt")));
  // Anything but a list becomes an empty array, which hasCardReceipt reads as no receipt.
  a.cardReceipt = lines.is_array() ? lines : Json::array();
  return a;
}

DoneState::DoneState(const KioskCheckoutServices& services, DoneArgs args, QObject* parent)
    : QObject(parent), s_(services), args_(std::move(args)),
      return_(std::make_unique<KioskDeadline>(services.clock, services.returnMs)) {
  // 1. The kept slip is this page's now; a later page never offers it again.
  if (s_.takeSlip) slip_ = s_.takeSlip();
  // 2. The return.
  connect(return_.get(), &KioskDeadline::expired, this, &DoneState::done);
  return_->start();
}

DoneState::~DoneState() {
  // The scope closes before the return is stopped. A print ended by OwnerGone skips endPrint, so
  // nothing starts the return again.
  scope_.close();
  return_->stop();
}

QString DoneState::wordingKey() const {
  // Paid comes first, so it wins if cardUnconfirmed is set as well.
  if (args_.paid) return QStringLiteral("paid_thank_you");
  if (args_.cardUnconfirmed) return QStringLiteral("card_unconfirmed_counter");
  return QStringLiteral("please_pay_counter");
}

void DoneState::done() {
  return_->stop();
  if (left_) return;
  // Set before the signals, so a listener that calls done() again gets no second leave.
  left_ = true;
  Q_EMIT changed();
  Q_EMIT leave();
}

void DoneState::startPrint() {
  busy_ = true;
  // Stopped for the length of the print, or the page could leave in the middle of it.
  return_->stop();
  Q_EMIT changed();
}

void DoneState::endPrint() {
  busy_ = false;
  // If the customer tapped done during the print, the page has already left and the return stays
  // stopped.
  if (!left_) {
    return_->setIntervalMs(s_.afterPrintMs);
    return_->start();
  }
  Q_EMIT changed();
}

QCoro::Task<> DoneState::printReceipt(Receipt receipt) {
  // The receipt is held by value in the task, so it lives through the wait.
  if (s_.printRaw) co_await scope_(s_.printRaw(std::move(receipt)));
}

void DoneState::printSlip() {
  runDetached(printNow(), QPointer<DevLog>(&s_.log), QStringLiteral("kiosk"), QStringLiteral("printing the slip"));
}

void DoneState::printCard() {
  runDetached(printCardNow(), QPointer<DevLog>(&s_.log), QStringLiteral("kiosk"),
              QStringLiteral("printing the card receipt"));
}

QCoro::Task<> DoneState::printNow() {
  if (busy_ || printed_ || !canPrint()) co_return;
  startPrint();
  QString failure;
  try {
    if (slip_) {
      // Prints a copy and keeps slip_, so hasSlip stays true and a failed print can be tapped
      // again.
      co_await printReceipt(*slip_);
    } else {
      co_await printReceipt(card_receipt::buildCardReceipt(args_.cardReceipt));
      // With no slip the card receipt was the main print; marking it here stops printCardNow from
      // printing it a second time.
      cardPrinted_ = true;
    }
    printed_ = true;
  } catch (const OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // Reached after success and failure alike, so the page is never left busy with its return
  // stopped.
  endPrint();
  if (!failure.isEmpty())
    s_.log.add(QStringLiteral("kiosk"), QStringLiteral("the done page's print failed"), failure, LogLevel::error);
}

QCoro::Task<> DoneState::printCardNow() {
  if (busy_ || cardPrinted_ || !hasCardReceipt()) co_return;
  startPrint();
  QString failure;
  try {
    co_await printReceipt(card_receipt::buildCardReceipt(args_.cardReceipt));
    // Leaves printed_ alone, so the kept slip can still be printed afterwards.
    cardPrinted_ = true;
  } catch (const OwnerGone&) {
    throw;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  endPrint();
  if (!failure.isEmpty())
    s_.log.add(QStringLiteral("kiosk"), QStringLiteral("the done page's card receipt failed"), failure,
               LogLevel::error);
}

}  // namespace tavrin
