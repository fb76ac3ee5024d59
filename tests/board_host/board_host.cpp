// A till's Orders tab without a screen, on a data folder, for the board's durability test and its kill benchmark:
// it pairs with the (fake) device API, loads its live order feed, links to the shop hub the device profile names,
// opens the board over the feed and, once the hub's orders are on it, moves orders on one tap after another: most
// taps the advance step, some the close dialog's "Served". Each status change a tap handed to the feed is printed,
// once the tap's call has returned, as
//   "TAP <order id> <status> <station>"
// in the order the tap handed them over. Once its feed has loaded it prints the status queue it starts with, one
// "QUEUE <order id> <status> <station>" per change, then "READY"; with --drain it taps nothing and prints "IDLE"
// once the feed's status queue is empty. It runs until it is killed.
//
//   tavrin_board_host --data DIR --cloud URL [--seed N] [--drain]

#include "roles/terminal/board/orders_screen_state.h"
#include "support/graph/headless_till.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace tavrin;

namespace {

using test::say;

// The till and its board, which goes before it.
struct Host : test::HeadlessTill {
  using HeadlessTill::HeadlessTill;
  std::unique_ptr<board::OrdersScreenState> board;
};

QCoro::Task<> pause(int ms) { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); }

// A queued change as "<order id> <status> <station>".
QString change(const Json& e) {
  return QStringLiteral("%1 %2 %3").arg(jr::textOr(e, {"id"}), jr::textOr(e, {"status"}), jr::textOr(e, {"station"}));
}

// One tap on the order: the advance step, or now and then the close dialog's "Served". Prints the changes the tap
// put into the feed's status queue (the queue only grows while the call runs: sending starts after it returned).
void tap(Host& h, const QString& id, bool close) {
  const std::size_t before = h.feed->statusQueue().size();
  const bool moved = close ? h.board->closeOrder(id) : h.board->advance(id);
  if (!moved) return;
  const std::vector<Json> queue = h.feed->statusQueue();
  for (std::size_t i = before; i < queue.size(); ++i) say(QStringLiteral("TAP ") + change(queue[i]));
}

QCoro::Task<> run(Host& h, QString cloud, quint32 seed, bool drain) {
  FeedOptions fo;
  fo.tickMs = 100;  // the working tick sends what the records did not take yet
  fo.statusTimeoutMs = 2000;
  fo.refreshTimeoutMs = 2000;
  fo.hubTimings.helloMs = 300;
  fo.hubTimings.cleanRedialMs = 50;
  fo.hubTimings.failedRedialMs = 100;
  fo.hubTimings.beaconPort = 0;
  co_await h.start(cloud, fo);
  for (const Json& e : h.feed->statusQueue()) say(QStringLiteral("QUEUE ") + change(e));
  co_await h.feed->syncLanClient();

  h.board = std::make_unique<board::OrdersScreenState>(board::BoardServices{*h.feed, h.clock, &h.log});
  h.board->opened();
  say(QStringLiteral("READY"));

  if (drain) {
    while (h.feed->statusQueueCount() > 0) co_await pause(20);
    say(QStringLiteral("IDLE"));
    co_return;
  }
  QRandomGenerator random(seed);
  for (;;) {
    QStringList movable;
    for (const Order& o : h.board->chosen())
      if (h.board->canAdvance(o.id)) movable << o.id;
    if (movable.isEmpty()) {
      co_await pause(20);
      continue;
    }
    tap(h, movable[int(random.bounded(quint32(movable.size())))], random.bounded(4) == 0);
    co_await pause(int(random.bounded(25)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOptions({{"data", "till folder", "dir"},
                     {"cloud", "the device API's address", "url"},
                     {"seed", "seed of the taps", "n", "1"},
                     {"drain", "tap nothing; say IDLE once the status queue is empty"}});
  parser.process(app);
  if (parser.value("data").isEmpty() || parser.value("cloud").isEmpty()) {
    std::fprintf(stderr, "--data and --cloud are required\n");
    return 2;
  }
  QDir().mkpath(parser.value("data"));
  Host h(parser.value("data"));
  QTimer::singleShot(0, &app, [&h, &parser] {
    test::endOnFailure(run(h, parser.value("cloud"), parser.value("seed").toUInt(), parser.isSet("drain")));
  });
  return app.exec();
}
