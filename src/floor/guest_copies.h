#pragma once
// The guest copies of a table bill without a printer: whether a copy prints, which copies a checkout's end prints
// (one per leg of a split payment, else one of the whole bill or of the part payment), the values each slip shows
// by the kind of its leg, the print menu's unpaid copy, and the slip itself laid out by the customer slip.
//
// Money is a double in the tab's currency.

#include "checkout/checkout_types.h"
#include "printing/receipt.h"
#include "printing/tickets/customer_slip.h"
#include "tables/domain/table_values.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tavrin::floorplan {

// One copy as the bill asks for it.
struct GuestCopy {
  QList<checkout::BillLine> lines;
  QString method;
  bool forced = false;
  double amount = 0;
  double tip = 0;
  QList<checkout::CardSlip> cards;
  double discount = 0;
  bool paid = true;
  std::optional<checkout::CheckoutPaper> paper;  // a "whole" paper counts as none
  QString saleRef;
  double serviceCharge = 0;
  std::optional<QString> shareLabel;
};

// A "share" or "part" paper.
bool isShareLeg(const checkout::CheckoutPaper& paper);
// The paper that counts: none for a "whole" one.
std::optional<checkout::CheckoutPaper> legOf(const GuestCopy& copy);
// The copy has something to show (a share label, a leg or a line) and is forced or the invoice setting is "auto".
bool copyPrints(const GuestCopy& copy, const QString& invoiceSetting);

// The copies a checkout's end prints: each leg (a paper not "whole") the checkout did not print itself, the last
// one forced when a receipt was asked for; with no legs, `whole` when the checkout printed nothing itself.
struct LegPlan {
  QList<GuestCopy> legs;
  bool whole = false;
};
LegPlan legPlan(const checkout::CheckoutResult& result);
// The copy of the whole bill after a close, and of the part payment after one ("Person <n> share" or "Table part
// payment").
GuestCopy closeCopy(const checkout::CheckoutResult& result, const QList<checkout::BillLine>& lines);
GuestCopy partCopy(const checkout::CheckoutResult& result, const QList<checkout::BillLine>& lines, double amount);
// The print menu's copy: every line, unpaid, forced, with the dine-in service at `rate` percent (0: none).
GuestCopy menuCopy(const QList<checkout::BillLine>& lines, double rate);

// What the slip shows.
struct SlipValues {
  double total = 0;
  double service = 0;
  double rate = 0;
  double discount = 0;
  double tip = 0;
  double paidEarlier = 0;
  QString paidBy;
  double cashTaken = 0;
  double change = 0;
  QList<checkout::CardSlip> cards;
  QList<SlipItem> items;
};
SlipValues slipValuesOf(const GuestCopy& copy, double sessionRate);

// The shop's details a slip carries.
struct ShopPaper {
  QString branchName;
  QString address;
  QString postcode;
  QString phone;
  QString email;
  QString website;
  QString legalName;
  QString legalAddress;
  bool vatRegistered = false;
  QString vatNumber;
  double vatRate = 0;
  double serviceRate = 0;
  QString deviceName;
  QString onPaper;  // the brand's name on paper
};
QList<SlipCard> slipCardsOf(const QList<checkout::CardSlip>& cards);
// The slip of a copy for table `table`. Throws what the slip builder throws.
Receipt guestSlip(const GuestCopy& copy, const ShopPaper& shop, const QString& table, const QString& currency,
                  const QDateTime& now);

}  // namespace tavrin::floorplan
