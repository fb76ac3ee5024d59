#pragma once
// What every part of the table store shares: the application's services, the intervals, the hub link the role app
// lends, whether the store has been disposed, and the small helpers every request of the store goes through. It
// keeps nothing of the tables themselves: each part holds its own state (tables_state.h has the map).

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "lan/master_client.h"
#include "net/http_client.h"
#include "tables/domain/day_orders.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin {

class Bell;
class Callout;
class Clock;
class DeviceSession;
class DevLog;
class LocalStore;
class MenuRepo;
class NativeChannels;
class Preferences;
class PrintedRegistry;
class ReceiptPrinter;
class ZoneClient;

namespace lan {
class LanHub;
class LanRegistry;
}  // namespace lan

// The application's services the store uses; every one outlives the store.
struct TablesServices {
  DeviceSession& session;
  Preferences& prefs;
  DevLog& log;
  const Clock& clock;
  HttpClient& http;
  Callout& callout;
  PrintedRegistry& printed;
  ReceiptPrinter& ownRoll;
  day_orders::AddOnLinks& addOns;
  LocalStore* store = nullptr;          // none: the device database could not be opened
  ZoneClient* zone = nullptr;           // the store's event stream; none: the plain HTTP client
  lan::LanRegistry* lan = nullptr;      // the hub this till runs and the running hub link; none: neither
  Bell* bell = nullptr;                 // none: the ready alerts ring nothing
  NativeChannels* channels = nullptr;   // for a hub link of the store's own
};

// Every interval and limit; tests shorten the ones that pace real waiting.
struct TablesOptions {
  int tickMs = 12000;
  std::vector<int> retryDelaysMs{3000, 6000, 12000, 20000};
  int orderPostTimeoutMs = 12000;
  int actionTimeoutMs = 12000;
  int defsTimeoutMs = 10000;
  int tablesTimeoutMs = 10000;
  int closeTimeoutMs = 10000;
  int sessionTimeoutMs = 10000;
  int readyPollTimeoutMs = 10000;
  int collectTimeoutMs = 12000;
  int billTimeoutMs = 10000;
  int ledgerTimeoutMs = 20000;
  int removeLinesTimeoutMs = 15000;
  int partialTimeoutMs = 10000;
  int forceCloseTimeoutMs = 15000;
  int voidTimeoutMs = 20000;
  int lockTimeoutMs = 5000;
  int splitOutTimeoutMs = 12000;
  int splitBackTimeoutMs = 10000;
  int mergeTimeoutMs = 4000;
  int moveTimeoutMs = 4000;
  int discountTimeoutMs = 10000;
  int roomWaitMs = 8000;
  int eventsDebounceMs = 250;
  int eventsAgainMs = 10000;       // after the stream ended or failed
  int eventsFailedAgainMs = 15000; // after the request could not be sent
  int eventsHeadTimeoutMs = 30000;
  std::int64_t counterWatchMs = 8000;  // on the clock
  // How often a counter sale reads the clock while it awaits its order leaving the outbox: once, at the end of the
  // watch (tests on a fake clock read it often).
  int counterLookMs = 8000;
  int syncWaitMs = 30000;  // a round kept while a synchronisation runs waits this long for the next run
  // How long after the store starts a till whose shop hub is named keeps its orders for the hub before it treats
  // the hub as out of reach and posts them itself (on the clock's monotonic time): as long as a link waits for a
  // silent hub before it calls it gone.
  std::int64_t hubFirstChanceMs = 30000;
  int staffLookMs = 1000;
  int staffLooks = 20;
  // The waiter's store dials the hub this till runs here.
  QString loopbackHub = QStringLiteral("ws://127.0.0.1:8787");
  lan::MasterClientTimings hubTimings{};
};

struct TablesContext {
  // The hub link the role app lends (the till's live order feed's); none: the store dials its own.
  using LanOwner = std::function<lan::MasterClient*()>;

  TablesContext(TablesServices services, LanOwner lanOwner, TablesOptions options)
      : s(services), lanOwner(std::move(lanOwner)), options(std::move(options)) {}

  TablesServices s;
  LanOwner lanOwner;
  TablesOptions options;
  // The role app's menu, set right after construction; may stay absent.
  MenuRepo* menu = nullptr;
  // Nothing runs once the store has been disposed.
  bool disposed = false;
  // Every wait of the store's parts goes through it; closed when the store is disposed of.
  TaskScope scope;

  // Runs a task nobody awaits through the platform's runner; what it throws is logged on "tables".
  void spawn(QCoro::Task<> task, const char* what) const;
  HttpHeaders headers() const;
  QString writeBase() const;
  QString apiBase() const;
  QString cloudBase() const;
  bool hubServerKnown() const;
  bool hubServerInUse() const;
  // A number this till gives an order itself comes from the standby range while anything else numbers the shop's
  // orders: a hub server, or a shop hub (one the profile names for this till to dial, one lent to it, or the one
  // this till runs), whose numbers run from 100 as the till's own would.
  bool ownNumbersStandby() const;
  // The hub this till runs, when it runs one.
  lan::LanHub* hubHere() const;
  // A request to the device API with the device headers.
  HttpRequest request(QByteArray method, const QString& url, const std::optional<Json>& body, int timeoutMs) const;
  static QString segment(const QString& id);
};

// One part of the table store: its own state beside the shared context, and `changed` when something the screens
// show has changed (the store says it on). A part's waits go through the store's scope (`c_.scope`).
class TablesPart : public QObject {
  Q_OBJECT

 public:
  explicit TablesPart(TablesContext& context) : c_(context) {}

 Q_SIGNALS:
  void changed();

 protected:
  void notify() {
    if (!c_.disposed) Q_EMIT changed();
  }

  TablesContext& c_;
};

}  // namespace tavrin
