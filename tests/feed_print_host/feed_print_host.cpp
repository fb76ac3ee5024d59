// A kitchen display without a screen, on a data folder, for the kitchen printing's durability test: it pairs with
// the (fake) device API, keeps one network printer for its station (127.0.0.1 on --printer), loads its live order
// feed, which reads the cloud's board every tick and prints the kitchen ticket of each order that comes in, and
// prints "READY" once the feed has loaded. The first byte of the answer to the printer's paper query is waited for a
// minute, so that a test can hold a print in its status probe. It runs until it is killed.
//
//   tavrin_feed_print_host --data DIR --cloud URL --printer PORT

#include "support/graph/headless_till.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

using namespace tavrin;

namespace {

QCoro::Task<> run(test::HeadlessTill& h, QString cloud, int printerPort) {
  // The printer is kept in the list on disk: a restart finds it there.
  StationPrinters& printers = *h.graph.printers;
  printers.load();
  if (printers.printers().empty())
    printers.add(StationPrinter(QStringLiteral("kitchen"), QStringLiteral("127.0.0.1"), true, {.port = printerPort}));
  FeedOptions fo;
  fo.tickMs = 50;  // each working tick reads the board
  fo.refreshTimeoutMs = 2000;
  fo.statusTimeoutMs = 2000;
  fo.hubTimings.beaconPort = 0;
  co_await h.start(cloud, fo);
  test::say(QStringLiteral("READY"));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOptions({{"data", "kitchen display's folder", "dir"},
                     {"cloud", "the device API's address", "url"},
                     {"printer", "the kitchen printer's port on 127.0.0.1", "port"}});
  parser.process(app);
  if (parser.value("data").isEmpty() || parser.value("cloud").isEmpty() || parser.value("printer").isEmpty()) {
    std::fprintf(stderr, "--data, --cloud and --printer are required\n");
    return 2;
  }
  QDir().mkpath(parser.value("data"));
  PrinterTimeouts timeouts;
  timeouts.paperAnswerMs = 60'000;
  test::HeadlessTill h(parser.value("data"), timeouts);
  QTimer::singleShot(0, &app, [&h, &parser] {
    test::endOnFailure(run(h, parser.value("cloud"), parser.value("printer").toInt()));
  });
  return app.exec();
}
