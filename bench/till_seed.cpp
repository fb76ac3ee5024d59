// Makes a stand-alone till in the application's data folder (the one `HOME`/`XDG_DATA_HOME` give), as the
// stand-alone set-up leaves it: a signed-in shop with the starter menu, installed on this device and paired with
// it, its secrets in the device's own file, and the device database. With a number, the shop also holds that many
// orders of the current trading day (or of the day that many days before, with a second number), so that a till
// started on the folder shows a busy day. With a third number, today's orders are spread over at most that many
// hours up to now (by default over the whole trading day so far): a delivered order leaves the active list 18 hours
// after it was made, so orders of the last 17 hours keep the list unchanged while a till reads it.
//
//   build/bench/tavrin_till_seed [orders] [days back] [hours]
//
// The cold-start measurement (bench/cold_start.sh) and the till's memory measurement (bench/till_memory.sh) start
// tavrin_app on copies of this folder.
#include "core/domain/brand.h"
#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/paths.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/storage/local_store.h"
#include "net/zone_client.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "solin/local/shop_db.h"
#include "solin/mode/solin_stack.h"
#include "ui/staff_pin.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <cstdio>

using namespace tavrin;

namespace {

// The address the measurements give the application as its cloud (a closed port on loopback).
const QString kCloud = QStringLiteral("http://127.0.0.1:9");

std::string iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs).toStdString(); }

// One counter order of three lines with options, paid, as a till rings it.
Json orderDoc(int serial, const QDateTime& at) {
  const std::string id = "seed-" + std::to_string(serial);
  Json lines = Json::array();
  for (int l = 0; l < 3; ++l)
    lines.push_back(Json{{"foodItemId", "item-" + std::to_string(l)},
                         {"name", "Chicken doner wrap " + std::to_string(l)},
                         {"quantity", 1 + l},
                         {"unitPrice", 7.5},
                         {"station", "kitchen"},
                         {"selectedOptions", Json::array({Json{{"groupName", "Sauces"}, {"value", "Garlic"}, {"price", 0}},
                                                          Json{{"groupName", "Extras"}, {"value", "Cheese"}, {"price", 0.5}}})},
                         {"subtotal", 8.0 * (1 + l)}});
  return Json{{"clientOrderId", id}, {"orderType", "collection"}, {"items", lines}, {"takenBy", "Sam"}, {"_id", id},
              {"orderNumber", "SEED-" + std::to_string(serial + 1)}, {"status", "delivered"}, {"source", "pos"},
              {"deviceName", "Till"}, {"currency", "GBP"}, {"createdAt", iso(at)},
              {"statusHistory", Json::array({Json{{"status", "received"}, {"at", iso(at)}},
                                             Json{{"status", "delivered"}, {"at", iso(at.addSecs(300))}}})},
              {"totalAmount", 48.0}, {"updatedAt", iso(at)},
              {"payments", Json::array({Json{{"_id", "p" + std::to_string(serial)}, {"method", serial % 2 ? "card" : "cash"},
                                             {"amount", 48.0}, {"tip", 0.0}, {"at", iso(at)}, {"isSuccess", true}}})},
              {"paymentStatus", "paid"}};
}

QCoro::Task<int> seed(int orders, int daysBack, int hours) {
  const Paths paths = Paths::system();
  QDir().mkpath(paths.appSupport);
  QDir().mkpath(paths.documents);
  Clock clock;
  Preferences prefs(paths.supportFile(QString::fromLatin1(Preferences::kFileName)));
  DevLog log(prefs, clock, paths.documentsFile(QString::fromLatin1(DevLog::kFileName)));
  FileSecureStore secrets(paths.supportFile(QString::fromLatin1(FileSecureStore::kFileName)), log);
  ZoneClient http(clock);
  SelfUpdate selfUpdate(http, 10000, &log);
  BrandState brand;
  SessionOptions options;
  options.defaultCloudBase = kCloud;
  options.heartbeatMs = 3'600'000;
  options.hub.watchIntervalMs = 3'600'000;
  options.hub.addresses = [] { return QStringList{}; };
  DeviceSession device(SessionServices{prefs, secrets, log, clock, http, brand, selfUpdate, nullptr}, {}, options);
  co_await device.load();
  StaffPin pins(prefs, http, [] { return kCloud; });
  DeviceSession* d = &device;
  SolinStack stack(SolinStackServices{prefs, secrets, clock, log, http, pins, paths.appSupport, ApiBases::of(d->config()),
                                      [d] { return d->installId(); }, [] { return kCloud; }});
  co_await stack.session.load();
  SolinAccount account;
  account.id = QStringLiteral("acc-seed");
  account.businessName = QStringLiteral("The Seed Kitchen");
  account.kind = QStringLiteral("restaurant");
  co_await stack.session.signIn(QStringLiteral("tok-acc-seed"), account, std::nullopt);
  stack.session.setMenuChoice(QStringLiteral("starter"));
  co_await stack.mode.activate(stack.session, device);
  if (!device.isPaired()) {
    std::fprintf(stderr, "the till did not pair with its shop\n");
    co_return 1;
  }
  if (orders > 0) {
    // Each order written at its own time, as the till would have written it.
    FakeClock at;
    ShopRandom random(1);
    const std::shared_ptr<ShopDb> db = ShopDb::openIn(stack.mode.folderFor(account.id), at, random);
    const QDateTime now = QDateTime::currentDateTime();
    QDateTime dayStart = trading_day::dayStart(now).addDays(-daysBack);
    if (daysBack == 0 && hours > 0 && dayStart.secsTo(now) > qint64(hours) * 3600)
      dayStart = now.addSecs(-qint64(hours) * 3600);
    const qint64 span = daysBack == 0 ? std::max<qint64>(1, dayStart.secsTo(now)) : 20 * 3600;
    db->tx([&] {
      for (int i = 0; i < orders; ++i) {
        const QDateTime t = dayStart.addSecs(span * i / orders);
        at.set(t);
        db->put("orders", orderDoc(i, t));
      }
      db->setMeta("orderSeq", QString::number(orders));
    });
  }
  // The device database, as the till's first run leaves it.
  LocalStore(paths.supportFile(QString::fromLatin1(LocalStore::kFileName)), prefs, log, clock);
  co_await prefs.written();
  log.flushPending();
  co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Tavrin"));
  QCoreApplication::setOrganizationName(QStringLiteral("Tavrin"));
  const int orders = argc > 1 ? std::max(0, std::atoi(argv[1])) : 0;
  const int daysBack = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
  const int hours = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
  int code = 1;
  try {
    code = QCoro::waitFor(seed(orders, daysBack, hours));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the till could not be made: %s\n", e.what());
  }
  return code;
}
