// A stand-alone shop and its till without a screen, on a data folder, taking card sales on a Dojo machine (the
// fake provider of the durability test, over HTTPS on 127.0.0.1): the till's card sale runs through the device API,
// which the shop in this process answers with its Dojo client. The pending taking of each sale is kept on disk
// with the sale's handle as the checkout keeps it, and a sale the machine approved is booked as the till books it
// (its order with the card payment), then the pending taking goes. At start it first settles what a crash left
// (the till's recovery of pending takings, and the shop's recovery of open card attempts). It prints:
//   "RECOVERED"               nothing is left pending
//   "CHARGE <n> <amount>"     the n-th sale starts
//   "SOLD <n> <ref> <amount>" the n-th sale was approved and booked ("UNSOLD <n>" when it was not)
//   "DONE"                    after --sales sales, once the shop has no open card attempt
//
//   tavrin_dojo_host --data DIR --dojo https://127.0.0.1:PORT --ca FILE [--key K] [--sales N] [--ahead-ms MS]
//
// --ahead-ms runs the shop's clock ahead, so that its recovery reads card attempts it would still count as young.

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/platform/tasks.h"
#include "core/storage/local_store.h"
#include "lan/lan_session.h"
#include "net/zone_client.h"
#include "payments/hub_takings.h"
#include "payments/pending_recovery.h"
#include "payments/pending_takings.h"
#include "payments/terminal_sale.h"
#include "payments/zettle_ledger.h"
#include "services/api_bases.h"
#include "solin/local/dojo_client.h"
#include "solin/local/dojo_keys.h"
#include "solin/local/local_shop.h"
#include "solin/local/shop_db.h"
#include "ui/staff_pin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSslConfiguration>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cstdio>

using namespace tavrin;

namespace {

const QString kBase = QStringLiteral("http://127.0.0.1:9");

void say(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

class AheadClock : public Clock {
 public:
  explicit AheadClock(std::int64_t aheadMs) : aheadMs_(aheadMs) {}
  QDateTime now() const override { return Clock::now().addMSecs(aheadMs_); }
  std::int64_t nowMs() const override { return Clock::nowMs() + aheadMs_; }
  std::int64_t nowMicros() const override { return Clock::nowMicros() + aheadMs_ * 1000; }

 private:
  std::int64_t aheadMs_;
};

QString amountText(double amount) { return QString::number(amount, 'f', 2); }

struct Host {
  Host(const QString& folder, std::int64_t aheadMs, const QString& dojoBase)
      : clock(aheadMs),
        prefs(QDir(folder).filePath(QStringLiteral("preferences.json"))),
        log(prefs, clock, QDir(folder).filePath(QStringLiteral("devlog.txt"))),
        secrets(QDir(folder).filePath(QStringLiteral("secure-store.json")), log),
        keys(secrets),
        zone(clock),
        pins(prefs, zone, [] { return kBase; }),
        store(QDir(folder).filePath(QStringLiteral("tavrin.db")), prefs, log, clock),
        pending(folder, &log),
        ledger(prefs, clock, &log),
        hub(&store, registry, log),
        random() {
    DojoTimings t;
    t.rereadPauseMs = 50;
    dojo = std::make_shared<DojoClient>(
        DojoClientServices{zone, clock, keys, log, [] { return DojoIds{}; }, dojoBase, t}, QStringLiteral("acc-host"));
  }

  AheadClock clock;
  Preferences prefs;
  DevLog log;
  FileSecureStore secrets;
  SecureDojoKeyStore keys;
  ZoneClient zone;
  StaffPin pins;
  LocalStore store;
  PendingTakings pending;
  ZettleLedger ledger;
  lan::LanRegistry registry;
  HubTakings hub;
  ShopRandom random;
  std::shared_ptr<DojoClient> dojo;
  std::unique_ptr<LocalShop> shop;
  std::unique_ptr<PendingRecovery> recovery;
  QString token;

  HttpHeaders headers() const { return TerminalSale::saleHeaders(token); }
  QCoro::Task<HttpResponse> post(const QString& path, const Json& body) {
    HttpRequest r;
    r.method = "POST";
    r.url = QUrl(kBase + path);
    r.headers = headers();
    r.body = QByteArray::fromStdString(body.dump());
    r.timeoutMs = 20000;
    return zone.send(std::move(r));
  }
};

// What the shop's recovery still counts as open.
QCoro::Task<int> openAttempts(Host& h) {
  const HttpResponse answer = co_await h.post(QStringLiteral("/api/device/terminal/recover"), Json::object());
  const Json body = Json::parse(answer.body.cbegin(), answer.body.cend(), nullptr, false);
  co_return int(jr::integerOr(body.is_object() ? body : Json::object(), {"open"}, 0));
}

QCoro::Task<> run(Host& h, int sales) {
  for (;;) {
    co_await h.recovery->run();
    const QList<PendingTaking> left = co_await h.pending.all();
    if (left.isEmpty()) break;
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
  }
  h.recovery->stop();
  say(QStringLiteral("RECOVERED"));

  TerminalSaleTimings timings;
  timings.pollEveryMs = 20;
  timings.giveUpMs = 20000;
  for (int n = 0; n < sales; ++n) {
    const double amount = 10.0 + n % 7 + 0.25;
    const QString saleRef = QStringLiteral("sale-h%1-%2").arg(h.clock.nowMs()).arg(n);
    const QString id = saleRef + QStringLiteral("-card-1");
    PendingTaking kept;
    kept.id = id;
    kept.amountMinor = std::llround(amount * 100);
    kept.at = h.clock.now();
    kept.label = QStringLiteral("Counter");
    co_await h.pending.put(kept);
    say(QStringLiteral("CHARGE %1 %2").arg(n).arg(amountText(amount)));

    TerminalDevice device;
    device.token = [&h] { return std::optional<QString>(h.token); };
    device.terminalId = [] { return QStringLiteral("T100"); };
    TerminalSale sale(h.zone, h.log, h.clock, [] { return kBase; }, device, timings);
    TerminalChargeCalls calls;
    calls.onStarted = [&h, kept](QString at) -> QCoro::Task<> {
      PendingTaking withHandle = kept;
      withHandle.sale = at;
      co_await h.pending.put(withHandle);
    };
    const TerminalResult r = co_await sale.charge(QStringLiteral("GBP"), amount, calls);
    if (r.outcome == TerminalOutcome::approved) {
      // Booked as the till books a counter sale paid by card: its order, with the card payment on it.
      const Json order{{"clientOrderId", jr::ss(saleRef)},
                       {"orderType", "collection"},
                       {"items", Json::array({Json{{"foodItemId", "fi-1"}, {"name", "Lunch"}, {"quantity", 1},
                                                   {"unitPrice", amount}, {"station", "kitchen"}}})},
                       {"alreadyPaid", true},
                       {"paymentMethod", "card"},
                       {"cardRef", jr::ss(r.ref.value_or(QString()))}};
      const HttpResponse booked = co_await h.post(QStringLiteral("/api/device/orders"), order);
      if (booked.status >= 200 && booked.status < 300) {
        co_await h.pending.drop(id);
        say(QStringLiteral("SOLD %1 %2 %3").arg(n).arg(r.ref.value_or(QString()), amountText(amount)));
        continue;
      }
    }
    // A sale whose end is unknown stays for the recovery; one that certainly took nothing goes.
    if (r.outcome != TerminalOutcome::timedOut && r.outcome != TerminalOutcome::networkError)
      co_await h.pending.drop(id);
    say(QStringLiteral("UNSOLD %1").arg(n));
    co_await QCoro::sleepFor(std::chrono::milliseconds(100));
  }
  if (sales == 0) {
    while (co_await openAttempts(h) > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    say(QStringLiteral("DONE"));
  }
  QCoreApplication::quit();
}

QCoro::Task<> guarded(Host& h, int sales) {
  try {
    co_await run(h, sales);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    QCoreApplication::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOptions({{"data", "folder", "dir"},
                     {"dojo", "Dojo's API base", "url"},
                     {"ca", "the authority to trust", "file"},
                     {"key", "the Dojo key", "key", "sk_sandbox_0123456789abcdefWXYZ"},
                     {"sales", "sales to take", "n", "1000000"},
                     {"ahead-ms", "the clock runs ahead", "ms", "0"}});
  parser.process(app);
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.addCaCertificates(parser.value("ca"), QSsl::Pem);
  QSslConfiguration::setDefaultConfiguration(ssl);
  const QString folder = parser.value("data");
  QDir().mkpath(folder);
  Host h(folder, parser.value("ahead-ms").toLongLong(), parser.value("dojo"));
  h.log.load();
  QObject::connect(&h.log, &DevLog::changed, &app, [&h] {
    const auto& lines = h.log.lines();
    if (!lines.empty()) std::fprintf(stderr, "%s\n", lines.back().fileLine().toUtf8().constData());
  });

  auto start = [](Host& h, QString folder, QString key, int sales) -> QCoro::Task<> {
    if (!co_await h.keys.read(QStringLiteral("acc-host"))) co_await h.keys.write(QStringLiteral("acc-host"), key);
    co_await h.dojo->load();
    LocalShopSetup setup;
    setup.folder = QDir(folder).filePath(QStringLiteral("shop"));
    setup.menuChoice = QStringLiteral("empty");
    setup.random = &h.random;
    SolinAccount account;
    account.id = QStringLiteral("acc-host");
    account.businessName = QStringLiteral("Durable Café");
    account.dojoMid = QStringLiteral("12345678");
    setup.services.account = [account] { return std::optional<SolinAccount>(account); };
    setup.services.dojo = h.dojo;
    setup.services.bases = ApiBases::fixed(kBase);
    setup.services.clock = &h.clock;
    setup.services.log = &h.log;
    setup.services.pins = &h.pins;
    h.shop = LocalShop::install(h.zone, setup);
    if (h.shop->dojoShop()->terminalId().isEmpty()) h.shop->dojoShop()->chooseTerminal("T100", "tm_1");
    h.token = h.shop->deviceToken();

    RecoveryServices rs{
        .pending = h.pending,
        .ledger = h.ledger,
        .hub = h.hub,
        .log = h.log,
        .clock = h.clock,
        .http = h.zone,
        .gateway = {},
        .isSolin = [] { return true; },
        .currency = [] { return QStringLiteral("GBP"); },
        .writeBase = [] { return kBase; },
        .headers = [&h] { return h.headers(); },
        // A payment whose end nobody knows was not taken, says the till here (the machine's own record decides).
        .ask = [](QString, QString, QString, QString) -> QCoro::Task<bool> { co_return false; },
        .saleRecorded =
            [&h](const QString& saleRef) {
              return !h.shop->db().where(QStringLiteral("orders"), QStringLiteral("clientOrderId"), saleRef).empty();
            },
        .pollSale = [&h](QString at) -> QCoro::Task<std::optional<TerminalPoll>> {
          TerminalSale sale(h.zone, h.log, [] { return kBase; }, [&h] { return h.headers(); });
          std::optional<TerminalPoll> p = co_await sale.poll(at);
          co_return p;
        }};
    RecoveryTimings rt;
    rt.youngMs = 0;
    h.recovery = std::make_unique<PendingRecovery>(rs, rt);
    co_await guarded(h, sales);
  };
  runDetached(start(h, folder, parser.value("key"), parser.value("sales").toInt()),
              [](const QString& failure) {
                std::fprintf(stderr, "failed: %s\n", failure.toUtf8().constData());
                QCoreApplication::exit(1);
              });
  const int code = app.exec();
  if (h.recovery) h.recovery->stop();
  if (h.shop) h.shop->uninstall();
  return code;
}
