#pragma once
// The small rules of the checkout screen, as plain functions: reading typed amounts, the number pad's typing,
// the scanner's buffer, cash quick amounts, the tip list, the tender kinds, the part-payment threshold, the sale
// reference, and the texts of tenders, plates and bill lines.

#include "checkout/checkout_types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavrin::checkout {

// The largest amount the checkout takes as typed: a typed amount above it is refused.
inline constexpr double kMaxAmount = 1'000'000;
// The longest text read as an amount.
inline constexpr int kMaxAmountText = 16;
// The scanner's buffer holds at most this many characters.
inline constexpr int kScanBufferMax = 200;

// A typed amount: trimmed, every "," read as "."; none unless it is a plain decimal number (digits with at most one
// point, an optional leading minus) of at most `kMaxAmountText` characters whose size is at most `kMaxAmount`.
std::optional<double> parseAmount(const QString& text);

// The pad after a key: "<" drops the last character, "C" clears, "." starts or adds the point once, a digit is
// appended ("0" alone is replaced). A key that would make the text longer than 12 characters or an amount above
// `kMaxAmount` is ignored; the number of decimals is not limited (the amount taken is rounded to pence).
QString padPress(const QString& pad, const QString& key);

// The scanner's buffer after a typed character: appended while it holds fewer than 200 characters.
QString scanAppend(const QString& buffer, const QString& text);

// Cash quick amounts for a due: the due and, for the notes 5, 10, 20 and 50, the due rounded up to the note when
// that is above the due by more than 0.004; duplicates collapsed, ascending.
QList<double> quickAmounts(double due);

struct TipChoice {
  QString label;
  double amount = 0;
  bool operator==(const TipChoice&) const = default;
};
// The tip choices on a base: round-ups to 1, 5 and 10 (money texts through `money`), 10 %, 12.5 % and 15 %, and
// the typed amount when one is typed.
QList<TipChoice> tipChoices(double base, double typed, const std::function<QString(double)>& money);

struct TenderKinds {
  bool cash = false;
  bool card = false;
};
// Which tenders the branch's tender list offers (an empty list offers both).
TenderKinds tenderKinds(const QStringList& tenders);

// Whether a typed amount below the balance is a part payment: one penny per person beyond the first (at least
// one) absorbs the rounding of equal shares.
bool isPartPayment(double typed, double balance, int people);
// The slack under which a custom amount takes the whole balance.
double pennySlack(int people);

// "sale-<first order id trimmed>-<micros>" when an order is given, else "sale-till-<micros>": every checkout has a
// reference of its own, also a second checkout of the same order.
QString saleRefFor(const QStringList& orderIds, std::int64_t micros);

// The first four lines as "<qty>× <name>", joined by ", ", then "+<n> more".
QString linesSummary(const QList<BillLine>& lines);

// "Cash", "Card", "Online", any other code as it is, "Payment" for none.
QString methodLabel(const QString& code);

// A bill line's option texts for paper: its options then its notes, a text left out when its trimmed form was
// already taken.
QStringList wordsOf(const BillLine& line);
// The line's options joined by " · ", blank ones and notes ("✎ ...") left out.
QString chosenOn(const BillLine& line);
// The plate's name: the line's name, or "<name> (<unit+1> of <qty>)" for a line of 2 or more.
QString unitName(const BillLine& line, int unit);

// A percent as the screens write it: without decimals when whole, else with one.
QString percentText(double pct);
// A percent without decimals, rounded.
QString wholePercent(double pct);

// The change line of the cash dialog: "Change: —", "Change: <money>" or "Short by <money> — the rest stays to pay"
// (`short` set).
struct ChangeLine {
  QString text;
  bool isShort = false;
};
ChangeLine changeLine(const QString& typed, double due, const std::function<QString(double)>& money);

// The five numbers of the equal split's chips that fit in a row of `width`: chips 2 to k+1, k = (w − 124) / 52
// kept within 1 to 7.
int peopleChips(double width);

}  // namespace tavrin::checkout
