#pragma once
// Small text pieces that every ticket builder shares: names as a ticket prints them, word wrapping by
// character count, placeholder filling, the kitchen's note and seat conventions, allergen lists, and numbers
// written the way tickets write them. Free functions without state.
//
// Lengths are counted in UTF-16 code units, as the printers' column arithmetic counts them.

#include "printing/receipt.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrin {

// A field set: field name → text, in the order the fields were made. Looking up a missing name gives the empty
// text.
class FieldSet {
 public:
  void set(const QString& name, const QString& value);
  // The field's text; empty when missing.
  QString get(const QString& name) const;
  bool has(const QString& name) const;
  const QList<QPair<QString, QString>>& entries() const { return entries_; }
  bool operator==(const FieldSet&) const = default;

 private:
  QList<QPair<QString, QString>> entries_;
};

namespace ticket_text {

// A person's name for a ticket: one word as it is; two or more give the first word, a blank, the last word's
// first character in upper case and a full stop ("Maria Lopez Garcia" → "Maria G."). Blank gives empty.
QString shortName(const std::optional<QString>& name);

// Greedy word wrap to `width` characters, continuation lines starting with three blanks. The text comes back
// unchanged as its only line when `width` is 5 or less or the text fits. Words are never split.
QStringList wrapTo(const QString& text, int width);

// Word wrap that keeps the text's own leading indent, continuation lines indented two more blanks. The text is
// its only line when `width` is below 8 or the text fits.
QStringList wrapIndented(const QString& text, int width);

// Every "{{name}}" (letters, digits and underscores between two pairs of braces) replaced by the field; a name
// without a field gives the empty text.
QString fill(const QString& templ, const FieldSet& fields);
// True when the template names at least one field and every named field is missing or blank.
bool namesOnlyEmpty(const QString& templ, const FieldSet& fields);

// The seat label that the till writes as a line's comment: the word Person, one blank and digits.
bool isSeatLabel(const QString& text);
// A line's note made from its option labels: the labels that begin with the pencil sign, each without the sign
// and trimmed, empty ones dropped, joined by " · ".
QString noteOfLabels(const QStringList& optionLabels);

// Texts joined by ", " and put in upper case.
QString upperJoin(const QStringList& texts);
// The texts with later ones equal to an earlier one ignoring case left out (the first spelling stays).
QStringList distinctIgnoringCase(const QStringList& texts);

// "************************" (24 asterisks), centred, plain.
ReceiptLine stars();
// A centred line.
ReceiptLine centred(const QString& text, bool bold = false, int scale = 1);
// An empty line standing for `lines` blank lines.
ReceiptLine space(int lines);

// An amount counts on a slip or bill only when it is greater than 0.004.
inline bool isPositive(double amount) { return amount > 0.004; }
// Rounded to pence, half away from zero: round(x × 100) / 100.
double roundPence(double amount);
// `value` with exactly `decimals` decimals (0 to 6), rounded from the exact binary value with halfway cases away
// from zero. A value that is not finite gives "0".
QString fixedDecimals(double value, int decimals);
// A percentage rate as tickets write it: no decimals when it is whole (20), one decimal otherwise (12.5).
QString rateText(double rate);

}  // namespace ticket_text
}  // namespace tavrin
