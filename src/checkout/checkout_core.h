#pragma once
// The inside of one checkout: its inputs, services, bill and flags (`CheckoutCore`), and the parts that act on
// them, one job each:
//  - `Tenders`:   charging the rest of the bill, the tender question, cash, tips, the drawer, and card charges on
//                 the in-app reader, the network card machine or by hand;
//  - `Splits`:    a guest's or seat's share, ticked plates, custom amounts, part payments, split-out;
//  - `Discounts`: the discount sheet, scans of loyalty cards and partner passes, service on and off, the partner
//                 allowance and the discount kept on the table;
//  - `Finisher`:  finishing the sale, leaving it open, and reporting shares and reader payments as they are taken;
//  - `Papers`:    the sale summary, the bill and the receipt.
// `CheckoutState` (checkout_state.h) owns them and is what the screens see.

#include "payments/pending_takings.h"
#include "payments/zettle_ledger.h"
#include "checkout/bill.h"
#include "checkout/checkout_services.h"
#include "core/platform/task_scope.h"
#include "services/partner_passes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavrin {
class Receipt;
}

namespace tavrin::checkout {

class CheckoutState;
class Tenders;
class Splits;
class Discounts;
class Finisher;
class Papers;
class SaleSummary;

// The scale of a clock reading stamped by `uniqueStamp`.
enum class StampScale { millis, micros };

// A stamp from a clock reading that no earlier stamp of this process on the same scale has had: each scale keeps
// its own last stamp, so a reading in milliseconds stays one after a reading in microseconds.
std::int64_t uniqueStamp(std::int64_t now, StampScale scale);

struct CheckoutCore {
  CheckoutCore(CheckoutInputs inputs, CheckoutServices services, CheckoutAsker& asker, CheckoutState& state);

  CheckoutInputs in;
  CheckoutServices sv;
  CheckoutAsker& ask;
  CheckoutState& state;
  DeviceFields device;  // the device session's values as the checkout opened
  Bill bill;
  // Asked by the plain callbacks handed to others (a card machine's, a dialog's) before they touch the checkout.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  bool finished = false;
  bool policyRead = false;
  bool cardTaken = false;
  bool cashInstead = false;
  bool receiptAsked = false;
  bool printingBill = false;
  int keepSeq = 0;
  std::optional<QString> loyaltyCode;
  QList<VenuePartner> venuePartners;
  std::optional<QString> providerRef;
  std::optional<QString> cardLabel;
  std::optional<Json> terminalReceipt;
  // The card charge on the network machine was answered with this basket's earlier payment: its handle and amount.
  // That payment is booked under the id the recovery of interrupted payments gives it, so it counts once.
  std::optional<QString> earlierSale;
  double earlierAmount = 0;
  QList<ZettlePayment> readerPayments;
  QSet<QString> readerRefsBooked;
  QSet<QString> readerRefsShared;
  QString tableText;   // the table-number field
  QString customText = QStringLiteral("10");  // the custom amount field
  QString scanBuffer;
  std::optional<CheckoutResult> result;
  // The sale booked while its summary still shows (a card charge that settled the bill): handed back as it closes.
  std::optional<CheckoutResult> booked;
  // Ids of payments in flight kept in the pending file (cash under the summary, approved card sales on the
  // machine): dropped once the sale is booked.
  QStringList inFlight;
  // Every pending id this checkout wrote; released when it goes.
  QStringList held;
  // The live dialogs of this checkout, ended when it goes.
  QPointer<QObject> liveSummary;
  QPointer<QObject> livePicker;

  Tenders* tenders = nullptr;
  Splits* splits = nullptr;
  Discounts* discounts = nullptr;
  Finisher* finisher = nullptr;
  Papers* papers = nullptr;
  // Every wait of the checkout's flows goes through it; closed when the screen goes.
  TaskScope scope;

  // The sale reference, made once on first use.
  const QString& saleRef() const;
  // The amount as money in the bill's currency.
  QString m(double amount) const;
  // A short floating notice; `error` shows it in the error colour, `longer` for 6 s.
  void say(const QString& text, bool error = false, bool longer = false);
  // The state changed: the screens redraw.
  void changed();
  void log(const QString& message, std::optional<QString> detail = std::nullopt, int level = 0,
           const QString& channel = QStringLiteral("till"));
  // Closes the screen with a result (none: left without paying).
  void close(std::optional<CheckoutResult> result);
  // The table-number field, trimmed.
  QString table() const { return tableText.trimmed(); }
  QString staff() const { return in.servedBy.value_or(QString()); }
  // Runs a step that nobody awaits; what it throws is logged.
  void spawn(QCoro::Task<> task, const QString& what);
  // Whether the hub link is up (what is sent now reaches the hub).
  bool hubUp() const;
  // The "taken" payment's common tail: "label", "table", "session", "staff", "orders".
  void addPaymentTail(Json& payment, const QString& table) const;
  // Now in UTC, ISO 8601 with a trailing "Z": the one form of times written for the hub.
  QString utcNow() const;

 private:
  mutable std::optional<QString> saleRef_;
};

class Tenders {
 public:
  explicit Tenders(CheckoutCore& c) : c_(c) {}
  QCoro::Task<> chargeWhole(std::optional<QString> preset);
  QCoro::Task<std::optional<QString>> askMethod(double amount, std::optional<QString> preset);
  QCoro::Task<std::optional<QString>> pickTender(bool cash, bool card, double amount);
  QCoro::Task<std::optional<double>> askCashReceived(double due);
  QCoro::Task<> askTip();
  void openDrawer();
  void undoCash(double received, double amount, double change = 0);
  QCoro::Task<bool> cardCharge(double amount);
  QCoro::Task<std::optional<bool>> confirmCardTip(double bill, double typed);
  QCoro::Task<> pendingPut(QString id, QString method, double amount, std::optional<QString> sale = std::nullopt);
  // The pending taking of a payment of this bill, as written to the pending file.
  PendingTaking takingOf(QString id, QString method, double amount) const;
  // The pending ids of approved terminal sales of this checkout, dropped once the sale is booked.
  QStringList& terminalPending() { return terminalPending_; }

 private:
  QCoro::Task<bool> readerCharge(double amount);
  QCoro::Task<std::optional<QString>> cardFailed(QString title, QString text);
  QCoro::Task<bool> terminalCharge(double amount);
  QCoro::Task<bool> byHand(double amount);
  void cardToBook(const ZettlePayment& payment);

  CheckoutCore& c_;
  QStringList terminalPending_;
};

class Splits {
 public:
  explicit Splits(CheckoutCore& c) : c_(c) {}
  // The pad's CASH and CARD keys.
  QCoro::Task<> chargeKey(QString key);
  QCoro::Task<> payKey(QString key);
  QCoro::Task<> payPortion(int key, double amount, double handed, std::optional<QString> method);
  QCoro::Task<> paySelected(QString tender, double handed);
  QCoro::Task<> payCustomAmount(double x);
  QCoro::Task<> partPayment(QString tender, double amount);
  // A part payment; `tip` is the waiting tip taken with it (outside `amount`).
  QCoro::Task<> takePartial(QString tender, double amount, double tip = 0);
  void splitOut(std::optional<QString> tender, double tendered = 0);
  QCoro::Task<> askPeopleCount();

 private:
  CheckoutCore& c_;
};

class Discounts {
 public:
  explicit Discounts(CheckoutCore& c) : c_(c) {}
  QCoro::Task<> applyDiscount();
  QCoro::Task<> onBarcodeScanned(QString text);
  void toggleService();
  void applyAllowance(const PartnerMember& member);
  void keepTableDiscount();
  // The close mark of the discount button.
  void clearDiscount();

 private:
  QCoro::Task<> keepOnHub(CheckoutInputs::OnKeepDiscount write, std::optional<Json> map, int seq, bool allowance);
  // The amount question of a fixed reason: the number and whether it is a percent.
  QCoro::Task<std::optional<std::pair<double, bool>>> askAmount(QString name);

  CheckoutCore& c_;
};

class Finisher {
 public:
  explicit Finisher(CheckoutCore& c) : c_(c) {}
  void finish();
  // Books the sale at once when a card charge has just settled the bill: the sale ends that way whatever its summary
  // answers, so it is on disk (with what the opener keeps with it) before the summary shows, and a till stopped
  // while the summary is open starts again with the sale and its order. Nothing is booked ahead while the summary
  // may still change the sale (change to keep as a tip) or while the bill is not settled.
  void bookAhead(double change);
  // The result as the summary leaves it.
  void keepSummarysChoices(CheckoutResult& r) const;
  void popKeepOpen();
  // `tip` is the tip taken with the share, outside `amount`.
  void shareTaken(const QString& method, double amount, std::optional<int> person = std::nullopt,
                  const std::vector<int>& plates = {}, double tip = 0);
  // The payments taken in this checkout, in the order of the sale row, each with the tip taken with it.
  QList<Leg> takenHere() const;
  // The payments list of the sale row: the table's earlier payments, then those taken here.
  Json paymentsList() const;
  // The day book row at a time.
  Json saleRow(const QDateTime& at, const Json& payments) const;
  // The "taken" payments the finish reports of the payments taken here.
  std::vector<Json> hubPayments(const QList<Leg>& taken, const QString& at) const;

 private:
  // Books the sale as the bill stands (the day book row, the hub's takings, what goes with the sale); its result.
  CheckoutResult book();
  CheckoutCore& c_;
};

class Papers {
 public:
  explicit Papers(CheckoutCore& c) : c_(c) {}
  QCoro::Task<bool> showSummary(double change);
  QCoro::Task<> printBill();
  QCoro::Task<> printReceipt(double change);
  QCoro::Task<> emailReceipt();
  Receipt billReceipt() const;
  Receipt receipt(double change) const;

 private:
  std::optional<Receipt> fromDesign(const QString& payment, double change, double paid,
                                    const std::optional<CheckoutPaper>& leg) const;
  Receipt billBuiltIn() const;
  Receipt receiptBuiltIn(double change) const;

  CheckoutCore& c_;
};

}  // namespace tavrin::checkout
