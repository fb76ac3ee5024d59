#pragma once
// What the Report tab shows of a day-report map, worked out once per change and handed to the screen as plain
// values: the headline tiles with their inks, the panels (in the drawer, the hour chart, the sitting, who took them,
// what was never taken, what sold), the bank view, and the texts of the top bar, banner and footnote. A value of
// another kind than the one read counts as absent: a text where a number is read is 0, a list row that is not a map
// is passed over.

#include "core/domain/json.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace tavrin::report {

// The inks of figures and lines (ARGB as "#RRGGBB").
namespace ink {
inline const char* const plain = "#1A1A1A";
inline const char* const muted = "#6B7280";
inline const char* const red = "#B91C1C";
inline const char* const amber = "#B45309";
inline const char* const green = "#2E7D57";
inline const char* const blue = "#1D4ED8";
}  // namespace ink

// Readers of the map: a number (0 when absent or not a number), a whole number (truncated), a text.
double num(const Json& map, const char* key);
std::int64_t whole(const Json& map, const char* key);

// Small texts.
QString two(int n);
// 45 → "45 min"; 65 → "1h 05m".
QString mins(std::int64_t m);
// "4 Mar 09:30".
QString stamp(const QDateTime& t);
// The name of a tender ("card_online" → "Card — online", "gift_card" → "Gift card", "" → "Unrecorded").
QString tenderName(const QString& method);
// The amount and the count of the first tender whose method, in lower case, contains `word`; 0 when none does.
double tenderAmt(const Json& map, const QString& word);
std::int64_t tenderCnt(const Json& map, const QString& word);
// "discounts" as a map: a bare number n reads as {"total": n, "free": 0, "reasons": []}; anything else as {}.
Json discountsOf(const Json& map);

// What the view is: which window, whose, and the hour written in texts (the shop's trading-day start hour).
struct ViewChoice {
  bool bank = false;
  bool custom = false;
  bool wholeShop = true;
  int tradingHour = 4;
  QDateTime from, to;  // picked hours, when `custom`
};
QString windowLabel(const ViewChoice& v);
// "<day> · <window> · the whole shop|this till".
QString windowLine(const Json* map, const ViewChoice& v);
QString bannerText(const ViewChoice& v);
QString footnote(const ViewChoice& v);

// The turnover view's parts.
QVariantList figures(const Json& map, const QString& currency);            // [{label, value, ink}]
QVariantMap drawerPanel(const Json& map, const QString& currency);         // {note, empty, rows: [{label, sub, value, ink}]}
QVariantMap hourChart(const Json& map, const QString& currency, bool byMoney);  // {title, empty, bars, busiest}
QVariantMap sittingStrip(const Json& map);                                 // {none, minutes, line}
QVariantMap staffPanel(const Json& map, const QString& currency);          // {empty, rows}
QVariantMap givenPanel(const Json& map, const QString& currency);          // {tables, nothing, rows, footer}
QVariantMap soldPanel(const Json& map, const QString& currency);           // {empty, rows: [{qty, name, amount}]}
// The bank view: {tiles: [{label, value, sub, ink}], breakdown: [{label, sub, value, ink, divider}],
// paymentsTitle, payments: [{time, method, card, details, refunded, amount, ink}] (at most 150)}.
QVariantMap bankView(const Json& map, const QString& currency);

// Everything above for one map, in one map for the screen.
QVariantMap viewOf(const Json& map, const QString& currency, bool byMoney, bool bankDay);

}  // namespace tavrin::report
