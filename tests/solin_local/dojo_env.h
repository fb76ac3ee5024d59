#pragma once
// The Dojo client against the fake provider over HTTPS on 127.0.0.1: a fake clock, the application-wide client,
// a secure store that can be told to fail, the account's key store and a client made as the shop makes it, with
// short pauses between the re-reads of an earlier sale.

#include "net/zone_client.h"
#include "solin/local/dojo_client.h"
#include "solin/local/dojo_keys.h"
#include "support/await.h"
#include "support/fake_dojo_api.h"
#include "support/test_env.h"
#include "support/test_secrets.h"

#include <memory>

namespace tavrin::test {

class DojoTest : public DataTest {
 protected:
  static constexpr const char* kAccount = "acc-1";

  DojoTest();
  ~DojoTest() override;

  static DojoTimings quick();
  // A new client for the account (the one before goes), loaded unless told otherwise.
  DojoClient& make(DojoTimings timings = quick(), bool load = true);
  // The key in the secure store, as a set-up screen leaves it.
  void storeKey(const QString& key = QString::fromLatin1(FakeDojoApi::kKey));

  // A sale's reference on the fake.
  QString saleAt(const QString& intent, const QString& session) const;
  // Reads `at` until it is finished (at most `reads` times); the last read.
  Json readToEnd(const QString& at, int reads = 20);
  DojoAnswer sale(double amount, const QString& terminal = QStringLiteral("T100"), const QString& apiId = {});
  DojoAnswer status(const QString& at) { return await(client->status(at)); }

  FakeDojoApi api;
  ZoneClient zone{clock};
  TestSecrets secrets;
  SecureDojoKeyStore keys{secrets};
  DojoIds ids;
  std::shared_ptr<DojoClient> client;
};

}  // namespace tavrin::test
