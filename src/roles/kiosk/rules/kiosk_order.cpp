/*
 * Makes the identifiers, names and item records of a kiosk order from plain values, with no state
 * between calls. A guest's name passes through one length cap whichever source it comes from.
 * Items are all written by one helper, which puts prices to pence; the reward is expressed by
 * splitting its line in two and lowering the price of one unit.
 */
#include "roles/kiosk/rules/kiosk_order.h"

#include "core/domain/trading_day.h"
#include "tables/domain/order_payload.h"
#include "tables/domain/tab_rules.h"

namespace tavrin::kiosk {

QString newClientOrderId(std::int64_t nowMs) { return payload::makeId(QStringLiteral("kiosk"), nowMs); }

QString tradingDay(const QDateTime& now) {
  // The previous calendar date before 04:00, not the date 24 hours back: the two differ in the first hour after a
  // 23-hour day, when clocks have gone forward.
  const QDate day = trading_day::dayOf(now);
  // Padding keeps the width fixed, so month 3 and day 7 give "0307" and the texts sort in date
  // order.
  auto padded = [](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
  return padded(day.year(), 4) + padded(day.month(), 2) + padded(day.day(), 2);
}

QString capName(const QString& name) {
  if (name.size() <= kMaxNameLength) return name;
  qsizetype cut = kMaxNameLength;
  // Length is counted in UTF-16 units. If the 40th is the first half of a pair, the cut moves back
  // to 39 so that no lone half is left.
  if (name.at(cut - 1).isHighSurrogate()) --cut;
  return name.left(cut);
}

QString guestName(const QString& typed, const QString& firstName, bool loyaltyScanned, const QString& loyaltyName) {
  const QString trimmed = typed.trimmed();
  if (!trimmed.isEmpty()) return capName(trimmed);
  if (!firstName.isEmpty()) return capName(firstName);
  // A member's name is considered only after a scan, and "Guest" is treated as no name.
  if (loyaltyScanned) {
    const QString member = loyaltyName.trimmed();
    if (!member.isEmpty() && member != QStringLiteral("Guest")) return capName(member);
  }
  return {};
}

QString localNumber(std::int64_t counter) {
  return QStringLiteral("K") + QString::number(counter).rightJustified(3, QLatin1Char('0'));
}

QString calloutOf(const QString& orderNumber) {
  const qsizetype dash = orderNumber.lastIndexOf(QLatin1Char('-'));
  if (dash < 0) return orderNumber;
  const QString tail = orderNumber.mid(dash + 1);
  return tail.isEmpty() ? orderNumber : tail;
}

namespace {

Json itemJson(const CartLine& line, const QString& name, double unitPrice, int quantity) {
  Json options = Json::array();
  for (const SelectedOption& o : line.options) options.push_back(o.toJson());
  Json item = Json::object();
  item["foodItemId"] = line.foodItemId.toStdString();
  item["name"] = name.toStdString();
  // The unit price is rounded once, after base and options are summed, so it can differ from a sum
  // of the options' own rounded prices.
  item["unitPrice"] = tabs::roundToPence(unitPrice);
  item["quantity"] = quantity;
  item["selectedOptions"] = std::move(options);
  return item;
}

}  // namespace

Json orderItems(const QList<CartLine>& lines, const std::optional<CartLine>& rewardLine) {
  Json items = Json::array();
  for (const CartLine& line : lines) {
    if (!rewardLine || line.key != rewardLine->key) {
      items.push_back(itemJson(line, line.name, line.unitPrice(), line.quantity));
      continue;
    }
    // Taking the base off leaves the options' charge. Three of a line at base 6.00 with options of
    // 1.50 go out as one at 1.50 and two at 7.50. Options that sum below zero make the reward unit
    // 0, not negative.
    const double optionsOnly = tabs::roundToPence(line.unitPrice() - line.basePrice);
    items.push_back(itemJson(line, line.name + QLatin1String(kRewardMark), optionsOnly > 0 ? optionsOnly : 0, 1));
    if (line.quantity > 1) items.push_back(itemJson(line, line.name, line.unitPrice(), line.quantity - 1));
  }
  return items;
}

}  // namespace tavrin::kiosk
