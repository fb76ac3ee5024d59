#pragma once
// The drawer's two slips, one builder: the X report (a reading in the middle of a shift, which stays open) and the
// Z report (the cash-up printed when the drawer is counted and closed), from the map the drawer gives for each.

#include "core/domain/json.h"
#include "printing/receipt.h"

#include <QString>

namespace tavrin::cash {

// `map`: the drawer's reading (X) or cash-up (Z); `counted` true builds the Z report. Figures missing from the map
// count as 0. Throws JsonError when a figure, or the list of movements, has the wrong kind.
Receipt cashReport(const Json& map, const QString& shopName, const QString& currency, const QString& tillName,
                   bool counted = false);

// A time on the slip: "dd/MM HH:mm" in local time, "—" when the text is missing or does not read.
QString slipClock(const Json& map, const char* key);

}  // namespace tavrin::cash
