/*
 * Scripts the card terminal and installs a shop around it, so that tests can send requests as a
 * till does and look at both the answers and the calls made to the terminal. The fake terminal
 * client records a call first, then refuses it, waits at a gate or hands out the next scripted
 * answer. The fixture's constructor prepares account, pins and HTTP client; install then builds
 * the shop from the current members, and only after that are the device token and the database
 * available. Requests made through call or raw carry that token.
 */
#include "solin_local/shop_fixture.h"

#include <QCoro/QCoroSignal>
#include <cmath>

namespace tavrin::test {

// --- the card-terminal client ------------------------------------------------------------------------------------

QCoro::Task<> FakeDojo::load() {
  // Counted before the wait, so a test can see that a load has begun while it is still held at the
  // gate.
  ++loads;
  if (loadGate.shut) {
    // A test can watch waiting to know that the call has arrived before it opens the gate. open
    // clears shut before it emits, so later calls pass straight through.
    ++loadGate.waiting;
    co_await qCoro(&loadGate, &Gate::opened);
    --loadGate.waiting;
  }
}

bool FakeDojo::ownsAt(const QString& at) const {
  // The slash after the host matters: without it a longer host name that merely begins with the
  // same text would pass as this shop's own.
  return at.startsWith(QLatin1String(kHost) + QLatin1Char('/')) && !at.contains(QLatin1Char('?'));
}

QString FakeDojo::saleAt(const QString& intent, const QString& session) {
  return QLatin1String(kHost) + QStringLiteral("/payment-intents/") + intent + QLatin1Char('#') + session;
}

DojoAnswer FakeDojo::started(const QString& intent, const QString& session, double amount) {
  // The terminal's API id is tm_1 whatever terminal was asked for; a test that needs another one
  // has to change the answer.
  return DojoAnswer{202, Json{{"ok", true},
                              {"at", saleAt(intent, session).toStdString()},
                              {"requestId", ("req-" + session).toStdString()},
                              {"intent", intent.toStdString()},
                              {"session", session.toStdString()},
                              {"terminalApiId", "tm_1"},
                              {"amount", amount}}};
}

QCoro::Task<DojoAnswer> FakeDojo::terminals() { co_return terminalsAnswer; }

QCoro::Task<DojoAnswer> FakeDojo::sale(QString terminalApiId, QString currency, QString reference,
                                       QString terminalId, double amount) {
  // Recorded ahead of the checks, so saleCalls also shows calls that are refused below.
  saleCalls << Json{{"terminalApiId", terminalApiId.toStdString()}, {"currency", currency.toStdString()},
                    {"reference", reference.toStdString()}, {"terminalId", terminalId.toStdString()},
                    {"amount", amount}};
  // What the client itself refuses before it asks Dojo.
  if (!isTerminalId(terminalId)) co_return DojoAnswer{400, Json{{"message", "Which terminal?"}}};
  // Written as a negated comparison so that NaN, for which amount > 0 is false, is refused
  // together with zero and negative amounts. isfinite then catches infinity.
  if (!(amount > 0) || !std::isfinite(amount)) co_return DojoAnswer{400, Json{{"message", "How much?"}}};
  // An empty script means a refusal, so a test must queue one answer for each sale it expects to
  // start. The refusals above use up no scripted answer.
  if (sales.empty()) co_return DojoAnswer{402, Json{{"ok", false}, {"message", "Dojo refused the sale."}}};
  DojoAnswer a = sales.front();
  sales.pop_front();
  co_return a;
}

QCoro::Task<DojoAnswer> FakeDojo::refund(QString terminalApiId, QString currency, QString intentId,
                                         QString terminalId, double amount) {
  // Unlike sale, this checks neither the terminal nor the amount; the script alone decides.
  refundCalls << Json{{"terminalApiId", terminalApiId.toStdString()}, {"currency", currency.toStdString()},
                      {"intentId", intentId.toStdString()}, {"terminalId", terminalId.toStdString()},
                      {"amount", amount}};
  if (refunds.empty()) co_return DojoAnswer{402, Json{{"ok", false}, {"message", "Dojo refused the refund."}}};
  DojoAnswer a = refunds.front();
  refunds.pop_front();
  co_return a;
}

QCoro::Task<Json> FakeDojo::read(QString at) {
  readCalls << at;
  if (gate.shut) {
    ++gate.waiting;
    co_await qCoro(&gate, &Gate::opened);
    --gate.waiting;
  }
  // Looked up after the wait, so a result that the test sets while the gate is shut is the one
  // returned. A reference without a result reads as still running.
  auto it = reads.find(at);
  co_return it == reads.end() ? Json{{"finished", false}, {"result", "IN_PROGRESS"}} : it->second;
}

QCoro::Task<DojoAnswer> FakeDojo::status(QString at) {
  if (!ownsAt(at)) co_return DojoAnswer{400, Json{{"message", "That is not one of this shop's transactions."}}};
  // A scripted status is not used up: it is repeated until the test replaces it.
  auto it = statuses.find(at);
  if (it != statuses.end()) co_return it->second;
  co_return DojoAnswer{200, Json{{"finished", false}, {"showing", "PRESENT_CARD"}}};
}

QCoro::Task<DojoAnswer> FakeDojo::cancel(QString at) {
  if (!ownsAt(at)) co_return DojoAnswer{400, Json{{"message", "That is not one of this shop's transactions."}}};
  // Only acknowledges the request. What read and status say about the sale afterwards is still up
  // to the test's maps.
  co_return DojoAnswer{202, Json{{"ok", true}, {"status", "CancelRequested"}, {"showing", "CANCELLING"}}};
}

QCoro::Task<DojoAnswer> FakeDojo::signature(QString at, bool accepted) {
  if (!ownsAt(at)) co_return DojoAnswer{400, Json{{"message", "That is not one of this shop's transactions."}}};
  co_return DojoAnswer{202, Json{{"ok", true}, {"accepted", accepted}}};
}

void FakeDojoShop::noteCapturedSale(std::optional<QString> accountMid, QDateTime at, Json receipt) {
  // Thrown before anything is recorded, so a failed note leaves captured unchanged.
  if (failNotes) throw std::runtime_error("the merchant check failed");
  // A missing merchant id is kept as null, and the time as UTC text in whole seconds.
  captured << Json{{"mid", accountMid ? Json(accountMid->toStdString()) : Json()},
                   {"at", at.toUTC().toString(Qt::ISODate).toStdString()},
                   {"receipt", receipt}};
}

// --- answers -----------------------------------------------------------------------------------------------------

Json Answer::json() const {
  Json j = Json::parse(body.cbegin(), body.cend(), nullptr, false);
  return j.is_discarded() ? Json() : j;
}

// --- the shop ----------------------------------------------------------------------------------------------------

ShopTest::ShopTest() {
  // Both start PINs are in the preferences before StaffPin is built on them.
  prefs().setString(StaffPin::kBossStartKey, QStringLiteral("907580"));
  prefs().setString(StaffPin::kStaffStartKey, QStringLiteral("8069"));
  zone = std::make_unique<ZoneClient>(clock, ZoneClientOptions{{QStringLiteral("support.invalid")}});
  pins = std::make_unique<StaffPin>(prefs(), *zone, [this] { return cloud.baseUrl(); });
  account.id = QStringLiteral("acc-1");
  account.businessName = QStringLiteral("Joe's Café");
  account.kind = QStringLiteral("cafe");
  account.email = QStringLiteral("Owner@Example.com");
  account.postcode = QStringLiteral("AB1 2CD");
  account.phone = QStringLiteral("0123 456");
  account.dojoMid = QStringLiteral("12345678");
}

ShopTest::~ShopTest() { uninstall(); }

void ShopTest::install() {
  LocalShopSetup setup;
  // The folder follows from the account id, so a test that wants another id has to set it before
  // this call.
  setup.folder = ShopDb::folderFor(data.support(), account.id);
  // The account is read through the fixture at each call, so later changes to it reach the
  // installed shop. menuChoice, dojo and dayClosed are copied here and must be set beforehand.
  setup.services.account = [this] { return std::optional<SolinAccount>(account); };
  setup.deviceId = QStringLiteral("dev-1");
  setup.menuChoice = menuChoice;
  setup.services.dojo = dojo;
  setup.services.dojoShop = dojoShop;
  setup.services.dayClosed = dayClosed ? dayClosed : std::function<void()>([this] { ++daysClosed; });
  setup.services.bases = ApiBases::fixed(cloud.baseUrl());
  setup.services.clock = &clock;
  setup.random = &random;
  setup.services.log = &log();
  setup.services.pins = pins.get();
  shop = LocalShop::install(*zone, setup);
  db_ = shop->sharedDb();
  token = shop->deviceToken();
}

// May be called twice, as happens when a test uninstalls and the destructor follows. db_ and token
// keep their values, so the database object can still be read afterwards.
void ShopTest::uninstall() {
  if (shop) shop->uninstall();
  shop.reset();
}

HttpRequest ShopTest::request(const QString& method, const QString& path, const std::optional<Json>& body) {
  HttpRequest r;
  r.method = method.toLatin1();
  r.url = QUrl(cloud.baseUrl() + path);
  r.headers = {{"content-type", "application/json"},
               {"x-device-token", token.toUtf8()},
               {"x-device-platform", "windows"},
               {"x-can-self-install", "no"}};
  if (body) r.body = QByteArray::fromStdString(body->dump());
  r.timeoutMs = 5000;
  return r;
}

Answer ShopTest::call(const QString& method, const QString& path, const std::optional<Json>& body) {
  const HttpResponse r = await(zone->send(request(method, path, body)));
  return Answer{r.status, r.header("content-type").value_or(QByteArray()), r.body};
}

Answer ShopTest::raw(const QString& method, const QString& path, const QByteArray& body) {
  HttpRequest r = request(method, path);
  // Sends the bytes as they are under the JSON content type, which lets a test send a body that is
  // no JSON.
  r.body = body;
  const HttpResponse a = await(zone->send(r));
  return Answer{a.status, a.header("content-type").value_or(QByteArray()), a.body};
}

Json ShopTest::snapshot() {
  Json all = db().exportAll();
  // The export's own time would make two snapshots of an unchanged shop differ.
  all.erase("exportedAt");
  return all;
}

Json ShopTest::orderPayload(const QString& clientId, double price, int quantity, const QString& table) {
  Json order = Json{{"clientOrderId", clientId.toStdString()},
                    {"orderType", table.isEmpty() ? "collection" : "table"},
                    {"items", Json::array({Json{{"foodItemId", "fi-1"},
                                                {"name", "Flat white"},
                                                {"quantity", quantity},
                                                {"unitPrice", price},
                                                {"station", "kitchen"}}})}};
  // Without a table the key is left out altogether, to match the collection type chosen above.
  if (!table.isEmpty()) order["tableNumber"] = table.toStdString();
  return order;
}

}  // namespace tavrin::test
