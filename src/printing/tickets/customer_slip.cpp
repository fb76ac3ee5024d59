/*
 * Composes a customer's bill or receipt as a list of lines, pushed in the order they print:
 * header, items, sums, card payments, way of payment, voucher or loyalty, registration.
 * `buildCustomerSlip` decides from the amounts and texts it is given which sections appear, and
 * `o.paid` switches the wording between bill and receipt. `slipCardOf` prepares a card entry of
 * the type printed here, and `slipDate` turns a time into text. Nothing is kept between calls.
 */
#include "printing/tickets/customer_slip.h"

#include "core/domain/format.h"
#include "printing/tickets/ticket_text.h"

#include <vector>

namespace tavrin::customer_slip {

using namespace ticket_text;

namespace {

ReceiptLine left(const QString& text, bool bold = false, int scale = 1) {
  return ReceiptLine{.text = text, .bold = bold, .scale = scale};
}

// `right` is set even when it is an empty string, and the picture renderer goes by its being set,
// so such a line is still laid out as a row.
ReceiptLine pair(const QString& text, const QString& right, bool bold = false, int scale = 1) {
  return ReceiptLine{.text = text, .bold = bold, .scale = scale, .right = right};
}

// The text stays empty on purpose of the line kind: with an empty grid the renderer treats the
// line as blank instead of drawing a code.
ReceiptLine qr(const QrModules& grid) {
  return ReceiptLine{.align = LineAlign::center, .modules = grid};
}

}  // namespace

// The currency is captured by value, so the formatter can outlive the argument it was made from.
MoneyFormatter moneyIn(const QString& currency) {
  return [currency](double amount) { return format::money(amount, currency); };
}

Receipt buildCustomerSlip(const SlipParts& parts, const SlipOptions& o) {
  const MoneyFormatter money = parts.money ? parts.money : moneyIn(QStringLiteral("GBP"));
  const double total = parts.total;
  std::vector<ReceiptLine> out;

  // Header: who the slip is from.
  QString name = parts.printedName.trimmed().isEmpty() ? parts.shopName : parts.printedName;
  // Second fallback: a blank printed name gives way to the shop name, and a blank shop name to
  // this text, so the header always has a heading.
  if (name.trimmed().isEmpty()) name = QStringLiteral("Tavrin");
  ReceiptLine header = centred(name, true, 2);
  header.feed = 1;
  out.push_back(header);
  if (!parts.addressLine.isEmpty()) out.push_back(centred(parts.addressLine));
  // The postcode gets its own line only when the address does not already hold it. Case and runs
  // of spaces are levelled first, so "ab1  2cd" is found in "1 High St, AB1 2CD"; a postcode
  // written without its space is not matched and prints as well.
  if (!parts.postcode.isEmpty() &&
      !parts.addressLine.toUpper().simplified().contains(parts.postcode.toUpper().simplified()))
    out.push_back(centred(parts.postcode));
  if (!parts.phone.isEmpty()) out.push_back(centred(QStringLiteral("Phone: ") + parts.phone));
  if (!o.branchWebsite.isEmpty()) out.push_back(centred(o.branchWebsite));
  if (!o.branchEmail.isEmpty()) out.push_back(centred(o.branchEmail));
  out.push_back(ReceiptLine::rule());

  out.push_back(centred(o.paid ? QStringLiteral("Receipt") : QStringLiteral("Bill"), true, 2));
  out.push_back(centred(parts.date));
  if (!o.receiptNo.isEmpty()) out.push_back(centred(QStringLiteral("Receipt no. ") + o.receiptNo));
  out.push_back(pair(parts.server, parts.place, true));
  if (!o.customerName.trimmed().isEmpty()) out.push_back(pair(QStringLiteral("Name"), o.customerName.trimmed(), true));
  out.push_back(ReceiptLine::rule());
  if (!parts.callout.trimmed().isEmpty()) {
    out.push_back(ReceiptLine{.text = parts.callout, .boxed = true});
    out.push_back(ReceiptLine::rule());
  }

  // The items.
  for (const SlipItem& item : parts.items) {
    out.push_back(left(item.meal ? item.name + QStringLiteral(" (Meal)") : item.name, true));
    for (const SlipOption& option : item.options) {
      QString text = QStringLiteral("  * ") + option.label;
      if (isPositive(option.price)) text += QStringLiteral(" +") + money(option.price);
      out.push_back(left(text));
    }
    // The unit price is worked back from the subtotal: 9.00 for a quantity of 3 shows "3 x" 3.00.
    // A quantity of 0 shows the subtotal itself, since dividing would give infinity or
    // not-a-number.
    const double unit = item.qty == 0 ? item.subtotal : item.subtotal / static_cast<double>(item.qty);
    out.push_back(pair(QStringLiteral("    ") + QString::number(item.qty) + QStringLiteral(" x ") + money(unit),
                       money(item.subtotal)));
  }
  out.push_back(ReceiptLine::rule());

  // The sums.
  if (isPositive(o.serviceCharge) || isPositive(o.discount) || isPositive(o.tip)) {
    // The total already includes service and tip and has the discount taken off, so the subtotal
    // undoes all three. With total 55, service 5, tip 3 and discount 3 it is 55 - 5 - 3 + 3 = 50,
    // and the lines below lead back to 55.
    out.push_back(pair(QStringLiteral("Subtotal"), money(total - o.serviceCharge - o.tip + o.discount)));
    if (isPositive(o.discount)) out.push_back(pair(o.discountLabel, QLatin1Char('-') + money(o.discount)));
    if (isPositive(o.serviceCharge)) {
      const QString label = o.serviceRate > 0
                                ? QStringLiteral("Service charge ") + rateText(o.serviceRate) + QLatin1Char('%')
                                : QStringLiteral("Service charge");
      out.push_back(pair(label, money(o.serviceCharge)));
    }
    if (isPositive(o.tip)) out.push_back(pair(QStringLiteral("Tip"), money(o.tip)));
  }
  out.push_back(pair(o.paid ? QStringLiteral("Total") : QStringLiteral("Total due"), money(total), true, 2));
  // The total includes VAT, so the tax is the part above the net sum: 120 at a rate of 20 gives
  // 120 - 120 / 1.2 = 20. The rate is a percentage, not a fraction. A result that rounds to 0
  // prints no VAT line.
  const double vat = o.vatRegistered && o.vatRate > 0 ? roundPence(total - total / (1 + o.vatRate / 100)) : 0;
  if (vat > 0)
    out.push_back(pair(QStringLiteral("  VAT ") + rateText(o.vatRate) + QStringLiteral("% (incl.)"), money(vat)));
  if (isPositive(o.paidEarlier)) {
    out.push_back(pair(QStringLiteral("Paid earlier"), QLatin1Char('-') + money(o.paidEarlier)));
    // The total above stays the full sum; this is what remains of it: 40 with 15 paid earlier
    // leaves 25.
    out.push_back(pair(QStringLiteral("Paid now"), money(total - o.paidEarlier), true, 2));
  }

  // Card payments.
  for (const SlipCard& card : o.cards) {
    out.push_back(ReceiptLine::rule());
    out.push_back(left(QStringLiteral("Purchase")));
    out.push_back(pair(QStringLiteral("Card payment"), money(card.amount), true));
    out.push_back(pair(card.brand.isEmpty() ? QStringLiteral("Card") : card.brand,
                       card.last4.isEmpty() ? QString() : QStringLiteral("**** **** **** ") + card.last4));
    if (!card.entry.isEmpty()) out.push_back(left(card.entry));
    QStringList ids;
    if (!card.aid.isEmpty()) ids.push_back(QStringLiteral("AID ") + card.aid);
    if (!card.tvr.isEmpty()) ids.push_back(QStringLiteral("TVR:") + card.tvr);
    if (!ids.isEmpty()) out.push_back(centred(ids.join(QLatin1Char(' '))));
    if (!card.authCode.isEmpty()) out.push_back(centred(QStringLiteral("AUTHORISATION CODE ") + card.authCode));
    if (!card.reference.isEmpty()) out.push_back(centred(QStringLiteral("Reference: ") + card.reference));
  }
  // Each card block opens with a rule, so only the last one needs closing here.
  if (!o.cards.isEmpty()) out.push_back(ReceiptLine::rule());

  // How it was paid.
  if (o.cards.isEmpty() || isPositive(o.cashTaken)) {
    const QString method = o.paidBy.isEmpty() ? QStringLiteral("Card") : format::paymentLabel(o.paidBy);
    out.push_back(centred(o.paid ? QStringLiteral("PAID BY ") + method.toUpper() : o.unpaidLine, true));
  }
  if (!o.paid && !o.unpaidNote.isEmpty()) out.push_back(centred(o.unpaidNote));
  if (isPositive(o.cashTaken)) out.push_back(pair(QStringLiteral("Cash"), money(o.cashTaken)));
  if (isPositive(o.changeGiven)) out.push_back(pair(QStringLiteral("Change"), money(o.changeGiven), true));

  // Voucher, else loyalty.
  const bool voucherShown = o.voucher && isPositive(o.voucher->value);
  if (voucherShown) {
    const SlipVoucher& v = *o.voucher;
    out.push_back(ReceiptLine::rule());
    out.push_back(centred(money(v.value) + QStringLiteral(" OFF YOUR NEXT VISIT"), true, 2));
    out.push_back(qr(v.qr));
    out.push_back(centred(v.code, true, 2));
    if (isPositive(v.minSpend)) out.push_back(centred(QStringLiteral("On orders over ") + money(v.minSpend)));
    if (!v.until.isEmpty()) out.push_back(centred(QStringLiteral("Valid until ") + v.until));
  }
  if (o.loyalty && !voucherShown) {
    const SlipLoyalty& l = *o.loyalty;
    // Three cases: no stamp count but a code to join prints the invitation; a stamp count, even 0,
    // prints the progress; neither prints nothing, not even a rule.
    if (!l.stamps && l.joinQr) {
      out.push_back(ReceiptLine::rule());
      out.push_back(centred(QStringLiteral("COLLECT STAMPS"), true, 2));
      out.push_back(centred(QStringLiteral("Scan to add our loyalty card to your phone")));
      out.push_back(qr(*l.joinQr));
    } else if (l.stamps) {
      out.push_back(ReceiptLine::rule());
      out.push_back(centred(QStringLiteral("LOYALTY CARD"), true));
      out.push_back(centred(QString::number(*l.stamps) + QStringLiteral(" / ") + QString::number(l.target) +
                                QStringLiteral(" STAMPS"),
                            true, 2));
      if (l.ready) {
        out.push_back(centred(l.reward.isEmpty() ? QStringLiteral("Your reward is ready")
                                                 : QStringLiteral("Reward ready: ") + l.reward,
                              true));
        out.push_back(centred(QStringLiteral("Show your card at the counter")));
      }
    }
  }

  // The business's registration.
  if (o.vatRegistered && !o.vatNumber.isEmpty()) {
    ReceiptLine line = centred(QStringLiteral("VAT number ") + o.vatNumber);
    // A short feed when the legal name follows, a longer one otherwise.
    line.feed = o.legalName.isEmpty() ? 3 : 1;
    out.push_back(line);
  }
  if (!o.legalName.isEmpty() || !o.legalAddress.isEmpty()) {
    out.push_back(ReceiptLine::rule());
    if (!o.legalName.isEmpty()) out.push_back(centred(o.legalName.toUpper()));
    if (!o.legalAddress.isEmpty()) out.push_back(centred(o.legalAddress));
  }
  out.push_back(space(3));
  return Receipt(std::move(out));
}

// Absent values become empty texts, which `buildCustomerSlip` leaves out or replaces with a
// general wording. The brand is the application name, or the card type when that name is blank.
SlipCard slipCardOf(const std::optional<QString>& applicationName, const std::optional<QString>& authCode,
                    const std::optional<QString>& cardType, const std::optional<QString>& entryMode,
                    const std::optional<QString>& maskedNumber, const std::optional<QString>& reference,
                    double amount, const std::optional<QString>& aid, const std::optional<QString>& tvr) {
  SlipCard card;
  const QString app = applicationName.value_or(QString()).trimmed();
  card.brand = app.isEmpty() ? cardType.value_or(QString()).trimmed() : app;
  QString digits;
  for (const QChar c : maskedNumber.value_or(QString()))
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  // Only the digits 0 to 9 are kept, whatever the masking character: "****1234" gives "1234" and
  // "**12" gives "12". A number with no digits leaves this empty, and the slip then prints no
  // masked number.
  card.last4 = digits.size() >= 4 ? digits.right(4) : digits;
  const QString mode = entryMode.value_or(QString()).toUpper();
  // The order matters: a mode naming both CONTACTLESS and EMV or MAG counts as contactless. A mode
  // that matches none of the words leaves the entry empty, and its line is not printed.
  if (mode.contains(QLatin1String("CONTACTLESS")))
    card.entry = QStringLiteral("Contactless");
  else if (mode.contains(QLatin1String("MAG")) || mode.contains(QLatin1String("SWIPE")))
    card.entry = QStringLiteral("Swiped");
  else if (mode.contains(QLatin1String("EMV")) || mode.contains(QLatin1String("CHIP")) ||
           mode.contains(QLatin1String("ICC")))
    card.entry = QStringLiteral("Chip");
  card.aid = aid.value_or(QString()).trimmed();
  card.tvr = tvr.value_or(QString()).trimmed();
  card.authCode = authCode.value_or(QString()).trimmed();
  card.reference = reference.value_or(QString()).trimmed();
  card.amount = amount;
  return card;
}

QString slipDate(const QDateTime& time) {
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  // Must come before the table lookup: a valid date has a month from 1 to 12, which keeps the
  // index within the twelve names.
  if (!time.isValid()) return {};
  const QDate d = time.date();
  const QTime t = time.time();
  // The month comes from the fixed English table, not the system's locale. The day is not padded,
  // but hour and minute are: 9 and 5 print as "09:05".
  return QString::number(d.day()) + QLatin1Char(' ') + QLatin1String(kMonths[d.month() - 1]) + QLatin1Char(' ') +
         QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + QStringLiteral(" at ") +
         QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

}  // namespace tavrin::customer_slip
