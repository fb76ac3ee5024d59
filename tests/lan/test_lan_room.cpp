// The hub's server with real WebSocket screens on 127.0.0.1: the status document, the welcome, the signed hello and
// its refusals, the mute time, closing and dropping, the room broadcast, the beacon and the limits on peers.

#include "room_fixture.h"

#include "lan/lan_menu.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUdpSocket>

#include <limits>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// A plain HTTP request on the hub's port; the whole answer.
QByteArray plainRequest(quint16 port, const QByteArray& request) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  if (!s.waitForConnected(2000)) return {};
  s.write(request);
  QByteArray answer;
  waitUntil(
      [&] {
        answer += s.readAll();
        return s.state() == QAbstractSocket::UnconnectedState;
      },
      3000);
  answer += s.readAll();
  return answer;
}

Json hello(const Json& welcome, const QString& key, const QString& branch, const QString& id, const QString& name) {
  const QString nonce = jr::textOr(welcome, {"nonce"});
  Json h = {{"type", "hello"}, {"id", id.toStdString()},         {"name", name.toStdString()},
            {"role", "pos"},   {"branch", branch.toStdString()}, {"nonce", nonce.toStdString()}};
  h["sig"] = lan::signature(key, branch, id, nonce).toStdString();
  return h;
}

TEST_F(RoomTest, PlainHttpGetsTheStatusDocumentByteForByte) {
  startRoom();
  joined("Till 2");
  joined("Kitchen");
  for (const char* id : {"o1", "o2", "o3"}) room().takeLocal(Json::object(), id);
  room().pushTab(Json{{"clientSessionId", "t1"}, {"tableNumber", "4"}});
  room().handMenu(Json{{"menuVersion", "12"}, {"menu", Json::object()}});
  for (const char* id : {"i1", "i2", "i3", "i4"}) room().markSoldOut(id, true);

  const QByteArray answer = plainRequest(room().port(), "GET / HTTP/1.1\r\nHost: hub\r\n\r\n");
  const qsizetype split = answer.indexOf("\r\n\r\n");
  ASSERT_GT(split, 0) << answer.toStdString();
  const QByteArray head = answer.left(split);
  EXPECT_TRUE(head.startsWith("HTTP/1.1 200 OK")) << head.toStdString();
  EXPECT_TRUE(head.toLower().contains("content-type: application/json"));
  EXPECT_EQ(answer.mid(split + 4),
            R"({"service":"tavrin-master","branch":"Main St","branchId":"b1","attached":2,"orders":3,"tables":1,)"
            R"("menuVersion":"12","soldOut":4})");
  // Any path and method gets it.
  EXPECT_TRUE(
      plainRequest(room().port(), "POST /api/x HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}").contains("tavrin-master"));
}

TEST_F(RoomTest, EachLinkIsWelcomedWithANonceOfItsOwn) {
  startRoom();
  room().markSoldOut("i9", true);
  auto& a = opened();
  auto& b = opened();
  const Json& w = a.welcome();
  EXPECT_EQ(w["role"], "client");
  EXPECT_EQ(w["branch"], "Main St");
  EXPECT_EQ(w["branchId"], "b1");
  EXPECT_EQ(w["wsPort"], room().port());
  EXPECT_EQ(w["disabledItems"], Json::array({"i9"}));
  const QString nonce = jr::textOr(w, {"nonce"});
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{24}$").match(nonce).hasMatch());
  EXPECT_NE(nonce, jr::textOr(b.welcome(), {"nonce"}));
}

TEST_F(RoomTest, AProvedHelloOnAHubWithoutTabsGetsOnlyTheOrderList) {
  startRoom();
  auto& c = opened();
  auto answer = c.hello(kKey, kBranchId, "dev-7", "Till 7");
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["type"], "orders");
  ASSERT_TRUE(c.settle());
  ASSERT_EQ(c.messages().size(), 2u);  // welcome, orders
  EXPECT_TRUE(logged("LAN: Till 7 joined — 1 attached")) << logText();
  const auto peers = room().peers();
  ASSERT_EQ(peers.size(), 1u);
  EXPECT_TRUE(peers[0].proved);
  EXPECT_EQ(peers[0].name, "Till 7");
  EXPECT_EQ(peers[0].address, "127.0.0.1");
}

TEST_F(RoomTest, AHelloWithTabsGetsTheOrdersThenTheTabs) {
  startRoom();
  room().pushTab(Json{{"clientSessionId", "t1"}, {"tableNumber", "4"}});
  auto& c = joined();
  ASSERT_TRUE(c.settle());
  ASSERT_EQ(c.messages().size(), 3u);
  EXPECT_EQ(c.messages()[1]["type"], "orders");
  EXPECT_EQ(c.messages()[2]["type"], "tabs");
}

// A hub standing by keeps this room's tabs and day book as its own: one that joins hears both, the tabs even when
// none are open (its own journal may still seat a table closed here); a screen hears the tabs only when some are
// open, and no day book.
TEST_F(RoomTest, AHubThatJoinsHearsTheTabsEvenNoneAndTheDayBookAScreenOnlyOpenTabs) {
  startRoom();
  bool known = false;
  room().day().handle("taken", Json{{"payment", {{"id", "sale-1-cash"}, {"amount", 12.5}, {"method", "cash"}}}},
                      "Till 2", known);
  ASSERT_TRUE(known);
  struct Case {
    const char* role;
    bool tabOpen;
    int tabsHeard;  // how many "tabs" messages, and how many tabs in the last
    int tabsInIt;
    int takingsHeard;
  };
  const Case cases[] = {
      {"hub", true, 1, 1, 1},
      {"pos", true, 1, 1, 0},
      {"hub", false, 1, 0, 1},
      {"pos", false, 0, 0, 0},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.role) + (k.tabOpen ? " with a table open" : " with none"));
    if (k.tabOpen)
      room().pushTab(Json{{"clientSessionId", "t1"}, {"tableNumber", "4"}, {"status", "open"}});
    else
      room().pushTab(Json{{"clientSessionId", "t1"}, {"tableNumber", "4"}, {"status", "closed"}, {"method", "cash"}});
    auto& c = opened();
    ++n;
    ASSERT_TRUE(c.hello(kKey, kBranchId, QStringLiteral("dev-%1").arg(n), QStringLiteral("Back till %1").arg(n),
                        Json{{"role", k.role}}));
    ASSERT_TRUE(c.settle());
    const std::vector<Json> tabs = c.messagesOf("tabs");
    ASSERT_EQ(int(tabs.size()), k.tabsHeard);
    if (!tabs.empty()) {
      EXPECT_EQ(int(tabs.back()["tabs"].size()), k.tabsInIt);
    }
    const std::vector<Json> takings = c.messagesOf("takings");
    ASSERT_EQ(int(takings.size()), k.takingsHeard);
    if (!takings.empty()) {
      ASSERT_EQ(takings[0]["takings"].size(), 1u);
      EXPECT_EQ(takings[0]["takings"][0].value("id", ""), "sale-1-cash");
      EXPECT_FALSE(takings[0].contains("day"));
    }
  }
}

// A standby's word of what its own hub took and delivered is the standby's to keep: the acting hub takes it quietly.
TEST_F(RoomTest, AStandbysMirrorAndForwardedAreTakenQuietly) {
  startRoom();
  auto& c = opened();
  ASSERT_TRUE(c.hello(kKey, kBranchId, "dev-9", "Back till", Json{{"role", "hub"}, {"hub", true}}));
  for (const char* type : {"mirror", "forwarded"}) {
    SCOPED_TRACE(type);
    c.sendJson(Json{{"type", type}, {"clientOrderId", "pos-1"}, {"payload", {{"items", Json::array()}}}});
    ASSERT_TRUE(c.settle());
    EXPECT_FALSE(logged("a type this hub does not take")) << logText();
  }
  EXPECT_EQ(journalRows(), 0);
}

TEST_F(RoomTest, AHelloOfAnotherShopIsRefusedAndClosedWithTheReason) {
  startRoom();
  auto& c = opened();
  c.sendJson(hello(c.welcome(), kKey, "b2", "dev-1", "Till 2"));
  auto refused = c.waitFor("refused");
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["reason"], "wrong-branch");
  ASSERT_TRUE(c.waitClosed());
  EXPECT_EQ(c.closeCode(), 1000);
  EXPECT_EQ(c.closeReason(), "it belongs to b2 and dialled b1");
  EXPECT_TRUE(logged("dropped off — 0 attached · it belongs to b2 and dialled b1")) << logText();
}

TEST_F(RoomTest, AReasonLongerThan120IsCutInTheCloseFrameButLoggedWhole) {
  startRoom();
  auto& c = opened();
  const QString branch(150, u'z');
  c.sendJson(hello(c.welcome(), kKey, branch, "dev-1", "Till 2"));
  ASSERT_TRUE(c.waitClosed());
  const QString whole = "it belongs to " + branch + " and dialled b1";
  EXPECT_EQ(c.closeReason(), whole.left(120));
  EXPECT_TRUE(logged(whole));
}

// Hellos that do not prove: each is answered "not-on-roster" and closed.
TEST_F(RoomTest, HellosThatDoNotProveAreRefused) {
  struct Case {
    const char* what;
    std::function<Json(HubTestClient& self, HubTestClient& other)> hello;
    qint64 wait = 0;
  };
  const std::vector<Case> cases = {
      {"wrong key",
       [](HubTestClient& c, HubTestClient&) { return hello(c.welcome(), "other-key", kBranchId, "d", "T"); }},
      {"no signature",
       [](HubTestClient& c, HubTestClient&) {
         Json h = hello(c.welcome(), kKey, kBranchId, "d", "T");
         h.erase("sig");
         return h;
       }},
      {"signature for another device",
       [](HubTestClient& c, HubTestClient&) {
         Json h = hello(c.welcome(), kKey, kBranchId, "d", "T");
         h["id"] = "someone-else";
         return h;
       }},
      {"nonce of another link",
       [](HubTestClient&, HubTestClient& other) { return hello(other.welcome(), kKey, kBranchId, "d", "T"); }},
      {"61 s after the welcome",
       [](HubTestClient& c, HubTestClient&) { return hello(c.welcome(), kKey, kBranchId, "d", "T"); }, 61000},
      {"no branch and no proof",
       [](HubTestClient& c, HubTestClient&) {
         Json h = hello(c.welcome(), kKey, "", "d", "T");
         h.erase("branch");
         h.erase("sig");
         return h;
       }},
  };
  startRoom();
  for (const Case& k : cases) {
    auto& c = opened();
    auto& other = opened();
    if (k.wait) clock.advance(k.wait);
    c.sendJson(k.hello(c, other));
    auto refused = c.waitFor("refused");
    ASSERT_TRUE(refused) << k.what;
    EXPECT_EQ((*refused)["reason"], "not-on-roster") << k.what;
    EXPECT_TRUE(c.waitClosed()) << k.what;
    EXPECT_EQ(c.closeCode(), 1000) << k.what;
    EXPECT_EQ(c.countOf("orders"), 0) << k.what;
  }
}

TEST_F(RoomTest, AHelloWithoutABranchIsNotRefusedForItsBranchButMustProve) {
  startRoom();
  auto& c = opened();
  Json h = hello(c.welcome(), kKey, "", "dev-1", "Till 2");
  h.erase("branch");
  c.sendJson(h);
  EXPECT_TRUE(c.waitFor("orders"));
}

TEST_F(RoomTest, AHubWithoutABranchKeyAdmitsNobody) {
  startRoom(QString());
  auto& c = opened();
  c.sendJson(hello(c.welcome(), "", kBranchId, "dev-1", "Till 2"));
  auto refused = c.waitFor("refused");
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["reason"], "not-on-roster");
}

TEST_F(RoomTest, ASpentNonceDoesNotAdmitASecondLink) {
  startRoom();
  auto& a = opened();
  const Json proven = hello(a.welcome(), kKey, kBranchId, "dev-1", "Till 2");
  a.sendJson(proven);
  ASSERT_TRUE(a.waitFor("orders"));
  auto& b = opened();
  b.sendJson(proven);  // a replay of a's hello, nonce and signature
  auto refused = b.waitFor("refused");
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["reason"], "not-on-roster");
}

TEST_F(RoomTest, ASilentLinkIsClosedAtTheMuteTimeAndTheOthersHearOfIt) {
  settings.muteMs = 300;
  startRoom();
  auto& listener = joined();
  auto& silent = opened();
  ASSERT_TRUE(silent.waitClosed(2000));
  EXPECT_EQ(silent.closeReason(), "it opened a socket and never spoke");
  auto room = listener.waitFor("room");
  ASSERT_TRUE(room);
  EXPECT_EQ((*room)["attached"], 1);
  EXPECT_TRUE(listener.connected());
}

TEST_F(RoomTest, BeatsDoNotBuyALinkTimeOnlyAProvedHelloDoes) {
  settings.muteMs = 300;
  startRoom();
  auto& c = opened();
  c.sendJson(Json{{"type", "beat"}});
  EXPECT_TRUE(c.waitFor("beat"));  // answered before any hello
  c.sendJson(orderMessage("o1"));  // read in the order it came: before the next beat
  c.sendJson(Json{{"type", "beat"}});
  ASSERT_TRUE(c.waitClosed(2000));
  EXPECT_EQ(c.closeReason(), "it did not prove in time that it belongs to this shop");
  EXPECT_EQ(c.countOf("ack"), 0);
  EXPECT_EQ(journalRows(), 0);
  EXPECT_EQ(logCount("before it proved it belongs to this shop"), 1) << logText();
}

TEST_F(RoomTest, AnAdmittedLinkWithoutANameIsServedAndLoggedAtTheMuteTime) {
  settings.muteMs = 200;
  startRoom();
  auto& c = opened();
  c.sendJson(hello(c.welcome(), kKey, kBranchId, "dev-1", ""));
  ASSERT_TRUE(c.waitFor("orders"));
  ASSERT_TRUE(waitUntil([&] { return logged("said hello with no name"); }));  // the mute time has come
  ASSERT_TRUE(c.settle());  // a close at the mute time would have come before the answers
  EXPECT_TRUE(c.connected());
  EXPECT_TRUE(logged("LAN: 127.0.0.1 said hello with no name — serving it anyway.")) << logText();
}

TEST_F(RoomTest, ASecondHelloRenamesTheScreenAndSendsTheListAgain) {
  startRoom();
  auto& c = opened();
  c.sendJson(hello(c.welcome(), kKey, kBranchId, "dev-1", "Till 2"));
  ASSERT_TRUE(c.waitFor("orders"));
  c.sendJson(Json{{"type", "hello"}, {"id", "dev-1"}, {"name", "Bar"}, {"role", "kitchen"}, {"station", "grill"}});
  ASSERT_TRUE(c.waitFor("orders"));
  EXPECT_TRUE(logged("LAN: Bar joined — 1 attached"));
  const auto peers = room().peers();
  ASSERT_EQ(peers.size(), 1u);
  EXPECT_EQ(peers[0].name, "Bar");
  EXPECT_EQ(peers[0].detail(), "kitchen · GRILL");
}

TEST_F(RoomTest, StoppingClosesEveryLinkInTurn) {
  startRoom();
  auto& a = joined("A");
  auto& b = joined("B");
  auto& c = joined("C");
  stopRoom();
  for (auto* s : {&a, &b, &c}) {
    ASSERT_TRUE(s->waitClosed());
    EXPECT_EQ(s->closeCode(), 1000);
    EXPECT_EQ(s->closeReason(), "the room is shutting down");
  }
  EXPECT_TRUE(logged("A dropped off — 2 attached · the room is shutting down"));
  EXPECT_TRUE(logged("B dropped off — 1 attached · the room is shutting down"));
  EXPECT_TRUE(logged("C dropped off — 0 attached · the room is shutting down"));
}

TEST_F(RoomTest, APeerThatGoesAwayIsDroppedOnce) {
  startRoom();
  auto& a = joined("A");
  auto& b = joined("B");
  a.socket().abort();
  auto room = b.waitFor("room");
  ASSERT_TRUE(room);
  EXPECT_EQ((*room)["attached"], 1);
  ASSERT_TRUE(b.settle());
  EXPECT_EQ(logCount("A dropped off"), 1);
  EXPECT_EQ(this->room().attached(), 1);
}

TEST_F(RoomTest, TheBeaconAnnouncesTheHubEveryInterval) {
  QUdpSocket listener;
  ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
  settings.beaconTargets = QStringList{"127.0.0.1", "not an address"};
  settings.beaconPort = listener.localPort();
  settings.beaconIntervalMs = 50;
  startRoom();
  EXPECT_TRUE(logged("LAN: shouting on 127.0.0.1, not an address"));
  std::vector<QByteArray> got;
  waitUntil(
      [&] {
        while (listener.hasPendingDatagrams()) got.push_back(listener.receiveDatagram().data());
        return got.size() >= 3;
      },
      2000);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], QByteArray("ZIVUVAV|Main St|") + QByteArray::number(room().port()) + "|b1");
  EXPECT_EQ(got[2], got[0]);
}

TEST_F(RoomTest, ConnectionsBeyondTheCapAreTurnedAwayAndLogged) {
  settings.maxLinks = 2;
  startRoom();
  joined("A");
  joined("B");
  HubTestClient third(room().port());
  EXPECT_FALSE(third.open(1000));
  EXPECT_TRUE(logged("turned away 127.0.0.1 — 2 connections are open, the most this hub serves")) << logText();
  EXPECT_EQ(room().attached(), 2);
}

// A flood of connections from one address that never finish their request keeps neither the shop's screens nor
// another address out: that address has a few places, the rest are turned away at once (and told once).
TEST_F(RoomTest, AFloodFromOneAddressKeepsNoOtherAddressOut) {
  settings.maxPendingPerAddress = 4;
  startRoom();
  std::vector<std::unique_ptr<QTcpSocket>> flood;
  for (int i = 0; i < 12; ++i) {
    auto s = std::make_unique<QTcpSocket>();
    ASSERT_TRUE(s->bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    s->connectToHost(QHostAddress::LocalHost, room().port());
    s->write("GET / HTTP/1.1\r\nHost: hub\r\n");  // and never the rest
    flood.push_back(std::move(s));
  }
  auto turnedAway = [&] {
    int n = 0;
    for (auto& s : flood)
      if (s->state() == QAbstractSocket::UnconnectedState || s->readAll().startsWith("HTTP/1.1 503")) ++n;
    return n;
  };
  ASSERT_TRUE(waitUntil([&] { return turnedAway() >= 8; }));
  EXPECT_EQ(logCount("turned away 127.0.0.2"), 1) << logText();
  // A till from another address gets in while the flood holds its places.
  auto& till = joined("Till 9");
  EXPECT_TRUE(till.connected());
  ASSERT_TRUE(till.settle());
  EXPECT_EQ(room().peers().size(), 1u);
}

// A screen that reads slowly is owed only the newest list: what waits in its socket stays about one list, however
// many lists were made meanwhile.
TEST_F(RoomTest, ASlowReaderIsOwedOnlyTheNewestList) {
  settings.ordersEveryMs = 0;
  // A screen this slow could not answer a ping in time on a loaded machine, and the room would drop it: the pings
  // are left out of this test, and the room's end of the link is watched, not held.
  settings.pingIntervalMs = std::numeric_limits<int>::max();
  startRoom();
  auto& slow = joined("Slow");
  slow.socket().setReadBufferSize(1);  // from now on it takes a byte at a time
  ASSERT_EQ(room().sockets().size(), 1);
  const QPointer<QWebSocket> link = room().sockets().first();
  qint64 most = 0;
  for (int i = 0; i < 150; ++i) {
    room().takeLocal(Json{{"note", std::string(2000, 'n')}}, QString("big-%1").arg(i));
    ASSERT_TRUE(nextTurn());
    ASSERT_TRUE(nextTurn());
    ASSERT_TRUE(link && room().sockets().contains(link.data())) << "the slow screen was dropped: " << logText();
    most = std::max(most, link->bytesToWrite());
  }
  const qint64 list = qint64(room().everything().dump().size());  // about the last list's size
  EXPECT_LE(most, 1024 * 1024 + 2 * list) << "lists kept for a slow screen pile up";
}

TEST_F(RoomTest, AFrameLargerThanTheCapClosesTheLinkAndIsLogged) {
  settings.frame.maxBytes = 4096;
  startRoom();
  auto& c = joined();
  Json big = orderMessage("big", Json{{"note", std::string(10000, 'x')}});
  c.sendJson(big);
  ASSERT_TRUE(c.waitClosed());
  EXPECT_EQ(c.closeCode(), 1009);
  EXPECT_TRUE(logged("Till 2 sent a frame larger than this hub takes")) << logText();
  EXPECT_EQ(journalRows(), 0);
}

TEST_F(RoomTest, ARequestHeadThatNeverEndsIsClosed) {
  settings.headTimeoutMs = 200;
  settings.maxHeadBytes = 1024;
  startRoom();
  QTcpSocket slow;
  slow.connectToHost(QHostAddress::LocalHost, room().port());
  ASSERT_TRUE(slow.waitForConnected(1000));
  slow.write("GET / HTTP/1.1\r\n");
  EXPECT_TRUE(waitUntil([&] { return slow.state() == QAbstractSocket::UnconnectedState; }, 2000));
  EXPECT_TRUE(logged("did not finish its request in time"));

  QTcpSocket big;
  big.connectToHost(QHostAddress::LocalHost, room().port());
  ASSERT_TRUE(big.waitForConnected(1000));
  big.write("GET / HTTP/1.1\r\nX: " + QByteArray(4000, 'a'));
  EXPECT_TRUE(waitUntil([&] { return big.state() == QAbstractSocket::UnconnectedState; }, 2000));
  EXPECT_TRUE(logged("whose request was larger than this hub reads"));
}

TEST_F(RoomTest, ALinkThatDoesNotAnswerItsPingsIsDroppedOneThatDoesStays) {
  settings.pingIntervalMs = 100;
  startRoom();
  auto& c = joined();
  // A WebSocket peer that upgrades and then reads nothing and answers nothing.
  auto upgrade = [&](QTcpSocket& deaf) {
    deaf.connectToHost(QHostAddress::LocalHost, room().port());
    ASSERT_TRUE(deaf.waitForConnected(1000));
    deaf.write(
        "GET / HTTP/1.1\r\nHost: hub\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  };
  QTcpSocket deaf;
  upgrade(deaf);
  ASSERT_TRUE(waitUntil([&] { return room().attached() == 2; }, 2000));
  ASSERT_TRUE(waitUntil([&] { return room().attached() == 1; }, 2000));
  EXPECT_TRUE(logged("127.0.0.1 dropped off — 1 attached · the socket closed")) << logText();
  // A second deaf peer is dropped two ping rounds later; the one that answers has been through them.
  QTcpSocket deaf2;
  upgrade(deaf2);
  ASSERT_TRUE(waitUntil([&] { return room().attached() == 2; }, 2000));
  ASSERT_TRUE(waitUntil([&] { return logCount("127.0.0.1 dropped off — 1 attached · the socket closed") == 2; }));
  EXPECT_TRUE(c.connected());
  EXPECT_EQ(room().attached(), 1);
}

}  // namespace
