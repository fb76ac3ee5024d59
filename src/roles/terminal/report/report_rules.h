#pragma once
// The day report's rules, free of screens and the network: the windows of the views (the trading day, the bank day,
// a picked day, picked hours), the whole shop's query, this till's rung orders made from its order journal, the
// check of a day book row before it is added up, the shop hub's book laid over a day-report map, and the texts of a
// load's steps.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "lan/hub_book.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tavrin::report {

// A span of local time, [from, to).
struct Window {
  QDateTime from;
  QDateTime to;
};

// The trading-day window of a view without picked hours: the picked day (never moved back), else today, from
// `startHour` o'clock for 24 hours; with no day picked and the clock before the start hour, the day still running
// began yesterday. The bank view passes 0.
Window dayWindow(const QDateTime& now, const std::optional<QDate>& day, int startHour);

// The shop's trading-day start hour: the shown map's "tradingDayStartHour", else the session's.
int tradingStartHour(const Json* shown, int sessionHour);
// The window's start hour: 0 on the bank day; else the shown map's "dayStartsAt"; else `tradingStartHour`.
int dayStartsAt(const Json* shown, bool bank, int sessionHour);

// The whole shop's query: "?from=…&to=…" (UTC, ISO 8601, encoded) for picked hours, else "?day=YYYY-MM-DD" for a
// picked day; "mode=bank" in the bank view without picked hours; empty when there is nothing to say.
QString shopQuery(const std::optional<Window>& hours, const std::optional<QDate>& day, bool bank);

// Picked hours: "The end must be after the start." or "Choose 31 days or fewer." (31 days to the minute is
// allowed); empty when the span will do.
QString spanProblem(const QDateTime& from, const QDateTime& to);
// What the pickers offer: the start (`from`, else the start of the day still running: `startHour` o'clock today,
// yesterday while the clock is before it) and the end (`to`, else now; the start plus an hour when that is not
// after the start).
QDateTime startOffer(const QDateTime& now, const std::optional<QDateTime>& from, int startHour);
QDateTime endOffer(const QDateTime& now, const QDateTime& start, const std::optional<QDateTime>& to);

// The menu's prices by name, read once on the UI thread and used on a worker.
class MenuPrices {
 public:
  MenuPrices() = default;
  // Names and prices in menu order.
  explicit MenuPrices(std::vector<std::pair<QString, double>> items);
  // The first item whose name, trimmed and in lower case, is the given one treated the same; none when none is.
  std::optional<double> priceOf(const QString& name) const;

 private:
  std::vector<std::pair<QString, double>> items_;  // names trimmed and in lower case
};

using PriceOf = std::function<std::optional<double>(const QString& name)>;

// The money of one journal line: its unit price ("unitPrice", else "price", else "subtotal"; the menu's price when
// that is 0 or less), its options' prices added, times its quantity (1 when absent). Throws JsonError for a line
// or option of the wrong kind.
double roundLine(const Json& line, const PriceOf& priceOf);
// One journal entry ({"cid", "at", "payload"}) as an order rung at this till; none when it cannot be read.
std::optional<Order> roundToOrder(const Json& round, const QString& currency, const PriceOf& priceOf);

// Why a day book row cannot be added up (a figure, the lines or the payments of the wrong kind); none when it can.
std::optional<QString> saleRowFault(const Json& row);

// The shop hub's book over a map: the hub's money ("mode", "dayStartsAt", "takings", "tenders", "bank",
// "payments", "refundedToday", "moneyFrom") and, when its orders came, its order figures (and "overage").
Json applyHubBook(const Json& base, const lan::HubBookTotal& hub, const std::optional<std::vector<Json>>& orders,
                  int dayStartsAt, bool bank);

// The texts of a load's steps.
QString addingUpStep(qsizetype sales, qsizetype orders);
QString shopAddingUpStep(const Json& map);

}  // namespace tavrin::report
