#pragma once
// The printed day report: a day-report map as a slip for the counter printer, in the daily turnover layout or,
// for a bank view that carries the bank's figures, the bank reconciliation layout.

#include "core/domain/json.h"
#include "printing/receipt.h"

#include <QDateTime>
#include <QString>

namespace tavrin::report {

// `map`: the map on screen; `shopName` on the title line; every amount in `currency`; `printedBy` ends the
// "Printed" line, stamped with `now` (local time). Figures missing from the map count as 0; a figure present with
// the wrong kind, or "tenders" that is no list of maps, throws JsonError.
Receipt dayReportSlip(const Json& map, const QString& shopName, const QString& currency, const QString& printedBy,
                      const QDateTime& now);

}  // namespace tavrin::report
