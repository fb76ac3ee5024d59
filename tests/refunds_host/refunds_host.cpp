// A till without a screen on a data folder, for the card refunds' durability test and its kill benchmark: it
// pairs with the (fake) device API, loads its live order feed, links to the shop hub, settles the refunds a crash
// left on the card machine, then refunds the hub's card-machine payments one after another (the rest of each, on
// the card machine, with every question answered yes), and prints a line per step:
//   "RECOVERED"              the refunds a crash left are settled
//   "REFUND <n> <payment>"   the n-th refund starts
//   "APPROVED <n> <payment>" the machine approved it (it is kept for the hub from now on)
//   "NOT <n> <payment>"      nothing was refunded
//   "DONE"                   after --refunds refunds, or when nothing is left to refund, and the hub shows every one
//
//   tavrin_refunds_host --data DIR --cloud URL --hub URL [--refunds N]

#include "lan/master_client.h"
#include "roles/terminal/refunds/card_refund_flow.h"
#include "roles/terminal/refunds/refund_book.h"
#include "roles/terminal/hubday/hub_taking.h"
#include "support/graph/headless_till.h"
#include "support/scripted_refund_asks.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace tavrin;

namespace {

using test::say;

// The till, and its own link to the hub and its refund book, which go before it.
struct Host : test::HeadlessTill {
  using HeadlessTill::HeadlessTill;
  std::unique_ptr<lan::MasterClient> link;
  std::unique_ptr<refunds::RefundBook> book;
  std::optional<std::vector<hubday::Taking>> takings;
};

QCoro::Task<> pause(int ms) { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); }

// The hub's payments of the day, asked again until an answer comes.
QCoro::Task<std::vector<hubday::Taking>> hubPayments(Host& h) {
  h.takings.reset();
  for (int tries = 0; !h.takings; ++tries) {
    if (tries % 25 == 0) h.link->send(Json{{"type", "takingsGet"}});
    co_await pause(20);
  }
  std::vector<hubday::Taking> out = *h.takings;
  co_return out;
}

QCoro::Task<> run(Host& h, QString cloud, QString hubUrl, int refunds) {
  FeedOptions fo;
  fo.tickMs = 3'600'000;
  fo.refundPollMs = 20;
  fo.hubTimings.beaconPort = 0;
  co_await h.start(cloud, fo);

  lan::MasterClientTimings t;
  t.cleanRedialMs = 50;
  t.failedRedialMs = 100;
  t.beaconPort = 0;
  h.link = std::make_unique<lan::MasterClient>(Json{{"name", "Headless till"}, {"role", "pos"}}, nullptr, nullptr,
                                               h.log, h.clock, h.registry, nullptr, nullptr, t);
  h.link->setBranch(QStringLiteral("shop-secret-key"), QStringLiteral("b1"));
  QObject::connect(h.link.get(), &lan::MasterClient::event, h.link.get(), [&h](const Json& m) {
    if (jr::textOr(m, {"type"}) != QLatin1String("takings") || jr::has(m, {"day"})) return;
    if (auto read = hubday::takingsOf(m)) h.takings = std::move(read);
  });
  co_await h.link->start(hubUrl, std::nullopt, false);
  while (!h.link->greeted()) co_await pause(20);

  h.book = std::make_unique<refunds::RefundBook>(h.prefs, h.log, h.clock, [&h] {
    return std::vector<lan::MasterClient*>{h.link.get()};
  }, refunds::RefundBookOptions{.retryMs = 200});
  DeviceSession* session = h.session.get();
  refunds::FollowUpServices follow{h.graph.http, h.clock, [session] { return session->config().apiBase(); },
                                   [session] { return session->headers(); }, 20, 5000, 60000};
  co_await h.book->recover([follow](QString orderId) { return refunds::followCardRefund(follow, orderId); });
  say(QStringLiteral("RECOVERED"));

  auto machine = std::make_shared<refunds::FeedRefundMachine>(h.feed.get());
  auto asks = std::make_shared<test::ScriptedRefundAsks>();
  for (int n = 0; n < refunds; ++n) {
    const std::vector<hubday::Taking> payments = co_await hubPayments(h);
    const hubday::Taking* next = nullptr;
    for (const hubday::Taking& p : payments) {
      const double unshown = h.book->unshownFor(p.id, p.zettleRef, p.refundIds);
      if (p.isDojo() && !p.isFree() && !p.fullyRefunded(unshown)) {
        next = &p;
        break;
      }
    }
    if (!next) break;
    refunds::HubPaymentRefund r;
    r.paymentId = next->id;
    r.providerRef = next->providerRef;
    r.label = next->label;
    r.orders = next->orders;
    r.paidAt = next->at;
    r.refundable = next->remaining(h.book->unshownFor(next->id, next->zettleRef, next->refundIds));
    r.amountText = QStringLiteral("£") + QString::number(r.refundable, 'f', 2);
    r.by = QStringLiteral("Headless till");
    const QString id = next->id;
    say(QStringLiteral("REFUND %1 %2").arg(n).arg(id));
    const bool went = co_await refunds::refundHubPayment(*h.book, machine, asks, h.log, r);
    say(QStringLiteral("%1 %2 %3").arg(went ? QStringLiteral("APPROVED") : QStringLiteral("NOT")).arg(n).arg(id));
  }
  while (h.book->waiting() > 0) {
    h.book->flush();
    co_await pause(50);
  }
  say(QStringLiteral("DONE"));
  co_await h.link->stop();
  QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOptions({{"data", "till folder", "dir"},
                     {"cloud", "the device API's address", "url"},
                     {"hub", "the shop hub's address", "url"},
                     {"refunds", "refunds to make", "n", "1000000"}});
  parser.process(app);
  QDir().mkpath(parser.value("data"));
  Host h(parser.value("data"));
  QObject::connect(&h.log, &DevLog::changed, &app, [&h] {
    const auto& lines = h.log.lines();
    if (!lines.empty()) std::fprintf(stderr, "%s\n", lines.back().fileLine().toUtf8().constData());
  });
  QTimer::singleShot(0, &app, [&h, &parser] {
    test::endOnFailure(run(h, parser.value("cloud"), parser.value("hub"), parser.value("refunds").toInt()));
  });
  return app.exec();
}
