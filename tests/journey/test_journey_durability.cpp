// No payment the journey kept is lost: a headless table store on a data folder keeps groups of three payments in
// its action queue, as the journey's Pay and Take payment do once the checkout answers, against a fake cloud on
// 127.0.0.1 that now and then answers 503, and is killed with SIGKILL at random moments (right after a group was
// kept, while the queue is being sent). At the end a last start sends what is left, and every payment whose call
// returned must have reached the records. Payments sent twice are counted, not failed (the records take a
// payment of an order once).
//
// TAVRIN_JOURNEY_KILLS sets the number of kills (20 by default) and TAVRIN_JOURNEY_SEED the choice of moments;
// bench/journey_kill_bench.sh runs 100.

#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <iostream>
#include <map>
#include <set>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const Json kProfile = Json::parse(R"({
  "device": {"_id": "dev-9", "role": "pos", "name": "Back till", "prints": "none", "realtime": "client"},
  "branch": {"name": "The Crown", "subdomain": "crown", "currency": "GBP", "syncMode": "hybrid"}
})");

// One run of the headless store, its lines read as they come.
class PayHost : public QObject {
 public:
  PayHost(const QString& folder, const QString& cloud, quint32 seed, bool drain, std::set<QString>& paid) : paid_(paid) {
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, this, [this] { read(); });
    QStringList args{"--data", folder, "--cloud", cloud, "--seed", QString::number(seed), drain ? "--drain" : "--pay"};
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process_.setProcessEnvironment(env);
    process_.start(QStringLiteral(TAVRIN_TABLES_HOST), args);
  }
  ~PayHost() override {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  void kill() {
    if (process_.state() == QProcess::Running) ::kill(pid_t(process_.processId()), SIGKILL);
  }
  bool ended() const { return process_.state() == QProcess::NotRunning; }
  bool ready = false;
  bool idle = false;
  int paidHere = 0;

 private:
  void read() {
    buffer_ += process_.readAllStandardOutput();
    qsizetype end;
    while ((end = buffer_.indexOf('\n')) >= 0) {
      const QString line = QString::fromUtf8(buffer_.left(end)).trimmed();
      buffer_.remove(0, end + 1);
      if (line == "READY") ready = true;
      else if (line == "IDLE") idle = true;
      else if (line.startsWith("PAID ")) {
        paid_.insert(line.mid(5));
        ++paidHere;
      }
    }
  }
  QProcess process_;
  QByteArray buffer_;
  std::set<QString>& paid_;
};

}  // namespace

TEST(JourneyDurability, NoPaymentKeptIsLostAcrossKills) {
  const int kills = qEnvironmentVariableIsSet("TAVRIN_JOURNEY_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_JOURNEY_KILLS")
                                                                       : 20;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QRandomGenerator random(qEnvironmentVariableIsSet("TAVRIN_JOURNEY_SEED")
                              ? quint32(qEnvironmentVariableIntValue("TAVRIN_JOURNEY_SEED"))
                              : 20260302u);
  std::map<QString, int> delivered;  // order id → payments the records took

  FakeHttpServer cloud;
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", "dev_tok_durability_0123"}}));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(kProfile));
  for (const char* path : {"/api/device/tables", "/api/device/table-defs", "/api/device/orders"})
    cloud.respond("GET", path, ScriptedResponse::json(Json::array()));
  cloud.respond("GET", "/api/device/events", ScriptedResponse::make(404));
  static const QRegularExpression payment(QStringLiteral("^/api/device/orders/([^/]+)/payment$"));
  int patches = 0;
  cloud.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    const QRegularExpressionMatch m = payment.match(r.path);
    if (r.method != "PATCH" || !m.hasMatch()) return std::nullopt;
    ++patches;
    // Now and then the records are busy: the payment stays queued and goes again.
    if (random.bounded(5) == 0) return ScriptedResponse::make(503);
    ++delivered[m.captured(1)];
    return ScriptedResponse::json({{"ok", true}});
  });

  std::set<QString> paid;
  for (int k = 0; k < kills; ++k) {
    PayHost host(dir.path(), cloud.baseUrl(), quint32(k + 1), false, paid);
    ASSERT_TRUE(waitUntil([&] { return host.ready || host.ended(); }, 30000)) << "kill " << k;
    ASSERT_FALSE(host.ended()) << "the store ended by itself at run " << k;
    // A random moment: after the n-th payment kept here, or the n-th payment sent to the records.
    const int n = 1 + int(random.bounded(9));
    const bool afterKept = random.bounded(2) == 0;
    const int sent = patches;
    ASSERT_TRUE(waitUntil([&] { return afterKept ? host.paidHere >= n : patches >= sent + n || host.paidHere >= 3 * n; },
                          30000))
        << "kill " << k;
    host.kill();
    ASSERT_TRUE(waitUntil([&] { return host.ended(); }, 10000));
  }

  // A last start sends what is left.
  PayHost last(dir.path(), cloud.baseUrl(), 0, true, paid);
  ASSERT_TRUE(waitUntil([&] { return last.idle || last.ended(); }, 60000));
  EXPECT_TRUE(last.idle);

  int lost = 0;
  for (const QString& id : paid)
    if (delivered[id] == 0) {
      ++lost;
      ADD_FAILURE() << "lost: " << id.toStdString();
    }
  int duplicates = 0;
  for (const auto& [id, count] : delivered)
    if (count > 1) ++duplicates;
  std::cout << "kills: " << kills << " kept: " << paid.size() << " delivered: " << (paid.size() - lost)
            << " lost: " << lost << " duplicates: " << duplicates << std::endl;
  EXPECT_EQ(lost, 0);
  EXPECT_GT(paid.size(), std::size_t(kills));
}
