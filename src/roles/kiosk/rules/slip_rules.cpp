/*
 * Works out what the customer slip shows and whether it prints unasked. A basket line passes
 * through slipLineOf, which gets its name from all the chosen options but its printed options from
 * slipOptions, where some are dropped and the rest sorted by slipOptionRank. The printing rule
 * measures hours from the start of the trading day, so hours after midnight belong to the evening
 * before. Nothing is kept between calls except constant tables and a compiled pattern.
 */
#include "roles/kiosk/rules/slip_rules.h"

#include "core/domain/dish_name.h"
#include "core/domain/format.h"
#include "core/domain/group_label.h"
#include "session/profile_reader.h"
#include "tables/domain/tab_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace tavrin::kiosk {

QString kioskReceiptHourLabel(int hour) {
  if (hour == -1) return QStringLiteral("Never");
  return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

bool slipPrintsItself(const QDateTime& now, int startHour, int receiptHour, const QString& mode) {
  if (profile::kioskReceiptModeOf(mode) == QLatin1String("always")) return true;
  const int hour = profile::kioskReceiptFromHourOf(receiptHour);
  if (hour == -1) return false;
  // Both hours are counted from the day's start; adding 24 before the remainder keeps it from
  // going negative. With a start of 4 and a setting of 22, 01:00 gives gone = 21 and from = 18, so
  // the slip prints; 15:00 gives 11 and it does not. Minutes play no part.
  const int start = startHour >= 0 && startHour <= 23 ? startHour : 4;
  const int gone = (now.time().hour() - start + 24) % 24;
  const int from = (hour - start + 24) % 24;
  return gone >= from;
}

bool isMealLine(const CartLine& line) {
  static const QRegularExpression chipsAndDrink(QStringLiteral("chips\\s*\\+\\s*drink"),
                                                QRegularExpression::CaseInsensitiveOption);
  return std::any_of(line.options.cbegin(), line.options.cend(), [](const SelectedOption& o) {
    // A "none" answer is passed over first, because its group can still be named "make it a meal"
    // though the customer declined it.
    if (o.none) return false;
    return o.optionName.contains(QLatin1String("make it a meal"), Qt::CaseInsensitive) ||
           chipsAndDrink.match(o.value).hasMatch();
  });
}

int slipOptionRank(const QString& group) {
  static const std::array<const char*, 10> words{"bread", "side options", "size",  "max",  "extra",
                                                 "salad", "sauce",        "dip sauce", "meal", "drink"};
  const QString noun = group_label::groupNoun(group).toLower();
  // The first word in the table wins, not the first in the noun: a noun holding both "salad" and
  // "extra" ranks 4. The index is the rank, so moving a word reorders the slip.
  for (std::size_t i = 0; i < words.size(); ++i)
    if (noun.contains(QLatin1String(words[i]))) return int(i);
  return 10;
}

QList<SelectedOption> slipOptions(const CartLine& line) {
  const std::optional<QString> filling = dish_name::fillingGroupOf(line.name);
  QList<SelectedOption> kept;
  for (const SelectedOption& o : line.options) {
    // The group is trimmed and lower-cased before the exact comparison, so stored blanks or
    // capitals don't bring the filling back as a printed option.
    if (filling && o.optionName.trimmed().toLower() == *filling) continue;
    if (o.none && !o.optionName.isEmpty() && !o.optionName.contains(QLatin1String("salad"), Qt::CaseInsensitive))
      continue;
    kept.append(o);
  }
  // The sort has to be stable: options of equal rank, such as two sauces, keep the order in which
  // they were chosen.
  std::stable_sort(kept.begin(), kept.end(), [](const SelectedOption& a, const SelectedOption& b) {
    return slipOptionRank(a.optionName) < slipOptionRank(b.optionName);
  });
  return kept;
}

SlipLine slipLineOf(const CartLine& line) {
  QList<dish_name::Choice> choices;
  choices.reserve(line.options.size());
  // The name is built from every option, including those slipOptions drops, because the filling
  // left out of the option list is meant to be read in the name.
  for (const SelectedOption& o : line.options) choices.append({o.optionName, o.value});
  SlipLine out;
  out.name = dish_name::dishName(line.name, choices);
  out.qty = line.quantity;
  out.subtotal = line.unitPrice() * line.quantity;
  out.meal = isMealLine(line);
  for (const SelectedOption& o : slipOptions(line)) out.options.append({o.value, o.price});
  return out;
}

double slipTotal(double cartTotal, double discount) {
  const double total = tabs::roundToPence(cartTotal - discount);
  // A discount larger than the basket gives 0, not a negative total: 5.00 less 7.50 prints as 0.
  return total > 0 ? total : 0;
}

QString slipTimeStamp(const QDateTime& time) {
  return time.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  ") + format::hhmm(time);
}

QString cartCurrency(double amount) { return format::money(amount, QStringLiteral("GBP")); }

QString voucherUntilText(const QString& until) {
  static const std::array<const char*, 12> months{"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};
  // The day as written: "2027-03-05", or the date of "2027-03-05T23:59:59Z" without moving it to local time.
  const QString t = until.trimmed();
  // Ten characters, or a "T" or blank right after them, are required, so "2027-03-051" is refused
  // instead of being cut to a valid date.
  if (t.size() != 10 && !(t.size() > 10 && (t[10] == QLatin1Char('T') || t[10] == QLatin1Char(' ')))) return {};
  const QDate day = QDate::fromString(t.left(10), Qt::ISODate);
  if (!day.isValid()) return {};
  // The validity check above keeps the month within 1 to 12, and so the index within the table.
  return QStringLiteral("%1 %2 %3")
      .arg(day.day())
      .arg(QLatin1String(months[std::size_t(day.month() - 1)]))
      .arg(day.year());
}

QString voucherQrText(const QString& code) {
  QString out = code;
  out.remove(QLatin1Char('-'));
  return out;
}

QString slipPrintKey(const std::optional<QString>& clientOrderId, const QString& callout) {
  // Without a client id the key is "|" and the callout, so such slips are told apart by callout
  // alone.
  return clientOrderId.value_or(QString()) + QLatin1Char('|') + callout;
}

}  // namespace tavrin::kiosk
