/*
 * Builds a device session and a solin stack on top of it, both pointed at the fixture's fake
 * cloud. make() creates the session first because the stack's callbacks hold a plain pointer to
 * it, so the destructor and restart() drop the stack before the session. A test then works through
 * signIn(), api() or device().
 */
#include "solin/solin_env.h"

#include "core/platform/dev_log.h"
#include "session/session_keys.h"

namespace tavrin::test {

SolinTest::SolinTest() {
  account.id = QStringLiteral("acc-1");
  account.businessName = QStringLiteral("Joe's Café");
  account.kind = QStringLiteral("cafe");
  account.email = QStringLiteral("owner@example.com");
  account.postcode = QStringLiteral("L1 4DQ");
  account.phone = QStringLiteral("+447700900000");
  apiOptions.timeoutMs = 3000;
  apiOptions.longTimeoutMs = 3000;
  make();
}

SolinTest::~SolinTest() {
  stack.reset();
  session_.reset();
}

// An hour between heartbeats and hub checks, and no addresses, keep background traffic out of a
// test.
SessionOptions SolinTest::quietSession() const {
  SessionOptions options;
  options.defaultCloudBase = cloud.baseUrl();
  options.heartbeatMs = 3'600'000;
  options.hub.watchIntervalMs = 3'600'000;
  options.hub.addresses = [] { return QStringList{}; };
  return options;
}

void SolinTest::make() {
  session_ = graph.newSession(quietSession());
  pins = std::make_unique<StaffPin>(prefs(), graph.http, [this] { return cloud.baseUrl(); });
  DeviceSession* device = session_.get();
  SolinStackServices s{prefs(),   secrets,   clock, log(), graph.http, *pins, data.support(),
                       ApiBases::of(device->config()), [device] { return device->installId(); },
                       [this] { return cloud.baseUrl(); }};
  // A fixed seed makes random choices repeat from run to run.
  s.randomSeed = 20260115;
  s.apiOptions = apiOptions;
  s.sessionOptions.secretsTimeoutMs = 300;
  s.largestRestore = largestRestore;
  s.dojoBase = dojoBase;
  s.dojoTimings.rereadPauseMs = 5;
  stack = std::make_unique<SolinStack>(s);
}

void SolinTest::restart() {
  stack.reset();
  session_.reset();
  reopen();
  make();
}

// Changes the fixture's account for good, so later sign-ins start from this id.
void SolinTest::signIn(const QString& accountId) {
  account.id = accountId;
  await(session().signIn(QStringLiteral("tok-") + accountId, account, std::nullopt));
}

SolinApi SolinTest::api(SolinApiOptions options) const {
  return SolinApi(const_cast<ZoneClient&>(graph.http), [this] { return cloud.baseUrl(); }, options);
}

HttpResponse SolinTest::device(const QString& method, const QString& path, const std::optional<Json>& body) {
  HttpRequest r;
  r.method = method.toLatin1();
  r.url = QUrl(cloud.baseUrl() + path);
  // Sends the device session's own headers, as the device would.
  r.headers = session_->headers();
  if (body) r.body = QByteArray::fromStdString(body->dump());
  r.timeoutMs = 5000;
  return await(graph.http.send(r));
}

Json gunzipJson(const QByteArray& file) {
  // Unpacks at most 1 GiB (2 to the power of 30 bytes).
  const QByteArray text = gzip::decompress(file, std::int64_t(1) << 30);
  return Json::parse(text.cbegin(), text.cend());
}

}  // namespace tavrin::test
