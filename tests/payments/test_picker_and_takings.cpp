// The card-machine picker (remembered lists, fetching, sorting, failures, the answers) and the "taken" messages
// kept for a hub that is away.

#include "payments/terminal_picker.h"
#include "payments_env.h"

#include "lan/hub_day.h"
#include "lan/lan_hub.h"
#include "lan/lan_room.h"
#include "lan/scripted_cloud.h"

#include <QHostAddress>

#include "net/http_client.h"
#include "support/fake_http_server.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

class PickerTest : public PaymentsTest {
 protected:
  std::unique_ptr<TerminalPicker> picker(std::optional<QString> amount = QStringLiteral("£12.50")) {
    PickerDevice d;
    d.branch = [] { return QStringLiteral("main"); };
    d.terminalId = [this] { return current; };
    d.cloudBase = [this] { return cloud.baseUrl(); };
    d.headers = [] { return HttpHeaders{{"x-device-token", "tok"}}; };
    return std::make_unique<TerminalPicker>(TerminalPicker::Services{http, log(), memory, d}, amount);
  }
  static Json machine(const char* tpi, const char* status, const char* name = "", Json usedBy = Json::array()) {
    return Json{{"tpi", tpi}, {"status", status}, {"name", name}, {"usedBy", usedBy}};
  }
  QStringList order(const TerminalPicker& p) {
    QStringList out;
    for (const QVariant& m : p.machinesForScreens()) out << m.toMap().value(QStringLiteral("tpi")).toString();
    return out;
  }

  FakeHttpServer cloud;
  NetworkHttpClient http;
  CardMachines memory{prefs()};
  QString current = QStringLiteral(" t3 ");
};

}  // namespace

TEST_F(PickerTest, FetchesSortsAndRemembersWithoutStatuses) {
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/terminals"),
                ScriptedResponse::json(Json{{"ok", true},
                                            {"terminals", Json::array({machine("t1", "offline", "Bar"),
                                                                       machine("t2", "BUSY", "Till"),
                                                                       machine("T3", "OFFLINE"),
                                                                       machine("t4", "AVAILABLE", "", Json::array({"Ann", "Bob"})),
                                                                       machine("", "AVAILABLE", "no id"), 7})}}));
  auto p = picker();
  await(p->open());
  EXPECT_FALSE(p->loading());
  EXPECT_EQ(order(*p), (QStringList{"T3", "t4", "t2", "t1"}));
  const QVariantList shown = p->machinesForScreens();
  const QVariantMap first = shown[0].toMap();
  EXPECT_TRUE(first.value("current").toBool());
  EXPECT_FALSE(first.value("pickable").toBool());  // the current one, but off the network
  EXPECT_EQ(first.value("subtitle").toString(), QStringLiteral("used last"));  // titled by its id
  EXPECT_EQ(shown[1].toMap().value("title").toString(), QStringLiteral("Ann · Bob"));
  EXPECT_EQ(shown[2].toMap().value("chip").toString(), QStringLiteral("In use"));
  EXPECT_TRUE(logged(QStringLiteral("card machines listed")));
  p->pick(QStringLiteral("t1"));  // off the network: not picked
  EXPECT_FALSE(p->answeredYet());
  p->pick(QStringLiteral("t2"));
  EXPECT_EQ(p->answer().tpi, QStringLiteral("t2"));
  // Every reader of the answer gets the same machine, the sheet's own answer included.
  EXPECT_EQ(await(p->answerWhenGiven()).tpi, QStringLiteral("t2"));
  EXPECT_EQ(await(p->answerWhenGiven()).tpi, QStringLiteral("t2"));
  EXPECT_EQ(p->answer().tpi, QStringLiteral("t2"));

  // The next sheet opens from memory, without a request and without statuses.
  const int requests = cloud.requestCount();
  auto again = picker();
  await(again->open());
  EXPECT_EQ(cloud.requestCount(), requests);
  EXPECT_EQ(again->machinesForScreens()[1].toMap().value("chip").toString(), QString());
  // An empty list fetched is not remembered.
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/terminals"),
                ScriptedResponse::json(Json{{"ok", true}, {"terminals", Json::array()}}));
  await(again->load());
  EXPECT_TRUE(again->empty());
  EXPECT_TRUE(again->byHandOffered());
  EXPECT_EQ(memory.remembered(QStringLiteral("main"))->size(), 4);
}

// A sheet closed while its list loads: the list that comes is still told in the log and remembered for the branch.
TEST_F(PickerTest, AListThatComesAfterTheSheetWentIsStillRemembered) {
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/terminals"),
                ScriptedResponse::json(Json{{"ok", true}, {"terminals", Json::array({machine("t7", "AVAILABLE")})}}));
  auto p = picker();
  QCoro::Task<> loading = p->load();
  ASSERT_TRUE(p->loading());
  p.reset();
  EXPECT_THROW(await(std::move(loading)), OwnerGone);  // its wait ended with the sheet
  ASSERT_TRUE(memory.remembered(QStringLiteral("main")));
  EXPECT_EQ(memory.remembered(QStringLiteral("main"))->front().tpi, QStringLiteral("t7"));
  EXPECT_TRUE(logged(QStringLiteral("card machines listed")));
}

TEST_F(PickerTest, FailuresAndTheByHandWayOut) {
  struct Case {
    ScriptedResponse answer;
    QString message;
    bool retry;
  };
  const Case cases[] = {
      {ScriptedResponse::json(Json{{"message", "no Connect key for this branch"}}, 409),
       QStringLiteral("This branch has no card machines connected to Tavrin."), false},
      {ScriptedResponse::json(Json{{"message", "Not allowed"}}, 403), QStringLiteral("Not allowed"), true},
      {ScriptedResponse::json(Json::array(), 500), QStringLiteral("The card machines could not be listed (500)."), true},
      {ScriptedResponse::make(200, "<html>"), QStringLiteral("No connection. Check this phone's mobile data and try again."), true},
  };
  for (const Case& c : cases) {
    cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/terminals"), c.answer);
    auto p = picker();
    await(p->open());
    EXPECT_EQ(p->message(), c.message);
    EXPECT_EQ(p->canRetry(), c.retry);
    EXPECT_TRUE(p->byHandOffered());
    p->takeByHand();
    EXPECT_TRUE(p->answer().byHand);
  }
  // From the settings (no amount) there is no way by hand; closing answers the cancelled shape.
  auto settings = picker(std::nullopt);
  await(settings->open());
  EXPECT_FALSE(settings->byHandOffered());
  settings->takeByHand();
  EXPECT_FALSE(settings->answeredYet());
  settings->close();
  EXPECT_TRUE(settings->answer().cancelled);
  EXPECT_EQ(settings->title(), QStringLiteral("Card machines"));
}

TEST_F(PaymentsTest, TakenMessagesWaitForTheHubAcrossARestartAndGoInOrder) {
  {
    // Sent while the hub is away by a till that then stops.
    HubTakings before(&store(), registry, log(), HubTakingsOptions{50});
    before.send(Json{{"id", "a"}, {"amount", 1}});
    before.send(Json{{"id", "b"}, {"amount", 2}});
    EXPECT_EQ(before.waiting(), 2);
  }
  EXPECT_EQ(takings().waiting(), 2);
  connectHub();
  ASSERT_TRUE(waitUntil([this] { return taken().size() == 2; }));
  EXPECT_EQ(jr::textOr(taken()[0], {"id"}), QStringLiteral("a"));
  EXPECT_EQ(jr::textOr(taken()[1], {"id"}), QStringLiteral("b"));
  EXPECT_EQ(takings().waiting(), 0);
  takings().send(Json{{"id", "c"}});
  EXPECT_EQ(taken().size(), 2u);  // sent, not yet heard
  ASSERT_TRUE(waitUntil([this] { return taken().size() == 3; }));
}

TEST_F(PaymentsTest, KeptPaymentsThatCannotBeReadAreToldNotLeftOutSilently) {
  HubTakings kept(&store(), registry, log(), HubTakingsOptions{50});
  kept.send(Json{{"id", "a"}, {"amount", 1}});
  store().db().exec("ALTER TABLE queue RENAME TO queue_away");
  EXPECT_EQ(kept.waiting(), 0);
  EXPECT_TRUE(logged(QStringLiteral("the payments kept for the hub could not be read")));
  store().db().exec("ALTER TABLE queue_away RENAME TO queue");
  EXPECT_EQ(kept.waiting(), 1);
}

TEST_F(PaymentsTest, ATakenMessageIsKeptUntilTheHubShowsItAndOfferedAgainMeanwhile) {
  connectHub();
  hubBook.silent = true;
  {
    // Heard by the hub but never shown back: still kept when this till stops.
    HubTakings before(&store(), registry, log(), HubTakingsOptions{30});
    before.send(Json{{"id", "sale-1-cash1"}, {"at", "2026-03-02T23:30:00.000Z"}, {"amount", 4.5}});
    ASSERT_TRUE(waitUntil([this] { return hub.framesOf(0, QStringLiteral("taken")).size() >= 2; }));
    EXPECT_EQ(before.waiting(), 1);
    // It asked for the lists of the payment's local date and the day before.
    QStringList days;
    for (const Json& f : hub.framesOf(0, QStringLiteral("takingsGet"))) days << jr::textOr(f, {"day"});
    days.removeDuplicates();
    EXPECT_EQ(days, (QStringList{QStringLiteral("2026-03-02"), QStringLiteral("2026-03-03")}));
  }
  // The next start offers it again, and once the hub shows it, it is no longer kept.
  hubBook.silent = false;
  QStringList confirmed;
  QObject::connect(&takings(), &HubTakings::confirmed, [&confirmed](const QStringList& ids) { confirmed << ids; });
  EXPECT_EQ(takings().flush(), 1);
  ASSERT_TRUE(waitUntil([this] { return takings().waiting() == 0; }));
  EXPECT_EQ(confirmed, QStringList{QStringLiteral("sale-1-cash1")});
  ASSERT_EQ(taken().size(), 1u);  // one taking however often it was sent
}

// A till that runs the shop hub books its own payments in its hub's day, once, even while it also holds a link
// (here to another hub): the link is not where its own takings go.
TEST_F(PaymentsTest, TheHubTillsOwnPaymentsAreBookedInItsOwnHubsDayOnce) {
  ScriptedCloud cloud;
  lan::LanHub::Settings s;
  s.room.wsPort = 0;
  s.room.listenAddress = QHostAddress::LocalHost;
  s.room.beaconTargets = QStringList{};
  lan::LanHub own("Kebab Co", QString("b1"), QStringLiteral("key"), QDir(data.support()).filePath(QStringLiteral("room")),
                  [](const QString&) {}, [](const Json&, const QString&, const QString&) {}, nullptr, {}, cloud, clock,
                  &registry, s);
  await(own.start());
  connectHub();
  QStringList confirmed;
  QObject::connect(&takings(), &HubTakings::confirmed, [&confirmed](const QStringList& ids) { confirmed << ids; });
  const Json at = "2026-01-15T12:00:00.000Z";
  for (const char* id : {"sale-1-cash1", "sale-2-card1"}) takings().send(Json{{"id", id}, {"at", at}, {"amount", 2}});
  EXPECT_TRUE(takings().sendNow(Json{{"id", "sale-3-live1"}, {"at", at}, {"amount", 1}}));
  EXPECT_EQ(takings().flush(), 0);
  QStringList booked;
  const Json list = own.room()->day().takingsAnswer(QStringLiteral("2026-01-15"));
  for (const Json& t : *jr::field(list, "takings")) booked << jr::textOr(t, {"id"});
  booked.sort();
  EXPECT_EQ(booked, (QStringList{"sale-1-cash1", "sale-2-card1", "sale-3-live1"}));
  EXPECT_EQ(confirmed, (QStringList{"sale-1-cash1", "sale-2-card1"}));
  EXPECT_EQ(takings().waiting(), 0);
  EXPECT_TRUE(hub.framesOf(0, QStringLiteral("taken")).empty());

  // A hub standing by is not the shop's: what the till takes now goes to the acting hub over its link.
  own.setStandingBy(true);
  EXPECT_TRUE(takings().sendNow(Json{{"id", "sale-4-live2"}, {"at", at}, {"amount", 3}}));
  ASSERT_TRUE(waitUntil([&] { return taken().size() == 1; }));
  EXPECT_EQ(jr::textOr(taken()[0], {"id"}), "sale-4-live2");
  EXPECT_EQ(jr::field(own.room()->day().takingsAnswer(QStringLiteral("2026-01-15")), "takings")->size(), 3u);
  await(own.stop());
}
