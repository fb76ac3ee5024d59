// A kitchen display without a screen, on a data folder, for the kitchen's durability test: it pairs with the (fake)
// device API as the "kitchen" of the station its profile names, loads its live order feed, links to the shop hub
// the profile names and, once the hub's orders are on its feed, works them as the kitchen screen does, one tap
// after another: most taps bump a shown order to this station's next step (`kds::next` of `kds::mine`), some take
// the last bump back (the station's status before it, with the undo mark), as the undo bar does within its minute.
// Each status change a tap handed to the feed is printed, once the tap's call has returned, as
//   "TAP <order id> <status> <station>" (followed by " undo" for a take back)
// in the order the taps handed them over. Once its feed has loaded it prints "STATION <station>", the status queue
// it starts with, one "QUEUE …" line per change in the same form, the changes set aside ("DEAD …"), then "READY"; with --drain it taps nothing and
// prints "IDLE" once the feed's status queue is empty. It runs until it is killed.
//
// It pairs with the device token --token (a display of its own for each token), else with the pairing code.
//
//   tavrin_kds_host --data DIR --cloud URL [--token T] [--seed N] [--drain]

#include "roles/kds/rules/kds_rules.h"
#include "support/graph/headless_till.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cstdio>
#include <optional>

using namespace tavrin;

namespace {

using test::say;

QCoro::Task<> pause(int ms) { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); }

// A queued change as "<order id> <status> <station>[ undo]".
QString change(const Json& e) {
  QString line = QStringLiteral("%1 %2 %3").arg(jr::textOr(e, {"id"}), jr::textOr(e, {"status"}),
                                                 jr::textOr(e, {"station"}));
  if (jr::trueOnly(e, {"undo"})) line += QStringLiteral(" undo");
  return line;
}

// The kitchen's last bump, which the undo bar offers back.
struct LastBump {
  QString orderId;
  QString from;
};

class Kitchen {
 public:
  explicit Kitchen(test::HeadlessTill& till) : h_(till), station_(till.session->station()) {}

  // One tap: a take back of the last bump now and then, else a bump of a shown order whose status this station
  // has not moved yet since its last bump reached the feed. False when there was nothing to tap.
  QCoro::Task<bool> tap(QRandomGenerator& random) {
    std::optional<Tap> t = choose(random);
    if (!t) co_return false;
    co_await handOver(std::move(t->order), std::move(t->status), t->undo);
    co_return true;
  }

 private:
  struct Tap {
    Order order;
    QString status;
    bool undo = false;
  };

  std::optional<Tap> choose(QRandomGenerator& random) {
    kds::ShowRules rules;
    rules.station = station_;
    const QList<Order> shown = kds::shownOrders(h_.feed->orders(), rules, h_.clock.now(), tickets_);
    if (last_ && random.bounded(4) == 0) {
      for (const Order& o : shown) {
        if (o.id != last_->orderId) continue;
        Tap t{o, last_->from, true};
        last_.reset();
        waiting_.insert(o.id, kds::mine(o, station_));
        return t;
      }
    }
    QList<Order> movable;
    for (const Order& o : shown) {
      const QString mine = kds::mine(o, station_);
      if (const auto w = waiting_.constFind(o.id); w != waiting_.constEnd() && *w == mine) continue;
      if (kds::next(mine)) movable << o;
    }
    if (movable.isEmpty()) return std::nullopt;
    const Order& order = movable[int(random.bounded(quint32(movable.size())))];
    const QString from = kds::mine(order, station_);
    last_ = LastBump{order.id, from};
    waiting_.insert(order.id, from);
    return Tap{order, kds::next(from)->status, false};
  }

  // The feed takes the change; the changes it put into the status queue are printed once its call returned (the
  // queue only grows while the call runs: sending starts after it returned).
  QCoro::Task<> handOver(Order order, QString status, bool undo) {
    const std::size_t before = h_.feed->statusQueue().size();
    StatusChange c;
    c.station = station_;
    c.undo = undo;
    co_await h_.feed->setStatus(std::move(order), std::move(status), c);
    const std::vector<Json> queue = h_.feed->statusQueue();
    for (std::size_t i = before; i < queue.size(); ++i) say(QStringLiteral("TAP ") + change(queue[i]));
  }

  test::HeadlessTill& h_;
  const QString station_;
  kds::CancelledTickets tickets_;
  std::optional<LastBump> last_;
  // Orders bumped or taken back whose feed copy still shows the status this station had before: a second tap
  // waits until the feed shows the first (the screen's card changes then).
  QHash<QString, QString> waiting_;
};

QCoro::Task<> run(test::HeadlessTill& h, QString cloud, QString token, quint32 seed, bool drain) {
  FeedOptions fo;
  fo.tickMs = 100;  // the working tick sends what the records did not take yet
  fo.statusTimeoutMs = 2000;
  fo.refreshTimeoutMs = 2000;
  fo.hubTimings.helloMs = 300;
  fo.hubTimings.cleanRedialMs = 50;
  fo.hubTimings.failedRedialMs = 100;
  fo.hubTimings.beaconPort = 0;
  co_await h.start(cloud, fo, token.isEmpty() ? QStringLiteral("123456") : token);
  say(QStringLiteral("STATION ") + h.session->station());
  for (const Json& e : h.feed->statusQueue()) say(QStringLiteral("QUEUE ") + change(e));
  for (const Json& e : h.feed->deadLetters()) say(QStringLiteral("DEAD ") + change(e));
  co_await h.feed->syncLanClient();
  say(QStringLiteral("READY"));

  if (drain) {
    while (h.feed->statusQueueCount() > 0) co_await pause(20);
    say(QStringLiteral("IDLE"));
    co_return;
  }
  Kitchen kitchen(h);
  QRandomGenerator random(seed);
  for (;;) {
    if (!co_await kitchen.tap(random)) {
      co_await pause(20);
      continue;
    }
    co_await pause(int(random.bounded(25)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOptions({{"data", "kitchen display's folder", "dir"},
                     {"cloud", "the device API's address", "url"},
                     {"token", "the device token to pair with", "token"},
                     {"seed", "seed of the taps", "n", "1"},
                     {"drain", "tap nothing; say IDLE once the status queue is empty"}});
  parser.process(app);
  if (parser.value("data").isEmpty() || parser.value("cloud").isEmpty()) {
    std::fprintf(stderr, "--data and --cloud are required\n");
    return 2;
  }
  QDir().mkpath(parser.value("data"));
  test::HeadlessTill h(parser.value("data"));
  QTimer::singleShot(0, &app, [&h, &parser] {
    test::endOnFailure(run(h, parser.value("cloud"), parser.value("token"), parser.value("seed").toUInt(),
                           parser.isSet("drain")));
  });
  return app.exec();
}
