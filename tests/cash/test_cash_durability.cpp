// The cash drawer killed with SIGKILL: a headless drawer (tavrin_cash_host) opens shifts, records movements and
// cash sales and closes shifts against a fake office on 127.0.0.1 that is now and then down; it is killed at random
// moments and started again on the same folder. After every kill the preferences file reads whole; in the end every
// movement whose call had returned is in the kept shift or in its cash-up, and every closed shift's cash-up has
// reached the office, none lost (a resend after a kill is the office's to keep once, as the local backend does).
// `bash bench/cash_kill_bench.sh` runs it with 100 kills (TAVRIN_CASH_KILLS) and prints the figures.

#include "core/domain/json.h"
#include "core/platform/preferences.h"
#include "roles/terminal/cash/cash_drawer.h"
#include "support/fake_http_server.h"
#include "support/killed_host.h"
#include "support/test_env.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <iostream>
#include <map>
#include <set>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// What the runs said, over all of them.
struct Said {
  std::map<QString, std::size_t> moved;  // shift (its openedAt) → the most entries a returned call saw
  std::set<QString> closed;              // "<openedAt>|<closedAt>" of each close that returned
  int moves = 0;
};

// One run of the drawer, its lines read as they come.
class Host : public KilledHost {
 public:
  Host(const QString& folder, const QString& office, quint32 seed, bool drain, Said& said)
      : KilledHost(QStringLiteral(TAVRIN_CASH_HOST), arguments(folder, office, seed, drain),
                   [this](const QString& line) { read(line); }),
        said_(said) {}
  bool ready = false;
  bool idle = false;
  int lines = 0;

 private:
  static QStringList arguments(const QString& folder, const QString& office, quint32 seed, bool drain) {
    QStringList args{"--data", folder, "--office", office, "--seed", QString::number(seed)};
    if (drain) args << "--drain";
    return args;
  }
  void read(const QString& line) {
    ++lines;
    if (line == "READY") ready = true;
    else if (line == "IDLE") idle = true;
    else if (line.startsWith("MOVE ")) {
      const QStringList parts = line.split(' ');
      std::size_t& most = said_.moved[parts.value(1)];
      most = std::max(most, std::size_t(parts.value(2).toUInt()));
      ++said_.moves;
    } else if (line.startsWith("CLOSED ")) {
      said_.closed.insert(line.mid(7));
    }
  }
  Said& said_;
};

Json preferencesIn(const QString& folder) {
  QFile f(folder + "/" + QString::fromLatin1(Preferences::kFileName));
  if (!f.open(QIODevice::ReadOnly)) return Json::object();  // none written yet
  return Json::parse(f.readAll().toStdString(), nullptr, false);
}

}  // namespace

TEST(CashDurability, NoMovementOrCashUpIsLostAcrossKills) {
  const int kills = qEnvironmentVariableIsSet("TAVRIN_CASH_KILLS") ? qEnvironmentVariableIntValue("TAVRIN_CASH_KILLS") : 20;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QRandomGenerator random(qEnvironmentVariableIsSet("TAVRIN_CASH_SEED") ? quint32(qEnvironmentVariableIntValue("TAVRIN_CASH_SEED"))
                                                                        : 20260302u);
  // The office: down now and then; a cash-up it has is kept once, and a repeat is answered "deduplicated".
  std::map<QString, Json> kept;
  std::map<QString, int> received;
  bool down = false;
  FakeHttpServer office;
  office.setResponder([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (r.method != "POST" || r.path != "/api/device/cash-session") return std::nullopt;
    if (down) return ScriptedResponse::make(503);
    const Json body = r.json();
    const QString key = jr::textOr(body, {"openedAt"}) + "|" + jr::textOr(body, {"closedAt"});
    ++received[key];
    if (kept.count(key)) return ScriptedResponse::json({{"ok", true}, {"deduplicated", true}});
    kept[key] = body;
    return ScriptedResponse::json({{"ok", true}});
  });

  Said said;
  for (int k = 0; k < kills; ++k) {
    down = random.bounded(4) == 0;
    Host host(dir.path(), office.baseUrl(), quint32(k + 1), false, said);
    ASSERT_TRUE(waitUntil([&] { return host.ready || host.ended(); }, 30000)) << "kill " << k;
    ASSERT_FALSE(host.ended()) << "the drawer ended by itself at run " << k;
    // A random moment: after the n-th line said in this run.
    const int n = 2 + int(random.bounded(12));
    ASSERT_TRUE(waitUntil([&] { return host.lines >= n || host.ended(); }, 30000)) << "kill " << k;
    host.kill();
    ASSERT_TRUE(waitUntil([&] { return host.ended(); }, 10000));
    ASSERT_TRUE(preferencesIn(dir.path()).is_object()) << "the preferences file did not read after kill " << k;
  }

  // A last start sends what waits.
  down = false;
  Host last(dir.path(), office.baseUrl(), 0, true, said);
  ASSERT_TRUE(waitUntil([&] { return last.idle || last.ended(); }, 60000));
  EXPECT_TRUE(last.idle);

  const Json prefs = preferencesIn(dir.path());
  const Json session = prefs.value(cash::CashDrawer::kSessionKey, Json::object());
  int lost = 0;
  for (const QString& key : said.closed)
    if (!kept.count(key)) {
      ++lost;
      ADD_FAILURE() << "cash-up lost: " << key.toStdString();
    }
  for (const auto& [shift, entries] : said.moved) {
    std::size_t held = 0;
    if (session.value("openedAt", Json()) == jr::ss(shift)) held = session.value("entries", Json::array()).size();
    for (const auto& [key, cashUp] : kept)
      if (key.startsWith(shift + "|")) held = std::max(held, cashUp.value("entries", Json::array()).size());
    if (held < entries) {
      ++lost;
      ADD_FAILURE() << "movements lost in the shift opened at " << shift.toStdString() << ": " << held << " of "
                    << entries;
    }
  }
  int duplicates = 0;
  for (const auto& [key, count] : received) duplicates += count - 1;
  std::cout << "kills: " << kills << " movements: " << said.moves << " cash-ups sent: " << kept.size()
            << " duplicates: " << duplicates << " lost: " << lost << std::endl;
  EXPECT_EQ(lost, 0);
  EXPECT_GE(kept.size(), said.closed.size());
  EXPECT_GT(said.moves, kills);
}
