// Money taken at the kiosk is never lost nor taken twice: a headless kiosk on a data folder takes counter orders and
// card sales against a fake device API (with its card machine) and a fake shop hub on 127.0.0.1, and is killed with
// SIGKILL at random moments (after an order was placed, once the machine approved a charge, while an order is
// posted or handed to the hub), then started again on the same folder, whose start settles what was left at the
// machine and flushes the queue. At the end a last start sends what is left. Every approved charge must have ended
// as exactly one order (one client order id) and every numbered counter order must have been delivered. The hub and
// the records take an order once: one they already have is answered as known (the hub acknowledges it again, the
// records answer 409).
//
// TAVRIN_KIOSK_KILLS sets the number of kills (20 by default) and TAVRIN_KIOSK_SEED the choice of moments;
// bench/kiosk_kill_bench.sh runs 100.

#include "lan/fake_hub.h"
#include "support/fake_http_server.h"
#include "support/rung_host.h"
#include "support/test_env.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <iostream>
#include <map>
#include <set>

using namespace tavrin;
using namespace tavrin::test;

namespace {

Json kioskProfileWithHub(int hubPort) {
  Json profile = Json::parse(R"({
    "device": {"_id": "kiosk-9", "role": "kiosk", "name": "Kiosk 9", "terminalId": "tm-1", "realtime": "client"},
    "branch": {"name": "The Crown", "subdomain": "crown", "currency": "GBP", "payBeforeKitchen": true}
  })");
  profile["master"] = Json{{"host", "127.0.0.1"}, {"port", hubPort}};
  return profile;
}

// One run of the headless kiosk, its lines read as they come.
class Host : public KilledHost {
 public:
  Host(const QString& folder, const QString& cloud, quint32 seed, bool drain, std::set<QString>& placed,
       std::set<QString>& paid)
      : KilledHost(QStringLiteral(TAVRIN_KIOSK_HOST), killedHostArguments(folder, cloud, seed, drain),
                   [this](const QString& line) { read(line); }, withoutScreen()),
        placed_(placed),
        paid_(paid) {}
  bool ready = false;
  bool idle = false;
  int placedHere = 0;

 private:
  void read(const QString& line) {
    if (line == "READY") ready = true;
    else if (line == "IDLE") idle = true;
    else if (line.startsWith("PLACED ")) {
      placed_.insert(line.mid(7).section(QLatin1Char(' '), 0, 0));
      ++placedHere;
    } else if (line.startsWith("PAID ")) {
      paid_.insert(line.mid(5));
      ++placedHere;
    }
  }
  std::set<QString>& placed_;
  std::set<QString>& paid_;
};

}  // namespace

TEST(KioskDurability, EveryApprovedChargeEndsAsOneOrderAcrossKills) {
  const int kills = qEnvironmentVariableIsSet("TAVRIN_KIOSK_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_KIOSK_KILLS") : 20;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QRandomGenerator random(qEnvironmentVariableIsSet("TAVRIN_KIOSK_SEED") ? quint32(qEnvironmentVariableIntValue("TAVRIN_KIOSK_SEED"))
                                                                          : 20260302u);
  // What the hub and the records hold, by client order id (each taken once), and each order's body.
  std::map<QString, Json> taken;
  int takes = 0;  // orders taken for the first time
  int asked = 0;  // every hand-over and post

  FakeHub hub;
  hub.welcome["branchId"] = "crown";
  hub.onFrame = [&](std::size_t link, const Json& frame) {
    if (jr::textOr(frame, {"type"}) != "order") return;
    ++asked;
    const QString cid = jr::textOr(frame, {"clientOrderId"});
    // Now and then the hub declines, and the order goes to the records instead.
    if (!taken.count(cid) && random.bounded(4) == 0) {
      hub.send(link, Json{{"type", "nack"}, {"clientOrderId", jr::ss(cid)}});
      return;
    }
    if (taken.emplace(cid, frame["payload"]).second) ++takes;
    hub.send(link, Json{{"type", "ack"}, {"clientOrderId", jr::ss(cid)}, {"callout", jr::ss(QString::number(takes))}});
  };

  // The card machine: a sale is approved the second time it is asked about (the customer taps the card).
  struct Sale {
    QString reference;
    int polls = 0;
    QString auth;
  };
  std::map<QString, Sale> sales;  // by handle
  std::map<QString, QString> chargeOfAuth;  // the machine's reference → the handle
  std::set<QString> approved;               // handles of the approved charges

  FakeHttpServer cloud;
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", "dev_tok_kiosk_durability_01"}}));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(kioskProfileWithHub(hub.port())));
  int slow = 0;
  cloud.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (r.method == "POST" && r.path == "/api/device/orders") {
      ++asked;
      const Json body = r.json();
      const QString cid = jr::textOr(body, {"clientOrderId"});
      if (cid.isEmpty()) return ScriptedResponse::json({{"message", "no id"}}, 400);
      if (taken.count(cid)) return ScriptedResponse::json({{"message", "known"}}, 409);
      taken.emplace(cid, body);
      ++takes;
      // Now and then the answer comes too late for the kiosk, which queues what the records already have.
      ScriptedResponse answer =
          ScriptedResponse::json({{"order", {{"orderNumber", jr::ss(QStringLiteral("CROW-%1").arg(takes))}}}}, 201);
      if (++slow % 5 == 0) answer.delay(600);
      return answer;
    }
    if (r.method == "POST" && r.path == "/api/device/terminal/sale") {
      const QString at = QStringLiteral("sale-%1").arg(sales.size() + 1);
      sales[at] = Sale{jr::textOr(r.json(), {"reference"}), 0, QString()};
      return ScriptedResponse::json({{"at", jr::ss(at)}}, 202);
    }
    if (r.method == "GET" && r.path == "/api/device/terminal/status") {
      const QString at = r.query.value("at");
      auto it = sales.find(at);
      if (it == sales.end()) return ScriptedResponse::json({{"message", "no such sale"}}, 404);
      Sale& s = it->second;
      if (++s.polls < 2) return ScriptedResponse::json({{"finished", false}, {"showing", "PRESENT_CARD"}});
      if (s.auth.isEmpty()) {
        s.auth = QStringLiteral("AUTH-") + at;
        chargeOfAuth[s.auth] = at;
        approved.insert(at);
      }
      return ScriptedResponse::json({{"finished", true}, {"ok", true}, {"ref", jr::ss(s.auth)}, {"result", "SUCCESSFUL"}});
    }
    return std::nullopt;
  });

  std::set<QString> placed;
  std::set<QString> paid;
  for (int k = 0; k < kills; ++k) {
    Host host(dir.path(), cloud.baseUrl(), quint32(k + 1), false, placed, paid);
    ASSERT_TRUE(waitUntil([&] { return host.ready || host.ended(); }, 30000)) << "kill " << k;
    ASSERT_FALSE(host.ended()) << "the kiosk ended by itself at run " << k;
    // A random moment: after the n-th order here, the n-th approved charge, or the n-th hand-over or post.
    const int n = 1 + int(random.bounded(4));
    const int kind = int(random.bounded(3));
    const std::size_t charges = approved.size();
    const int handed = asked;
    ASSERT_TRUE(waitUntil(
        [&] {
          if (kind == 0) return host.placedHere >= n;
          if (kind == 1) return approved.size() >= charges + std::size_t(n) || host.placedHere >= 3 * n;
          return asked >= handed + n;
        },
        30000))
        << "kill " << k;
    host.kill();
    ASSERT_TRUE(waitUntil([&] { return host.ended(); }, 10000));
  }

  // A last start settles and sends what is left.
  Host last(dir.path(), cloud.baseUrl(), 0, true, placed, paid);
  ASSERT_TRUE(waitUntil([&] { return last.idle || last.ended(); }, 60000));
  EXPECT_TRUE(last.idle);

  // Each approved charge: the orders that carry it.
  std::map<QString, std::set<QString>> ordersOfCharge;
  for (const auto& [cid, body] : taken) {
    QString charge;
    if (const Json* unconfirmed = jr::map(body, {"cardUnconfirmed"})) charge = jr::textOr(*unconfirmed, {"ref"});
    const QString ref = jr::textOr(body, {"cardRef"});
    if (!ref.isEmpty()) charge = chargeOfAuth.count(ref) ? chargeOfAuth[ref] : ref;
    if (!charge.isEmpty()) ordersOfCharge[charge].insert(cid);
  }
  int lost = 0;
  int duplicates = 0;
  for (const QString& at : approved) {
    const std::size_t orders = ordersOfCharge[at].size();
    if (orders == 0) {
      ++lost;
      ADD_FAILURE() << "an approved charge has no order: " << at.toStdString();
    } else if (orders > 1) {
      ++duplicates;
      ADD_FAILURE() << "an approved charge has " << orders << " orders: " << at.toStdString();
    }
  }
  for (const QString& cid : placed)
    if (!taken.count(cid)) {
      ++lost;
      ADD_FAILURE() << "a numbered counter order was not delivered: " << cid.toStdString();
    }
  std::cout << "kills: " << kills << " approved: " << approved.size() << " placed: " << taken.size()
            << " duplicates: " << duplicates << " lost: " << lost << std::endl;
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(duplicates, 0);
  EXPECT_GT(approved.size(), 0u);
}
