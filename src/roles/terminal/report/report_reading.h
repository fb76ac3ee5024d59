#pragma once
// This till's own book read for the report, on a worker: the day book's rows of a window (read through a connection
// of their own, decoded and checked before they are added up), the order journal's entries made into rung orders,
// and the adding up, which leaves out a row it cannot read instead of failing the whole day.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "roles/terminal/report/report_rules.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace tavrin::report {

struct SalesRead {
  Json sales = Json::array();  // the rows that can be added up, oldest first
  QStringList leftOut;         // "<reference>: <why>" of each row left out
  QString failure;             // the book could not be read at all
};
// The day book's rows in [fromMs, toMs) of the database at `path`.
SalesRead readSales(const QString& path, std::int64_t fromMs, std::int64_t toMs);

// The journal's entries as rung orders (entries that cannot be read are left out).
QList<Order> rungOrders(const std::vector<Json>& journal, const QString& currency, const MenuPrices& prices);

struct AddedUp {
  Json map;
  QStringList leftOut;  // rows the adder itself refused, with why
};
// `addUpDay` of the rows and orders; should it refuse the rows as a whole, each row is added up on its own first
// and those it refuses are left out. Throws only for what has nothing to do with a row.
AddedUp addUp(Json sales, const QDateTime& day, int dayStartsAt, const QList<Order>& rung);

}  // namespace tavrin::report
