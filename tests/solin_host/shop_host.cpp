// A stand-alone shop without a screen, on a data folder: the durability test and its benchmark script start it,
// let it ring orders, part payments, closes and takings through the application-wide HTTP client as a till would,
// and kill it. It prints "READY" once the shop is installed, then one line per answered write, as soon as the
// answer is in:
//
//   OPEN <session id> <table>
//   ORDER <client id> <order number> <total> <lines>
//   PART <session id> <amount>
//   CLOSE <session id>
//   TAKING <id> <amount>
//
//   tavrin_shop_host --data DIR --run N

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "net/zone_client.h"
#include "solin/local/local_shop.h"
#include "solin/local/shop_db.h"
#include "ui/staff_pin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>

#include <iostream>

using namespace tavrin;

namespace {

// The same base goes into the shop's ApiBases, into StaffPin and into the URLs that post builds,
// so the requests and the installed shop agree on the address.
const QString kBase = QStringLiteral("http://127.0.0.1:9");

// Not a coroutine itself: the request is built here and handed to the client as one named value
// (docs/layout.md, "Coroutines", rule 2).
QCoro::Task<HttpResponse> post(ZoneClient& zone, const QString& path, const Json& body) {
  // Both path and body are read in full before the task is returned, so a caller's temporaries
  // need to live only until this call returns, not until the answer is in.
  HttpRequest r;
  r.method = "POST";
  r.url = QUrl(kBase + path);
  r.headers = {{"content-type", "application/json"}};
  r.body = QByteArray::fromStdString(body.dump());
  r.timeoutMs = 10000;
  return zone.send(std::move(r));
}

// The last argument of parse turns syntax errors into a discarded value instead of an exception,
// and that becomes null here. A body that is empty or no JSON therefore reads as null.
Json jsonOf(const HttpResponse& answer) {
  Json j = Json::parse(answer.body.cbegin(), answer.body.cend(), nullptr, false);
  return j.is_discarded() ? Json() : j;
}

// A string is printed without its JSON quotes and another value as its JSON text, so an id sent as
// "17" and one sent as 17 give the same output word.
std::string text(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

QCoro::Task<> ringAll(ZoneClient& zone, int run) {
  // Run 0 seeds with 1, run 1 with 7920 and run 2 with 15839. A run number repeats its draws as
  // long as the answers are the same: a table that failed to open skips the draws for part payment
  // and close.
  QRandomGenerator rng(quint32(run) * 7919u + 1u);
  for (int i = 0;; ++i) {
    // The run number and the round are part of each id, so runs with different numbers can share
    // one data folder. Run 3, round 5 gives table r3t5, session r3s5, orders r3o5-0 onwards and
    // taking r3k5.
    const QString table = QStringLiteral("r%1t%2").arg(run).arg(i);
    const Json openBody{{"tableNumber", table.toStdString()},
                        {"clientSessionId", QStringLiteral("r%1s%2").arg(run).arg(i).toStdString()}};
    const HttpResponse openAnswer = co_await post(zone, QStringLiteral("/api/device/tables"), openBody);
    const Json opened = jsonOf(openAnswer);
    // Stays empty when the opening is refused. The orders are still sent then, but the part
    // payment and the close, which need the session id in their path, are skipped.
    std::string session;
    if (openAnswer.status == 201 || openAnswer.status == 200) {
      session = text(opened["_id"]);
      // std::endl flushes each line. Text left in the buffer would be lost when the process is
      // killed, and an answered write would go unreported.
      std::cout << "OPEN " << session << ' ' << table.toStdString() << std::endl;
    }
    const int rounds = 1 + int(rng.bounded(3));
    // The loop runs one step past rounds, and that extra step is the takeaway order. With rounds
    // at 2, steps 0 and 1 order for the table and step 2 is a collection without a table number.
    for (int k = 0; k <= rounds; ++k) {
      const bool takeaway = k == rounds;
      const QString cid = QStringLiteral("r%1o%2-%3").arg(run).arg(i).arg(k);
      Json lines = Json::array();
      const int count = 1 + int(rng.bounded(4));
      for (int l = 0; l < count; ++l)
        lines.push_back(Json{{"foodItemId", "m" + std::to_string(l)},
                             {"name", "Dish " + std::to_string(l)},
                             {"quantity", 1 + int(rng.bounded(3))},
                             {"unitPrice", 1.5 + rng.bounded(20)},
                             {"selectedOptions", Json::array({Json{{"value", "Extra"}, {"price", 0.5}}})}});
      Json order = Json{{"clientOrderId", cid.toStdString()}, {"items", lines}};
      if (takeaway) {
        order["orderType"] = "collection";
      } else {
        order["orderType"] = "table";
        order["tableNumber"] = table.toStdString();
      }
      // The printed total and line count come from the shop's answer, not from the order as sent,
      // so the output holds what the shop said it had stored.
      const HttpResponse orderAnswer = co_await post(zone, QStringLiteral("/api/device/orders"), order);
      const Json answer = jsonOf(orderAnswer);
      if (orderAnswer.status == 201 || orderAnswer.status == 200)
        std::cout << "ORDER " << cid.toStdString() << ' ' << text(answer["orderNumber"]) << ' '
                  << answer["order"]["totalAmount"].dump() << ' ' << answer["order"]["items"].size() << std::endl;
    }
    if (!session.empty() && rng.bounded(3) > 0) {
      // Gives 1.00 to 41.00 in whole pence. A draw of 12.3456 becomes 13.3456, then 1334.56, then
      // 1335, and is sent as 13.35.
      const double amount = std::round((1 + rng.bounded(40.0)) * 100) / 100;
      const Json body{{"amount", amount}, {"method", std::string(rng.bounded(2) ? "card" : "cash")}};
      const HttpResponse paid = co_await post(
          zone, QStringLiteral("/api/device/tables/%1/partial-payment").arg(QString::fromStdString(session)), body);
      // The amount is printed through Json so that it has the same digits as in the request body;
      // a stream would shorten it to its own precision.
      if (paid.status == 200) std::cout << "PART " << session << ' ' << Json(amount).dump() << std::endl;
    }
    // About half of the opened tables are closed, after their orders and part payment. The others
    // stay open.
    if (!session.empty() && rng.bounded(2)) {
      const Json closeBody{{"method", "cash"}};
      const HttpResponse closed = co_await post(
          zone, QStringLiteral("/api/device/tables/%1/close").arg(QString::fromStdString(session)), closeBody);
      if (closed.status == 200) std::cout << "CLOSE " << session << std::endl;
    }
    const QString taking = QStringLiteral("r%1k%2").arg(run).arg(i);
    const double amount = std::round((0.5 + rng.bounded(15.0)) * 100) / 100;
    const Json takingBody{{"id", taking.toStdString()}, {"amount", amount}, {"method", "card"}};
    const HttpResponse took = co_await post(zone, QStringLiteral("/api/device/takings"), takingBody);
    if (took.status == 200) std::cout << "TAKING " << taking.toStdString() << ' ' << Json(amount).dump() << std::endl;
  }
}

// Rings until the process is killed; a failure ends it.
QCoro::Task<> ring(ZoneClient& zone, int run) {
  // main keeps the task but does not await it, so an exception that left this coroutine would
  // reach nobody. Here it is printed and makes the event loop return 1.
  try {
    co_await ringAll(zone, run);
  } catch (const std::exception& e) {
    std::cerr << "ringing stopped: " << e.what() << std::endl;
    QCoreApplication::exit(1);
  }
}

}  // namespace

// Returns 2 without a data folder and 1 when the shop does not open. The clock, log, pins and
// client are declared before the shop, so on return the shop is destroyed before the objects it
// was given pointers to.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOptions({{"data", "data folder", "dir"}, {"run", "run number (part of every id)", "n", "0"}});
  parser.process(app);
  const QString folder = parser.value("data");
  if (folder.isEmpty()) {
    std::cerr << "--data is required\n";
    return 2;
  }
  QDir().mkpath(folder);
  Clock clock;
  ShopRandom random;
  Preferences prefs(QDir(folder).filePath("preferences.json"));
  DevLog log(prefs, clock, QString());
  ZoneClient zone(clock);
  StaffPin pins(prefs, zone, [] { return kBase; });
  SolinAccount account;
  account.id = QStringLiteral("host");
  account.businessName = QStringLiteral("Host Kitchen");
  account.kind = QStringLiteral("restaurant");

  LocalShopSetup setup;
  setup.folder = QDir(folder).filePath(QStringLiteral("shop"));
  setup.services.account = [account] { return std::optional<SolinAccount>(account); };
  setup.services.bases = ApiBases::fixed(kBase);
  setup.services.clock = &clock;
  setup.random = &random;
  setup.services.log = &log;
  setup.services.pins = &pins;
  std::unique_ptr<LocalShop> shop;
  try {
    shop = LocalShop::install(zone, setup);
  } catch (const std::exception& e) {
    std::cerr << "the shop did not open: " << e.what() << std::endl;
    return 1;
  }
  std::cout << "READY" << std::endl;
  // The coroutine runs at once up to its first wait and goes on inside exec. A run value that is
  // no number reads as 0.
  auto running = ring(zone, parser.value("run").toInt());
  return app.exec();
}
