#pragma once
// Amounts, clock times, payment method codes, digits and device names as every screen, ticket and receipt shows
// them. Free functions without state; the currency always comes from the caller.

#include <QDateTime>
#include <QString>

#include <concepts>
#include <cstdint>

namespace tavrin::format {

// The currency of a shop that has not said its own.
inline const QString kFallbackCurrency = QStringLiteral("GBP");

// "£" for GBP, "€" for EUR, "$" for USD (any letter case); any other code as passed followed by one blank.
QString currencySymbol(const QString& code);

// The currency symbol followed by the amount with exactly two decimals, rounded from the exact binary value with
// halfway cases away from zero (2.675 → "2.67", 0.125 → "0.13"). A negative amount keeps its minus sign after the
// symbol, also when it rounds to zero ("£-0.00"). No thousands separators.
QString money(double amount, const QString& code);
QString moneyWhole(std::int64_t amount, const QString& code);
// The amount as `money` writes it, without the symbol ("7.00", "-0.13").
QString decimals2(double amount);
template <std::integral T>
QString money(T amount, const QString& code) {
  return moneyWhole(static_cast<std::int64_t>(amount), code);
}

// Hours and minutes of the local time, two digits each: "09:05". Empty for an invalid time.
QString hhmm(const QDateTime& time);

// A label for people: "card" → "Card", "split" → "Cash + Card", "gift_card" → "Gift Card", ...
QString paymentLabel(const QString& code);

// Digits as Arabic-Indic digits and "." as the Arabic decimal separator; everything else unchanged.
QString arabicDigits(const QString& text);

// The device name without the shop or branch name (and the separators after it) in front.
QString shortDeviceName(const QString& name, const QString& branch);

}  // namespace tavrin::format
