// Guest copies: which print, the values of each by its leg, and the slip.
#include "floor/guest_copies.h"

#include "checkout/checkout_types.h"
#include "floor/bill_rules.h"

#include <algorithm>

namespace tavrin::floorplan {

// Turns a finished checkout, or an open table's lines, into guest slips as plain values, with no
// printer involved. legPlan makes a copy for each split leg still to be printed, while closeCopy,
// partCopy and menuCopy build copies without a leg. copyPrints tells whether a copy has content
// and is wanted under the invoice setting. guestSlip lays a copy out, taking its figures from
// slipValuesOf, which reads them from the leg when there is one and from the copy otherwise.
// Nothing is kept between calls, so each result depends on its arguments alone.
bool isShareLeg(const checkout::CheckoutPaper& paper) {
  return paper.kind == QLatin1String("share") || paper.kind == QLatin1String("part");
}

std::optional<checkout::CheckoutPaper> legOf(const GuestCopy& copy) {
  if (!copy.paper || copy.paper->kind == QLatin1String("whole")) return std::nullopt;
  return copy.paper;
}

// Being forced does not rescue a copy with nothing on it: the print menu's copy of a table without
// lines is refused although menuCopy forces it.
bool copyPrints(const GuestCopy& copy, const QString& invoiceSetting) {
  const bool something = (copy.shareLabel && !copy.shareLabel->isEmpty()) || legOf(copy) || !copy.lines.isEmpty();
  return something && (copy.forced || invoiceSetting == QLatin1String("auto"));
}

LegPlan legPlan(const checkout::CheckoutResult& result) {
  LegPlan plan;
  QList<checkout::CheckoutPaper> legs;
  for (const checkout::CheckoutPaper& p : result.papers)
    if (p.kind != QLatin1String("whole")) legs << p;
  // With no legs the choice is about the whole bill: one printed paper is enough to drop it, and
  // an empty paper list asks for it, because none_of holds over nothing.
  if (legs.isEmpty()) {
    plan.whole = std::none_of(result.papers.begin(), result.papers.end(),
                              [](const checkout::CheckoutPaper& p) { return p.printed; });
    return plan;
  }
  QList<checkout::CheckoutPaper> unprinted;
  for (const checkout::CheckoutPaper& p : legs)
    if (!p.printed) unprinted << p;
  for (int i = 0; i < unprinted.size(); ++i) {
    GuestCopy c;
    c.method = unprinted[i].method;
    // Forcing one copy keeps a receipt request from printing a slip for every leg. With three legs
    // of which the second is already printed, copies are made for the first and third; the third
    // is forced and the first prints only under "auto".
    c.forced = i == unprinted.size() - 1 && result.printReceipt;
    c.amount = unprinted[i].amount;
    c.saleRef = result.saleRef;
    // The leg travels with its copy, and slipValuesOf reads service, discount and tip from it, so
    // those fields stay 0 on the copy.
    c.paper = unprinted[i];
    plan.legs << c;
  }
  return plan;
}

GuestCopy closeCopy(const checkout::CheckoutResult& result, const QList<checkout::BillLine>& lines) {
  GuestCopy c;
  c.lines = lines;
  c.method = result.method;
  c.forced = result.printReceipt;
  // The amount is the lines alone; service, discount and tip are kept apart because slipValuesOf
  // adds them to it.
  for (const checkout::BillLine& l : lines) c.amount += finiteOr0(l.subtotal);
  c.tip = finiteOr0(result.tip);
  c.cards = result.cardSlips;
  c.saleRef = result.saleRef;
  c.serviceCharge = finiteOr0(result.service);
  c.discount = finiteOr0(result.discount);
  return c;
}

GuestCopy partCopy(const checkout::CheckoutResult& result, const QList<checkout::BillLine>& lines, double amount) {
  GuestCopy c;
  c.lines = lines;
  c.method = result.method;
  c.forced = result.printReceipt;
  // The amount is the caller's figure, not the sum of the lines, since a part payment may cover
  // less than they do. Service and discount stay 0, so the slip's total is this amount plus the
  // tip.
  c.amount = finiteOr0(amount);
  c.tip = finiteOr0(result.tip);
  c.cards = result.cardSlips;
  c.saleRef = result.saleRef;
  c.shareLabel = result.person ? QStringLiteral("Person ") + QString::number(*result.person) + QStringLiteral(" share")
                               : QStringLiteral("Table part payment");
  return c;
}

GuestCopy menuCopy(const QList<checkout::BillLine>& lines, double rate) {
  GuestCopy c;
  c.lines = lines;
  c.forced = true;
  c.paid = false;
  for (const checkout::BillLine& l : lines) c.amount += finiteOr0(l.subtotal);
  // Service is worked on the line sum with no discount taken off: 10 percent of 45.50 gives 4.55.
  // A zero or negative rate gives none.
  c.serviceCharge = rate > 0 ? checkout::round2(c.amount * rate / 100) : 0;
  return c;
}

namespace {

SlipItem itemOf(const checkout::BillLine& l) {
  SlipItem item;
  item.name = l.name;
  for (const QString& o : l.options) item.options << SlipOption{o, 0};
  item.qty = l.qty;
  item.subtotal = finiteOr0(l.subtotal);
  return item;
}

SlipItem oneLine(const QString& label, double amount) {
  SlipItem item;
  item.name = label;
  item.qty = 1;
  item.subtotal = finiteOr0(amount);
  return item;
}

}  // namespace

SlipValues slipValuesOf(const GuestCopy& copy, double sessionRate) {
  SlipValues v;
  const std::optional<checkout::CheckoutPaper> leg = legOf(copy);
  if (!leg) {
    // Lines of 40 with 4 service, 5 discount and 3 tip come to 42.
    v.total = copy.amount + copy.serviceCharge - copy.discount + copy.tip;
    v.service = copy.serviceCharge;
    v.rate = sessionRate;
    v.discount = copy.discount;
    v.tip = copy.tip;
    v.paidBy = copy.method;
    v.cards = copy.cards;
    // A share label replaces the lines by a single line for the amount, so the guest does not see
    // plates adding up to more than was paid.
    if (copy.shareLabel) v.items << oneLine(*copy.shareLabel, copy.amount);
    else
      for (const checkout::BillLine& l : copy.lines) v.items << itemOf(l);
    return v;
  }
  const bool share = isShareLeg(*leg);
  const bool rest = leg->kind == QLatin1String("rest");
  v.paidBy = leg->method;
  v.cards = leg->cardSlips;
  v.change = std::max(finiteOr0(leg->change), 0.0);
  // The leg's amount excludes the change, so the cash handed over is the two together: 17.50 with
  // 2.50 change shows 20 taken. A leg paid another way shows 0.
  v.cashTaken = leg->method == QLatin1String("cash") ? finiteOr0(leg->amount) + v.change : 0;
  // A share stops here, with one labelled line and no service, discount or tip of its own.
  if (share) {
    v.total = leg->amount;
    v.items << oneLine(leg->label, leg->amount);
    return v;
  }
  for (const checkout::BillLine& l : leg->lines) v.items << itemOf(l);
  v.service = leg->service;
  v.discount = leg->discount;
  if (rest) {
    // The last leg's slip shows the full grand total plus its tip, with the earlier payments as a
    // separate figure; they are not subtracted here.
    v.total = leg->grand + leg->tip;
    v.rate = sessionRate;
    v.tip = leg->tip;
    v.paidEarlier = leg->paidBefore;
  } else {
    v.total = leg->amount;
  }
  return v;
}

QList<SlipCard> slipCardsOf(const QList<checkout::CardSlip>& cards) {
  QList<SlipCard> out;
  // The card fields are passed by position, so their order must match SlipCard's.
  for (const checkout::CardSlip& c : cards)
    out << SlipCard{c.aid, c.amount, c.authCode, c.brand, c.entry, c.last4, c.reference, c.tvr};
  return out;
}

Receipt guestSlip(const GuestCopy& copy, const ShopPaper& shop, const QString& table, const QString& currency,
                  const QDateTime& now) {
  const SlipValues v = slipValuesOf(copy, shop.serviceRate);
  SlipParts parts;
  parts.addressLine = shop.address;
  parts.shopName = shop.branchName;
  parts.phone = shop.phone;
  parts.postcode = shop.postcode;
  parts.printedName = shop.onPaper;
  parts.server = shop.deviceName.isEmpty() ? QStringLiteral("Till") : shop.deviceName;
  parts.place = QStringLiteral("Table ") + table;
  parts.items = v.items;
  parts.money = customer_slip::moneyIn(currency);
  parts.date = customer_slip::slipDate(now);
  parts.total = v.total;
  SlipOptions o;
  o.branchEmail = shop.email;
  o.branchWebsite = shop.website;
  o.cards = slipCardsOf(v.cards);
  o.cashTaken = v.cashTaken;
  o.changeGiven = v.change;
  o.discount = v.discount;
  o.legalAddress = shop.legalAddress;
  o.legalName = shop.legalName;
  o.paid = copy.paid;
  o.paidBy = v.paidBy;
  o.paidEarlier = v.paidEarlier;
  o.serviceCharge = v.service;
  o.serviceRate = v.rate;
  o.tip = v.tip;
  o.vatNumber = shop.vatNumber;
  o.vatRate = shop.vatRate;
  o.vatRegistered = shop.vatRegistered;
  return customer_slip::buildCustomerSlip(parts, o);
}

}  // namespace tavrin::floorplan
