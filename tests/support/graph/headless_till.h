#pragma once
// A till without a screen on a data folder, for the programs the durability tests start and kill: its clock,
// preferences, device log and the graph's services over them, a device session paired with the (fake) device API on
// its first start, and its live order feed. Lines for the test go out on the standard output at once (`say`).

#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "feed/terminal_state.h"
#include "lan/lan_session.h"
#include "session/device_session.h"
#include "support/graph/service_graph.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <cstdio>
#include <exception>
#include <memory>

namespace tavrin::test {

// One line for the test, flushed.
inline void say(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// Runs the program's work; what it throws is told on the standard error and ends the program with 1.
inline QCoro::Task<> endOnFailure(QCoro::Task<> work) {
  try {
    co_await std::move(work);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    QCoreApplication::exit(1);
  }
}

struct HeadlessTill {
  explicit HeadlessTill(const QString& folder, PrinterTimeouts printerTimeouts = {})
      : prefs(QDir(folder).filePath(QStringLiteral("preferences.json"))),
        log(prefs, clock, QString()),
        graph(GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs; },
                         [this]() -> DevLog& { return log; }}) {
    log.load();
    graph.makeServices(printerTimeouts);
  }
  ~HeadlessTill() {
    feed.reset();
    session.reset();
    graph.dropServices();
  }
  HeadlessTill(const HeadlessTill&) = delete;
  HeadlessTill& operator=(const HeadlessTill&) = delete;

  // Loads the session (paired against `cloud` on the first start, with the code or device token `pairing`) and
  // the feed with `options`.
  QCoro::Task<> start(QString cloud, FeedOptions options, QString pairing = QStringLiteral("123456")) {
    SessionOptions so;
    so.defaultCloudBase = cloud;
    so.heartbeatMs = 3'600'000;
    so.hub.watchIntervalMs = 3'600'000;
    so.hub.addresses = [] { return QStringList{}; };
    session = graph.newSession(so);
    co_await session->load();
    if (!session->isPaired()) {
      co_await session->pair(pairing);
      co_await session->rememberBranchKey(QStringLiteral("shop-secret-key"));
    }
    registry.deviceId = session->deviceId();
    FeedLinks links;
    links.lan = &registry;
    feed = std::make_unique<TerminalState>(graph.feedServices(), links, options);
    feed->setPrinters(graph.printers.get());
    co_await feed->load(*session);
  }

  Clock clock;
  MemorySecureStore secrets;
  Preferences prefs;
  DevLog log;
  ServiceGraph graph;
  lan::LanRegistry registry;
  std::unique_ptr<DeviceSession> session;
  std::unique_ptr<TerminalState> feed;
};

}  // namespace tavrin::test
