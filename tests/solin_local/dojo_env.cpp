/*
 * Gives each Dojo test a stored key and a client wired to the fixture's fakes, and wraps client
 * calls so that a test can wait for the answer in one line.
 */
#include "solin_local/dojo_env.h"

namespace tavrin::test {

DojoTest::DojoTest() { storeKey(); }

DojoTest::~DojoTest() { client.reset(); }

DojoTimings DojoTest::quick() {
  DojoTimings t;
  t.headMs = 8000;
  t.bodyMs = 8000;
  t.keyReadMs = 2000;
  t.rereadPauseMs = 5;
  return t;
}

DojoClient& DojoTest::make(DojoTimings timings, bool load) {
  // The earlier client is dropped before its successor is built on the same key store and HTTP
  // client.
  client.reset();
  client = std::make_shared<DojoClient>(
      DojoClientServices{zone, clock, keys, log(), [this] { return ids; }, api.base(), timings},
      QString::fromLatin1(kAccount));
  if (load) await(client->load());
  return *client;
}

void DojoTest::storeKey(const QString& key) {
  await(secrets.inner.write(SecureDojoKeyStore::name(QString::fromLatin1(kAccount)), key));
}

QString DojoTest::saleAt(const QString& intent, const QString& session) const {
  return api.base() + QStringLiteral("/payment-intents/") + intent + QLatin1Char('#') + session;
}

Json DojoTest::readToEnd(const QString& at, int reads) {
  Json r;
  for (int i = 0; i < reads; ++i) {
    r = await(client->status(at)).body;
    if (jr::trueOnly(r, {"finished"})) break;
  }
  return r;
}

DojoAnswer DojoTest::sale(double amount, const QString& terminal, const QString& apiId) {
  return await(client->sale(apiId, QStringLiteral("GBP"), QString(), terminal, amount));
}

}  // namespace tavrin::test
