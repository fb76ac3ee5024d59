/*
 * Turns a stored order into a printable receipt. receiptForOrder copies the shop's details from
 * the session, reads the card-reader ledger only for an order that could match a payment, and
 * hands everything to build. build asks cardBlockFor for the payment, settles the total and the
 * service charge, has the customer slip builder lay out the body, and puts the warning lines above
 * it. Only the ledger read waits; build and cardBlockFor work on values in hand and keep nothing
 * between calls.
 */
#include "feed/order_receipt.h"

#include "core/domain/brand.h"
#include "core/domain/order_rules.h"
#include "services/card_reader_ledger.h"
#include "session/device_session.h"

#include <cmath>
#include <exception>

namespace tavrin {

namespace {

// Rounds to two decimals, so that a difference of doubles such as 6.249999 counts as 6.25.
double pence(double x) { return std::round(x * 100) / 100; }

// A key the slip does not have gives an empty text, not an error.
QString slipText(const QMap<QString, QString>& slip, const char* key) { return slip.value(QString::fromLatin1(key)); }

}  // namespace

// Copies every value, so a session that changes while the ledger is being read does not alter the
// receipt. Only the currency gets a fallback here; other empty fields stay empty.
ReceiptShop ReceiptShop::of(const DeviceSession& session, const BrandState& brand) {
  const DeviceFields& f = session.fields();
  ReceiptShop shop;
  shop.name = f.branchName;
  shop.addressLine = f.branchAddress;
  shop.postcode = f.branchPostcode;
  shop.phone = f.branchPhone;
  shop.email = f.branchEmail;
  shop.website = f.branchWebsite;
  shop.legalName = f.legalName;
  shop.legalAddress = f.legalAddress;
  shop.printedName = brand.onPaper();
  shop.currency = f.currency.isEmpty() ? QStringLiteral("GBP") : f.currency;
  shop.serviceChargeRate = f.serviceChargeRate;
  shop.vatRegistered = f.vatRegistered;
  shop.vatNumber = f.vatNumber;
  shop.vatRate = f.vatRate;
  return shop;
}

namespace order_receipt {

std::optional<SlipCard> cardBlockFor(const Order& order, const QString& table,
                                     const std::vector<CardReaderPayment>& payments) {
  // Any method that contains "card" in any letter case will do; cash and a missing method get no
  // card block.
  if (!order.paymentMethod || !order.paymentMethod->toLower().contains(QLatin1String("card"))) return std::nullopt;
  if (!order.createdAt || !order.createdAt->isValid() || table.isEmpty()) return std::nullopt;
  const QString label = QStringLiteral("Table ") + table;
  const QDateTime from = *order.createdAt;
  // An order created at 12:00 matches payments from 12:00 up to, but not including, 20:00.
  const QDateTime until = from.addSecs(8 * 3600);
  const CardReaderPayment* best = nullptr;
  for (const CardReaderPayment& p : payments) {
    // The whole label must be equal, so table 4 does not pick up a payment for "Table 14".
    if (p.label != label || !p.takenAt.isValid()) continue;
    if (p.takenAt < from || p.takenAt >= until) continue;
    // The same table may be paid for again within the window, so the earliest payment wins; of two
    // taken at the same moment, the first in the list stays.
    if (!best || p.takenAt < best->takenAt) best = &p;
  }
  if (!best) return std::nullopt;
  SlipCard card;
  card.aid = slipText(best->slip, "aid");
  // The ledger counts in minor units: 5625 becomes 56.25.
  card.amount = double(best->amountMinor) / 100.0;
  card.authCode = slipText(best->slip, "authCode");
  card.brand = slipText(best->slip, "brand");
  card.entry = slipText(best->slip, "entry");
  card.last4 = slipText(best->slip, "last4");
  card.reference = slipText(best->slip, "reference");
  card.tvr = slipText(best->slip, "tvr");
  return card;
}

Receipt build(const ReceiptShop& shop, const Order& order, const std::vector<CardReaderPayment>& payments,
              const QDateTime& now, const OrderReceiptArgs& args) {
  const QString table = order.tableNumber.value_or(QString());
  const std::optional<SlipCard> card = cardBlockFor(order, table, payments);

  QString receiptNo = order.orderNumber.isEmpty() ? order.shortRef() : order.orderNumber;
  // Only the part after the last dash is printed: "A-12-0042" gives "0042".
  if (receiptNo.contains(QLatin1Char('-'))) receiptNo = receiptNo.mid(receiptNo.lastIndexOf(QLatin1Char('-')) + 1);

  double total = order.total;
  // An order without a usable total gets the sum of its item subtotals. The negated test also
  // catches a total that is not a number.
  if (!(total > 0.004)) {
    total = 0;
    for (const OrderItem& item : order.items) total += item.subtotal;
  }

  double serviceCharge = 0;
  // A charge stored with the order is taken as it is, and the total is not touched.
  if (order.serviceCharge > 0.004) {
    serviceCharge = order.serviceCharge;
  } else if (card && shop.serviceChargeRate > 0) {
    // Without a stored charge, the card amount may show one. With a total of 50.00 and a rate of
    // 12.5, 6.25 is expected: a card payment of 56.25 makes 6.25 the service charge and 56.25 the
    // total. A payment of 60.00 differs by 10.00, so both stay as they were.
    const double difference = pence(card->amount - total);
    const double expected = shop.serviceChargeRate * total / 100.0;
    // Two pence either way allow for rounding of the percentage; the tiny extra keeps a difference
    // of exactly two pence inside despite binary fractions.
    if (difference > 0.004 && std::abs(difference - expected) <= 0.02 + 1e-9) {
      serviceCharge = difference;
      total = card->amount;
    }
  }
  const double serviceRate = serviceCharge > 0 ? shop.serviceChargeRate : 0;

  // The name handed in goes first, then the device that made the order, then a fixed word, so the
  // server is never empty.
  QString server = args.servedBy;
  if (server.isEmpty() && order.deviceName && !order.deviceName->isEmpty()) server = *order.deviceName;
  if (server.isEmpty()) server = QStringLiteral("Till");

  SlipParts parts;
  parts.addressLine = shop.addressLine;
  parts.shopName = shop.name;
  parts.phone = shop.phone;
  parts.postcode = shop.postcode;
  parts.printedName = shop.printedName;
  parts.callout = QString();
  parts.server = server;
  parts.place = order_models::orderPlace(order).toUpper();
  for (const OrderItem& item : order.items) {
    SlipItem s;
    s.meal = false;
    s.name = item.name;
    s.qty = item.quantity;
    s.subtotal = item.subtotal;
    for (const PricedOption& o : item.pricedOptions) s.options.push_back(SlipOption{o.label, o.price});
    // Removed ingredients become options at price 0, listed after the priced ones.
    for (const QString& removed : item.removedLabels)
      s.options.push_back(SlipOption{QStringLiteral("no ") + removed, 0});
    parts.items.push_back(std::move(s));
  }
  parts.money = customer_slip::moneyIn(order.currency.isEmpty() ? shop.currency : order.currency);
  parts.date = customer_slip::slipDate(order.createdAt && order.createdAt->isValid() ? *order.createdAt : now);
  parts.total = total;

  SlipOptions options;
  options.branchEmail = shop.email;
  options.branchWebsite = shop.website;
  options.legalName = shop.legalName;
  options.legalAddress = shop.legalAddress;
  options.receiptNo = receiptNo;
  options.serviceCharge = serviceCharge;
  options.serviceRate = serviceRate;
  options.paid = order.paymentStatus == QLatin1String("paid");
  const QString method = order.paymentMethod.value_or(QString());
  options.paidBy = method == QLatin1String("pay_at_counter") ? QString() : method;
  options.vatRegistered = shop.vatRegistered;
  options.vatNumber = shop.vatNumber;
  // The shop's rate goes in only for an order with a table other than "Counter"; otherwise the
  // rate passed on is 0.
  options.vatRate = (!table.isEmpty() && table != QLatin1String("Counter")) ? shop.vatRate : 0;
  if (card) options.cards.push_back(*card);

  const Receipt slip = customer_slip::buildCustomerSlip(parts, options);

  std::vector<ReceiptLine> lines;
  // The warnings stand above the slip in a fixed order, reprint, cancelled, allergy, each followed
  // by a feed line. One order can carry all three.
  if (args.reprint) {
    lines.push_back(ReceiptLine{.text = QStringLiteral("*** REPRINT ***"), .align = LineAlign::center, .bold = true});
    lines.push_back(ReceiptLine{.feed = 1});
  }
  if (order.status == QLatin1String("cancelled")) {
    lines.push_back(
        ReceiptLine{.text = QStringLiteral("*** CANCELLED ***"), .align = LineAlign::center, .bold = true, .scale = 2});
    lines.push_back(ReceiptLine{.feed = 1});
  }
  if (order.hasAllergens()) {
    lines.push_back(
        ReceiptLine{.text = QStringLiteral("*** ALLERGY ***"), .align = LineAlign::center, .bold = true, .scale = 2});
    lines.push_back(ReceiptLine{.text = order.allergens.join(QStringLiteral(", ")).toUpper(),
                                .align = LineAlign::center,
                                .bold = true});
    lines.push_back(ReceiptLine{.feed = 1});
  }
  for (const ReceiptLine& l : slip.lines()) lines.push_back(l);
  return Receipt(std::move(lines), 1.0);
}

}  // namespace order_receipt

QCoro::Task<Receipt> receiptForOrder(const DeviceSession& session, const BrandState& brand, Order order,
                                     CardReaderLedger* ledger, QDateTime now, OrderReceiptArgs args) {
  const ReceiptShop shop = ReceiptShop::of(session, brand);
  std::vector<CardReaderPayment> payments;
  const QString table = order.tableNumber.value_or(QString());
  // Repeats the first checks of cardBlockFor to spare a ledger read that could not matter. Keep
  // the two in step: a method accepted only there would find no payments to match.
  const bool wantsCard = order.paymentMethod && order.paymentMethod->toLower().contains(QLatin1String("card")) &&
                         order.createdAt && !table.isEmpty();
  if (ledger && wantsCard) {
    try {
      payments = co_await ledger->all();
    } catch (const std::exception&) {
      payments.clear();  // a ledger that cannot be read has no payments
    }
  }
  co_return order_receipt::build(shop, order, payments, now, args);
}

}  // namespace tavrin
