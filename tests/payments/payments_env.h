#pragma once
// The payments tests' bench: a hub link to a fake shop hub on 127.0.0.1 (greeted, so what is sent reaches it),
// the file of payments being taken and the reader's ledger in a temporary data folder, and the hub takings over
// the link and a real device database.

#include "core/platform/preferences.h"
#include "core/storage/local_store.h"
#include "lan/fake_hub.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"
#include "payments/hub_takings.h"
#include "payments/pending_takings.h"
#include "payments/zettle_ledger.h"
#include "support/await.h"
#include "support/fake_hub_book.h"
#include "support/test_env.h"
#include "support/till_link.h"

#include <QDir>

#include <memory>

namespace tavrin::test {

class PaymentsTest : public DataTest {
 protected:
  PaymentsTest() { registry.deviceId = QStringLiteral("dev-1"); }
  ~PaymentsTest() override {
    if (link) await(link->stop());
  }

  LocalStore& store() {
    if (!store_) store_ = std::make_unique<LocalStore>(QDir(data.support()).filePath(QStringLiteral("tavrin.db")), prefs(), log(), clock);
    return *store_;
  }
  PendingTakings& pending() {
    if (!pending_) pending_ = std::make_unique<PendingTakings>(data.support(), &log());
    return *pending_;
  }
  ZettleLedger& ledger() {
    if (!ledger_) ledger_ = std::make_unique<ZettleLedger>(prefs(), clock, &log());
    return *ledger_;
  }
  HubTakings& takings() {
    if (!takings_) takings_ = std::make_unique<HubTakings>(&store(), registry, log(), HubTakingsOptions{50});
    return *takings_;
  }
  // A hub link to the fake hub, greeted.
  void connectHub() {
    link = tillLink(hub.url(), registry, log(), clock);
    ASSERT_TRUE(link->greeted());
  }
  // The payments the hub keeps (one per id), in the order first heard.
  std::vector<Json> taken() const { return std::vector<Json>(hubBook.takings.begin(), hubBook.takings.end()); }

  FakeHub hub;
  FakeHubBook hubBook{hub};
  lan::LanRegistry registry;
  std::unique_ptr<lan::MasterClient> link;

 private:
  std::unique_ptr<LocalStore> store_;
  std::unique_ptr<PendingTakings> pending_;
  std::unique_ptr<ZettleLedger> ledger_;
  std::unique_ptr<HubTakings> takings_;
};

}  // namespace tavrin::test
