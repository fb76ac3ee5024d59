// The Cold tab's state against the fake sensor service and a fake clock: what the tab shows for each kind of
// answer, the order and the banner, the ages, failures that keep what is shown, overlapping reads (the latest
// started wins), a tab that went, and answers that are large or odd.
#include "diagnostics_env.h"

#include "roles/terminal/diagnostics/cold_checks_state.h"
#include "roles/terminal/diagnostics/cold_sensor_model.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString kSensors = QStringLiteral("/api/device/sensors");

// The fake clock starts at noon on that day, so by default a reading is five minutes old. A null
// state leaves the key out altogether instead of sending an empty one.
Json sensor(const char* name, const char* state, double temperature, const char* at = "2026-03-02T11:55:00") {
  Json s{{"mac", std::string("aa:bb:") + name}, {"name", name}, {"temperature", temperature}, {"at", at}};
  if (state) s["state"] = state;
  return s;
}

class ColdChecks : public DiagnosticsTest {
 protected:
  // The short interval has to be set before open() hands the options on; with it, ages follow a
  // moved clock within a short wait. The tab does not count as shown yet: that takes show().
  void openTab() {
    options.agesEveryMs = 20;
    open();
    state = std::make_unique<ColdChecksState>(*diagnostics);
  }
  // Stays in force for later reads until it is replaced, unlike cloud.queue(), which serves a
  // single one.
  void answer(const Json& body, int status = 200) {
    cloud.respond("GET", kSensors, ScriptedResponse::json(body, status));
  }
  // Opens the tab and waits for its first read to end.
  void show() {
    state->opened();
    ColdChecksState* s = state.get();
    ASSERT_TRUE(waitUntil([s] { return !s->waiting(); }));
  }
  // In the order of the model's rows, so it checks sorting as well as content.
  QStringList names() const {
    QStringList out;
    for (const auto& s : state->sensors().sensors()) out << s.name;
    return out;
  }
  QVariant role(int row, ColdSensorModel::Role r) const {
    return state->sensors().data(state->sensors().index(row), r);
  }

  // Declared in the derived fixture, so it is destroyed before the diagnostics it works on.
  std::unique_ptr<ColdChecksState> state;
};

// A configured value of false wins over both an error and a list of sensors in the same answer.
TEST_F(ColdChecks, NoSensorKeyWhateverElseTheAnswerHolds) {
  openTab();
  answer(Json{{"configured", false}, {"error", "ignored"}, {"sensors", Json::array({sensor("A", "ok", 3)})}});
  show();
  EXPECT_EQ(state->view(), "noKey");
}

// The same error is sent twice. With an empty list it takes over the view; with one sensor the
// tiles show, and the banner speaks for that sensor alone.
TEST_F(ColdChecks, AnErrorShowsOnlyWithoutSensors) {
  openTab();
  answer(Json{{"error", "The sensor service is down"}, {"sensors", Json::array()}});
  show();
  EXPECT_EQ(state->view(), "error");
  EXPECT_EQ(state->error(), "The sensor service is down");
  answer(Json{{"error", "The sensor service is down"}, {"sensors", Json::array({sensor("A", "ok", 3)})}});
  await(state->loadNow());
  EXPECT_EQ(state->view(), "tiles");
  EXPECT_EQ(state->banner(), "Everything is within range.");
  EXPECT_TRUE(state->allFine());
}

// Out of range comes first, then not reporting, then fine. The sensors are sent in another order,
// and Attic would lead if names alone decided. The banner counts the first two groups: Bar and
// Walk-in make 2, Attic makes 1.
TEST_F(ColdChecks, TheOrderTheBannerAndWhatEachTileSays) {
  openTab();
  Json silent = sensor("Attic", nullptr, 4);
  // sensor() always writes a temperature, so it is taken out again. With no state either, the tile
  // has nothing to judge by and shows "unknown" with a dash.
  silent.erase("temperature");
  // Shown with one decimal, so 3.04 reads "3.0°".
  Json chiller = sensor("chiller", "ok", 3.04);
  chiller["kind"] = "chiller";
  chiller["history"] = Json::array({3.0, 3.0, 3.0});
  Json freezer = sensor("Walk-in", "warn", -11.5, "2026-03-02T11:31:00");
  freezer["kind"] = "freezer";
  freezer["battery"] = 12;
  answer(Json{{"sensors", Json::array({chiller, freezer, silent, sensor("Bar", "warn", 9, "2026-03-02T11:30:00")})}});
  show();
  EXPECT_EQ(names(), (QStringList{"Bar", "Walk-in", "Attic", "chiller"}));
  EXPECT_EQ(state->banner(), "2 boxes are out of range · 1 not reporting");
  EXPECT_FALSE(state->allFine());
  EXPECT_EQ(state->readAgo(), "read just now");
  // Bar: 30 minutes old, so stale; Walk-in: 29 minutes, not yet.
  EXPECT_EQ(role(0, ColdSensorModel::AgoRole).toString(), "30 min ago");
  EXPECT_TRUE(role(0, ColdSensorModel::StaleRole).toBool());
  EXPECT_EQ(role(1, ColdSensorModel::AgoRole).toString(), "29 min ago");
  EXPECT_FALSE(role(1, ColdSensorModel::StaleRole).toBool());
  EXPECT_TRUE(role(1, ColdSensorModel::LowBatteryRole).toBool());
  EXPECT_EQ(role(1, ColdSensorModel::NoteRole).toString(), "should be −15° or colder");
  EXPECT_EQ(role(2, ColdSensorModel::LevelRole).toString(), "unknown");
  EXPECT_EQ(role(2, ColdSensorModel::NoteRole).toString(), "no reading");
  EXPECT_EQ(role(2, ColdSensorModel::TempRole).toString(), "—");
  EXPECT_EQ(role(3, ColdSensorModel::LevelRole).toString(), "ok");
  EXPECT_EQ(role(3, ColdSensorModel::TempRole).toString(), "3.0°");
  EXPECT_EQ(role(3, ColdSensorModel::NoteRole).toString(), "should be 1° to 5°");
  // The limit is the upper end of the range named in the note, 1° to 5°.
  EXPECT_EQ(role(3, ColdSensorModel::LimitRole).toDouble(), 5);
  EXPECT_EQ(role(3, ColdSensorModel::HistoryRole).value<QList<qreal>>(), (QList<qreal>{3.0, 3.0, 3.0}));

  // The ages move on with the clock.
  clock.advance(26 * 3600 * 1000LL);
  ASSERT_TRUE(waitUntil([&] { return role(0, ColdSensorModel::AgoRole).toString() == "yesterday"; }));
  EXPECT_EQ(state->readAgo(), "read yesterday");
}

// The clock moves once, before the failures. If any of the five counted as a good read, the age
// would fall back to "just now" instead of staying at 10 minutes.
TEST_F(ColdChecks, AFailedReadKeepsTheSensorsAndTheTimeOfTheLastGoodOne) {
  openTab();
  answer(Json{{"sensors", Json::array({sensor("A", "ok", 3)})}});
  show();
  clock.advance(10 * 60 * 1000);
  // Only a failed status puts its number in the text. A 200 whose body cannot be used gets the
  // general message: a sensor holding just a humidity, an array at the top, a text in place of the
  // list, or HTML.
  const std::pair<ScriptedResponse, QString> failures[] = {
      {ScriptedResponse::make(503), "Could not read the sensors (503)."},
      {ScriptedResponse::json(Json{{"sensors", Json::array({Json{{"humidity", "40%"}}})}}), "Could not reach the sensors."},
      {ScriptedResponse::json(Json::array()), "Could not reach the sensors."},
      {ScriptedResponse::json(Json{{"sensors", "none"}}), "Could not reach the sensors."},
      {ScriptedResponse::text("<html>"), "Could not reach the sensors."},
  };
  for (const auto& [failure, text] : failures) {
    cloud.respond("GET", kSensors, failure);
    await(state->loadNow());
    EXPECT_EQ(state->error(), text);
    EXPECT_EQ(names(), QStringList{"A"});
    EXPECT_EQ(state->view(), "tiles");
    EXPECT_EQ(state->readAgo(), "read 10 min ago");
  }
}

// One of the failures from the test above, but with nothing shown before it: there are no tiles to
// keep and no good read to date, so the error fills the tab and the age is empty.
TEST_F(ColdChecks, AFailedFirstReadShowsItsError) {
  openTab();
  cloud.respond("GET", kSensors, ScriptedResponse::json(Json{{"sensors", Json::array({Json{{"humidity", "40%"}}})}}));
  show();
  EXPECT_EQ(state->view(), "error");
  EXPECT_EQ(state->error(), "Could not reach the sensors.");
  EXPECT_EQ(state->readAgo(), "");
}

TEST_F(ColdChecks, ASlowReadOvertakenByARefreshDoesNotReplaceTheNewerSensors) {
  openTab();
  answer(Json{{"sensors", Json::array({sensor("Start", "ok", 3)})}});
  show();
  // The next read is answered slowly with what was there before; the refresh after it, at once with what is new.
  cloud.queue("GET", kSensors, ScriptedResponse::json(Json{{"sensors", Json::array({sensor("Old", "ok", 3)})}}).delay(400));
  answer(Json{{"sensors", Json::array({sensor("New", "warn", 8)})}});
  const auto reads = [&] { return cloud.requestsTo("GET", kSensors).size(); };
  const qsizetype before = reads();
  QCoro::Task<> slow = state->loadNow();
  // Waits until the slow request has reached the cloud. Without this the refresh might get there
  // first and take the queued answer meant for the slow read.
  ASSERT_TRUE(waitUntil([&] { return reads() == before + 1; }));
  QCoro::Task<> refresh = state->loadNow();
  // The refresh gets its answer at once, while the slow one is held back for 400 ms, so the read
  // that started later ends first.
  await(std::move(refresh));
  EXPECT_EQ(names(), QStringList{"New"});
  // The slow answer comes in after the refresh: it changes nothing.
  await(std::move(slow));
  EXPECT_EQ(names(), QStringList{"New"});
  EXPECT_EQ(state->banner(), "1 box is out of range");
}

TEST_F(ColdChecks, OnlyWithATokenOnlyTheTokenAndOnlyWhileTheTabIsShown) {
  openTab();
  answer(Json{{"sensors", Json::array({sensor("A", "ok", 3)})}});
  // loadNow() by itself does not make a request; the tab has to be opened first.
  await(state->loadNow());  // not shown yet: nothing is read
  EXPECT_TRUE(cloud.requestsTo("GET", kSensors).isEmpty());
  show();
  const RecordedRequest read = cloud.requestsTo("GET", kSensors).first();
  EXPECT_EQ(read.header("x-device-token"), kTillToken.toUtf8());
  // The token is the only one of these two headers sent with this read.
  EXPECT_FALSE(read.hasHeader("x-device-platform"));
  // The tab went: a read that ends after that changes nothing.
  answer(Json{{"sensors", Json::array({sensor("B", "ok", 3)})}});
  state->closed();
  await(state->loadNow());
  EXPECT_EQ(names(), QStringList{"A"});
  // Still the one request from show(): after closed() the read is not even sent, so sensor B never
  // arrives.
  EXPECT_EQ(cloud.requestsTo("GET", kSensors).size(), 1);

  // Unpaired: nothing is asked.
  await(session->unpair());
  // The tab is opened again, so that the missing pairing is the only thing left to hold the read
  // back.
  state->opened();
  await(state->loadNow());
  EXPECT_EQ(cloud.requestsTo("GET", kSensors).size(), 1);
}

// Even numbers are out of range, which gives the banner its 2500. The two odd times sit on S0 and
// S2, both in that half.
TEST_F(ColdChecks, FiveThousandSensorsAndOddTimes) {
  openTab();
  Json list = Json::array();
  for (int i = 0; i < 5000; ++i) {
    // The temporary string lives until the end of this statement, long enough for sensor() to copy
    // the name.
    Json s = sensor(("S" + std::to_string(i)).c_str(), i % 2 ? "ok" : "warn", 3);
    s["history"] = Json::array({3.0, 4.0});
    if (i == 0) s["at"] = "not a time";
    if (i == 2) s["at"] = "2026-03-02T13:00:00";  // an hour from now
    list.push_back(s);
  }
  answer(Json{{"sensors", list}});
  show();
  ASSERT_EQ(state->sensors().count(), 5000);
  EXPECT_EQ(state->banner(), "2500 boxes are out of range");
  EXPECT_EQ(names().first(), "S0");
  EXPECT_FALSE(role(0, ColdSensorModel::HasTimeRole).toBool());
  // A time that cannot be read counts as stale, so the tile does not pass for a fresh one.
  EXPECT_TRUE(role(0, ColdSensorModel::StaleRole).toBool());
  // Looked up by name, because the row depends on how the model sorts. A reading dated an hour
  // ahead shows "just now" and not a negative age.
  const int future = int(names().indexOf("S2"));
  EXPECT_EQ(role(future, ColdSensorModel::AgoRole).toString(), "just now");
}

}  // namespace
