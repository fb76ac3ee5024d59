/*
 * Builds a tab state whose service callbacks read the fixture's fields each time they are called,
 * so a test can change orders, roads or the currency after `make` and the state gets the new
 * values at its next call. What the state sends out comes back as text in lists the test compares,
 * and a counter tells when a day has been read. A test normally connects its links, calls `make`,
 * then sends day answers; a link added later still turns up the next time the links are asked for.
 * Teardown runs from the state back to the services it was given.
 */
#pragma once
// The Hub tab's test bench: the tab's state over a scripted hub on 127.0.0.1 (one hub link, or more), a live order
// feed the test sets, the graph's printers (a counter printer on loopback when asked), receipts made of an order's
// number, and the till's refund book. Everything runs on the fake clock; the tab's tick is run by the test.

#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "lan/fake_hub.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"
#include "printing/station_printer.h"
#include "roles/terminal/hubday/hub_day_state.h"
#include "roles/terminal/refunds/refund_book.h"
#include "support/await.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include "support/fake_tcp_printer.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <QCoroSignal>

#include <memory>
#include <vector>

namespace tavrin::test {

class HubDayTest : public DataTest {
 protected:
  HubDayTest() {
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
    PrinterTimeouts t;
    t.connectMs = 1000;
    t.writeMs = 1000;
    graph.makeServices(t);
    // `answer` is looked up at each frame, so a test may set or swap it after linking; until then
    // frames get no scripted reply.
    hub.onFrame = [this](std::size_t link, const Json& f) {
      if (answer) answer(link, f);
    };
  }
  // The state goes first because its callbacks use the book and the links; the book goes before
  // the links it lists. Each link is stopped and awaited before it is destroyed.
  ~HubDayTest() override {
    state.reset();
    book.reset();
    for (auto& l : links)
      if (l) await(l->stop());
    links.clear();
    graph.dropServices();
  }

  // Returns once the hub has greeted the link. The reference stays good as `links` grows, since
  // the vector holds pointers. A missed greeting fails the test but does not end it.
  lan::MasterClient& linkTo(FakeHub& to) {
    lan::MasterClientTimings t;
    t.beaconPort = 0;
    links.push_back(std::make_unique<lan::MasterClient>(Json{{"name", "Front till"}}, nullptr, nullptr, log(), clock,
                                                        registry, nullptr, nullptr, t));
    links.back()->setBranch("shop-secret-key", "b1");
    await(links.back()->start(to.url(), std::nullopt, false));
    EXPECT_TRUE(waitUntil([&] { return links.back()->greeted(); }));
    return *links.back();
  }

  // Made on first use and then shared by the test and the state. The links are listed afresh at
  // each call.
  refunds::RefundBook& refundBook() {
    if (!book)
      book = std::make_unique<refunds::RefundBook>(prefs(), log(), clock, [this] {
        std::vector<lan::MasterClient*> out;
        for (auto& l : links) out.push_back(l.get());
        return out;
      });
    return *book;
  }

  // The tick and the hub timeout are overwritten whatever the caller passes. A second call
  // replaces the state, so references from the first no longer hold, while the recorded lists and
  // `reads` carry on.
  hubday::HubDayState& make(hubday::HubDayOptions options = {}) {
    options.tick = false;
    options.hubTimeoutMs = 400;
    hubday::HubDayServices s{clock, log(), graph.printers.get()};
    s.currency = [this] { return currency; };
    s.branchName = [] { return QStringLiteral("The Crown"); };
    s.deviceName = [] { return QStringLiteral("Front till"); };
    s.startHour = [this] { return startHour; };
    s.hubClients = [this] {
      // The list starts with a null entry: two links give null, first, second.
      std::vector<lan::MasterClient*> out{nullptr};
      for (auto& l : links) out.push_back(l.get());
      return out;
    };
    s.currentClient = [this]() -> lan::MasterClient* { return links.empty() ? nullptr : links.front().get(); };
    s.liveOrders = [this] { return live; };
    s.liveConnected = [this] { return liveUp; };
    s.lastApplied = [this] { return lastApplied; };
    s.roomScreens = [this] { return screens; };
    // Order 12 set to ready at bar is recorded as "12:ready:bar".
    s.setStatus = [this](Order o, QString status, QString station) {
      moves << o.orderNumber + ":" + status + ":" + station;
    };
    s.road = [this](const QString& cid) { return roads.value(cid); };
    // With `heldNumber` "7", order 7 waits here until the gate finishes while order 8 gets its
    // receipt at once.
    s.receiptFor = [this](Order o) -> QCoro::Task<Receipt> {
      if (o.orderNumber == heldNumber && !gate.future().isFinished()) {
        QFuture<void> opened = gate.future();
        co_await opened;
      }
      co_return Receipt({ReceiptLine{.text = QStringLiteral("Receipt ") + o.orderNumber}});
    };
    s.printStar = [](Receipt) -> QCoro::Task<bool> { co_return false; };
    s.markPrinted = [this](QStringList ids) { marks << ids.join(","); };
    // Orders 12 and 13 give a copy of order 12 numbered "12+13", its other fields unchanged. The
    // list must not be empty.
    s.billOf = [](const QList<Order>& orders) {
      Order bill = orders.first();
      for (qsizetype i = 1; i < orders.size(); ++i) bill.orderNumber += "+" + orders[i].orderNumber;
      return bill;
    };
    s.refunds = &refundBook();
    state = std::make_unique<hubday::HubDayState>(std::move(s), options);
    QObject::connect(state.get(), &hubday::HubDayState::notice, [this](const QString& t) { notices << t; });
    QObject::connect(state.get(), &hubday::HubDayState::dayRead, [this] { ++reads; });
    return *state;
  }

  void addCounterPrinter(FakeTcpPrinter& p) {
    graph.printers->add(StationPrinter("counter", "127.0.0.1", false, StationPrinterOptions{.port = p.port()}));
  }

  // Sends a day answer on the first link and waits until the tab has read it.
  void answerDay(const Json& message, std::size_t link = 0) {
    // Counted before sending, so the wait needs a new read, not an earlier one. Only a state from
    // `make` raises the count.
    const int before = reads;
    hub.send(link, message);
    EXPECT_TRUE(waitUntil([&] { return reads > before; })) << message.dump().substr(0, 200);
  }

  MemorySecureStore secrets;
  ServiceGraph graph{GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs(); },
                                [this]() -> DevLog& { return log(); }}};
  FakeHub hub;
  std::function<void(std::size_t, const Json&)> answer;
  // Declared before `links`, which are handed it, so it outlives them.
  lan::LanRegistry registry;
  std::vector<std::unique_ptr<lan::MasterClient>> links;
  std::unique_ptr<refunds::RefundBook> book;
  QList<Order> live;
  bool liveUp = true;
  std::optional<QDateTime> lastApplied;
  QStringList screens;
  QHash<QString, QString> roads;
  QString currency = QStringLiteral("GBP");
  int startHour = 4;
  std::unique_ptr<hubday::HubDayState> state;
  QStringList moves, marks, notices;
  // The receipt of the order with this number waits until `gate` is finished.
  QString heldNumber;
  // Started here so that a test only has to finish it. Once finished it stays open for later
  // receipts.
  QPromise<void> gate = [] {
    QPromise<void> started;
    started.start();
    return started;
  }();
  int reads = 0;
};

}  // namespace tavrin::test
