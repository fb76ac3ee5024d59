#pragma once
// The application's services for a benchmark over a temporary folder: a fake clock at noon on 2 March 2026, the
// preferences store and device log in the folder, an in-memory secure store and the services' builder over them.

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "support/graph/service_graph.h"

#include <QTemporaryDir>

namespace tavrin::test {

struct GraphBench {
  QTemporaryDir dir;
  FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(12, 0))};
  Preferences prefs{dir.filePath("preferences.json")};
  DevLog log{prefs, clock, dir.filePath("log.txt")};
  MemorySecureStore secrets;
  ServiceGraph graph{GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs; },
                                [this]() -> DevLog& { return log; }}};
};

}  // namespace tavrin::test
