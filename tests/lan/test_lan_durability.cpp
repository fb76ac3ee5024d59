// No order the hub acknowledged is ever lost: a hub process on a data folder is killed with SIGKILL at random
// moments while real WebSocket screens on 127.0.0.1 submit orders, then started again on the same folder. After
// every kill the journal must hold each acknowledged order once, with the callout its acknowledgement carried; the
// callouts of a trading day must follow one another without a repeat; and every acknowledged order must still be in
// the outbox or have reached the (fake) cloud.
//
// TAVRIN_HUB_KILLS sets the number of kills (20 by default); bench/hub_kill_bench.sh runs 100.

#include "lan/lan_callout.h"
#include "lan/lan_wire.h"
#include "room_fixture.h"
#include "support/fake_http_server.h"
#include "support/killed_host.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWebSocket>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <deque>
#include <iostream>
#include <map>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// A screen that submits orders one after another, each as soon as the last was acknowledged.
class Submitter : public QObject {
 public:
  Submitter(quint16 port, QString name, std::deque<QString> queue) : name_(std::move(name)), queue_(std::move(queue)) {
    QObject::connect(&ws_, &QWebSocket::textMessageReceived, this, [this](const QString& text) { onText(text); });
    ws_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
  }
  ~Submitter() override { ws_.abort(); }

  bool admitted() const { return admitted_; }
  // What was sent and not acknowledged when the hub went.
  std::optional<QString> pending() const { return pending_; }
  std::deque<QString> rest() const { return queue_; }

  std::function<void(const QString& cid, const Json& callout, bool again)> onAck;
  std::function<QString()> freshId;

 private:
  void onText(const QString& text) {
    auto m = jr::parse(text.toStdString());
    if (!m) return;
    const QString type = jr::textOr(*m, {"type"});
    if (type == QLatin1String("welcome")) {
      const QString nonce = jr::textOr(*m, {"nonce"});
      Json hello = {{"type", "hello"},
                    {"id", ("dev-" + name_).toStdString()},
                    {"name", name_.toStdString()},
                    {"branch", kBranchId.toStdString()},
                    {"nonce", nonce.toStdString()}};
      hello["sig"] = lan::signature(kKey, kBranchId, "dev-" + name_, nonce).toStdString();
      ws_.sendTextMessage(QString::fromStdString(hello.dump()));
    } else if (type == QLatin1String("orders") && !admitted_) {
      admitted_ = true;
      sendNext();
    } else if (type == QLatin1String("ack") && pending_ && jr::textOr(*m, {"clientOrderId"}) == *pending_) {
      const Json callout = m->value("callout", Json());
      if (onAck) onAck(*pending_, callout, jr::trueOnly(*m, {"again"}));
      pending_.reset();
      sendNext();
    }
  }
  void sendNext() {
    QString cid;
    if (!queue_.empty()) {
      cid = queue_.front();
      queue_.pop_front();
    } else {
      cid = freshId();
    }
    pending_ = cid;
    ws_.sendTextMessage(QString::fromStdString(
        orderMessage(cid, Json{{"items", Json::array({{{"name", "Chips"}, {"quantity", 1}}})}, {"totalAmount", 3.5}})
            .dump()));
  }

  QWebSocket ws_;
  QString name_;
  std::deque<QString> queue_;
  std::optional<QString> pending_;
  bool admitted_ = false;
};

struct Figures {
  int kills = 0;
  int acknowledged = 0;
  int lost = 0;
  int repeatedCallouts = 0;  // callouts out of their sequence
};

class HubDurability : public ::testing::Test {
 protected:
  HubDurability() {
    cloud.setResponder([this](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
      if (r.method != "POST" || r.path != "/api/device/orders") return std::nullopt;
      const QString cid = jr::textOr(r.json(), {"clientOrderId"});
      reachedCloud.insert(cid);
      return ScriptedResponse::json(Json{{"_id", ("c-" + cid).toStdString()}}, 201);
    });
  }

  // Starts the hub process; its port, or 0 when it did not come up.
  quint16 startHub(std::unique_ptr<KilledHost>& hub) {
    hubSaid.reset();
    hub = std::make_unique<KilledHost>(
        QStringLiteral(TAVRIN_HUB_HOST),
        QStringList{"--data", dir.filePath("room"), "--port", "0", "--branch-id", kBranchId, "--key", kKey, "--cloud",
                    cloud.baseUrl(), "--quiet"},
        [this](const QString& line) {
          if (!hubSaid) hubSaid = line;
        });
    if (!hub->started(5000)) return 0;
    waitUntil([&] { return hubSaid || hub->ended(); }, 10000);
    const QStringList words = hubSaid.value_or(QString()).split(' ');
    return words.size() == 2 && words[0] == "READY" ? static_cast<quint16>(words[1].toUInt()) : 0;
  }

  // Checks the folder of a dead hub against what was acknowledged.
  void check(Figures& f) {
    SQLite::Database db(dir.filePath("room/hub.db").toStdString(), SQLite::OPEN_READWRITE);
    std::map<QString, int> orderRows;
    std::map<QString, QString> callouts;
    // Callouts follow one another in the order they were journalled: 100, 101, … 999, 100 within a trading day, so no
    // number is handed out twice until the counter has gone all the way round.
    QString lastDay;
    int lastCallout = 0;
    int repeats = 0;
    std::map<QString, QString> cloudIds;
    SQLite::Statement rows(db, "SELECT cid, ms, payload IS NOT NULL, meta FROM journal ORDER BY id");
    while (rows.executeStep()) {
      const QString cid = QString::fromStdString(rows.getColumn(0).getString());
      if (rows.getColumn(2).getInt()) ++orderRows[cid];
      if (rows.getColumn(3).isNull()) continue;
      const Json meta = Json::parse(rows.getColumn(3).getString());
      if (meta.contains("callout")) {
        const QString callout = jr::textOf(meta["callout"]);
        callouts.emplace(cid, callout);
        const QString day = lan::LanCallout::dayKey(QDateTime::fromMSecsSinceEpoch(rows.getColumn(1).getInt64()));
        const int expected = day != lastDay ? 100 : (lastCallout < 999 ? lastCallout + 1 : 100);
        if (callout.toInt() != expected) {
          ++repeats;
          ADD_FAILURE() << "callout " << callout.toStdString() << " of " << cid.toStdString() << " after "
                        << lastCallout;
        }
        lastDay = day;
        lastCallout = callout.toInt();
      }
      if (meta.contains("cloudId")) cloudIds[cid] = jr::textOf(meta["cloudId"]);
    }
    std::map<QString, int> creates;
    SQLite::Statement queue(db, "SELECT cid, done FROM creates");
    while (queue.executeStep())
      creates[QString::fromStdString(queue.getColumn(0).getString())] = queue.getColumn(1).getInt();
    int lost = 0;
    for (const auto& [cid, callout] : acked) {
      bool ok = orderRows[cid] == 1 && callouts.count(cid) && callouts[cid] == callout;
      const auto c = creates.find(cid);
      if (c == creates.end())
        ok = false;
      else if (c->second == 1)
        ok = ok && cloudIds.count(cid) && reachedCloud.contains(cid);
      else if (c->second != 0)
        ok = false;
      if (!ok) {
        ++lost;
        ADD_FAILURE() << "order " << cid.toStdString() << " (acknowledged as " << callout.toStdString()
                      << ") is not as it was acknowledged: " << orderRows[cid] << " order row(s), callout "
                      << (callouts.count(cid) ? callouts[cid].toStdString() : "none");
      }
    }
    f.lost = lost;
    f.repeatedCallouts = repeats;
  }

  QTemporaryDir dir;
  FakeHttpServer cloud;
  QSet<QString> reachedCloud;
  std::map<QString, QString> acked;  // client order id -> the callout its first acknowledgement carried
  std::optional<QString> hubSaid;    // the first line of the running hub
};

TEST_F(HubDurability, NoAcknowledgedOrderIsLostAcrossKills) {
  const int kills =
      qEnvironmentVariableIsSet("TAVRIN_HUB_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_HUB_KILLS") : 20;
  const int screens = 4;
  QRandomGenerator random(20260115);
  std::vector<std::deque<QString>> unacked(screens);
  int serial = 0;
  Figures f;
  for (int round = 0; round < kills; ++round) {
    std::unique_ptr<KilledHost> hub;
    const quint16 port = startHub(hub);
    ASSERT_NE(port, 0) << "the hub did not start";
    std::vector<std::unique_ptr<Submitter>> subs;
    for (int i = 0; i < screens; ++i) {
      auto s = std::make_unique<Submitter>(port, QStringLiteral("screen-%1").arg(i), unacked[i]);
      s->freshId = [&serial, round] { return QStringLiteral("r%1-o%2").arg(round).arg(serial++); };
      s->onAck = [this](const QString& cid, const Json& callout, bool again) {
        const QString text = callout.is_null() ? QString() : jr::textOf(callout);
        auto [it, inserted] = acked.emplace(cid, text);
        if (!inserted && !again) ADD_FAILURE() << cid.toStdString() << " was acknowledged as new twice";
        if (!inserted && !text.isEmpty() && it->second != text)
          ADD_FAILURE() << cid.toStdString() << " came back with callout " << text.toStdString() << ", first "
                        << it->second.toStdString();
        if (inserted && text.isEmpty()) ADD_FAILURE() << cid.toStdString() << " was acknowledged without a callout";
      };
      subs.push_back(std::move(s));
    }
    ASSERT_TRUE(
        waitUntil([&] { return std::all_of(subs.begin(), subs.end(), [](auto& s) { return s->admitted(); }); }, 5000));
    // The kill comes at a random moment: after a random number of further acknowledgements.
    const std::size_t killAfter = acked.size() + 1 + random.bounded(12);
    ASSERT_TRUE(waitUntil([&] { return acked.size() >= killAfter; }, 20000));
    hub->kill();
    ASSERT_TRUE(waitUntil([&] { return hub->ended(); }, 5000));
    ++f.kills;
    for (int i = 0; i < screens; ++i) {
      unacked[i] = subs[i]->rest();
      if (auto p = subs[i]->pending(); p && !acked.count(*p)) unacked[i].push_front(*p);
    }
    subs.clear();
    check(f);
    ASSERT_EQ(f.lost, 0) << "after kill " << f.kills;
    ASSERT_EQ(f.repeatedCallouts, 0) << "after kill " << f.kills;
  }
  f.acknowledged = static_cast<int>(acked.size());
  EXPECT_GT(f.acknowledged, kills);
  std::cout << "kills: " << f.kills << ", acknowledged orders: " << f.acknowledged << ", lost: " << f.lost
            << ", callouts out of sequence: " << f.repeatedCallouts << ", reached the cloud: " << reachedCloud.size()
            << std::endl;
}

}  // namespace
