#pragma once
// Amounts typed by staff (the quick sale, the price of a custom item), read strictly: a comma counts as the decimal
// point, blanks around the text are dropped, and only digits with at most one point are an amount. Words such as
// "inf" or "nan", exponents and signs other than a leading minus are not; nor is anything above the cap, so no
// amount typed here ever becomes infinite or too large for the till's sums.

#include <QString>

namespace tavrin::reg {

// The largest amount one typed line may have.
inline constexpr double kMaxTypedAmount = 99999.99;

struct TypedAmount {
  enum class Kind {
    empty,      // nothing typed
    amount,     // `value` holds it (may be 0 or, with a leading minus, below 0)
    notAmount,  // not a number as the keypad types it
    tooLarge,   // above kMaxTypedAmount
  };
  Kind kind = Kind::empty;
  double value = 0;
};

TypedAmount readTypedAmount(const QString& text);

// The refusal for an amount that is not one, or too large, with the cap in `currency`; empty for the others.
QString amountRefusal(const TypedAmount& amount, const QString& text, const QString& currency);

}  // namespace tavrin::reg
