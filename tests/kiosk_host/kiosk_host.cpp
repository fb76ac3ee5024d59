// A kiosk's state without a screen, on a data folder: the durability test and its benchmark script start it against
// a fake device API (with its card machine) and a fake shop hub on 127.0.0.1, let it take orders of three kinds and
// kill it. A counter order is said ("PLACED <clientOrderId> <callout>") once placement returned; a card sale says
// "PAID <clientOrderId>" once its order was placed or queued; "READY" once the state has loaded. Between orders the
// queue is flushed. With --drain it takes nothing and says "IDLE" once nothing is left to send or settle. It runs
// until it is killed or sent SIGTERM.
//
//   tavrin_kiosk_host --data DIR --cloud URL [--drain] [--seed N]

#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"
#include "net/zone_client.h"
#include "roles/kiosk/state/kiosk_state.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "support/headless_tables_till.h"
#include "support/quit_on_term.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QRandomGenerator>
#include <QCoro/QCoroTimer>

#include <iostream>

using namespace tavrin;
using namespace tavrin::kiosk;

// The client order id of the order the last placement told of.
QString placedCid;

namespace {

void say(const QString& line) { std::cout << line.toStdString() << std::endl; }

MenuItem dishOf(const char* id, const char* name, double price) {
  MenuItem m;
  m.id = QString::fromLatin1(id);
  m.name = QString::fromLatin1(name);
  m.price = price;
  m.takeawayPrice = price;
  m.categoryId = QStringLiteral("c1");
  return m;
}

const QList<MenuItem>& menu() {
  static const QList<MenuItem> items{dishOf("w1", "Chicken Wrap", 6.5), dishOf("b1", "Burger", 7.0),
                                     dishOf("d1", "Cola", 1.5)};
  return items;
}

void fill(KioskState& state, QRandomGenerator& random) {
  const int n = 1 + int(random.bounded(3));
  for (int i = 0; i < n; ++i) state.add(menu()[int(random.bounded(3))], 1 + int(random.bounded(2)), {});
}

QString cidOf(const Json& body) { return jr::textOr(body, {"clientOrderId"}); }

// A card sale as the pay screen runs it: held, asked of the machine, watched, written paid, placed (or queued).
QCoro::Task<> cardSale(QPointer<KioskState> state) {
  co_await state->holdSaleForPayment(QStringLiteral("Card"), state->payable());
  if (!state) co_return;
  const QString cid = cidOf((*state->heldSale())["payload"]);
  const double amount = state->payable();
  const SaleStart started = co_await state->startCardPaymentForAmount(amount);
  if (!state) co_return;
  if (!started.at) {
    co_await state->releaseUnpaidHold();
    state->clearCart();
    co_return;
  }
  std::optional<SaleWatch> ended;
  for (int i = 0; i < 200 && state; ++i) {
    const SaleWatch w = co_await state->watchTerminal(*started.at);
    if (w.paid) {
      ended = w;
      break;
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
  }
  if (!state) co_return;
  if (!ended || !*ended->paid) {
    co_await state->releaseUnpaidHold();
    state->clearCart();
    co_return;
  }
  const QString ref = ended->ref.value_or(*started.at);
  co_await state->markHeldSalePaid(ref, amount);
  if (!state) co_return;
  PlacementResult r;
  bool failed = false;
  try {
    r = co_await state->placeOrder(QStringLiteral("Card"), ref, amount);
  } catch (const std::exception&) {
    failed = true;
  }
  if (!state) co_return;
  if (failed || r.callout.isEmpty()) co_await state->queuePaidSale();
  if (!state) co_return;
  state->clearCart();
  say(QStringLiteral("PAID ") + cid);
}

QCoro::Task<> run(QPointer<KioskState> state, quint32 seed) {
  QRandomGenerator random(seed);
  while (state) {
    fill(*state, random);
    if (random.bounded(2) == 0) {
      placedCid.clear();
      try {
        const PlacementResult r = co_await state->placeOrder(QStringLiteral("Sam"));
        if (!state) co_return;
        if (!placedCid.isEmpty() && !r.callout.isEmpty()) say(QStringLiteral("PLACED ") + placedCid + QLatin1Char(' ') + r.callout);
      } catch (const std::exception&) {
        if (state) state->clearCart();
      }
    } else {
      co_await cardSale(state);
    }
    if (!state) co_return;
    co_await state->flushQueue();
    co_await QCoro::sleepFor(std::chrono::milliseconds(int(random.bounded(20))));
  }
}

QCoro::Task<> drain(QPointer<KioskState> state) {
  while (state) {
    co_await state->flushQueue();
    if (!state) co_return;
    if (state->queuedCount() == 0 && !state->heldSale()) {
      say(QStringLiteral("IDLE"));
      co_return;
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOptions({{"data", "data folder", "dir"},
                     {"cloud", "the device API's address", "url"},
                     {"drain", "take nothing; say IDLE once everything is sent"},
                     {"seed", "seed of the orders taken", "n", "1"}});
  parser.process(app);
  const QString folder = parser.value("data");
  if (folder.isEmpty() || !parser.isSet("cloud")) {
    std::cerr << "--data and --cloud are required\n";
    return 2;
  }
  QDir().mkpath(folder);
  Clock clock;
  Preferences prefs(folder + "/preferences.json");
  DevLog log(prefs, clock, folder + "/tavrin-devlog.txt");
  log.load();
  FileSecureStore secrets(folder + "/secure-store.json", log);
  ZoneClient http(clock, ZoneClientOptions{{QStringLiteral("support.invalid")}});
  SelfUpdate selfUpdate(http);
  BrandState brand;
  NativeChannels channels;
  lan::LanRegistry registry;
  DeviceSession session(SessionServices{prefs, secrets, log, clock, http, brand, selfUpdate, nullptr}, SessionLinks{},
                        test::headlessSessionOptions(parser.value("cloud")));
  test::quitOnTerm(app);

  KioskOptions options;
  options.orderTimeoutMs = 300;
  options.hubAgainMs = 50;
  lan::MasterClientTimings timings;
  timings.beaconPort = 0;
  timings.ackMs = 500;
  timings.failedRedialMs = 200;
  timings.cleanRedialMs = 100;
  KioskServices services{prefs, log, clock, http};
  services.hubLink = [&](Json identity, lan::MasterClient::MessageFn onMessage, lan::MasterClient::BusyFn busy) {
    return std::make_unique<lan::MasterClient>(identity, std::move(onMessage), [](bool) {}, log, clock, registry,
                                               &channels, std::move(busy), timings);
  };
  std::unique_ptr<KioskState> state;
  const bool draining = parser.isSet("drain");
  const quint32 seed = parser.value("seed").toUInt();
  [](DeviceSession& session, lan::LanRegistry& registry, std::unique_ptr<KioskState>& state, KioskServices services,
     KioskOptions options, bool draining, quint32 seed) -> QCoro::Task<> {
    try {
      co_await test::loadPaired(session);
      registry.deviceId = session.deviceId();
      state = std::make_unique<KioskState>(services, options);
      QObject::connect(state.get(), &KioskState::placed,
                       [](const PlacedOrder& order) { placedCid = cidOf(order.body); });
      co_await state->load(session);
      KioskBranchInfo branch;
      branch.deviceName = QStringLiteral("Kiosk 1");
      state->setMenu(menu(), {}, {}, branch);
      say(QStringLiteral("READY"));
      QPointer<KioskState> alive(state.get());
      if (draining)
        co_await drain(alive);
      else
        co_await run(alive, seed);
    } catch (const std::exception& e) {
      std::cerr << "the kiosk did not start: " << e.what() << std::endl;
      QCoreApplication::exit(1);
    }
  }(session, registry, state, services, options, draining, seed);
  const int rc = app.exec();
  state.reset();
  return rc;
}
