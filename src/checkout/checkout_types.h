#pragma once
// The records of a checkout: the bill's lines, what an opener hands the checkout, the papers it prints and the
// result it hands back. Plain values (Qt Core and nlohmann only).
//
// Money is a floating-point amount in the bill's currency; figures stored, reported or compared to the penny are
// rounded with `round2`. Card-reader payments and pending takings hold whole pence.

#include "core/domain/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::checkout {

// (x × 100 rounded half away from zero) ÷ 100. Not-a-number counts as 0.
double round2(double x);
// Whole pence, (x × 100) rounded half away from zero, clamped into range; not-a-number counts as 0.
std::int64_t pence(double x);

// One line of the bill.
struct BillLine {
  bool eatIn = false;
  QString name;
  QStringList notes;    // extras ("+ ...") and the kitchen note ("✎ ..."), which may need pricing by hand
  QStringList options;  // option texts printed under the line
  int qty = 1;          // 0 or less counts as 1 wherever plates are counted
  int seat = 0;         // 0: shared by the table
  double subtotal = 0;  // the whole quantity

  bool operator==(const BillLine&) const = default;
};

struct EarlierPayment {
  double amount = 0;
  std::optional<QDateTime> at;
  QString method;
};

// The card block of one card payment.
struct CardSlip {
  QString aid;
  double amount = 0;
  QString authCode;
  QString brand;
  QString entry;
  QString last4;
  QString reference;
  QString tvr;

  bool operator==(const CardSlip&) const = default;
};

// One payment towards the bill.
struct Leg {
  double amount = 0;
  QString method;  // "cash" or "card"
  double tip = 0;  // the tip taken with it, outside `amount`

  bool operator==(const Leg&) const = default;
};

// One printable paper per payment.
struct CheckoutPaper {
  QString kind;  // "whole", "part", "share" or "plates"
  QString method;
  double amount = 0;
  QString label;
  QList<BillLine> lines;  // the plates paid on a "plates" paper
  double grand = 0;
  double service = 0;
  double discount = 0;
  double tip = 0;
  double paidBefore = 0;
  QList<CardSlip> cardSlips;
  double change = 0;
  bool printed = false;

  bool operator==(const CheckoutPaper&) const = default;
};

struct CheckoutResult;

// A row of the device's queue that the finished sale's record keeps beside it (the order a counter sale becomes):
// its kind, its reference and what it holds.
struct RowWithSale {
  QString kind;
  QString ref;
  Json payload;
};

// What the checkout is opened with. Every opener passes `lines`, `currency`, `title`, `eatIn` and
// `serviceAllowed`; the rest keep their defaults unless the opener names them.
struct CheckoutInputs {
  // Writes a share to the table the moment it is taken; completes when the table recorded it.
  struct Share {
    double amount = 0;
    QString method;
    std::optional<int> person;
    double serviceShare = 0;
    double serviceWaived = 0;
    bool inRoomBook = false;
    double tip = 0;  // the tip taken with the share, outside `amount`
  };
  using OnShare = std::function<QCoro::Task<>(Share)>;
  // Writes what is left of the table discount back to the table (none clears it); completes when the table holds it.
  using OnKeepDiscount = std::function<QCoro::Task<>(std::optional<Json>)>;
  // The rows that go to disk in the same write as the finished sale's day book row, asked for once, as the sale
  // finishes, with its result (nothing awaited in between): a sale on disk is never without them.
  using RowsWithSale = std::function<std::vector<RowWithSale>(const CheckoutResult&)>;

  QList<BillLine> lines;                   // 1
  QString currency;                        // 2
  double paidBefore = 0;                   // 3
  QString title;                           // 4
  QString startMode = QStringLiteral("whole");  // 5: "whole", "equal", "item", "custom" (or "seat")
  QList<EarlierPayment> earlierPayments;   // 6
  OnShare onShare;                         // 7
  bool eatIn = false;                      // 8
  bool serviceAllowed = false;             // 9
  double serviceWaived = 0;                // 10
  QStringList orderIds;                    // 11
  std::optional<QString> tabId;            // 12
  std::optional<QString> presetTender;     // 13: "cash" or "card"
  std::optional<QString> orderNumber;      // 14
  std::optional<QString> servedBy;         // 15
  std::optional<QString> tableNumber;      // 16
  std::optional<QDateTime> openedAt;       // 17
  double tendered = 0;                     // 18
  double tip = 0;                          // 19
  double splitDiscount = 0;                // 20
  std::optional<QString> splitDiscountReason;  // 21
  std::optional<Json> tableDiscount;       // 22: {"reason", "pct", "categories"} or {"reason", "amount"}
  OnKeepDiscount onKeepDiscount;           // 23
  bool allowSplitOut = false;              // 24
  Json paidPlates = Json::array();         // 25: [{"i", "u", "n"}]
  double paidPlatesAmount = 0;             // 26
  RowsWithSale rowsWithSale;               // 27
  // The ticket's identity, the same when the same ticket is rung again (after a restart, say); empty: none. A card
  // sale on the network machine carries it, so a sale of a ticket whose money the machine already took is answered
  // with that earlier payment instead of charging the card again.
  QString basketRef;
};

// What the checkout hands back: a finished sale, a part-paid bill left open, or ticked plates split out.
struct CheckoutResult {
  QString method;  // "card", "cash" or "split"
  double service = 0;
  QString orderType;  // "eatin" or "takeaway"
  std::optional<QString> tableNumber;
  double discount = 0;
  double tip = 0;
  std::optional<QString> discountReason;
  bool partial = false;
  double partAmount = 0;
  std::optional<int> person;
  std::optional<QString> providerRef;
  double cashTaken = 0;
  double change = 0;
  QList<CardSlip> cardSlips;
  bool printReceipt = false;
  QString saleRef;
  QList<CheckoutPaper> papers;
  // The payments taken in this checkout, in the order of the sale row's payments, each with the tip taken with it.
  QList<Leg> taken;
  // The part of `tip` that went to the table with the shares (`CheckoutInputs::onShare`) as they were taken.
  double tipWithShares = 0;
  // The rows of `CheckoutInputs::rowsWithSale` went to disk with the sale before this result was handed back; false
  // when there were none or the day book could not be written at once (its later tries write the sale alone, and the
  // opener keeps the rows itself).
  bool rowsKept = false;
  std::optional<Json> splitPlates;  // [{"i", "u", "n"}]
  std::optional<QString> splitTender;
  double splitTendered = 0;
  double splitTip = 0;
  double splitDiscount = 0;
  std::optional<Json> tableDiscountLeft;
  std::optional<QString> splitDiscountReason;
  bool splitServiceOff = false;
};

}  // namespace tavrin::checkout
