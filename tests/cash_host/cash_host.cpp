// A till's cash drawer without a screen, on a data folder: the durability test and its benchmark script start it
// against a fake office on 127.0.0.1, let it open shifts, record movements and cash sales and close them, and kill
// it. It prints "READY" once the drawer is loaded; "OPEN <openedAt>" once a shift's opening has returned, "MOVE
// <openedAt> <entries>" once a movement's call has returned (the shift then holds that many entries), and "CLOSED
// <openedAt>|<closedAt>" once a close has returned. With --drain it changes nothing and prints "IDLE" once no
// cash-up waits to be sent. It runs until it is killed or sent SIGTERM.
//
//   tavrin_cash_host --data DIR --office URL [--drain] [--seed N]

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "net/http_client.h"
#include "roles/terminal/cash/cash_drawer.h"
#include "support/quit_on_term.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QCoro/QCoroTimer>

#include <iostream>

using namespace tavrin;
using namespace tavrin::cash;

namespace {

void say(const QString& line) { std::cout << line.toStdString() << std::endl; }

// Opens, moves and closes shifts one call after another, saying each once it has returned.
QCoro::Task<> work(QPointer<CashDrawer> drawer, quint32 seed) {
  QRandomGenerator random(seed);
  while (drawer) {
    if (!drawer->isOpen()) {
      co_await drawer->open(QStringLiteral("Host"), double(random.bounded(1000)) / 10.0);
      if (!drawer) co_return;
      say(QStringLiteral("OPEN ") + isoOf(*drawer->openedAt()));
    }
    const int moves = 1 + int(random.bounded(6));
    for (int i = 0; i < moves && drawer; ++i) {
      const double amount = 0.5 + double(random.bounded(5000)) / 100.0;
      switch (random.bounded(5)) {
        case 0: co_await drawer->takeSale(0, amount); break;
        case 1: co_await drawer->record(CashMove::payout, amount, QStringLiteral("supplies"), QStringLiteral("Host")); break;
        case 2: co_await drawer->record(CashMove::payin, amount); break;
        case 3: co_await drawer->record(CashMove::drop, amount, QStringLiteral("safe")); break;
        default: co_await drawer->record(CashMove::noSale, 0, QStringLiteral("Checking the drawer")); break;
      }
      if (!drawer) co_return;
      say(QStringLiteral("MOVE %1 %2").arg(isoOf(*drawer->openedAt())).arg(drawer->entries().size()));
    }
    if (!drawer) co_return;
    const Json cashUp = co_await drawer->close(drawer->expected(), QString(), QStringLiteral("Host"));
    if (!drawer) co_return;
    say(QStringLiteral("CLOSED ") + jr::textOr(cashUp, {"openedAt"}) + QLatin1Char('|') + jr::textOr(cashUp, {"closedAt"}));
    // Two shifts never share a millisecond.
    co_await QCoro::sleepFor(std::chrono::milliseconds(2));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOptions({{"data", "data folder", "dir"}, {"office", "the office's base address", "url"},
                     {"drain", "send what waits, change nothing"}, {"seed", "random seed", "n"}});
  parser.process(app);
  const QString folder = parser.value("data");
  QDir().mkpath(folder);

  test::quitOnTerm(app);

  Clock clock;
  Preferences prefs(QDir(folder).filePath(QString::fromLatin1(Preferences::kFileName)));
  DevLog log(prefs, clock, QString());
  NetworkHttpClient http;
  const QString office = parser.value("office");
  CashDrawerOptions options;
  options.resendMs = 100;
  CashDrawer drawer(CashDrawer::Services{prefs, log, clock,
                                         [&http, office](Json cashUp) -> QCoro::Task<> {
                                           HttpRequest r;
                                           r.method = "POST";
                                           r.url = QUrl(office + QStringLiteral("/api/device/cash-session"));
                                           r.headers = {{"content-type", "application/json"}};
                                           r.body = QByteArray::fromStdString(cashUp.dump());
                                           r.timeoutMs = 3000;
                                           const HttpResponse answer = co_await http.send(std::move(r));
                                           if (answer.status >= 500)
                                             throw std::runtime_error("the office is not taking cash-ups now");
                                           if (!answer.ok()) throw CashUpRefused("the office refused the cash-up");
                                         }},
                    options);
  drawer.load();
  say(QStringLiteral("READY"));

  QPointer<CashDrawer> alive(&drawer);
  if (parser.isSet("drain")) {
    auto check = [&] {
      if (drawer.unsent() == 0) say(QStringLiteral("IDLE"));
    };
    QObject::connect(&drawer, &CashDrawer::unsentChanged, &app, check);
    check();
  } else {
    runDetached(work(alive, quint32(parser.value("seed").toUInt())), [](const QString& failure) {
      std::cerr << "the drawer's work failed: " << failure.toStdString() << std::endl;
    });
  }
  return app.exec();
}
