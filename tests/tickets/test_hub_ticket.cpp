// Ticket drawing by the hub server, against a fake hub server on 127.0.0.1: the request, the answers the caller
// can use, and every refusal and failure, each ending in (not answered, no bytes) with one warning.
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "support/fake_http_server.h"
#include "support/held_port.h"
#include "printing/tickets/hub_ticket.h"
#include "support/test_env.h"
#include "ticket_support.h"

#include <QCoroTask>
#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::FakeHttpServer;
using tavrin::test::orderOf;
using tavrin::test::ScriptedResponse;

namespace {

// This order exercises the request mapping. The options named "no" and "note" are not ordinary
// choices, allergens sit on both the order and an item, and Tea leaves out station, seat, comment
// and options so that their defaults show up in the request.
const char* kOrder = R"({"orderNumber":"pos-1741165620000-K7Q2","orderType":"table","tableNumber":"12",
    "source":"pos","deviceName":"Front Till","takenBy":"Sam","createdAt":"2025-03-05T19:07:00",
    "pickupAt":"2025-03-05T19:30:00","comment":"no rush","customerDetails":{"name":"Ann","phone":"0770"},
    "totalAmount":12.5,"currency":"EUR","allergens":["Sesame"],
    "items":[{"name":"Burger","quantity":2,"subtotal":10,"station":"grill","seat":1,"comment":"Person 1",
              "allergens":["Gluten"],
              "selectedOptions":[{"optionName":"Bun","value":"Brioche"},{"optionName":"no","value":"Onion"},
                                 {"optionName":"note","value":"crispy"}]},
             {"name":"Tea","quantity":1,"subtotal":2.5}]})";

// The tests set device.hub after the HubTicket has been built, and the next draw() goes by the new
// value. A test can therefore change the address without building another object.
class HubTicketTest : public tavrin::test::DataTest {
 protected:
  void SetUp() override {
    // The clock stands three minutes after the 19:07 in kOrder, so an expected time shows whether
    // it came from the order or from the clock.
    clock.set(QDateTime(QDate(2025, 3, 5), QTime(19, 10)));
    device.hub = HubServerAddress{QStringLiteral("127.0.0.1"), server.port()};
  }

  // Blocks until the draw has ended, so the log and the server's requests can be read straight
  // afterwards. A test that must act while the request is still open has to hold the task itself.
  HubDrawn draw(const Order& order, int cols = 48, const QString& station = QStringLiteral("grill")) {
    return QCoro::waitFor(hub.draw(order, cols, station));
  }

  // The warnings and lines of the device log on "print", as "message | detail".
  QStringList printLog() const {
    // A line without a detail still gets the separator, so a warning with an empty detail reads
    // "message |  [warn]" with two spaces. The suffix lets one string comparison check the level
    // as well.
    QStringList out;
    for (const LogLine& line : devlog.lines())
      if (line.tag == QLatin1String("print"))
        out.push_back(line.message + QStringLiteral(" | ") + line.detail.value_or(QString()) +
                      (line.level == LogLevel::warn ? QStringLiteral(" [warn]") : QString()));
    return out;
  }

  DevLog& devlog = DataTest::log();
  Preferences& prefs = DataTest::prefs();
  FakeHttpServer server;
  FixedTicketDevice device;
  // Declared last because its initialiser takes devlog and device, and members are initialised in
  // declaration order. The bounds are milliseconds: 300 appears in the log as 0.3 s.
  HubTicket hub{devlog, clock, device, HubTicket::Bounds{300, 300, 300}};
};

// The bytes travel as Base64 text because a JSON string cannot carry arbitrary binary data.
ScriptedResponse okWith(const QByteArray& bytes) {
  return ScriptedResponse::json(Json{{"ok", true}, {"bytes", bytes.toBase64().toStdString()}});
}

}  // namespace

// Having no hub is a normal setting and not a failure, so the log stays empty, unlike for a hub
// that cannot be reached. A host of blanks counts as no hub even with a port beside it.
TEST_F(HubTicketTest, NoHubServerMeansNoRequest) {
  for (const std::optional<HubServerAddress>& none :
       {std::optional<HubServerAddress>{}, std::optional<HubServerAddress>{HubServerAddress{QStringLiteral("  "), 8790}}}) {
    device.hub = none;
    const HubDrawn d = draw(orderOf(kOrder));
    EXPECT_FALSE(d.answered);
    EXPECT_FALSE(d.bytes);
  }
  EXPECT_EQ(server.requestCount(), 0);
  EXPECT_TRUE(printLog().isEmpty());
}

TEST_F(HubTicketTest, SendsTheOrderAndTakesTheBytes) {
  // The length is given because the sixth byte is zero; without it the array would stop after the
  // first five bytes.
  const QByteArray ticket("\x1b@\x1d\x76\x30\x00 ticket \xff\x00", 15);
  server.respond("POST", "/api/ticket", okWith(ticket));
  const HubDrawn d = draw(orderOf(kOrder), 32, QStringLiteral("grill"));
  EXPECT_TRUE(d.answered);
  ASSERT_TRUE(d.bytes);
  EXPECT_EQ(*d.bytes, ticket);

  ASSERT_EQ(server.requestCount(), 1);
  const auto request = server.lastRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/ticket");
  EXPECT_EQ(request.header("content-type"), "application/json");
  // The expected body shows the mapping. The callout is the end of the order number, and the
  // order's allergens come before those of the items. The "no" option moves to removedLabels, the
  // note becomes a "✎ " label, and just Bun stays in selectedOptions. Tea gets station "kitchen",
  // seat 0, a null comment and empty lists.
  const Json expected = Json::parse(R"({"station":"grill","cols":32,"order":{
      "orderNumber":"pos-1741165620000-K7Q2","callout":"K7Q2","orderType":"table","comment":"no rush",
      "guest":"Ann","customerName":"Ann","phone":"0770","takenBy":"Sam","tableNumber":"12","from":"Front Till",
      "deviceName":"Front Till","source":"pos","at":"2025-03-05T19:07:00.000","createdAt":"2025-03-05T19:07:00.000",
      "pickupAt":"2025-03-05T19:30:00.000","allergens":["Sesame","Gluten"],"totalAmount":12.5,"currency":"EUR",
      "items":[{"name":"Burger","quantity":2,"subtotal":10.0,"station":"grill","seat":1,"comment":"Person 1",
                "allergens":["Gluten"],"removedLabels":["Onion"],"optionLabels":["Brioche","✎ crispy"],
                "selectedOptions":[{"optionName":"Bun","value":"Brioche"}]},
               {"name":"Tea","quantity":1,"subtotal":2.5,"station":"kitchen","seat":0,"comment":null,
                "allergens":[],"removedLabels":[],"optionLabels":[],"selectedOptions":[]}]}})");
  EXPECT_EQ(request.json(), expected);
  // Keys travel in the documented order.
  EXPECT_EQ(request.json().dump(), expected.dump());
  EXPECT_EQ(printLog(), QStringList{"the hub drew the ticket | 15 bytes, grill, 32 cols"});
}

TEST_F(HubTicketTest, MissingValuesTravelAsNull) {
  // This answer only lets the draw finish; the test looks at what was sent and ignores the result.
  server.respond("POST", "/api/ticket", ScriptedResponse::json(Json{{"ok", true}}));
  draw(orderOf(R"({"orderNumber":"7","source":"kiosk","items":[]})"));
  const Json order = server.lastRequest().json()["order"];
  // Without a device name, "from" falls back to the source. In the full order above it was "Front
  // Till", although a source was given there too.
  EXPECT_EQ(order["from"], "kiosk");
  EXPECT_TRUE(order["deviceName"].is_null());
  EXPECT_TRUE(order["comment"].is_null());
  EXPECT_TRUE(order["takenBy"].is_null());
  EXPECT_TRUE(order["tableNumber"].is_null());
  EXPECT_TRUE(order["pickupAt"].is_null());
  // The guest's name and phone are the exceptions here: when missing they travel as empty text and
  // not as null.
  EXPECT_EQ(order["guest"], "");
  EXPECT_EQ(order["phone"], "");
  // No creation time: now stands in for both.
  EXPECT_EQ(order["at"], "2025-03-05T19:10:00.000");
  EXPECT_EQ(order["createdAt"], "2025-03-05T19:10:00.000");
}

TEST_F(HubTicketTest, AnswersTheCallerCanUse) {
  struct Case {
    const char* name;
    QByteArray body;
    bool answered;
    // No value and an empty array are different results: the first means the hub had nothing for
    // this station, the second that it sent a ticket of zero bytes. Both count as answered.
    std::optional<QByteArray> bytes;
  };
  // "AAEC" is Base64 for the bytes 0, 1 and 2. The expected array needs its explicit length of 3,
  // since it starts with a zero byte.
  const Case cases[] = {
      {"NothingForTheStation", R"({"ok":true})", true, std::nullopt},
      {"NullBytes", R"({"ok":true,"bytes":null})", true, std::nullopt},
      {"EmptyBytes", R"({"ok":true,"bytes":""})", true, QByteArray()},
      {"BytesAndMore", R"({"ok":true,"bytes":"AAEC","message":"fine","extra":[1]})", true,
       QByteArray("\x00\x01\x02", 3)},
  };
  for (const Case& c : cases) {
    server.clearScripts();
    server.respond("POST", "/api/ticket", ScriptedResponse::make(200, c.body, "application/json"));
    const HubDrawn d = draw(orderOf(kOrder));
    EXPECT_EQ(d.answered, c.answered) << c.name;
    EXPECT_EQ(d.bytes, c.bytes) << c.name;
  }
}

// The log tells two kinds of failure apart. "Would not draw" covers a status other than 200 or
// JSON without a true "ok"; "could not reach" covers a body that is not JSON or bytes that cannot
// be decoded.
TEST_F(HubTicketTest, RefusalsAndBadBodies) {
  struct Case {
    const char* name;
    ScriptedResponse answer;
    const char* log;
  };
  // The first two bodies would be usable with status 200, so it is the status alone that refuses
  // them. A redirect is reported as HTTP 302 and not followed, and "ok" must be the boolean true,
  // not the text "true". JSON that is no object is logged whole, as it has no message to quote.
  const Case cases[] = {
      {"ServiceUnavailable", ScriptedResponse::make(503, R"({"ok":true,"bytes":"AAEC"})", "application/json"),
       "the hub would not draw the ticket | HTTP 503 [warn]"},
      {"Created", ScriptedResponse::make(201, R"({"ok":true,"bytes":"AAEC"})", "application/json"),
       "the hub would not draw the ticket | HTTP 201 [warn]"},
      {"Redirect", ScriptedResponse::make(302, "").header("location", "http://127.0.0.1:1/api/ticket"),
       "the hub would not draw the ticket | HTTP 302 [warn]"},
      {"OkAsText", ScriptedResponse::make(200, R"({"ok":"true","bytes":"AAEC","message":"odd"})"),
       "the hub would not draw the ticket | odd [warn]"},
      {"NotOk", ScriptedResponse::make(200, R"({"ok":false,"message":"no printer design"})"),
       "the hub would not draw the ticket | no printer design [warn]"},
      {"NotOkNoMessage", ScriptedResponse::make(200, R"({"bytes":"AAEC"})"), "the hub would not draw the ticket |  [warn]"},
      {"NotAnObject", ScriptedResponse::make(200, R"(["ok", true])"),
       "the hub would not draw the ticket | [\"ok\", true] [warn]"},
      {"NotJson", ScriptedResponse::make(200, "<html>busy</html>"),
       "could not reach the hub to draw the ticket | the answer is not JSON [warn]"},
      {"EmptyBody", ScriptedResponse::make(200, ""),
       "could not reach the hub to draw the ticket | the answer is not JSON [warn]"},
      {"BadBase64", ScriptedResponse::make(200, R"({"ok":true,"bytes":"AA*C=="})"),
       "could not reach the hub to draw the ticket | the ticket bytes are not Base64 [warn]"},
      {"BytesNotText", ScriptedResponse::make(200, R"({"ok":true,"bytes":[27,64]})"),
       "could not reach the hub to draw the ticket | the ticket bytes are not text [warn]"},
  };
  for (const Case& c : cases) {
    server.clearScripts();
    devlog.clear();
    server.respond("POST", "/api/ticket", c.answer);
    const HubDrawn d = draw(orderOf(kOrder));
    EXPECT_FALSE(d.answered) << c.name;
    EXPECT_FALSE(d.bytes) << c.name;
    // Comparing the whole list also proves that there is exactly one warning, which is why the log
    // is cleared before each case.
    EXPECT_EQ(printLog(), QStringList{QString::fromUtf8(c.log)}) << c.name;
  }
}

TEST_F(HubTicketTest, SlowAnswersAreGivenUpWithinTheirBounds) {
  // A response that comes after its bound.
  server.respond("POST", "/api/ticket", okWith("late").delay(1500));
  // Given up at its bound: the log names the bound, and the late answer is not taken.
  HubDrawn d = draw(orderOf(kOrder));
  EXPECT_FALSE(d.answered);
  // The server's port is known only at run time, so the expected address is put together here.
  const QString address = QStringLiteral("127.0.0.1:") + QString::number(server.port());
  EXPECT_EQ(printLog(), QStringList{"could not reach the hub to draw the ticket | no answer from " + address +
                                    " within 0.3 s [warn]"});

  // Headers that come, and a body that never ends.
  server.clearScripts();
  devlog.clear();
  // The headers arrive, so the draw gets past waiting for an answer and runs into the bound on
  // finishing it. The different wording in the log shows which of the two waits ended.
  server.respond("POST", "/api/ticket", ScriptedResponse::eventStream());
  d = draw(orderOf(kOrder));
  EXPECT_FALSE(d.answered);
  EXPECT_EQ(printLog(), QStringList{"could not reach the hub to draw the ticket | the answer from " + address +
                                    " did not finish within 0.3 s [warn]"});
}

TEST_F(HubTicketTest, NobodyListening) {
  const test::HeldPort closed;
  // The test means something only while the port is really held; otherwise another program could
  // be listening on it.
  ASSERT_TRUE(closed.held());
  device.hub = HubServerAddress{QStringLiteral("127.0.0.1"), closed.port()};
  const HubDrawn d = draw(orderOf(kOrder));
  EXPECT_FALSE(d.answered);
  const QStringList lines = printLog();
  ASSERT_EQ(lines.size(), 1);
  // Only the start is compared, because the rest is the connection error and its wording is not
  // fixed here.
  EXPECT_TRUE(lines[0].startsWith("could not reach the hub to draw the ticket | ")) << lines[0].toStdString();
}

// A host setting must be a bare host. A path with a query, a blank inside the name or a port of
// its own ends in one warning, and the server sees no request. This differs from a blank host,
// which gives no warning.
TEST_F(HubTicketTest, AHostThatIsNotAHostIsNotDialled) {
  for (const char* host : {"127.0.0.1/evil?x=", "exa mple", "127.0.0.1:9"}) {
    devlog.clear();
    device.hub = HubServerAddress{QString::fromUtf8(host), server.port()};
    const HubDrawn d = draw(orderOf(kOrder));
    EXPECT_FALSE(d.answered) << host;
    ASSERT_EQ(printLog().size(), 1) << host;
    EXPECT_TRUE(printLog()[0].startsWith("could not reach the hub to draw the ticket")) << host;
  }
  EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(HubTicketTest, TheHubObjectMayGoAwayWhileAsking) {
  // Created with new so that the test can destroy it in mid-request. The middle bound is raised to
  // 2000 ms, well above the 400 ms delay of the answer.
  auto* doomed = new HubTicket(devlog, clock, device, HubTicket::Bounds{300, 2000, 300});
  server.respond("POST", "/api/ticket", okWith("late").delay(400));
  QCoro::Task<HubDrawn> task = doomed->draw(orderOf(kOrder), 48, QStringLiteral("grill"));
  // Waiting for the request to arrive makes sure the draw is suspended in the middle of its work
  // when the object is deleted, and not still before sending.
  ASSERT_TRUE(server.waitForRequests(1));
  delete doomed;
  // The task outlives its HubTicket and must still finish, with "not answered", without touching
  // the deleted object.
  const HubDrawn d = QCoro::waitFor(std::move(task));
  EXPECT_FALSE(d.answered);
}
