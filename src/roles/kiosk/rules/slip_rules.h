#pragma once
// What the kiosk's customer slip says and when it prints by itself: the receipt rule over the shop's setting and
// the hour of the trading day, the slip's lines (the dish's name, whether it is a meal, the options worth printing
// in their order), its total, time stamp, money and the earned voucher's date. Plain functions of their arguments.

#include "roles/kiosk/rules/basket.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tavrin::kiosk {

// The setting's hour as the till's settings show it: "Never" for -1, else two digits and ":00" (7 → "07:00").
QString kioskReceiptHourLabel(int hour);

// Whether a slip prints without the customer asking: always in the mode "always"; never for the hour -1; else
// when the hours gone of the trading day (which starts at `startHour`, 4 when that is outside 0 to 23) are at
// least the setting's. An hour outside -1 to 23 counts as 23.
bool slipPrintsItself(const QDateTime& now, int startHour, int receiptHour, const QString& mode);

// One option as the slip prints it.
struct SlipLineOption {
  QString label;
  double price = 0;
  bool operator==(const SlipLineOption&) const = default;
};

// One basket line as the slip prints it.
struct SlipLine {
  bool meal = false;
  QString name;
  QList<SlipLineOption> options;
  int qty = 1;
  double subtotal = 0;  // the unit price times the quantity, not rounded
  bool operator==(const SlipLine&) const = default;
};

// A line is a meal when an option that is not a "none" answer has a group naming "make it a meal" or a value of
// "chips + drink" (any blanks around the "+").
bool isMealLine(const CartLine& line);
// The place of an option's group on the slip: the first of bread 0, side options 1, size 2, max 3, extra 4,
// salad 5, sauce 6, dip sauce 7, meal 8, drink 9 that the group's noun (lower case) contains; 10 for none.
int slipOptionRank(const QString& group);
// The options a slip prints for a line: without the filling group of a dish built to order (its name says it),
// without "none" answers except those of a salad group or of no group, ordered by rank (equal ranks as chosen).
QList<SelectedOption> slipOptions(const CartLine& line);
// The line as the slip prints it: the dish's name, the quantity, the subtotal, the meal flag and the options.
SlipLine slipLineOf(const CartLine& line);

// What the slip's total says: the basket less the discount, to pence; 0 when nothing is left.
double slipTotal(double cartTotal, double discount);
// "DD/MM/YYYY  HH:MM" in local time.
QString slipTimeStamp(const QDateTime& time);
// "£" and the amount with two decimals, whatever the shop's currency.
QString cartCurrency(double amount);
// The earned voucher's last day as "5 March 2027"; empty when the text is not a date (a date and time counts by
// its date).
QString voucherUntilText(const QString& until);
// The text of the voucher's QR code: the code without its hyphens.
QString voucherQrText(const QString& code);
// What stops a numbered slip from printing twice: the order's client id, "|" and the callout.
QString slipPrintKey(const std::optional<QString>& clientOrderId, const QString& callout);

}  // namespace tavrin::kiosk
