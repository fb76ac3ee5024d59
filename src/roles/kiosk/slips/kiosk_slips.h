#pragma once
// The kiosk's slips. After an order is placed the customer gets a slip with the collection number, the items and
// what was paid or is still to pay. Whether it prints at once or is kept for the done screen to offer follows the
// shop's receipt setting and the hour of the trading day; a slip that carries an earned voucher always prints, and
// a numbered slip never prints twice for the same order (a retried placement asks again). Slips go to the counter's
// printers first and the device's own roll second; print jobs sent to the kiosk remotely go to the own roll first.
// Printing never throws to the screens.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "lan/master_client.h"
#include "printing/receipt.h"
#include "roles/kiosk/rules/basket.h"
#include "roles/kiosk/rules/kiosk_bootstrap.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace tavrin {

class BrandState;
class Clock;
class DevLog;
class DeviceAgent;
class DeviceSession;
class ReceiptPrinter;
class StationPrinters;

// The loyalty card attached to the order, as its slip shows it.
struct KioskSlipCard {
  bool ready = false;                  // a reward is ready
  QString reward;
  std::optional<std::int64_t> stamps;  // after this order's stamp, else as read
  std::int64_t target = 0;
};

// A placed order as its slip needs it.
struct KioskPlacedOrder {
  Json body;                           // the order's body as it was sent
  QList<kiosk::CartLine> lines;        // the basket it was made from
  std::optional<QString> clientOrderId;
  QString callout;                     // the collection number; empty for none
  QString customerName;
  kiosk::DineMode dineMode = kiosk::DineMode::takeaway;
  bool paid = false;
  bool unconfirmed = false;            // a card taken whose sale the kiosk could not confirm
  QString paidBy;                      // see kiosk::paidByOf
  double discount = 0;                 // the discounts taken off, together
  QString discountLabel = QStringLiteral("Discount");
  // The voucher the order earned and the order it was earned for; it goes on the slip only for this order.
  std::optional<lan::EarnedVoucher> earnedVoucher;
  std::optional<QString> earnedFor;
  // None: no card attached.
  std::optional<KioskSlipCard> card;

  // From the body as sent: the client order id, the guest's name, eating in ("comment" "EAT IN"), and paid when it
  // carries "alreadyPaid" true ("cardRef" "free_reward" paid by the reward or a voucher, another card).
  static KioskPlacedOrder fromBody(Json body, QList<kiosk::CartLine> lines, QString callout);
};

struct KioskSlipServices {
  DevLog& log;
  const Clock& clock;
  ReceiptPrinter& ownRoll;
  // The process's printer set; none or empty: the own roll only.
  StationPrinters* printers = nullptr;
  // The receipt setting, the trading day's start, the loyalty card setting and join address; none: the defaults.
  DeviceSession* session = nullptr;
  // The brand's name for paper; none: the shop's name.
  const BrandState* brand = nullptr;
  // Where the remote print handler is registered; none: not registered.
  DeviceAgent* agent = nullptr;
};

class KioskSlips : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool slipPrintsUnasked READ slipPrintsUnasked NOTIFY changed)
  Q_PROPERTY(bool hasPendingSlip READ hasPendingSlip NOTIFY changed)

 public:
  static constexpr const char* kChannel = "print";
  static constexpr const char* kStation = "counter";

  explicit KioskSlips(KioskSlipServices services, QObject* parent = nullptr);
  ~KioskSlips() override;

  // The shop's details for the slip's head (from the menu's bootstrap).
  void setShop(const kiosk::KioskShop& shop);
  const kiosk::KioskShop& shop() const { return shop_; }

  // Makes this part the device agent's handler of remote print jobs; `dispose` lets it go.
  void registerPrintHandler();
  void dispose();

  // Whether a slip printed now prints without the customer asking.
  bool slipPrintsUnasked() const;
  bool hasPendingSlip() const { return pendingSlip_.has_value(); }
  const std::optional<Receipt>& pendingSlip() const { return pendingSlip_; }
  // The kept slip handed over (the done page takes it) and no longer kept here.
  std::optional<Receipt> takePendingSlip();
  const QString& lastSlipKey() const { return lastSlipKey_; }

  // The slip of a placed order: kept for the done screen unless it prints by itself, carries an earned voucher,
  // has no number or `always` is set (an offline order's); otherwise printed, once for the order and number.
  QCoro::Task<> printSlip(KioskPlacedOrder order, bool always = false);
  // The kept slip, printed because the customer asked; nothing when none is kept.
  QCoro::Task<> printPendingSlip();
  // Prints on the kiosk's printer: the counter's printers, else (none took it) the own roll. Never fails.
  QCoro::Task<> printRaw(Receipt receipt);
  // A remote print job's ticket: printed on the own roll, else on the counter's printers; whether it printed.
  QCoro::Task<bool> printRemoteJob(Json job);

  // The slip as it would print now.
  Receipt buildSlip(const KioskPlacedOrder& order) const;
  // Whether the order's earned voucher goes on its slip.
  static bool voucherGoesOn(const KioskPlacedOrder& order);
  // A remote job's ticket: the card receipt of its "receipt" (or "lines"), else its "text", else a test print.
  static Receipt remoteJobReceipt(const Json& job);

 Q_SIGNALS:
  void changed();

 private:
  bool hasStationPrinters() const;
  int ownRollWidth() const;

  KioskSlipServices s_;
  kiosk::KioskShop shop_;
  std::optional<Receipt> pendingSlip_;
  QString lastSlipKey_;
  bool handlerRegistered_ = false;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace tavrin
