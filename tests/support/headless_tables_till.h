#pragma once
// The table store's till without a screen on a data folder, for the programs the table and floor durability tests
// start and kill: its preferences, device log, secrets and database in the folder, its own roll, the session that
// pairs with the (fake) device API at `cloud`, and the services the table store is made with.

#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/storage/callout.h"
#include "core/storage/local_store.h"
#include "core/storage/printed_registry.h"
#include "lan/lan_session.h"
#include "net/zone_client.h"
#include "printing/printer_settings.h"
#include "printing/receipt_printer.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "tables/tables_state.h"

#include <QString>
#include <qcoro/qcorotask.h>
#include <QStringList>

namespace tavrin::test {

inline SessionOptions headlessSessionOptions(const QString& cloud) {
  SessionOptions so;
  so.defaultCloudBase = cloud;
  so.heartbeatMs = 3'600'000;
  so.hub.watchIntervalMs = 3'600'000;
  so.hub.addresses = [] { return QStringList{}; };
  return so;
}

// Loads the session; on the first start it pairs with the device API first.
inline QCoro::Task<> loadPaired(DeviceSession& session) {
  co_await session.load();
  if (session.isPaired()) co_return;
  co_await session.pair(QStringLiteral("123456"));
  co_await session.rememberBranchKey(QStringLiteral("shop-secret-key"));
}

struct HeadlessTablesTill {
  HeadlessTablesTill(const QString& folder, Clock& clock, const QString& cloud)
      : prefs(folder + "/preferences.json"),
        log(prefs, clock, folder + "/tavrin-devlog.txt"),
        secrets(folder + "/secure-store.json", loaded(log)),
        store(folder + "/tavrin.db", prefs, log, clock),
        http(clock, ZoneClientOptions{{QStringLiteral("support.invalid")}}),
        selfUpdate(http),
        ownRoll(channels, printerSettings, log),
        callout(prefs, clock, log),
        printed(prefs, log),
        session(SessionServices{prefs, secrets, log, clock, http, brand, selfUpdate, &store}, SessionLinks{},
                headlessSessionOptions(cloud)),
        clock_(clock) {}
  HeadlessTablesTill(const HeadlessTablesTill&) = delete;
  HeadlessTablesTill& operator=(const HeadlessTablesTill&) = delete;

  TablesServices services() {
    return TablesServices{session, prefs,  log,   clock_,    http,    callout,  printed,
                          ownRoll, addOns, &store, &http, &registry, nullptr, &channels};
  }

  Preferences prefs;
  DevLog log;
  FileSecureStore secrets;
  LocalStore store;
  ZoneClient http;
  SelfUpdate selfUpdate;
  BrandState brand;
  NativeChannels channels;
  StoredPrinterSettings printerSettings{prefs};
  ReceiptPrinter ownRoll;
  Callout callout;
  PrintedRegistry printed;
  day_orders::AddOnLinks addOns;
  lan::LanRegistry registry;
  DeviceSession session;

 private:
  static DevLog& loaded(DevLog& log) {
    log.load();
    return log;
  }

  Clock& clock_;
};

}  // namespace tavrin::test
