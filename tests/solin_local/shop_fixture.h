#pragma once
// A stand-alone shop installed on a temporary folder for the tests: a fake clock, a seeded random source, a
// scripted card-terminal client, and the application-wide HTTP client whose cloud base is a fake server on
// 127.0.0.1. Requests go through the client as the application makes them (the device headers included).

#include "core/platform/preferences.h"
#include "net/zone_client.h"
#include "solin/local/dojo_local.h"
#include "solin/local/local_shop.h"
#include "solin/local/shop_db.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui/staff_pin.h"

#include <QObject>
#include <deque>
#include <map>

namespace tavrin::test {

// Holds a scripted call until the test lets it go.
class Gate : public QObject {
  Q_OBJECT
 public:
  void open() {
    shut = false;
    Q_EMIT opened();
  }
  bool shut = false;
  int waiting = 0;
 Q_SIGNALS:
  void opened();
};

class FakeDojo : public DojoLocal {
 public:
  static constexpr const char* kHost = "https://api.dojo.test";

  bool key = true;
  int loads = 0;
  DojoAnswer terminalsAnswer{200, Json{{"ok", true},
                                      {"terminals", Json::array({Json{{"tpi", "T100"}, {"apiId", "tm_1"},
                                                                      {"status", "AVAILABLE"}, {"name", ""}},
                                                                 Json{{"tpi", "T200"}, {"apiId", "tm_2"},
                                                                      {"status", "BUSY"}, {"name", ""}}})}}};
  std::deque<DojoAnswer> sales;
  std::deque<DojoAnswer> refunds;
  std::map<QString, DojoAnswer> statuses;  // by reference
  std::map<QString, Json> reads;           // by reference
  QList<Json> saleCalls;
  QList<Json> refundCalls;
  QStringList readCalls;
  Gate gate;      // while shut, `read` waits
  Gate loadGate;  // while shut, `load` waits

  QCoro::Task<> load() override;
  bool hasKey() const override { return key; }
  bool ownsAt(const QString& at) const override;
  QCoro::Task<DojoAnswer> terminals() override;
  QCoro::Task<DojoAnswer> sale(QString terminalApiId, QString currency, QString reference, QString terminalId,
                               double amount) override;
  QCoro::Task<DojoAnswer> refund(QString terminalApiId, QString currency, QString intentId, QString terminalId,
                                 double amount) override;
  QCoro::Task<Json> read(QString at) override;
  QCoro::Task<DojoAnswer> status(QString at) override;
  QCoro::Task<DojoAnswer> cancel(QString at) override;
  QCoro::Task<DojoAnswer> signature(QString at, bool accepted) override;
  bool superseded(const QString&) const override { return false; }
  QString accountId() const override { return QStringLiteral("acc-1"); }
  std::optional<QString> keyEnding() const override { return std::nullopt; }
  QCoro::Task<> saveKey(QString) override { co_return; }
  QCoro::Task<> removeKey() override { co_return; }

  // A sale's reference and 202 answer on the fake host.
  static QString saleAt(const QString& intent, const QString& session);
  static DojoAnswer started(const QString& intent, const QString& session, double amount);
};

class FakeDojoShop : public DojoShop {
 public:
  QString terminal = QStringLiteral("T100");
  QString apiId = QStringLiteral("tm_1");
  QList<Json> captured;
  bool failNotes = false;
  QString terminalId() override { return terminal; }
  QString terminalApiId() override { return apiId; }
  void chooseTerminal(const QString& id, const QString& api) override {
    terminal = id;
    apiId = api;
  }
  void clearTerminal() override { chooseTerminal({}, {}); }
  Json midCheckDetail() override { return Json::object(); }
  void noteCapturedSale(std::optional<QString> accountMid, QDateTime at, Json receipt) override;
};

// One answer as the tests read it.
struct Answer {
  int status = 0;
  QByteArray contentType;
  QByteArray body;
  Json json() const;
};

class ShopTest : public DataTest {
 protected:
  ShopTest();
  ~ShopTest() override;

  // Installs the shop (a cafe with the starter menu unless changed before).
  void install();
  void uninstall();

  HttpRequest request(const QString& method, const QString& path, const std::optional<Json>& body = std::nullopt);
  Answer call(const QString& method, const QString& path, const std::optional<Json>& body = std::nullopt);
  Answer raw(const QString& method, const QString& path, const QByteArray& body);
  Json get(const QString& path) { return call(QStringLiteral("GET"), path).json(); }
  Json post(const QString& path, const Json& body) { return call(QStringLiteral("POST"), path, body).json(); }
  // Every document and meta value, without the export's own time.
  Json snapshot();
  ShopDb& db() { return *db_; }

  // A till's order payload.
  static Json orderPayload(const QString& clientId, double price = 5.0, int quantity = 1,
                           const QString& table = {});

  SolinAccount account;
  QString menuChoice = QStringLiteral("starter");
  ShopRandom random{20260115};
  FakeHttpServer cloud;
  std::unique_ptr<ZoneClient> zone;
  std::unique_ptr<StaffPin> pins;
  std::shared_ptr<FakeDojo> dojo = std::make_shared<FakeDojo>();
  std::shared_ptr<FakeDojoShop> dojoShop = std::make_shared<FakeDojoShop>();
  std::unique_ptr<LocalShop> shop;
  std::shared_ptr<ShopDb> db_;
  int daysClosed = 0;
  // What a new cash-up starts, when not counting `daysClosed`; set before `install`.
  std::function<void()> dayClosed;
  QString token;
};

}  // namespace tavrin::test
