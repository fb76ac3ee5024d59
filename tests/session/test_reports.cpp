// The two reports sent on behalf of other subsystems: kitchen prints (best effort) and cash-ups (every failure
// reported), both to the write base, which is the hub server whenever one is known.

#include "session/session_keys.h"
#include "session_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The fixture pairs a device and then counts and inspects the requests its reports make.
class Reports : public SessionTest {
 protected:
  DeviceSession& paired(const Json& profile = tillProfile()) {
    DeviceSession& s = loaded();
    pairWith(profile);
    // What the pairing started (branch key, branding, designs, the profile refresh) has been answered.
    EXPECT_TRUE(waitUntil([&] { return http.network().underWay() == 0; }));
    // Cleared only once the pairing's requests have all been answered; one arriving later would
    // upset the exact request counts below.
    cloud.clearRequests();
    return s;
  }
};

TEST_F(Reports, PrintReportTellsTheOfficeWhatPrintedHere) {
  DeviceSession& s = paired();
  await(s.reportOrderPrint(QStringLiteral("pos-1700000000000-abc"), QStringLiteral("kitchen"),
                           QStringLiteral("printed"), QStringLiteral("local")));
  ASSERT_EQ(cloud.requestCount(), 1);
  RecordedRequest r = cloud.lastRequest();
  EXPECT_EQ(r.method, QStringLiteral("POST"));
  EXPECT_EQ(r.path, QStringLiteral("/api/device/orders/pos-1700000000000-abc/print"));
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(r.header("x-device-token"), kToken.toUtf8());
  // The raw body is compared, so the key order counts, and a missing error is sent as null and not
  // left out.
  EXPECT_EQ(r.body, R"({"station":"kitchen","status":"printed","printer":"local","error":null})");

  // A slash would split the path, a question mark would start a query and a hash would start a
  // fragment, so all three are percent-encoded in the id.
  await(s.reportOrderPrint(QStringLiteral("a/b?c#d"), QStringLiteral("bar"), QStringLiteral("failed"),
                           std::nullopt, QStringLiteral("Printer offline")));
  r = cloud.lastRequest();
  EXPECT_EQ(r.path, QStringLiteral("/api/device/orders/a%2Fb%3Fc%23d/print"));  // the id stays one segment
  EXPECT_EQ(r.body, R"({"station":"bar","status":"failed","printer":null,"error":"Printer offline"})");

  await(s.reportOrderPrint(QString(), QStringLiteral("bar"), QStringLiteral("printed")));
  EXPECT_EQ(cloud.requestCount(), 2);  // an empty id sends nothing

  // Refusals and silence are ignored.
  cloud.respond("POST", "/api/device/orders/x/print", ScriptedResponse::make(500));
  // There is nothing to check afterwards: the test passes as long as no exception leaves the call,
  // for the 500 here and for the unreachable server below.
  await(s.reportOrderPrint(QStringLiteral("x"), QStringLiteral("bar"), QStringLiteral("printed")));
  s.settings().setServer(QStringLiteral("http://127.0.0.1:1"));
  await(s.reportOrderPrint(QStringLiteral("y"), QStringLiteral("bar"), QStringLiteral("printed")));
}

// The two reports differ when the device is not paired: the print report returns without sending
// anything, while the cash-up fails with a message for the caller.
TEST_F(Reports, UnpairedDeviceReportsNothing) {
  DeviceSession& s = loaded();
  await(s.reportOrderPrint(QStringLiteral("o-1"), QStringLiteral("bar"), QStringLiteral("printed")));
  EXPECT_EQ(cloud.requestCount(), 0);
  EXPECT_EQ(failureText(s.postCashSession(Json::object())), "this till is not paired");
}

TEST_F(Reports, CashUpIsPostedUnchangedAndEveryRefusalReported) {
  DeviceSession& s = paired();
  // The keys are deliberately out of alphabetical order, to show that the record is sent in the
  // order it was given.
  const Json record = Json::parse(R"({"openedAt": "2026-03-02T08:00:00", "float": 100.0, "counted": 412.35,
                                      "zeta": 1, "alpha": [2, 1]})");
  // Queued answers are used one after another, so the three posts get 201, 204 and 409 in turn.
  cloud.queue("POST", "/api/device/cash-session", ScriptedResponse::make(201));
  cloud.queue("POST", "/api/device/cash-session", ScriptedResponse::make(204));
  cloud.queue("POST", "/api/device/cash-session", ScriptedResponse::json({{"message", "duplicate"}}, 409));

  await(s.postCashSession(record));
  RecordedRequest r = cloud.lastRequest();
  EXPECT_EQ(r.path, QStringLiteral("/api/device/cash-session"));
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(r.body, QByteArray::fromStdString(record.dump()));
  // Comparing with dump() would also pass if the Json type sorted its keys, because both sides
  // would be sorted alike; this check catches that.
  EXPECT_EQ(r.body.indexOf("zeta") < r.body.indexOf("alpha"), true);
  const auto sent = logLine(QStringLiteral("cash-up sent to the office"));
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->tag, QStringLiteral("till"));

  await(s.postCashSession(record));
  EXPECT_EQ(failureText(s.postCashSession(record)), "the office refused the cash-up (409)");
  // Still two after the third post: 201 and 204 both count as sent, and the refusal logs no
  // success.
  EXPECT_EQ(logCount(QStringLiteral("cash-up sent to the office")), 2);

  s.settings().setServer(QStringLiteral("http://127.0.0.1:1"));
  // With no server to answer, the transport error itself reaches the caller, unlike a refusal,
  // which is reported with its status.
  EXPECT_THROW(await(s.postCashSession(record)), HttpError);
}

// Reads and writes choose their server differently. A hub that is known but fails its health check
// is passed over for reads, which go to the cloud, yet both reports are still sent to it.
TEST_F(Reports, BothGoToTheHubServerWhileOneIsKnownEvenWhenItIsSilent) {
  FakeHttpServer hubServer;
  hubServer.respond("GET", "/healthz", ScriptedResponse::make(503));
  hubServer.respond("POST", "/api/device/cash-session", ScriptedResponse::make(200));
  Json p = tillProfile();
  p["hub"] = {{"host", "127.0.0.1"}, {"port", hubServer.port()}};
  DeviceSession& s = paired(p);
  clock.advance(300'000);
  await(s.hubLink().probeAndSwitch());
  // The rest depends on the hub being known but not live; with a live hub the test would not show
  // that the writes ignore its health.
  ASSERT_FALSE(s.hubLink().live());
  EXPECT_EQ(s.config().apiBase(), cloud.baseUrl());

  await(s.reportOrderPrint(QStringLiteral("o-1"), QStringLiteral("bar"), QStringLiteral("printed")));
  await(s.postCashSession(Json{{"id", 1}}));
  EXPECT_EQ(hubServer.requestsTo("POST", "/api/device/orders/o-1/print").size(), 1);
  EXPECT_EQ(hubServer.requestsTo("POST", "/api/device/cash-session").size(), 1);
  // The cash-up must go to one place only, with no second copy sent to the cloud.
  EXPECT_TRUE(cloud.requestsTo("POST", "/api/device/cash-session").isEmpty());
}

}  // namespace
