#pragma once
// The table store's options for tests that do not drive it: its tick, event-stream retries and hub beacon far off.

#include "tables/tables_state.h"

namespace tavrin::test {

inline TablesOptions quietTablesOptions() {
  TablesOptions o;
  o.tickMs = 3'600'000;
  o.eventsAgainMs = 3'600'000;
  o.eventsFailedAgainMs = 3'600'000;
  o.hubTimings.beaconPort = 0;
  return o;
}

}  // namespace tavrin::test
