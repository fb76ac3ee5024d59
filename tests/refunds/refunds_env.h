#pragma once
// The refunds' test bench: the feed's bench (a paired till and its live order feed over a fake cloud on
// 127.0.0.1), the card machine behind that cloud, a real hub room on loopback with its book in a temporary folder,
// one hub link to it, the till's refund book over that link, and the refund questions answered from a script.

#include "feed_env.h"

#include "lan/lan_room.h"
#include "lan/lan_store.h"
#include "lan/master_client.h"
#include "roles/terminal/refunds/card_refund_flow.h"
#include "roles/terminal/refunds/refund_book.h"
#include "support/fake_refund_machine.h"
#include "support/scripted_refund_asks.h"

#include <QHostAddress>
#include <QTemporaryDir>

namespace tavrin::test {

class RefundTest : public FeedTest {
 protected:
  void SetUp() override {
    withKitchenPrinter = false;
    feedOptions.refundPollMs = 5;
    pairAs(deviceProfile("pos", "Front till"));
    start(Json::array({orderRow("o1", "delivered")}));
    machine = std::make_unique<FakeRefundMachine>(cloud);
    asks = std::make_shared<ScriptedRefundAsks>();
    onMachine = std::make_shared<refunds::FeedRefundMachine>(feed.get());
  }
  void TearDown() override {
    book.reset();
    if (link) await(link->stop());
    link.reset();
    stopHub();
    machine.reset();
  }

  // The hub room, on the port it had before when it is started again.
  void startHub() {
    if (!hubStore) hubStore = lan::LanStore::open(hubDir.filePath("room"), clock);
    lan::LanRoom::Settings s;
    s.wsPort = hubPort;
    s.listenAddress = QHostAddress::LocalHost;
    s.beaconTargets = QStringList{};
    room = std::make_unique<lan::LanRoom>("The Crown", QStringLiteral("b1"), kBranchKey,
                                          [this](const QString& l) { hubLines << l; }, nullptr, *hubStore, clock, s);
    await(room->start());
    hubPort = room->port();
  }
  void stopHub() {
    if (!room) return;
    await(room->stop());
    room.reset();
  }
  lan::MasterClient& linkToHub() {
    lan::MasterClientTimings t;
    t.beaconPort = 0;
    t.cleanRedialMs = 50;
    t.failedRedialMs = 100;
    link = std::make_unique<lan::MasterClient>(Json{{"name", "Front till"}, {"role", "pos"}}, nullptr, nullptr, log(),
                                               clock, lanRegistry, nullptr, nullptr, t);
    link->setBranch(kBranchKey, "b1");
    await(link->start(QStringLiteral("ws://127.0.0.1:%1").arg(hubPort), std::nullopt, false));
    EXPECT_TRUE(waitUntil([&] { return link->greeted(); }));
    return *link;
  }
  refunds::RefundBook& refundBook(refunds::RefundBookOptions options = {.retryMs = 100}) {
    if (!book)
      book = std::make_unique<refunds::RefundBook>(prefs(), log(), clock, [this] {
        return std::vector<lan::MasterClient*>{link.get()};
      }, options);
    return *book;
  }
  // A payment the till reports to the hub, as the checkout's "taken" message.
  void hubTook(const Json& payment) {
    link->send(Json{{"type", "taken"}, {"payment", payment}});
    const QString id = jr::textOr(payment, {"id"});
    ASSERT_TRUE(waitUntil([&] { return hubStore->taking(id).has_value(); }));
  }
  // The refunds the hub's book holds for a payment.
  Json hubRefunds(const QString& id) {
    const std::optional<Json> t = hubStore->taking(id);
    if (!t || !t->contains("refunds")) return Json::array();
    return (*t)["refunds"];
  }
  std::unique_ptr<FakeRefundMachine> machine;
  std::shared_ptr<ScriptedRefundAsks> asks;
  std::shared_ptr<refunds::CardRefundMachine> onMachine;
  QTemporaryDir hubDir;
  std::unique_ptr<lan::LanStore> hubStore;
  std::unique_ptr<lan::LanRoom> room;
  quint16 hubPort = 0;
  QStringList hubLines;
  std::unique_ptr<lan::MasterClient> link;
  std::unique_ptr<refunds::RefundBook> book;
};

inline Json dojoPayment(const char* id, double amount, Json extra = Json::object()) {
  Json p{{"id", id},         {"at", "2026-03-02T11:05:00"}, {"amount", amount}, {"method", "card"},
         {"provider", "dojo"}, {"providerRef", std::string("tx-") + id}, {"card", "8210"}, {"label", "Table 4"},
         {"orders", Json::array({"o1"})}};
  p.update(extra);
  return p;
}

}  // namespace tavrin::test
