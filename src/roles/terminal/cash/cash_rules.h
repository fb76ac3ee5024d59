#pragma once
// The Cash tab's rules, free of screens: reading what staff type, the money texts of the tab (a negative figure with
// the minus sign), the count's verdict and the rows of the shift.

#include "roles/terminal/cash/cash_drawer.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavrin::cash {

// A typed amount: digits with at most one point, 0 or more, within the till's cap; none for anything else (empty,
// a sign, NaN or infinity, an absurd size).
std::optional<double> readAmount(const QString& text);
// The amount field's refusal, "Type an amount", or empty when the text is an amount.
QString amountProblem(const QString& text);
// The note field's refusal when a reason is needed and none was typed ("Say what it was for"), else empty.
QString reasonProblem(const QString& text, bool needed);
// The tab's money: the currency's money text, with "−" (U+2212) in front of a negative figure's amount.
QString tabMoney(double amount, const QString& currency);
// The amount field's prefix: "£ " for GBP only.
QString amountPrefix(const QString& currency);
// The count's question: {"title": "Balanced" | "Over by …" | "Short by …", "text"}.
QVariantMap countQuestion(double expected, double counted, const QString& currency);
// "HH:mm" of a local time.
QString hhmm(const QDateTime& t);
// A row of "This shift": {"kind", "icon", "title", "subtitle", "value"} ("value" empty for a no-sale).
QVariantMap shiftRow(const CashEntry& entry, const QString& currency);

}  // namespace tavrin::cash
