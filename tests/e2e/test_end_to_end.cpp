// The real application, measured end to end: tavrin_app starts offscreen with an empty data folder and the
// stand-in account service, and is driven through its screens by a test-only driver preloaded into it. A new shop
// is registered with the code from the stand-in's file and the ready screen opens the till. On the till the owner
// prices two starter items with extras through its screens (Settings, This till, Manager mode, the console's paid
// extras and menu editor). Started again, the owner gives the till its printer, a network printer on loopback,
// through the printer screen's "Add by address"; the till rings both items with an option each, the checkout's
// hidden gesture opens the diagnostics log over it, and cash is taken into the drawer's shift opened on the Cash tab:
// the kitchen ticket and the receipt reach the printer; the count closes the shift and its Z slip (checked against
// the shop's cash-up) reaches the printer; the Report tab shows the sale taken in cash; and after a SIGKILL the sale
// is in the shop's order list and day report, its cash-up is there once, and the same shop opens again. Pictures of
// each step go to build/screenshots/e2e/.
//
// A shop paired from the cloud (a fake device API on 127.0.0.1): a till that hosts the shop hub, a kitchen display
// of the grill and an order-status board, each a tavrin_app with a data folder of its own, paired with a code on
// their screens. The till rings an order and takes cash; the kitchen display opens its journey sheet and bumps it
// to started and to ready; the board shows its number ready, and the records took the grill's statuses.
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "printing/escpos.h"
#include "printing/paper.h"
#include "roles/terminal/cash/cash_report.h"
#include "solin/local/local_shop.h"
#include "solin/local/shop_db.h"
#include "tools/solin_standin/standin_service.h"
#include "ui/staff_pin.h"

#include "lan/lan_hub.h"
#include "lan/lan_session.h"
#include "lan/scripted_cloud.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/fake_tcp_printer.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"
#include "app_process.h"

#include <QDirIterator>
#include <QHostAddress>
#include <QSignalSpy>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The shop of a till that is not running, opened by the test in a process of its own: what the till's device API
// answers. Nothing else holds the store meanwhile.
class ShopAtRest {
 public:
  // The one shop under the till's home.
  static QString folderUnder(const QString& home) {
    QDirIterator it(home, {QString::fromLatin1(ShopDb::kFileName)}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext() ? QFileInfo(it.next()).absolutePath() : QString();
  }

  ShopAtRest(const QString& home, const QString& email, const QString& managerPin) {
    clock.set(QDateTime::currentDateTime());
    prefs_ = std::make_unique<Preferences>(data_.prefsFile());
    log_ = std::make_unique<DevLog>(*prefs_, clock, data_.paths().documentsFile(QString::fromLatin1(DevLog::kFileName)));
    prefs().setString(StaffPin::kBossStartKey, managerPin);
    pins_ = std::make_unique<StaffPin>(prefs(), graph_.http, [] { return QString::fromLatin1(kBase); });
    LocalShopSetup setup;
    setup.folder = folderUnder(home);
    setup.random = &random_;
    account_.id = QFileInfo(setup.folder).fileName();
    account_.email = email;
    LocalApiServices& api = setup.services;
    api.account = [this]() -> std::optional<SolinAccount> { return account_; };
    api.bases = ApiBases{[] { return QString::fromLatin1(kBase); }, [] { return QString::fromLatin1(kBase); },
                         [] { return QString::fromLatin1(kBase); }};
    api.clock = &clock;
    api.log = &log();
    api.pins = pins_.get();
    if (!setup.folder.isEmpty()) shop_ = LocalShop::install(graph_.http, std::move(setup));
  }
  ~ShopAtRest() {
    if (shop_) shop_->uninstall();
  }

  bool open() const { return shop_ != nullptr; }

  // The cash-ups the shop holds.
  std::vector<Json> cashUps() { return shop_ ? shop_->db().all(QStringLiteral("cashsessions")) : std::vector<Json>{}; }

  // A device API answer, as the till reads it.
  Json device(const QString& path) {
    HttpRequest r;
    r.method = "GET";
    r.url = QUrl(QString::fromLatin1(kBase) + path);
    const HttpResponse answer = await(graph_.http.send(r));
    return Json::parse(answer.body.toStdString(), nullptr, false);
  }

 private:
  // Any address on loopback: the shop takes every request to this device.
  static constexpr const char* kBase = "http://127.0.0.1:9";
  Preferences& prefs() { return *prefs_; }
  DevLog& log() { return *log_; }

  TempDataDir data_;
  FakeClock clock;
  std::unique_ptr<Preferences> prefs_;
  std::unique_ptr<DevLog> log_;
  MemorySecureStore secrets_;
  ServiceGraph graph_{GraphRoots{clock, secrets_, [this]() -> Preferences& { return prefs(); },
                                 [this]() -> DevLog& { return log(); }}};
  ShopRandom random_;
  SolinAccount account_;
  std::unique_ptr<StaffPin> pins_;
  std::unique_ptr<LocalShop> shop_;
};

class EndToEnd : public ::testing::Test {
 protected:
  EndToEnd() {
    QDir(kShots).removeRecursively();  // this run's pictures only
    standin::Options options;
    options.hashRounds = 1000;
    options.say = [](const QString&) {};
    service = std::make_unique<standin::Service>(standinFolder.path(), options);
    EXPECT_TRUE(service->listen(0));
  }
  QString lastCode() {
    QFile f(service->codesFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString code;
    auto it = QRegularExpression("(\\d{6}) \\(it works").globalMatch(QString::fromUtf8(f.readAll()));
    while (it.hasNext()) code = it.next().captured(1);
    return code;
  }

  QTemporaryDir home;
  QTemporaryDir standinFolder;
  std::unique_ptr<standin::Service> service;
  // The printer beside the till, on loopback.
  FakeTcpPrinter counter;
};

TEST_F(EndToEnd, ANewShopIsSetUpAndSellsAndKeepsItsSaleAcrossAKill) {
  App app(home.path(), service->base());
  ASSERT_TRUE(app.start()) << app.output().toStdString();
  ASSERT_TRUE(app.shows("welcomeView")) << app.output().toStdString();
  app.picture("01-welcome");

  // Registration.
  ASSERT_TRUE(app.click("welcome.create"));
  ASSERT_TRUE(app.shows("solin.step1"));
  ASSERT_TRUE(app.type("solin.name.entry", "Joe's Cafe"));
  ASSERT_TRUE(app.click("solin.kind.cafe"));
  ASSERT_TRUE(app.type("solin.postcode.entry", "l1 4dq"));
  ASSERT_TRUE(app.type("solin.email.entry", "joe@example.com"));
  ASSERT_TRUE(app.pad("solin.phone.entry", "07700900000"));
  ASSERT_TRUE(app.type("solin.password.entry", "a long password"));
  ASSERT_TRUE(app.click("solin.terms", 12));
  ASSERT_TRUE(waitUntil([&] { return app.get("solinRegisterFlow", "state.termsTicked").toBool(); }))
      << app.get("solinRegisterFlow", "state.termsTicked").toVariant().toString().toStdString();
  app.picture("02-your-shop");
  ASSERT_TRUE(app.click("solin.sendCodes"));
  ASSERT_TRUE(app.shows("solin.step2")) << app.deviceLog().toStdString();
  ASSERT_TRUE(waitUntil([&] { return !lastCode().isEmpty(); }));
  // The code page opens with nothing over it; a tap on the boxes brings up the number pad.
  EXPECT_FALSE(app.has("padDone")) << "a number pad opened by itself over the code page";
  ASSERT_TRUE(app.pad("solin.emailCode", lastCode()));
  app.picture("03-codes");
  ASSERT_TRUE(app.click("solin.verify"));
  ASSERT_TRUE(app.shows("solin.step3"));
  app.picture("04-cards");
  ASSERT_TRUE(app.click("solin.skipCards"));
  ASSERT_TRUE(app.shows("solin.step4"));
  ASSERT_TRUE(app.click("solin.menuStarter"));
  app.picture("05-menu");
  ASSERT_TRUE(app.click("solin.menuContinue"));
  ASSERT_TRUE(app.shows("solin.step5"));
  app.picture("06-printer-and-card-machine");
  ASSERT_TRUE(app.click("solin.finish"));
  ASSERT_TRUE(app.shows("solin.startSelling"));
  app.picture("07-ready");
  const QString pinNote = app.get("solin.pinNote.text", "text").toString();
  const QString managerPin = QRegularExpression("it is (\\d{6}) until you change it").match(pinNote).captured(1);
  ASSERT_FALSE(managerPin.isEmpty()) << pinNote.toStdString();

  // The till opens, paired with the shop it answers itself, and the backup owed after set-up goes.
  ASSERT_TRUE(app.click("solin.startSelling"));
  ASSERT_TRUE(app.logged("role app started")) << app.deviceLog().toStdString();
  app.picture("08-till");
  EXPECT_TRUE(app.logged("a new shop was set up on this device"));
  ASSERT_TRUE(waitUntil([&] { return QDir(standinFolder.path() + "/backups").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == 1; }, 20000));

  // Sales has nothing to sell yet: the grid says every item waits for its price, and its key opens manager mode
  // (approved with the owner's PIN) over the grid.
  ASSERT_TRUE(app.click("homeTouch-Sales"));
  ASSERT_TRUE(app.shows("register.awaitingPrices"));
  EXPECT_EQ(app.get("register.loadMenu", "text").toString(), "Set prices");
  app.picture("08-awaiting-prices");
  ASSERT_TRUE(app.click("register.loadMenu"));
  for (const QChar d : managerPin) ASSERT_TRUE(app.click(QStringLiteral("pinKey") + d));
  ASSERT_TRUE(app.shows("managerApp")) << app.deviceLog().toStdString();
  ASSERT_TRUE(app.click("console.close"));
  ASSERT_TRUE(app.gone("managerApp"));

  // The owner prices two starter items and gives them extras on the till: Settings (the rail's, from a tab), This
  // till, Manager mode (approved with the owner's PIN), the console's paid extras and its menu editor.
  ASSERT_TRUE(app.click("railSettingsTouch"));
  ASSERT_TRUE(app.shows("settingsScreen"));
  ASSERT_TRUE(app.click("settings.sectionTouch_This till"));
  ASSERT_TRUE(app.click("device.managerMode"));
  for (const QChar d : managerPin) ASSERT_TRUE(app.click(QStringLiteral("pinKey") + d));
  ASSERT_TRUE(app.shows("managerApp")) << app.deviceLog().toStdString();
  ASSERT_TRUE(app.click("console.extras"));
  ASSERT_TRUE(app.addGroup("Milk", {{"Whole milk", ""}, {"Oat milk", "0.4"}}));
  ASSERT_TRUE(app.addGroup("Spread", {{"Butter", ""}, {"Jam", "0.3"}}));
  app.picture("08a-paid-extras");
  // The console reads the menu and its extras when it opens: it is opened again to give the items the new extras.
  ASSERT_TRUE(app.click("options.back"));
  ASSERT_TRUE(app.click("console.close"));
  ASSERT_TRUE(app.gone("managerApp"));
  ASSERT_TRUE(app.click("device.managerMode"));
  for (const QChar d : managerPin) ASSERT_TRUE(app.click(QStringLiteral("pinKey") + d));
  ASSERT_TRUE(app.shows("managerApp"));
  ASSERT_TRUE(app.click("console.tab.Menu"));
  ASSERT_TRUE(app.price("Latte", "3.20", "Milk")) << app.failedStep.toStdString();
  ASSERT_TRUE(app.price("Toast", "2.50", "Spread")) << app.failedStep.toStdString();
  app.picture("08b-priced");
  ASSERT_TRUE(app.click("console.close"));
  ASSERT_TRUE(app.gone("managerApp"));
  ASSERT_TRUE(app.click("settings.back"));
  ASSERT_TRUE(app.gone("settingsScreen"));
  // Back on Sales, the priced items are on the grid, the one priced last too.
  ASSERT_TRUE(app.tap("Food", "register.grid"));
  const QJsonObject toast{{"cmd", "findText"}, {"text", "Toast"}, {"within", "register.grid"}};
  ASSERT_TRUE(waitUntil([&] { return app.send(toast).value("found").toBool(); }, 20000));
  EXPECT_FALSE(app.has("register.awaitingPrices"));
  app.picture("08c-priced-on-sale");
  ASSERT_TRUE(app.click("register.backToCategories"));

  // Killed.
  app.kill();
  {
    ShopAtRest shop(home.path(), "joe@example.com", managerPin);
    ASSERT_TRUE(shop.open());
    const Json menu = shop.device("/api/device/bootstrap")["menu"]["items"];
    int offered = 0;
    for (const Json& item : menu)
      if (item.value("isActive", false) && item["options"].size() == 1) ++offered;
    EXPECT_EQ(offered, 2) << menu.dump();
  }

  // Started again: the same shop opens, paired.
  int starts = app.deviceLog().count("role app started");
  ASSERT_TRUE(app.start()) << app.output().toStdString();
  ASSERT_TRUE(waitUntil([&] { return app.deviceLog().count("role app started") > starts; }, 30000))
      << app.deviceLog().toStdString();
  EXPECT_FALSE(app.deviceLog().contains("this till belonged to another shop"));
  EXPECT_FALSE(app.deviceLog().contains("the shop on this device could not be opened"));
  app.picture("09-till-after-restart");

  // The owner gives the till its printer: Settings, Printing, Printer, "Add by address" with the printer's port.
  ASSERT_TRUE(app.click("homeTouch-Sales"));
  ASSERT_TRUE(app.click("railSettingsTouch"));
  ASSERT_TRUE(app.click("settings.sectionTouch_Printing"));
  ASSERT_TRUE(app.click("printing.printer"));
  ASSERT_TRUE(app.shows("printer.none"));
  ASSERT_TRUE(app.click("printer.addByAddress"));
  ASSERT_TRUE(app.type("printerAddress.ip", "127.0.0.1"));
  ASSERT_TRUE(app.padOver("printerAddress.port", QString::number(counter.port())));
  app.picture("09a-add-by-address");
  ASSERT_TRUE(app.click("printerAddress.use"));
  ASSERT_TRUE(app.shows("printer.entry_0"));
  EXPECT_EQ(app.get("printer.entry_0.name", "text").toString(), QStringLiteral("127.0.0.1:%1").arg(counter.port()));
  app.picture("09b-the-printer");
  ASSERT_TRUE(app.click("printer.back"));
  ASSERT_TRUE(app.click("settings.back"));
  ASSERT_TRUE(app.gone("settingsScreen"));
  ASSERT_TRUE(app.click("railTouch_Home"));
  ASSERT_TRUE(app.shows("homeTouch-Sign in"));

  // The owner signs in to the shift with the manager PIN and rings a latte with oat milk and toast with jam.
  ASSERT_TRUE(app.click("homeTouch-Sign in"));
  ASSERT_TRUE(app.click("whoIsOn_signin"));
  ASSERT_TRUE(app.click("person_0"));
  for (const QChar d : managerPin) ASSERT_TRUE(app.click(QStringLiteral("pinKey") + d));
  ASSERT_TRUE(app.gone("pinTitle"));
  ASSERT_TRUE(app.click("homeTouch-Sales"));
  // Before the first sale the owner starts the drawer's shift on the Cash tab with a float of twenty pounds.
  ASSERT_TRUE(app.click("railTouch_Cash"));
  ASSERT_TRUE(app.click("cash.startShift"));
  ASSERT_TRUE(app.padKeys("20"));
  ASSERT_TRUE(app.click("cashAmount.done"));
  ASSERT_TRUE(app.shows("cash.expected"));
  EXPECT_EQ(app.get("cash.expected", "text").toString(), "£20.00");
  app.picture("10a-cash-open");
  ASSERT_TRUE(app.click("railTouch_Sales"));
  ASSERT_TRUE(app.ring("Hot drinks", "Latte", "Oat milk")) << app.failedStep.toStdString();
  ASSERT_TRUE(app.click("register.backToCategories"));
  ASSERT_TRUE(app.ring("Food", "Toast", "Jam")) << app.failedStep.toStdString();
  app.picture("11-ticket");
  ASSERT_TRUE(app.click("ticketPanel.main"));
  ASSERT_TRUE(app.shows("checkoutScreen"));
  app.picture("12-checkout");
  // The pad's hidden way into the log: 8293, then a long press on its back key. The log opens over the checkout,
  // which is there again when it closes.
  for (const char* key : {"key8", "key2", "key9", "key3"}) ASSERT_TRUE(app.click(key));
  ASSERT_TRUE(app.hold("keyBack"));
  ASSERT_TRUE(app.shows("devLogScreen")) << app.deviceLog().toStdString();
  app.picture("12a-log-over-the-checkout");
  ASSERT_TRUE(app.click("devLog.back"));
  ASSERT_TRUE(app.gone("devLogScreen"));
  ASSERT_TRUE(app.shows("checkoutScreen"));
  ASSERT_TRUE(app.click("keyCash"));
  // Ten pounds handed over: the note's key, in view under no number pad (cash is two taps).
  ASSERT_TRUE(app.click("quick10"));
  EXPECT_FALSE(app.has("padDone")) << "a number pad opened over the note keys";
  ASSERT_TRUE(app.shows("saleSummary"));
  EXPECT_EQ(app.get("summaryHeadline", "text").toString(), "Payment taken");
  app.picture("13-sale-complete");
  ASSERT_TRUE(app.click("summaryMain"));
  ASSERT_TRUE(app.gone("checkoutScreen"));
  ASSERT_TRUE(app.shows("ticketPanel.empty"));
  // The kitchen ticket and the paid receipt reach the printer beside the till, its only printer.
  EXPECT_TRUE(waitUntil([&] { return counter.jobs().size() >= 2; }, 20000)) << app.deviceLog().toStdString();
  app.picture("14-sold");

  // The cash sale is in the drawer: the owner counts thirty pounds against the 26.40 that should be there and closes
  // the shift; the Z slip reaches the counter printer. The Report tab shows the sale, taken in cash.
  ASSERT_TRUE(app.click("railTouch_Cash"));
  ASSERT_TRUE(app.shows("cash.expected"));
  EXPECT_TRUE(waitUntil([&] { return app.get("cash.expected", "text").toString() == "£26.40"; }, 20000))
      << app.get("cash.expected", "text").toString().toStdString();
  app.picture("14a-cash-after-the-sale");
  ASSERT_TRUE(app.click("cash.count"));
  ASSERT_TRUE(app.padKeys("30"));
  ASSERT_TRUE(app.click("cashAmount.done"));
  ASSERT_TRUE(app.shows("cash.countConfirm"));
  EXPECT_EQ(app.get("confirmTitle", "text").toString(), "Over by £3.60");
  ASSERT_TRUE(app.click("confirmOk"));
  ASSERT_TRUE(app.shows("cash.closedView"));
  // "Printed" only once the counter printer took the Z slip.
  EXPECT_TRUE(app.showsText("Printed")) << app.deviceLog().toStdString();
  ASSERT_TRUE(counter.settle());
  const QList<QByteArray> printed = counter.jobs();
  EXPECT_TRUE(app.logged("cash-up sent to the office"));
  app.picture("14b-cash-closed");
  ASSERT_TRUE(app.click("railTouch_Report"));
  ASSERT_TRUE(app.shows("report.tileValue.TAKEN"));
  // The tab read the day when the till started; the owner reads it again.
  ASSERT_TRUE(app.click("report.refresh"));
  EXPECT_TRUE(waitUntil([&] { return app.get("report.tileValue.TAKEN", "text").toString() == "£6.40"; }, 20000))
      << app.get("report.tileValue.TAKEN", "text").toString().toStdString();
  EXPECT_EQ(app.get("report.tileValue.ORDERS", "text").toString(), "1");
  ASSERT_TRUE(app.shows("report.drawerLine.Cash"));
  EXPECT_EQ(app.get("report.drawerLine.Cash", "value").toString(), "£6.40");
  EXPECT_FALSE(app.has("report.drawerLine.Card"));
  app.picture("14c-report");
  // The Tables tab is on the rail: the floor plan opens, with nothing owed on it.
  ASSERT_TRUE(app.click("railTouch_Tables"));
  ASSERT_TRUE(app.shows("tablesScreen"));
  ASSERT_TRUE(app.shows("tables.title"));
  app.picture("14d-tables");
  // A table is opened from its tile and its bill comes up; nothing ordered, it only closes, and the floor has it
  // free again.
  ASSERT_TRUE(app.click("floorCell_3"));
  ASSERT_TRUE(app.shows("confirmOk"));
  EXPECT_EQ(app.get("confirmTitle", "text").toString(), "Open table 3?");
  ASSERT_TRUE(app.click("confirmOk"));
  ASSERT_TRUE(app.shows("tableDetailScreen")) << app.deviceLog().toStdString();
  EXPECT_TRUE(waitUntil([&] { return app.get("bill.title", "text").toString() == "Table 3"; }, 20000));
  app.picture("14e-table-bill");
  ASSERT_TRUE(app.click("bill.pay"));
  ASSERT_TRUE(app.shows("confirmOk"));
  EXPECT_EQ(app.get("confirmTitle", "text").toString(), "Close Table 3?");
  ASSERT_TRUE(app.click("confirmOk"));
  ASSERT_TRUE(app.gone("tableDetailScreen"));
  ASSERT_TRUE(app.shows("tablesScreen"));
  app.picture("14f-table-closed");

  // Killed at once: the sale is in the shop's order list and its day report.
  app.kill();
  {
    ShopAtRest shop(home.path(), "joe@example.com", managerPin);
    ASSERT_TRUE(shop.open());
    const Json orders = shop.device("/api/device/orders?view=all");
    ASSERT_EQ(orders.size(), 1u) << orders.dump();
    const Json& order = orders[0];
    EXPECT_EQ(order.value("paymentMethod", ""), "cash") << order.dump();
    ASSERT_EQ(order["items"].size(), 2u) << order.dump();
    EXPECT_EQ(order["items"][0].value("name", ""), "Latte");
    EXPECT_EQ(order["items"][1].value("name", ""), "Toast");
    EXPECT_NE(order["items"][0].dump().find("Oat milk"), std::string::npos) << order["items"][0].dump();
    EXPECT_NE(order["items"][1].dump().find("Jam"), std::string::npos) << order["items"][1].dump();
    const Json day = shop.device("/api/device/report/day");
    EXPECT_EQ(day.value("orders", 0), 1) << day.dump();
    EXPECT_DOUBLE_EQ(day.value("takings", 0.0), 6.4) << day.dump();
    // The shift's cash-up is in the shop once: the float, the cash sale, what should have been in the drawer and
    // what was counted.
    const std::vector<Json> cashUps = shop.cashUps();
    ASSERT_EQ(cashUps.size(), 1u);
    const Json& cashUp = cashUps[0];
    EXPECT_DOUBLE_EQ(cashUp.value("float", 0.0), 20.0) << cashUp.dump();
    EXPECT_NEAR(cashUp.value("sales", 0.0), 6.4, 1e-9) << cashUp.dump();
    EXPECT_NEAR(cashUp.value("expected", 0.0), 26.4, 1e-9) << cashUp.dump();
    EXPECT_DOUBLE_EQ(cashUp.value("counted", 0.0), 30.0) << cashUp.dump();
    EXPECT_NEAR(cashUp.value("variance", 0.0), 3.6, 1e-9) << cashUp.dump();
    // The Z slip the counter printer took is that cash-up as the till's slip draws it ("Cash sales £6.40",
    // "SHOULD BE IN DRAWER £26.40", "COUNTED £30.00", "OVER BY £3.60"), under the shop's and the till's names.
    const Json me = shop.device("/api/device/me");
    const Receipt expectedSlip = cash::cashReport(cashUp, QString::fromStdString(me["branch"].value("name", "")), "GBP",
                                                  QString::fromStdString(me["device"].value("name", "")), true);
    const QByteArray narrow = EscPos::render(expectedSlip, paper::dotsFor(false), 0);
    const QByteArray wide = EscPos::render(expectedSlip, paper::dotsFor(true), 0);
    const bool printedIt = std::any_of(printed.begin(), printed.end(),
                                       [&](const QByteArray& job) { return job == narrow || job == wide; });
    EXPECT_TRUE(printedIt) << printed.size() << " job(s) printed, none the cash-up's Z slip (the bytes "
                           << "beside the pictures); the shop: " << me.dump();
    if (!printedIt) {
      QDir().mkpath(kShots);
      auto keep = [](const QString& name, const QByteArray& bytes) {
        QFile f(kShots + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
      };
      for (qsizetype i = 0; i < printed.size(); ++i) keep(QStringLiteral("printed-%1.bin").arg(i), printed[i]);
      keep(QStringLiteral("z-slip-expected-narrow.bin"), narrow);
      keep(QStringLiteral("z-slip-expected-wide.bin"), wide);
    }
  }

  // Started again: the same shop opens with its sale.
  starts = app.deviceLog().count("role app started");
  ASSERT_TRUE(app.start()) << app.output().toStdString();
  ASSERT_TRUE(waitUntil([&] { return app.deviceLog().count("role app started") > starts; }, 30000));
  EXPECT_FALSE(app.deviceLog().contains("this till belonged to another shop"));
  ASSERT_TRUE(app.shows("homeOpenCount"));
  app.picture("15-till-after-the-sale");
}


// A shop whose devices are paired from the cloud: the device API on 127.0.0.1 as the tests' fake HTTP peer. Each
// pairing code names one device (its token and profile); the hub till's own address tells the others where the
// hub is (on 127.0.0.1, at the port the till told); the menu is one grill item; the orders the hub passes on are
// taken, and their statuses.
class ShopCloud {
 public:
  struct Device {
    QString code;
    QString token;
    QString role;
    QString name;
    QString station;
    bool hub = false;
  };

  ShopCloud() {
    devices_ = {{"111111", "e2e-till-token-0123456789", "pos", "Front till", "", true},
                {"222222", "e2e-kitchen-token-0123456", "kitchen", "Grill pass", "grill", false},
                {"333333", "e2e-board-token-012345678", "status-board", "Collection board", "", false}};
    server.setResponder([this](const RecordedRequest& r) { return answer(r); });
  }
  QString base() const { return server.baseUrl(); }
  // What each device asked, in order (for a failure's message).
  std::string asked() const {
    std::string out;
    for (const RecordedRequest& r : server.requests())
      out += (r.method + " " + r.path + " (" + QString::fromUtf8(r.header("x-device-token")).left(10) + ")\n")
                 .toStdString();
    return out;
  }
  // The port of the hub the till hosts, once it told it.
  std::optional<int> hubPort;
  // The statuses the records took, as "<status> <station>".
  QStringList statuses;
  FakeHttpServer server;

 private:
  const Device* byToken(const RecordedRequest& r) const {
    const QString token = QString::fromUtf8(r.header("x-device-token"));
    for (const Device& d : devices_)
      if (d.token == token) return &d;
    return nullptr;
  }
  Json profileOf(const Device& d) const {
    Json p{{"device",
            {{"_id", ("dev-" + d.role).toStdString()},
             {"name", d.name.toStdString()},
             {"role", d.role.toStdString()},
             {"station", d.station.toStdString()},
             {"isBranchMaster", d.hub},
             {"realtime", d.hub ? "hostWs" : "client"},
             {"requireSignIn", false},
             {"screens", "full"},
             {"orientation", "landscape"}}},
           {"branch",
            {{"name", "The Crown"}, {"subdomain", "the-crown"}, {"currency", "GBP"}, {"syncMode", "hybrid"},
             {"cloudSync", "instant"}}},
           {"branding", {{"displayName", "The Crown"}}}};
    if (!d.hub && hubPort) p["master"] = Json{{"host", "127.0.0.1"}, {"port", *hubPort}};
    return p;
  }
  std::optional<ScriptedResponse> answer(const RecordedRequest& r) {
    static const QRegularExpression statusPath(QStringLiteral("^/api/device/orders/([^/]+)/status$"));
    if (r.method == "POST" && r.path == "/api/device/claim") {
      const QString code = QString::fromStdString(r.json().value("code", std::string()));
      for (const Device& d : devices_)
        if (d.code == code) return ScriptedResponse::json({{"token", d.token.toStdString()}});
      return ScriptedResponse::json({{"message", "That code is not valid."}}, 404);
    }
    const Device* d = byToken(r);
    if (!d) return ScriptedResponse::json({{"message", "Unknown device."}}, 401);
    if (r.method == "GET" && r.path == "/api/device/me") return ScriptedResponse::json(profileOf(*d));
    if (r.method == "GET" && r.path == "/api/device/peers")
      return ScriptedResponse::json({{"branchKey", "e2e-shop-secret-key"}, {"peers", Json::array()}});
    if (r.method == "POST" && r.path == "/api/device/me/lan") {
      const int port = r.json().value("port", 0);
      if (d->hub && port > 0) hubPort = port;
      return ScriptedResponse::json({{"ok", true}});
    }
    if (r.method == "GET" && r.path == "/api/device/menu-version")
      return ScriptedResponse::json({{"menuVersion", "v1"}});
    if (r.method == "GET" && r.path == "/api/device/bootstrap")
      return ScriptedResponse::json(
          {{"menuVersion", "v1"},
           {"menu",
            {{"categories", Json::array({Json{{"_id", "c-mains"}, {"name", "Mains"}, {"station", "grill"}}})},
             {"items", Json::array({Json{{"_id", "i-burger"},
                                         {"name", "Burger"},
                                         {"price", 9.5},
                                         {"categoryId", "c-mains"},
                                         {"station", "grill"},
                                         {"isActive", true}}})}}},
           {"staff", Json::array()}});
    if (r.method == "GET" && r.path == "/api/device/orders") return ScriptedResponse::json(Json::array());
    if (r.method == "POST" && r.path == "/api/device/orders")
      return ScriptedResponse::json({{"_id", QStringLiteral("cloud-%1").arg(++orders_).toStdString()}});
    if (r.method == "PATCH" && statusPath.match(r.path).hasMatch()) {
      const Json body = r.json();
      statuses << QString::fromStdString(body.value("status", std::string()) + " " +
                                         body.value("station", std::string()));
      return ScriptedResponse::json({{"ok", true}});
    }
    if (r.method == "GET" && r.path == "/api/device/branding") return ScriptedResponse::json(Json::object());
    return std::nullopt;
  }

  QList<Device> devices_;
  int orders_ = 0;
};

// A till that hosts the shop hub, a kitchen display of the grill and a customer order-status board, each a
// tavrin_app of its own paired from the cloud with a code, all on 127.0.0.1. The till rings a burger and takes
// cash; the kitchen display shows it and bumps it to started and on to ready through its screens; the board shows
// its number ready.
TEST(ShopRoom, AKitchenBesideAHubTillBumpsTheTillsOrderAndTheBoardShowsItReady) {
  ShopCloud cloud;
  QTemporaryDir tillHome;
  QTemporaryDir kitchenHome;
  QTemporaryDir boardHome;

  App till(tillHome.path(), cloud.base());
  till.setEnv("TAVRIN_HUB_LOOPBACK", "1");
  ASSERT_TRUE(till.start()) << till.output().toStdString();
  ASSERT_TRUE(pairWithCode(till, "111111"));
  // A till or kitchen display is asked whether it is the branch master: the till is.
  ASSERT_TRUE(till.shows("confirmTitle"));
  EXPECT_EQ(till.get("confirmTitle", "text").toString(), "Branch master?");
  ASSERT_TRUE(till.click("confirmOk"));
  ASSERT_TRUE(till.gone("confirmTitle"));
  ASSERT_TRUE(till.logged("role app started")) << till.deviceLog().toStdString();
  // The hub a till starts as it pairs holds the shop's key only from its next start (the key comes from the
  // cloud just after): once the till has the key it is started again, and its hub admits the shop's screens.
  const auto kept = [&](const QString& file, const QString& key) {
    QFile f(tillHome.path() + "/.local/share/Tavrin/Tavrin/" + file);
    if (!f.open(QIODevice::ReadOnly)) return QJsonValue();
    return QJsonDocument::fromJson(f.readAll()).object().value(key);
  };
  ASSERT_TRUE(waitUntil([&] { return kept("secure-store.json", "app.branchKey").toString() != ""; }, 20000));
  ASSERT_TRUE(waitUntil([&] { return kept("preferences.json", "app.isMaster").toBool(); }, 20000))
      << kept("preferences.json", "app.isMaster").toVariant().toString().toStdString();
  till.kill();
  cloud.hubPort.reset();
  ASSERT_TRUE(till.start()) << till.output().toStdString();
  // The till's hub is up and the till told the cloud where.
  ASSERT_TRUE(waitUntil([&] { return cloud.hubPort.has_value(); }, 30000)) << till.deviceLog().toStdString();
  till.picture("room-01-till");

  App kitchen(kitchenHome.path(), cloud.base());
  ASSERT_TRUE(kitchen.start()) << kitchen.output().toStdString();
  ASSERT_TRUE(kitchen.send({{"cmd", "resize"}, {"width", 1920}, {"height", 1080}}).value("ok").toBool());
  ASSERT_TRUE(pairWithCode(kitchen, "222222"));
  ASSERT_TRUE(kitchen.shows("confirmTitle"));
  EXPECT_EQ(kitchen.get("confirmTitle", "text").toString(), "Branch master?");
  ASSERT_TRUE(kitchen.click("confirmCancel"));
  ASSERT_TRUE(kitchen.gone("confirmTitle"));
  ASSERT_TRUE(kitchen.shows("kdsScreen")) << kitchen.deviceLog().toStdString();
  ASSERT_TRUE(kitchen.shows("kdsEmptyText"));
  kitchen.picture("room-02-kitchen-empty");

  App board(boardHome.path(), cloud.base());
  ASSERT_TRUE(board.start()) << board.output().toStdString();
  ASSERT_TRUE(board.send({{"cmd", "resize"}, {"width", 1920}, {"height", 1080}}).value("ok").toBool());
  ASSERT_TRUE(pairWithCode(board, "333333"));
  ASSERT_TRUE(board.shows("boardScreen")) << board.deviceLog().toStdString();
  board.picture("room-03-board-empty");

  // The till rings a burger and takes ten pounds in cash.
  ASSERT_TRUE(till.click("homeTouch-Sales")) << till.deviceLog().toStdString();
  ASSERT_TRUE(till.tap("Mains"));
  ASSERT_TRUE(till.tap("Burger", "register.grid"));
  // The burger is on the ticket (the tile shows its name too).
  ASSERT_TRUE(till.showsText("Burger", "ticketPanel.lines"))
      << "no burger on the ticket; shown: " << till.whatIsShown();
  ASSERT_TRUE(till.click("ticketPanel.main")) << till.whatIsShown();
  ASSERT_TRUE(till.shows("checkoutScreen"));
  ASSERT_TRUE(till.click("keyCash"));
  ASSERT_TRUE(till.click("quick10"));
  ASSERT_TRUE(till.shows("saleSummary"));
  till.picture("room-04-till-sold");
  ASSERT_TRUE(till.click("summaryMain"));
  ASSERT_TRUE(till.gone("checkoutScreen"));

  // The kitchen display shows the order the hub sent it, with its number.
  QString key;
  ASSERT_TRUE(waitUntil([&] { return !(key = firstNamed(kitchen, "bump.")).isEmpty(); }, 30000))
      << kitchen.deviceLog().toStdString() << cloud.asked();
  const QString title = kitchen.get("cardTitle." + key, "text").toString();
  ASSERT_FALSE(title.isEmpty());
  kitchen.picture("room-05-kitchen-order");
  // "Details" opens the order's journey sheet over the kitchen screen.
  ASSERT_TRUE(kitchen.click("cardDetails." + key));
  ASSERT_TRUE(kitchen.shows("journey.ref"));
  EXPECT_EQ(kitchen.get("journey.ref", "text").toString(), title);
  kitchen.picture("room-05a-kitchen-details");
  ASSERT_TRUE(kitchen.click("journey.close"));
  ASSERT_TRUE(kitchen.gone("journey.ref"));

  // Bumped: started, then ready, each with its undo.
  ASSERT_TRUE(kitchen.click("bump." + key));
  EXPECT_TRUE(waitUntil([&] { return kitchen.get("kdsUndoText", "text").toString().endsWith("marked started"); }, 20000))
      << kitchen.get("kdsUndoText", "text").toString().toStdString();
  ASSERT_TRUE(waitUntil([&] { return kitchen.get("statusChip." + key, "text").toString() == "PREPARING"; }, 20000))
      << kitchen.get("statusChip." + key, "text").toString().toStdString();
  ASSERT_TRUE(kitchen.click("bump." + key));
  EXPECT_TRUE(waitUntil([&] { return kitchen.get("kdsUndoText", "text").toString().endsWith("marked ready"); }, 20000))
      << kitchen.get("kdsUndoText", "text").toString().toStdString();
  kitchen.picture("room-06-kitchen-bumped");

  // The board shows the number ready.
  const QString number = QString(title).remove(QLatin1Char('#')).trimmed();
  const QJsonObject ready{{"cmd", "findText"}, {"text", number}, {"within", "readyColumn"}};
  EXPECT_TRUE(waitUntil([&] { return board.send(ready).value("found").toBool(); }, 30000))
      << "the board shows no " << number.toStdString() << " ready; " << board.deviceLog().toStdString();
  board.picture("room-07-board-ready");
  // The records took the grill's two steps.
  EXPECT_TRUE(waitUntil([&] { return cloud.statuses.contains("ready grill"); }, 20000))
      << cloud.statuses.join(", ").toStdString();
}

}  // namespace

// The self-order kiosk, end to end: the real application paired as a kiosk through its screens against a fake
// device API on 127.0.0.1 (with the shop's card machine behind it), on a 1080 x 1920 window. The fake takes each
// order posted (one it holds already, by its client order id, is answered 409 as the records do), checks vouchers
// and answers the card machine's sale and status as the kiosk asks them. Pictures go to build/screenshots/e2e/.
class KioskEndToEnd : public ::testing::Test {
 protected:
  KioskEndToEnd() {
    profile = Json::parse(R"({
      "device": {"_id": "dev-k1", "role": "kiosk", "name": "Kiosk 1", "prints": "none", "realtime": "client",
                 "terminalId": "tm-e2e-1"},
      "branch": {"name": "The Crown", "subdomain": "crown", "currency": "GBP", "loyaltyCard": true}
    })");
    boot = Json::parse(R"({
      "menuVersion": "v1",
      "device": {"name": "Kiosk 1"},
      "branch": {"name": "The Crown", "subdomain": "crown", "currency": "GBP"},
      "menu": {"categories": [{"_id": "c1", "name": "Wraps"}, {"_id": "c2", "name": "Drinks"}],
               "items": [{"_id": "w1", "name": "Chicken Wrap", "price": 6.5, "takeawayPrice": 5.5, "categoryId": "c1",
                          "showInKiosk": true,
                          "options": [{"name": "Sauce", "displayType": "radio", "required": true,
                                       "values": [{"value": "Garlic", "price": 0.5}, {"value": "Chilli", "price": 0}]}]},
                         {"_id": "d1", "name": "Cola", "price": 1.2, "categoryId": "c2", "showInKiosk": true}]},
      "branchKey": "shop-secret-key"})");
    cloud.setResponder([this](const RecordedRequest& r) { return answer(r); });
  }

  std::optional<ScriptedResponse> answer(const RecordedRequest& r) {
    if (r.method == "POST" && r.path == "/api/device/claim")
      return ScriptedResponse::json({{"token", "dev_tok_kiosk_e2e_01234567"}});
    if (r.method == "GET" && r.path == "/api/device/me") return ScriptedResponse::json(profile);
    if (r.method == "GET" && r.path == "/api/device/peers")
      return ScriptedResponse::json(Json{{"branchKey", "shop-secret-key"}});
    if (r.method == "GET" && r.path == "/api/device/menu-version")
      return ScriptedResponse::json(Json{{"menuVersion", "v1"}});
    if (r.method == "GET" && r.path == "/api/device/bootstrap") return ScriptedResponse::json(boot);
    if (r.method == "POST" && r.path == "/api/device/orders") {
      const Json body = r.json();
      const std::string cid = body.value("clientOrderId", std::string());
      for (const Json& o : orders)
        if (!cid.empty() && o.value("clientOrderId", std::string()) == cid)
          return ScriptedResponse::json({{"message", "This order is known."}}, 409);
      orders.push_back(body);
      const std::string number = std::to_string(100 + orders.size());
      return ScriptedResponse::json(
          {{"order", {{"_id", "cloud-" + number}, {"orderNumber", number}}}}, 201);
    }
    if (r.method == "POST" && r.path == "/api/device/voucher/check") {
      const std::string code = r.json().value("code", std::string());
      if (code == "SAVE12") return ScriptedResponse::json({{"ok", true}, {"code", "SAVE12"}, {"amount", 1}});
      return ScriptedResponse::json({{"ok", false}, {"message", "That code is not valid."}}, 404);
    }
    if (r.method == "POST" && r.path == "/api/device/voucher/release") return ScriptedResponse::json({{"ok", true}});
    if (r.method == "POST" && r.path == "/api/device/loyalty/card") {
      if (r.json().value("scan", std::string()).find(kMember) == std::string::npos)
        return ScriptedResponse::json({{"message", "Unknown card."}}, 404);
      return ScriptedResponse::json({{"member", {{"name", "Ann Lee"}, {"currentStamps", 10}, {"target", 10},
                                                 {"rewardReady", true}}}});
    }
    if (r.method == "POST" && (r.path == "/api/device/loyalty/redeem" || r.path == "/api/device/loyalty/earn"))
      return ScriptedResponse::json({{"ok", true}});
    if (r.method == "POST" && r.path == "/api/device/terminal/sale") {
      ++sales;
      saleAmounts.push_back(r.json().value("amount", 0.0));
      return ScriptedResponse::json({{"at", "sale-" + std::to_string(sales)}}, 202);
    }
    if (r.method == "GET" && r.path == "/api/device/terminal/status") {
      const std::string at = r.query.value("at").toStdString();
      return ScriptedResponse::json({{"finished", true}, {"ok", true}, {"result", "approved"},
                                     {"ref", "ref-" + at}, {"card", "VISA"}, {"last4", "4242"}});
    }
    return std::nullopt;
  }

  static constexpr const char* kMember = "0123456789abcdef01234567";

  // How often the kiosk asked this route.
  int asked(const QString& method, const QString& path) const { return int(cloud.requestsTo(method, path).size()); }

  // The orders the fake holds with this client order id.
  int heldWith(const std::string& cid) const {
    return int(std::count_if(orders.begin(), orders.end(),
                             [&](const Json& o) { return o.value("clientOrderId", std::string()) == cid; }));
  }

  // Paired through the welcome view's code, on a kiosk's portrait glass, the attract screen up.
  void pair(App& app) {
    ASSERT_TRUE(app.start()) << app.output().toStdString();
    ASSERT_TRUE(app.shows("welcomeView")) << app.output().toStdString();
    ASSERT_TRUE(app.click("welcome.pair"));
    for (const QChar d : QStringLiteral("123456")) ASSERT_TRUE(app.click(QStringLiteral("key.") + d));
    ASSERT_TRUE(app.click("setup.pair"));
    ASSERT_TRUE(app.shows("kioskApp", 30000)) << app.deviceLog().toStdString();
    portrait(app);
  }
  // Started again on its own folder: a start reads the shop's rules and printers afresh from the device profile
  // (the loyalty card among them, which only such a reading applies); waited for until the fake was asked.
  void restart(App& app) {
    const int asks = asked("GET", "/api/device/me");
    app.kill();
    ASSERT_TRUE(app.start()) << app.output().toStdString();
    ASSERT_NO_FATAL_FAILURE(portrait(app));
    ASSERT_TRUE(waitUntil([&] { return asked("GET", "/api/device/me") > asks; }, 30000));
  }
  // A preference the kiosk keeps, as its file holds it.
  QJsonValue kept(const QString& key) const {
    QFile f(home.path() + "/.local/share/Tavrin/Tavrin/preferences.json");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(key);
  }
  static void portrait(App& app) {
    ASSERT_TRUE(app.send({{"cmd", "resize"}, {"width", 1080}, {"height", 1920}}).value("ok").toBool());
    ASSERT_TRUE(app.shows("attractStart", 30000)) << app.deviceLog().toStdString();
  }

  // From the attract screen, eating in: the word searched on the kiosk's keyboard and the card of that item
  // opened.
  static void find(App& app, const QString& word, const QString& item) {
    ASSERT_TRUE(app.click("attractStart"));
    ASSERT_TRUE(app.shows("diningScreen", 30000)) << app.deviceLog().toStdString();
    ASSERT_TRUE(app.click("doorEatIn"));
    ASSERT_TRUE(app.shows("orderScreen")) << app.deviceLog().toStdString();
    ASSERT_TRUE(app.click("orderSearch"));
    ASSERT_TRUE(app.shows("homeKeyboard"));
    for (const QChar c : word) ASSERT_TRUE(app.click(QStringLiteral("kioskKey.") + c));
    ASSERT_TRUE(waitUntil([&] { return app.get("homeSearchText", "text").toString() == word; }, 20000));
    ASSERT_TRUE(app.click("kioskKey.done"));
    ASSERT_TRUE(app.shows("kioskItemCard." + item));
  }

  // A basket of one wrap with garlic sauce (£7.00 eating in), taken to the checkout.
  static void wrapToCheckout(App& app) {
    find(app, "wrap", "w1");
    ASSERT_TRUE(app.click("kioskItemCard.w1"));
    ASSERT_TRUE(app.click("sheetValue.0.0"));
    ASSERT_TRUE(waitUntil([&] { return app.get("itemSheetAdd", "text").toString().contains(QStringLiteral("£7.00")); },
                          20000));
    ASSERT_TRUE(app.click("itemSheetAdd"));
    ASSERT_TRUE(app.gone("itemDetailScreen"));
    ASSERT_TRUE(app.click("basketViewOrder")) << app.deviceLog().toStdString();
    ASSERT_TRUE(app.shows("kioskCheckout")) << app.deviceLog().toStdString();
    ASSERT_TRUE(waitUntil([&] { return app.get("checkoutTotal", "text").toString() == QStringLiteral("£7.00"); }, 20000))
        << app.get("checkoutTotal", "text").toString().toStdString();
  }

  // The done screen shows a number and the total, and a tap returns it to the attract screen.
  static QString doneShows(App& app, const QString& total, const QString& picture) {
    EXPECT_TRUE(app.shows("kioskDone", 30000)) << app.deviceLog().toStdString();
    QString number;
    EXPECT_TRUE(waitUntil([&] { return !(number = app.get("doneNumber", "text").toString().trimmed()).isEmpty(); },
                          20000));
    EXPECT_TRUE(waitUntil([&] { return app.get("doneTotal", "text").toString().contains(total); }, 20000))
        << app.get("doneTotal", "text").toString().toStdString();
    app.picture(picture);
    EXPECT_TRUE(app.click("doneTapArea"));
    EXPECT_TRUE(app.gone("kioskDone"));
    EXPECT_TRUE(app.shows("attractStart", 30000)) << app.deviceLog().toStdString();
    return number;
  }

  QTemporaryDir home;
  FakeHttpServer cloud;
  Json profile;
  Json boot;
  std::vector<Json> orders;
  int sales = 0;
  std::vector<double> saleAmounts;
};

// Eating in, the customer searches for "wrap" on the kiosk's keyboard, opens the wrap, which asks its sauce,
// answers it and adds it: the basket bar shows one item at the eat-in price with the sauce.
TEST_F(KioskEndToEnd, AKioskPairedThroughItsScreensTakesACustomerFromTheAttractScreenToAFilledBasket) {
  ASSERT_TRUE(home.isValid());
  App app(home.path(), cloud.baseUrl());
  ASSERT_NO_FATAL_FAILURE(pair(app));
  app.picture("k1-attract");
  ASSERT_TRUE(app.click("attractStart"));
  ASSERT_TRUE(app.shows("diningScreen", 30000)) << app.deviceLog().toStdString();
  app.picture("k2-dining");

  // Eating in: the order screen, its basket waiting.
  ASSERT_TRUE(app.click("doorEatIn"));
  ASSERT_TRUE(app.shows("orderScreen")) << app.deviceLog().toStdString();
  ASSERT_TRUE(app.shows("basketWaiting"));
  // The search, typed on the kiosk's own keyboard, finds the wrap and not the drink.
  ASSERT_TRUE(app.click("orderSearch"));
  ASSERT_TRUE(app.shows("homeKeyboard"));
  for (const QChar c : QStringLiteral("wrap")) ASSERT_TRUE(app.click(QStringLiteral("kioskKey.") + c));
  ASSERT_TRUE(waitUntil([&] { return app.get("homeSearchText", "text").toString() == QStringLiteral("wrap"); }, 20000));
  ASSERT_TRUE(app.click("kioskKey.done"));
  ASSERT_TRUE(app.shows("kioskItemCard.w1"));
  EXPECT_FALSE(app.has("kioskItemCard.d1"));
  app.picture("k3-search");
  // The wrap asks its sauce first: adding says what is missing until it is answered.
  ASSERT_TRUE(app.click("kioskItemCard.w1"));
  ASSERT_TRUE(app.shows("itemDetailScreen"));
  ASSERT_TRUE(app.shows("sheetValue.0.0"));
  EXPECT_FALSE(app.get("itemSheetAdd", "text").toString().contains(QStringLiteral("7.00")));
  ASSERT_TRUE(app.click("sheetValue.0.0"));
  ASSERT_TRUE(waitUntil([&] { return app.get("itemSheetAdd", "text").toString().contains(QStringLiteral("£7.00")); },
                        20000))
      << app.get("itemSheetAdd", "text").toString().toStdString();
  app.picture("k4-item-sheet");
  ASSERT_TRUE(app.click("itemSheetAdd"));
  // Back on the order screen, the basket bar holds it: one item, the eat-in price with the garlic.
  ASSERT_TRUE(app.gone("itemDetailScreen"));
  ASSERT_TRUE(app.shows("basketFull")) << app.deviceLog().toStdString();
  EXPECT_TRUE(waitUntil([&] { return app.get("basketCount", "text").toString() == QStringLiteral("1 ITEM"); }, 20000))
      << app.get("basketCount", "text").toString().toStdString();
  EXPECT_TRUE(waitUntil([&] { return app.get("basketTotal", "text").toString() == QStringLiteral("£7.00"); }, 20000))
      << app.get("basketTotal", "text").toString().toStdString();
  app.picture("k5-basket");
}

// A counter order placed at the checkout, a loyalty reward taken off it through the scan sheet and the reward
// dialog, ends on the done screen with its number and total, which returns to the attract screen; started again with the shop paying before the kitchen, a second customer takes a voucher on the
// voucher sheet and pays by card at the machine: the done screen shows the number and what the card paid, and
// returns to the attract screen. The fake holds each order once: the counter order owed, the card order paid with
// the machine's reference, the voucher taken off the amount the machine was asked for.
TEST_F(KioskEndToEnd, ACounterOrderWithARewardAndACardOrderWithAVoucherEachReachTheShopOnceAndEndOnTheDoneScreen) {
  ASSERT_TRUE(home.isValid());
  App app(home.path(), cloud.baseUrl());
  ASSERT_NO_FATAL_FAILURE(pair(app));
  ASSERT_NO_FATAL_FAILURE(restart(app));

  // At the counter, two wraps: the loyalty card scanned on the scan sheet has a reward ready, used from the reward
  // dialog; placed, shown, owed.
  ASSERT_NO_FATAL_FAILURE(wrapToCheckout(app));
  ASSERT_TRUE(app.click("cartRowPlus"));
  ASSERT_TRUE(waitUntil([&] { return app.get("checkoutTotal", "text").toString() == QStringLiteral("£14.00"); }, 20000))
      << app.get("checkoutTotal", "text").toString().toStdString();
  ASSERT_TRUE(app.click("loyaltyScan"));
  ASSERT_TRUE(app.shows("cardSheet"));
  ASSERT_TRUE(app.send({{"cmd", "type"}, {"name", "cardSheet"}, {"text", QString::fromLatin1(kMember)}})
                  .value("ok")
                  .toBool());
  ASSERT_TRUE(app.send({{"cmd", "key"}, {"key", int(Qt::Key_Return)}}).value("ok").toBool());
  ASSERT_TRUE(app.shows("rewardDialog")) << app.deviceLog().toStdString();
  app.picture("k6-reward");
  ASSERT_TRUE(app.click("rewardUse"));
  ASSERT_TRUE(app.gone("rewardDialog"));
  ASSERT_TRUE(app.shows("loyaltyCard"));
  QString counterTotal;
  ASSERT_TRUE(waitUntil([&] {
    counterTotal = app.get("checkoutTotal", "text").toString();
    return counterTotal != QStringLiteral("£14.00") && counterTotal != QStringLiteral("£0.00");
  }, 20000)) << counterTotal.toStdString();
  app.picture("k6-checkout");
  ASSERT_TRUE(app.click("placeOrder"));
  const QString counterNumber = doneShows(app, counterTotal, "k7-done-counter");
  ASSERT_TRUE(waitUntil([&] { return orders.size() == 1; }, 20000)) << cloud.requests().size();
  const Json counter = orders.front();
  EXPECT_NE(counter.value("paymentMethod", std::string()), "card_online") << counter.dump();
  EXPECT_FALSE(counter.value("alreadyPaid", false)) << counter.dump();
  EXPECT_FALSE(counter.value("loyaltyReward", std::string()).empty()) << counter.dump();
  EXPECT_TRUE(waitUntil([&] { return asked("POST", "/api/device/loyalty/redeem") == 1; }, 20000));
  EXPECT_TRUE(counterNumber.contains(QStringLiteral("101"))) << counterNumber.toStdString();
  EXPECT_EQ(sales, 0);

  // The shop now takes the money first: started again, the kiosk reads it.
  profile["branch"]["payBeforeKitchen"] = true;
  ASSERT_NO_FATAL_FAILURE(restart(app));
  ASSERT_NO_FATAL_FAILURE(wrapToCheckout(app));
  // A voucher, typed on the sheet's keyboard, takes a pound off.
  ASSERT_TRUE(app.click("voucherButton"));
  ASSERT_TRUE(app.shows("voucherSheet"));
  for (const QChar c : QStringLiteral("SAVE12")) ASSERT_TRUE(app.click(QStringLiteral("kioskKey.") + c));
  // The code field shows what is typed in groups, a dash between them.
  ASSERT_TRUE(waitUntil([&] { return app.get("voucherCode", "text").toString().remove(QLatin1Char('-')) == QStringLiteral("SAVE12"); },
                        20000))
      << app.get("voucherCode", "text").toString().toStdString();
  app.picture("k8-voucher-sheet");
  ASSERT_TRUE(app.click("voucherApply"));
  ASSERT_TRUE(app.gone("voucherSheet")) << app.deviceLog().toStdString();
  ASSERT_TRUE(app.shows("voucherApplied")) << app.deviceLog().toStdString();
  ASSERT_TRUE(waitUntil([&] { return app.get("checkoutTotal", "text").toString() == QStringLiteral("£6.00"); }, 20000))
      << app.get("checkoutTotal", "text").toString().toStdString();
  ASSERT_TRUE(app.click("placeOrder"));
  ASSERT_TRUE(app.shows("payScreen", 30000)) << app.deviceLog().toStdString();
  const QString cardNumber = doneShows(app, QStringLiteral("£6.00"), "k9-done-card");
  EXPECT_NE(cardNumber, counterNumber);

  ASSERT_TRUE(waitUntil([&] { return orders.size() == 2; }, 20000)) << app.deviceLog().toStdString();
  const Json card = orders.back();
  EXPECT_EQ(card.value("paymentMethod", std::string()), "card_online") << card.dump();
  EXPECT_TRUE(card.value("alreadyPaid", false)) << card.dump();
  EXPECT_EQ(card.value("cardRef", std::string()), "ref-sale-1") << card.dump();
  ASSERT_EQ(sales, 1);
  EXPECT_DOUBLE_EQ(saleAmounts.front(), 6.0);
  // Each order once.
  EXPECT_EQ(heldWith(counter.value("clientOrderId", std::string())), 1);
  EXPECT_EQ(heldWith(card.value("clientOrderId", std::string())), 1);
  EXPECT_NE(counter.value("clientOrderId", std::string()), card.value("clientOrderId", std::string()));
}

// The card order killed: the shop pays before the kitchen and prints every slip on the counter's printer (a fake
// on 127.0.0.1). Each round a customer pays for a wrap at the machine, and the kiosk is killed with SIGKILL at a
// moment chosen at random between the machine's approval and the done screen (the approval answered, the order
// posted, the slip at the printer, the done screen up), then started again on its own folder: once it is back on
// the attract screen the fake holds that order exactly once, paid with the machine's reference, and a slip of it
// reached the printer. TAVRIN_KIOSK_E2E_KILLS sets the rounds (10 unless told), TAVRIN_KIOSK_E2E_SEED the moments
// (TAVRIN_KIOSK_E2E_MOMENT one moment for all: approved, posted, printed or done). The figures go to the output.
// A kill before the slip printed is met by the slip the kiosk keeps on disk as owed, printed at its next start.
TEST_F(KioskEndToEnd, ACardOrderKilledBetweenTheApprovalAndTheDoneScreenReachesTheShopOnceWithItsSlip) {
  const int kills =
      qEnvironmentVariableIsSet("TAVRIN_KIOSK_E2E_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_KIOSK_E2E_KILLS") : 10;
  QRandomGenerator random(qEnvironmentVariableIsSet("TAVRIN_KIOSK_E2E_SEED")
                              ? quint32(qEnvironmentVariableIntValue("TAVRIN_KIOSK_E2E_SEED"))
                              : 20261227u);
  ASSERT_TRUE(home.isValid());
  FakeTcpPrinter printer;
  ASSERT_TRUE(printer.listening());
  profile["device"].erase("prints");
  profile["branch"]["payBeforeKitchen"] = true;
  profile["branch"]["kioskReceipt"] = "always";
  profile["branch"]["stationPrinters"] =
      Json::array({Json{{"station", "counter"}, {"host", "127.0.0.1"}, {"port", int(printer.port())}}});
  App app(home.path(), cloud.baseUrl());
  ASSERT_NO_FATAL_FAILURE(pair(app));
  // Its printers from the profile, read at its next start.
  ASSERT_NO_FATAL_FAILURE(restart(app));
  ASSERT_TRUE(waitUntil([&] { return kept("app.stationPrinters").toString().contains(QString::number(printer.port())); },
                        30000))
      << kept("app.stationPrinters").toString().toStdString();

  const auto statusAsked = [&](const std::string& at) {
    for (const RecordedRequest& r : cloud.requests())
      if (r.path == "/api/device/terminal/status" && r.query.value("at").toStdString() == at) return true;
    return false;
  };
  static const char* const kMoments[] = {"approved", "posted", "printed", "done"};
  // TAVRIN_KIOSK_E2E_MOMENT names one moment for every round.
  const std::string only = qEnvironmentVariable("TAVRIN_KIOSK_E2E_MOMENT").toStdString();
  std::map<std::string, int> killedAt;
  std::map<std::string, int> slipless;
  int lost = 0;
  int twice = 0;
  for (int round = 0; round < kills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const size_t held = orders.size();
    const int jobs = int(printer.jobs().size());
    const int connections = int(printer.connections().size());
    ASSERT_NO_FATAL_FAILURE(wrapToCheckout(app));
    ASSERT_TRUE(app.click("placeOrder"));
    const std::string at = "sale-" + std::to_string(round + 1);
    const std::string moment = only.empty() ? kMoments[random.bounded(4)] : only;
    const bool reached = waitUntil([&] {
      if (moment == "approved") return statusAsked(at);
      if (moment == "posted") return orders.size() > held;
      if (moment == "printed") return int(printer.connections().size()) > connections;
      return app.has("kioskDone");
    }, 30000);
    ASSERT_TRUE(reached) << moment << "\n" << app.deviceLog().toStdString();
    ++killedAt[moment];
    app.kill();

    ASSERT_TRUE(app.start()) << app.output().toStdString();
    ASSERT_NO_FATAL_FAILURE(portrait(app));
    // Recovered: the order is in the shop once, paid with the machine's reference, and its slip was printed.
    if (!waitUntil([&] { return orders.size() > held; }, 30000)) {
      ++lost;
      ADD_FAILURE() << "the order paid by " << at << " never reached the shop after a kill at " << moment << "\n"
                    << app.deviceLog().toStdString();
      break;
    }
    EXPECT_EQ(orders.size(), held + 1);
    const Json& order = orders.back();
    EXPECT_EQ(order.value("cardRef", std::string()), "ref-" + at) << order.dump();
    EXPECT_TRUE(order.value("alreadyPaid", false)) << order.dump();
    if (heldWith(order.value("clientOrderId", std::string())) != 1) ++twice;
    // The slip is a picture of the paper: it reached the printer when a job came after the round began.
    if (!waitUntil([&] { return printer.settle() && int(printer.jobs().size()) > jobs; }, 30000)) {
      ++slipless[moment];
      ADD_FAILURE() << "no slip after a kill at " << moment;
    }
    EXPECT_EQ(sales, round + 1);
  }
  EXPECT_EQ(int(orders.size()), kills);
  EXPECT_EQ(twice, 0);
  std::string figures = "kills: " + std::to_string(kills) + ", orders held: " + std::to_string(orders.size()) +
                        ", charges: " + std::to_string(sales) + ", held twice: " + std::to_string(twice) +
                        ", lost: " + std::to_string(lost) + ", moments:";
  for (const auto& [moment, n] : killedAt) figures += " " + moment + "=" + std::to_string(n);
  figures += ", without a slip:";
  for (const auto& [moment, n] : slipless) figures += " " + moment + "=" + std::to_string(n);
  std::cout << figures << std::endl;
}

// The waiter's handset, end to end: the real application paired as a waiter through its screens against a fake
// device API and a real shop hub on 127.0.0.1; Ann signs in with her PIN on the staff gate, sees the floor plan,
// opens her orders from the header, is called by the ready banner when her table's order is up, and collects it with one tap (the
// records are told it was delivered). Pictures go to build/screenshots/e2e/.
TEST(WaiterEndToEnd, AWaiterSignsInIsCalledWhenAnOrderIsReadyAndCollectsIt) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  Clock clock;
  ScriptedCloud hubCloud;
  lan::LanRegistry hubRegistry;
  QTemporaryDir hubDir;
  lan::LanHub::Settings hs;
  hs.room.wsPort = 0;
  hs.room.listenAddress = QHostAddress::LocalHost;
  hs.room.beaconTargets = QStringList{};
  hs.outboxIntervalMs = 3'600'000;
  lan::LanHub hub("The Crown", QString("crown"), QStringLiteral("shop-secret-key"), hubDir.path() + "/room",
                  [](const QString&) {}, nullptr, nullptr, std::vector<lan_printer::StationPrinter>{}, hubCloud, clock,
                  &hubRegistry, hs);
  await(hub.start());

  FakeHttpServer cloud;
  Json profile = Json::parse(R"({
    "device": {"_id": "dev-w1", "role": "waiter", "name": "Handset 1", "prints": "none", "realtime": "client"},
    "branch": {"name": "The Crown", "subdomain": "crown", "currency": "GBP"}
  })");
  profile["master"] = Json{{"host", "127.0.0.1"}, {"port", hub.port()}};
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", "dev_tok_waiter_e2e_0123456"}}));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
  const QString pinHash = StaffPin::hashWith("1234", "s1", QString::fromLatin1(StaffPin::kDefaultSalt));
  const Json boot{{"menuVersion", "v1"},
                  {"menu", {{"categories", Json::array({Json{{"_id", "c1"}, {"name", "Mains"}}})},
                            {"items", Json::array({Json{{"_id", "i1"}, {"name", "Burger"}, {"price", 9.5},
                                                        {"categoryId", "c1"}}})}}},
                  {"staff", Json::array({Json{{"_id", "s1"}, {"name", "Ann"}, {"role", "waiter"},
                                              {"pinHash", jr::ss(pinHash)}}})}};
  // The shop's key, which proves to the hub that the handset belongs to the shop.
  cloud.respond("GET", "/api/device/peers", ScriptedResponse::json(Json{{"branchKey", "shop-secret-key"}}));
  cloud.respond("GET", "/api/device/menu-version", ScriptedResponse::json(Json{{"menuVersion", "v1"}}));
  cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(boot));
  cloud.respond("GET", "/api/device/tables", ScriptedResponse::json(Json::array()));
  cloud.respond("GET", "/api/device/table-defs", ScriptedResponse::json(Json::array({Json{{"number", "4"}}})));
  cloud.respond("GET", "/api/device/events", ScriptedResponse::make(404));
  cloud.respond("POST", "/api/device/tables", ScriptedResponse::json({{"_id", "000000000000000000000004"}}, 201));
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"_id", "c1"}}, 201));
  // The records' copy of the round Ann rings (its client id as her handset gave it).
  QString rungId = QStringLiteral("waiter-o1");
  const auto order = [&rungId](const char* status) {
    return Json::array({Json{{"_id", "o1"}, {"clientOrderId", jr::ss(rungId)}, {"orderNumber", "CROW-0041"},
                             {"status", status}, {"orderType", "table"}, {"tableNumber", "4"}, {"takenBy", "Ann"},
                             {"createdAt", jr::ss(QDateTime::currentDateTime().toString(Qt::ISODate))},
                             {"totalAmount", 9.5},
                             {"items", Json::array({Json{{"name", "Burger"}, {"quantity", 1}, {"subtotal", 9.5}}})}}});
  };
  cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(Json::array()));
  cloud.respond("PATCH", "/api/device/orders/o1/status", ScriptedResponse::json(Json{{"ok", true}}));

  App app(home.path(), cloud.baseUrl());
  ASSERT_TRUE(app.start()) << app.output().toStdString();
  ASSERT_TRUE(app.shows("welcomeView")) << app.output().toStdString();
  ASSERT_TRUE(app.click("welcome.pair"));
  for (const QChar d : QStringLiteral("123456")) ASSERT_TRUE(app.click(QStringLiteral("key.") + d));
  ASSERT_TRUE(app.click("setup.pair"));
  ASSERT_TRUE(app.shows("waiterPicker", 30000)) << app.deviceLog().toStdString();
  ASSERT_TRUE(app.shows("waiterPicker.member.0.touch", 30000)) << app.deviceLog().toStdString();
  app.picture("w1-who-is-serving");

  // Ann's PIN on the staff gate.
  ASSERT_TRUE(app.click("waiterPicker.member.0.touch"));
  for (const QChar d : QStringLiteral("1234")) ASSERT_TRUE(app.click(QStringLiteral("pinKey") + d));
  ASSERT_TRUE(app.shows("waiterTiles")) << app.deviceLog().toStdString();
  app.picture("w2-home");

  // The floor plan shows the shop's tables in the waiter's form.
  ASSERT_TRUE(app.click("homeTouch-Tables"));
  ASSERT_TRUE(app.shows("floorCell_4", 30000)) << app.deviceLog().toStdString();
  app.picture("w2a-tables");

  // Ann opens table 4 and rings a round on its bill: a burger, sent to the kitchen.
  ASSERT_TRUE(app.click("floorCell_4"));
  ASSERT_TRUE(app.shows("confirmOk"));
  EXPECT_EQ(app.get("confirmTitle", "text").toString(), "Open table 4?");
  ASSERT_TRUE(app.click("confirmOk"));
  ASSERT_TRUE(app.shows("tableDetailScreen")) << app.deviceLog().toStdString();
  EXPECT_TRUE(waitUntil([&] { return app.get("bill.title", "text").toString() == "Table 4"; }, 20000));
  ASSERT_TRUE(app.click("bill.addItems"));
  ASSERT_TRUE(app.shows("waiterRoundPage"));
  ASSERT_TRUE(app.shows("ticketPanel.main", 30000)) << app.deviceLog().toStdString();
  ASSERT_TRUE(app.tap("Mains"));
  ASSERT_TRUE(app.tap("Burger"));
  // The burger is on the round's ticket (the tile shows its name too), and the round can be sent.
  ASSERT_TRUE(app.showsText("Burger", "ticketPanel.lines"))
      << "no burger on the ticket; shown: " << app.whatIsShown();
  ASSERT_TRUE(waitUntil([&] { return app.get("ticketPanel.main", "enabled").toBool(); }, 20000)) << app.whatIsShown();
  app.picture("w2b-round");
  ASSERT_TRUE(app.click("ticketPanel.main"));
  // The round reaches the shop, through its hub or the records, once.
  const auto rung = [&]() -> std::optional<QString> {
    for (const Json& o : hub.orders())
      if (const QString id = jr::textOr(o, {"clientOrderId", "cid"}); !id.isEmpty()) return id;
    for (const RecordedRequest& r : cloud.requestsTo("POST", "/api/device/orders"))
      if (const QString id = jr::textOr(r.json(), {"clientOrderId"}); !id.isEmpty()) return id;
    return std::nullopt;
  };
  const auto heard = [&] {
    QStringList paths;
    for (const RecordedRequest& r : cloud.requests()) paths << r.method + QLatin1Char(' ') + r.path;
    return paths.join(QLatin1Char('\n')).toStdString();
  };
  const bool reached = waitUntil([&] { return rung().has_value(); }, 30000);
  app.picture("w2c-sent");
  ASSERT_TRUE(reached) << app.deviceLog().toStdString() << "\nthe records heard:\n" << heard() << "\nthe hub holds "
                       << hub.orders().size() << " order(s)";
  rungId = *rung();
  ASSERT_TRUE(app.gone("waiterRoundPage")) << app.deviceLog().toStdString();
  ASSERT_TRUE(app.click("bill.back"));
  ASSERT_TRUE(app.gone("tableDetailScreen"));
  // The handset's own link to the shop hub is up: the hub counts it among its screens.
  EXPECT_TRUE(waitUntil([&] {
    for (const lan::RoomPeer& p : hub.clients())
      if (p.name == QLatin1String("Handset 1") && p.proved) return true;
    return false;
  }, 30000)) << app.deviceLog().toStdString();

  cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(order("preparing")));
  ASSERT_TRUE(app.click("waiterHeader.key.Orders.touch"));
  // One card for the round: the handset's own order and the records' copy of it are one.
  const bool listed = waitUntil([&] { return app.has("waiterOrders.card.o1") || app.has("waiterOrders.card." + rungId); },
                                40000);
  app.picture("w3-orders");
  ASSERT_TRUE(listed) << app.deviceLog().toStdString();

  // The kitchen marks it ready at the hub, and the records say so too: both copies reach the handset, and the
  // banner calls Ann once.
  cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(order("ready")));
  hub.setStatus(rungId, QStringLiteral("ready"));
  ASSERT_TRUE(app.shows("waiterBanner", 60000)) << app.deviceLog().toStdString();
  EXPECT_EQ(app.get("waiterBanner.text", "text").toString(), "READY — Table 4 is up");
  app.picture("w4-ready");

  // A tap on the banner clears it for good and shows her orders, the ready one first.
  ASSERT_TRUE(app.click("waiterBanner.touch"));
  ASSERT_TRUE(app.gone("waiterBanner")) << app.deviceLog().toStdString();
  // The card goes by the records' id, under which the collect tells them.
  const QString card = QStringLiteral("waiterOrders.card.o1");
  ASSERT_TRUE(app.shows(card)) << firstNamed(app, "waiterOrders.card.").toStdString();
  // The banner stays down through the checks that still find the order ready.
  const qsizetype polled = cloud.requestsTo("GET", "/api/device/orders").size();
  ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("GET", "/api/device/orders").size() >= polled + 2; }, 60000))
      << heard();
  EXPECT_FALSE(app.has("waiterBanner")) << app.get("waiterBanner.text", "text").toString().toStdString();

  // COLLECT on the card: the confirmation names the table, the records take one delivered status and the hub
  // hears it once.
  ASSERT_TRUE(app.tap("COLLECT", card)) << firstNamed(app, "waiterOrders.card.").toStdString();
  const auto patches = [&] { return cloud.requestsTo("PATCH", "/api/device/orders/o1/status"); };
  ASSERT_TRUE(waitUntil([&] { return app.get("waiterOrders.snack.text", "text").toString() == "Collected · Table 4"; },
                        30000))
      << app.get("waiterOrders.snack.text", "text").toString().toStdString() << app.deviceLog().toStdString();
  app.picture("w5-collected");
  ASSERT_EQ(patches().size(), 1) << heard();
  EXPECT_EQ(jr::textOr(patches().front().json(), {"status"}), "delivered");
  const auto deliveredAtHub = [&] {
    for (const Json& o : hub.orders())
      if (jr::textOr(o, {"clientOrderId", "cid"}) == rungId) return jr::textOr(o, {"status"}) == "delivered";
    return false;
  };
  EXPECT_TRUE(waitUntil(deliveredAtHub, 30000)) << app.deviceLog().toStdString();
  // The records now say delivered: the card leaves the kitchen's list, and nothing more is sent.
  cloud.respond("GET", "/api/device/orders", ScriptedResponse::json(order("delivered")));
  EXPECT_TRUE(app.gone(card)) << app.deviceLog().toStdString();
  EXPECT_EQ(patches().size(), 1) << heard();
  app.kill();
  await(hub.stop());
}
