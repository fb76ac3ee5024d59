#pragma once
// The customer slip: the paper a customer takes away, a receipt when the order is paid and a bill when it is not.
// Every screen that prints one gathers plain values and hands them to `buildCustomerSlip`, which lays them out and
// works out nothing but the subtotal line, the unit prices, the VAT contained in the total and the amount paid now.
// `slipCardOf` turns a card terminal's answer into the card block of a slip; `slipDate` writes the date line.
//
// Amounts are in the shop currency; on a slip an amount counts only when it is greater than 0.004.

#include "printing/receipt.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tavrin {

struct SlipOption {
  QString label{};
  // 0 for an option without a charge.
  double price = 0;
};

struct SlipItem {
  // The line is a meal.
  bool meal = false;
  QString name{};
  QList<SlipOption> options{};
  std::int64_t qty = 1;
  // The whole line, all units.
  double subtotal = 0;
};

// The card block that a slip prints for one card payment; every text is empty rather than absent.
struct SlipCard {
  QString aid{};
  double amount = 0;
  QString authCode{};
  QString brand{};
  QString entry{};
  QString last4{};
  QString reference{};
  QString tvr{};
  bool operator==(const SlipCard&) const = default;
};

struct SlipVoucher {
  QString code{};
  double minSpend = 0;
  // The code as a QR grid.
  QrModules qr{};
  // The last day of validity as the caller words it.
  QString until{};
  // The amount off the next visit.
  double value = 0;
};

struct SlipLoyalty {
  // A code to add the loyalty card to a phone, for a customer without a card.
  std::optional<QrModules> joinQr{};
  // A reward is ready.
  bool ready = false;
  QString reward{};
  // None for a customer who has no card yet.
  std::optional<std::int64_t> stamps{};
  // Stamps needed for the reward.
  std::int64_t target = 0;
};

// Turns an amount into text: the shop's currency symbol and two decimals.
using MoneyFormatter = std::function<QString(double)>;

// The values every slip has.
struct SlipParts {
  QString addressLine{};
  QString shopName{};
  QString phone{};
  QString postcode{};
  // The brand's name for paper.
  QString printedName{};
  // The order's collection number, printed in a band; empty for none.
  QString callout{};
  // Who served: a staff name, the device's name, or a word such as "Till" or "Kiosk".
  QString server{};
  // Where the order is eaten: "TAKE AWAY", "EAT IN" or a table.
  QString place{};
  QList<SlipItem> items{};
  // Without one, amounts are written in pounds.
  MoneyFormatter money{};
  // Normally made by `slipDate`.
  QString date{};
  // The amount the slip is for.
  double total = 0;
};

// The optional values of a slip, with their defaults.
struct SlipOptions {
  QString branchEmail{};
  QString branchWebsite{};
  QList<SlipCard> cards{};
  // Cash handed over by the customer.
  double cashTaken = 0;
  // Change handed back.
  double changeGiven = 0;
  QString customerName{};
  double discount = 0;
  QString discountLabel = QStringLiteral("Discount");
  QString legalAddress{};
  QString legalName{};
  std::optional<SlipLoyalty> loyalty{};
  // A receipt (true) or a bill (false).
  bool paid = false;
  // The payment method word: "card", "cash", "split", ...
  QString paidBy{};
  // The part of the total paid before this slip.
  double paidEarlier = 0;
  QString receiptNo{};
  // Included in the total.
  double serviceCharge = 0;
  // Percent.
  double serviceRate = 0;
  // Included in the total.
  double tip = 0;
  // Printed on a bill in place of the payment line.
  QString unpaidLine = QStringLiteral("Pay at the counter");
  QString unpaidNote{};
  QString vatNumber{};
  // Percent.
  double vatRate = 0;
  bool vatRegistered = false;
  std::optional<SlipVoucher> voucher{};
};

namespace customer_slip {

Receipt buildCustomerSlip(const SlipParts& parts, const SlipOptions& options = {});

// The card block of a slip from a card terminal's answer: the card's application name (else the card type) as
// the brand, the last four digits of the masked number, the entry mode as "Contactless", "Swiped" or "Chip".
SlipCard slipCardOf(const std::optional<QString>& applicationName, const std::optional<QString>& authCode,
                    const std::optional<QString>& cardType, const std::optional<QString>& entryMode,
                    const std::optional<QString>& maskedNumber, const std::optional<QString>& reference,
                    double amount, const std::optional<QString>& aid = std::nullopt,
                    const std::optional<QString>& tvr = std::nullopt);

// The date line of a slip: "5 March 2025 at 09:07".
QString slipDate(const QDateTime& time);

// The money formatter of a currency code (symbol and two decimals).
MoneyFormatter moneyIn(const QString& currency);

}  // namespace customer_slip
}  // namespace tavrin
