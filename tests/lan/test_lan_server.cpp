// The hub's server on its own, over a host that keeps nothing on disk: a proved link is sent the host's list, its
// orders reach the host together at the end of a turn and are answered on the link they came from, its other
// messages are handed over with the link's name, and a type the host does not take is logged once. The order
// lists go out as frames made once for every link: byte for byte those the WebSocket layer would write, read by a
// screen as the list that was made, and ahead of what was broadcast after them.

#include "core/platform/clock.h"
#include "hub_test_client.h"
#include "lan/lan_server.h"
#include "support/await.h"
#include "support/test_env.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include <csignal>

#include <poll.h>
#include <sys/socket.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString kServerKey = QStringLiteral("shop-secret-key");

class FixedList : public lan::OrderListSlices {
 public:
  explicit FixedList(std::string whole) : whole_(std::move(whole)) {}
  bool writeSlice(std::size_t) override {
    text = whole_;
    return true;
  }

 private:
  std::string whole_;
};

// Answers every order with an acknowledgement of callout "7", and keeps what it was handed.
class RecordingHost : public lan::LanServerHost {
 public:
  QString menuVersion() const override { return QStringLiteral("m1"); }
  QStringList soldOut() const override { return {QStringLiteral("chips")}; }
  lan::StatusCounts counts() const override { return {}; }
  std::optional<Json> takenAlready(const QString& id) override {
    if (!taken.contains(id)) return std::nullopt;
    return Json{{"type", "ack"}, {"clientOrderId", id.toStdString()}, {"again", true}};
  }
  bool handsOrdersOn() const override { return false; }
  QCoro::Task<Json> handOn(QString, Json) override { co_return Json::object(); }
  void prepare(Json& payload) override { payload["prepared"] = true; }
  void takeOrders(std::vector<lan::ArrivedOrder>& batch,
                  const std::function<void(std::size_t, const Json&)>& answer) override {
    turns.push_back(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
      taken << batch[i].id;
      payloads.push_back(batch[i].payload);
      answer(i, Json{{"type", "ack"}, {"clientOrderId", batch[i].id.toStdString()}, {"callout", "7"}});
    }
    if (afterTake) afterTake(batch);
  }
  bool message(QWebSocket*, const QString& type, const Json& m, const QString& from) override {
    if (type != QLatin1String("status")) return false;
    handed.push_back({type, m, from});
    return true;
  }
  void joined(QWebSocket*) override { ++joins; }
  std::unique_ptr<lan::OrderListSlices> startList() override { return std::make_unique<FixedList>(list); }

  struct Handed {
    QString type;
    Json message;
    QString from;
  };
  QStringList taken;
  std::vector<Json> payloads;
  std::vector<std::size_t> turns;
  std::vector<Handed> handed;
  int joins = 0;
  std::string list = R"({"type":"orders","orders":[{"n":1}]})";
  // Runs once a turn's orders have been answered (as the day's list changes then).
  std::function<void(const std::vector<lan::ArrivedOrder>&)> afterTake;
};

class LanServerTest : public ::testing::Test {
 protected:
  LanServerTest() {
    lan::LanServerSettings s;
    s.wsPort = 0;
    s.listenAddress = QHostAddress::LocalHost;
    s.beaconTargets = QStringList{};
    server = std::make_unique<lan::LanServer>(
        "Main St", QStringLiteral("b1"), kServerKey, [this](const QString& l) { lines << l; }, host, clock, s);
    server->start();
  }
  ~LanServerTest() override { server->stop(); }

  FakeClock clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0))};
  RecordingHost host;
  QStringList lines;
  std::unique_ptr<lan::LanServer> server;
};

TEST_F(LanServerTest, AProvedLinkIsServedFromTheHost) {
  HubTestClient c(server->port());
  ASSERT_TRUE(c.open());
  EXPECT_EQ(c.welcome()["menuVersion"], "m1");
  // The host's list on joining, then the host told.
  const auto list = c.hello(kServerKey, "b1", "dev-pass", "Pass");
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)["type"], "orders");
  EXPECT_EQ((*list)["orders"][0]["n"], 1);
  EXPECT_EQ(host.joins, 1);

  // Two orders in one go reach the host in one turn and are answered each on this link.
  c.sendJson(Json{{"type", "order"}, {"clientOrderId", "o1"}, {"payload", {{"items", Json::array()}}}});
  c.sendJson(Json{{"type", "order"}, {"clientOrderId", "o2"}, {"payload", {{"items", Json::array()}}}});
  ASSERT_TRUE(c.waitFor("ack", 3000, [](const Json& m) { return m.value("clientOrderId", "") == "o2"; }));
  EXPECT_EQ(c.countOf("ack"), 2);
  EXPECT_EQ(host.taken, (QStringList{"o1", "o2"}));
  ASSERT_EQ(host.payloads.size(), 2u);
  EXPECT_EQ(host.payloads[0]["prepared"], true);
  // An order the host holds already is answered at once, without a turn of its own.
  const std::size_t turns = host.turns.size();
  c.sendJson(Json{{"type", "order"}, {"clientOrderId", "o1"}, {"payload", Json::object()}});
  ASSERT_TRUE(c.waitFor("ack", 3000, [](const Json& m) { return m.value("again", false); }));
  EXPECT_EQ(host.turns.size(), turns);

  // Another message goes to the host with the link's name; one the host does not take is logged once.
  c.sendJson(Json{{"type", "status"}, {"orderId", "o1"}, {"status", "ready"}, {"station", "grill"}});
  c.sendJson(Json{{"type", "launch"}});
  c.sendJson(Json{{"type", "launch"}});
  c.sendJson(Json{{"type", "beat"}});
  ASSERT_TRUE(c.waitFor("beat"));
  ASSERT_EQ(host.handed.size(), 1u);
  EXPECT_EQ(host.handed[0].from, "Pass");
  EXPECT_EQ(host.handed[0].message["station"], "grill");
  EXPECT_EQ(lines.filter(QStringLiteral("type this hub does not take")).size(), 1);

  // A broadcast reaches the admitted link.
  server->broadcast(Json{{"type", "tabs"}, {"tabs", Json::array()}});
  EXPECT_TRUE(c.waitFor("tabs"));
}

TEST_F(LanServerTest, ALinkThatHasNotProvedIsNotHandedToTheHost) {
  HubTestClient c(server->port());
  ASSERT_TRUE(c.open());
  c.sendJson(Json{{"type", "order"}, {"clientOrderId", "o1"}, {"payload", Json::object()}});
  c.sendJson(Json{{"type", "status"}, {"orderId", "o1"}, {"status", "ready"}});
  c.sendJson(Json{{"type", "beat"}});
  ASSERT_TRUE(c.waitFor("beat"));
  EXPECT_TRUE(host.taken.isEmpty());
  EXPECT_TRUE(host.handed.empty());
  EXPECT_EQ(host.joins, 0);
}

// An order list of about `bytes` bytes of UTF-8, its names in several scripts.
std::string listOf(std::size_t bytes) {
  Json orders = Json::array();
  std::size_t made = 0;
  for (int i = 0; made < bytes; ++i) {
    Json o = {{"clientOrderId", "o" + std::to_string(i)}, {"customerName", "Zoë Café – 炒面 №" + std::to_string(i)},
              {"items", Json::array({{{"name", "Crème brûlée"}, {"quantity", 1}}})}};
    made += o.dump().size() + 1;
    orders.push_back(std::move(o));
  }
  return Json{{"type", "orders"}, {"orders", orders}}.dump();
}

struct ListCase {
  const char* name;
  std::size_t bytes;
};

class OrderListsOnTheWire : public LanServerTest, public ::testing::WithParamInterface<ListCase> {};

// Small lists go to every link at once, large ones a link at a time, and the largest in several frames: each screen
// reads the list as it was made, and a message broadcast once the list is on its way comes after it.
TEST_P(OrderListsOnTheWire, EveryScreenReadsTheListAsMadeAndInOrder) {
  HubTestClient a(server->port()), b(server->port());
  ASSERT_TRUE(a.join(kServerKey, "b1", "Till A"));
  ASSERT_TRUE(b.join(kServerKey, "b1", "Till B"));
  a.forget();
  b.forget();
  host.list = listOf(GetParam().bytes);
  const Json expected = Json::parse(host.list);
  server->scheduleOrders();
  // Once the list has reached one screen, a broadcast: the other may still be owed the list, which goes first.
  ASSERT_TRUE(waitUntil([&] { return a.countOf("orders") + b.countOf("orders") > 0; }, 10000));
  server->broadcast(Json{{"type", "tabs"}, {"tabs", Json::array()}});
  for (HubTestClient* c : {&a, &b}) {
    ASSERT_TRUE(c->waitFor("tabs", 10000));
    const auto lists = c->messagesOf("orders");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], expected);
    ASSERT_EQ(c->messages().size(), 2u);
    EXPECT_EQ(c->messages()[0]["type"], "orders");  // the list first, then what was broadcast after it
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, OrderListsOnTheWire,
                         ::testing::Values(ListCase{"Small", 2'000}, ListCase{"LargeInOneFrame", 200'000},
                                           ListCase{"InSeveralFrames", 1'300'000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A text of `bytes` bytes: plain letters, or characters of two and three bytes with a letter between.
QByteArray textOf(qsizetype bytes, bool plain) {
  QByteArray text;
  if (!plain)
    while (text.size() + 6 <= bytes) text += "é炒a";
  text += QByteArray(bytes - text.size(), 'a');
  return text;
}

struct WireFrame {
  int opcode;
  bool last;
  QByteArray payload;
};

// The frames in `wire` (unmasked), or none when they do not read whole.
std::vector<WireFrame> framesIn(const QByteArray& wire) {
  std::vector<WireFrame> out;
  qsizetype at = 0;
  while (at + 2 <= wire.size()) {
    const quint8 b0 = quint8(wire[at]), b1 = quint8(wire[at + 1]);
    quint64 n = b1 & 0x7f;
    qsizetype head = 2;
    const int extra = n == 126 ? 2 : n == 127 ? 8 : 0;
    if (at + 2 + extra > wire.size() || (b1 & 0x80)) return {};
    if (extra) n = 0;
    for (int k = 0; k < extra; ++k) n = (n << 8) | quint8(wire[at + 2 + k]);
    head += extra;
    if (at + head + qsizetype(n) > wire.size()) return {};
    out.push_back({b0 & 0x0f, (b0 & 0x80) != 0, wire.mid(at + head, qsizetype(n))});
    at += head + qsizetype(n);
  }
  return at == wire.size() ? out : std::vector<WireFrame>{};
}

// The frames made once for every link. Where no character straddles a cut, they are byte for byte those the
// WebSocket layer itself writes for the same message as the server's end of a link (read off the connection raw);
// where one would, the frame before it ends short so that each frame holds whole characters.
TEST(ServerTextFrames, AreTheWebSocketLayersOwnCutOnWholeCharacters) {
  struct Case {
    qsizetype bytes;
    quint64 frameBytes;
    bool plain;
  };
  const Case cases[] = {{0, 1000, true},       {1, 1000, true},        {125, 1000, true},     {126, 1000, true},
                        {1000, 1000, true},    {2000, 1000, true},     {2001, 1000, true},    {65535, 70000, true},
                        {65536, 70000, true},  {200000, 70000, true},  {300000, 524288, true}, {2001, 1000, false},
                        {200000, 70000, false}, {100, 2, false},       {5000, 1000, false}};
  QWebSocketServer wss(QStringLiteral("frames"), QWebSocketServer::NonSecureMode);
  ASSERT_TRUE(wss.listen(QHostAddress::LocalHost, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes in frames of " << c.frameBytes << (c.plain ? "" : ", mixed"));
    const QByteArray text = textOf(c.bytes, c.plain);
    const QByteArray made = lan::serverTextFrames(text, qint64(c.frameBytes));
    const std::vector<WireFrame> frames = framesIn(made);
    ASSERT_FALSE(frames.empty());
    QByteArray whole;
    for (std::size_t k = 0; k < frames.size(); ++k) {
      EXPECT_EQ(frames[k].opcode, k == 0 ? 1 : 0);
      EXPECT_EQ(frames[k].last, k + 1 == frames.size());
      EXPECT_TRUE(frames[k].payload.isValidUtf8());
      EXPECT_LE(quint64(frames[k].payload.size()), std::max<quint64>(c.frameBytes, 3));
      whole += frames[k].payload;
    }
    EXPECT_EQ(whole, text);
    if (!c.plain) continue;

    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, wss.serverPort());
    ASSERT_TRUE(waitUntil([&] { return raw.state() == QAbstractSocket::ConnectedState; }));
    raw.write("GET / HTTP/1.1\r\nHost: hub\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return wss.hasPendingConnections(); }));
    std::unique_ptr<QWebSocket> end(wss.nextPendingConnection());
    QByteArray in;
    ASSERT_TRUE(waitUntil([&] {
      in += raw.readAll();
      return in.contains("\r\n\r\n");
    }));
    in.remove(0, in.indexOf("\r\n\r\n") + 4);
    end->setOutgoingFrameSize(c.frameBytes);
    end->sendTextMessage(QString::fromUtf8(text));
    ASSERT_TRUE(waitUntil([&] {
      in += raw.readAll();
      return in.size() >= made.size();
    }));
    EXPECT_EQ(in.toHex(), made.toHex());
  }
}

// Twenty orders from each of three screens at once, the list growing with every turn as the day's does (and long
// enough to go out a link at a time, in several frames): each screen ends with the newest list whole, never an
// older list after a newer one, and each acknowledgement ahead of every list that already holds its order.
TEST_F(LanServerTest, AfterABurstEachScreenHasTheNewestWholeListAndItsAcknowledgementsFirst) {
  const std::string padding(700'000, 'p');
  int version = 0;
  std::vector<std::string> ids;
  auto makeList = [&] {
    Json orders = Json::array({Json{{"pad", padding}}});
    for (const std::string& id : ids) orders.push_back(Json{{"clientOrderId", id}});
    host.list = Json{{"type", "orders"}, {"v", version}, {"orders", orders}}.dump();
  };
  makeList();
  std::vector<std::unique_ptr<HubTestClient>> screens;
  for (const char* name : {"A", "B", "C"}) {
    screens.push_back(std::make_unique<HubTestClient>(server->port()));
    ASSERT_TRUE(screens.back()->join(kServerKey, "b1", QString::fromLatin1(name)));
    screens.back()->forget();
  }
  host.afterTake = [&](const std::vector<lan::ArrivedOrder>& batch) {
    for (const auto& o : batch) ids.push_back(o.id.toStdString());
    ++version;
    makeList();
    server->scheduleOrders();
  };
  constexpr int kEach = 20;
  for (int i = 0; i < kEach; ++i)
    for (std::size_t s = 0; s < screens.size(); ++s)
      screens[s]->sendJson(Json{{"type", "order"},
                                {"clientOrderId", "s" + std::to_string(s) + "-" + std::to_string(i)},
                                {"payload", {{"items", Json::array()}}}});
  auto lastVersion = [](const HubTestClient& c) {
    const auto& m = c.messages();
    for (auto it = m.rbegin(); it != m.rend(); ++it)
      if ((*it)["type"] == "orders") return it->value("v", -1);
    return -1;
  };
  ASSERT_TRUE(waitUntil(
      [&] {
        return ids.size() == screens.size() * kEach && std::all_of(screens.begin(), screens.end(), [&](auto& c) {
                 return c->countOf("ack") == kEach && lastVersion(*c) == version;
               });
      },
      30000))
      << "taken " << ids.size() << ", list " << version;
  const Json newest = Json::parse(host.list);
  for (std::size_t s = 0; s < screens.size(); ++s) {
    SCOPED_TRACE("screen " + std::to_string(s));
    const auto& m = screens[s]->messages();
    int seen = -1;
    std::map<std::string, std::size_t> ackAt, firstListAt;
    for (std::size_t i = 0; i < m.size(); ++i) {
      if (m[i]["type"] == "ack") ackAt.emplace(m[i]["clientOrderId"].get<std::string>(), i);
      if (m[i]["type"] != "orders") continue;
      EXPECT_GT(m[i]["v"].get<int>(), seen) << "an older list came after a newer one";
      seen = m[i]["v"].get<int>();
      for (const Json& o : m[i]["orders"])
        if (o.contains("clientOrderId")) firstListAt.emplace(o["clientOrderId"].get<std::string>(), i);
    }
    EXPECT_EQ(m.back(), newest);  // the last message is the newest list, whole
    ASSERT_EQ(ackAt.size(), std::size_t(kEach));
    for (const auto& [id, at] : ackAt) {
      ASSERT_TRUE(firstListAt.contains(id)) << id;
      EXPECT_LT(at, firstListAt[id]) << id << " was in a list before its acknowledgement";
    }
  }
}

// An order, a message that waits behind it and a second order, sent in one go while another screen is attached: the
// first order's answer changes the list, and the second order's answer still comes before any list (a list started
// on the link first would hold that answer back behind all of it).
TEST_F(LanServerTest, AnAnswerIsNeverHeldBehindAListStartedWhileItsOrderWaited) {
  const std::string padding(300'000, 'p');
  int version = 0;
  auto makeList = [&] {
    host.list = Json{{"type", "orders"}, {"v", version}, {"orders", Json::array({Json{{"pad", padding}}})}}.dump();
  };
  makeList();
  HubTestClient a(server->port()), b(server->port());
  ASSERT_TRUE(a.join(kServerKey, "b1", "Till A"));
  ASSERT_TRUE(b.join(kServerKey, "b1", "Till B"));
  a.forget();
  b.forget();
  host.afterTake = [&](const std::vector<lan::ArrivedOrder>&) {
    ++version;
    makeList();
    server->scheduleOrders();
  };
  a.sendJson(Json{{"type", "order"}, {"clientOrderId", "o1"}, {"payload", {{"items", Json::array()}}}});
  a.sendJson(Json{{"type", "status"}, {"orderId", "o1"}, {"status", "ready"}});
  a.sendJson(Json{{"type", "order"}, {"clientOrderId", "o2"}, {"payload", {{"items", Json::array()}}}});
  ASSERT_TRUE(waitUntil([&] { return a.countOf("ack") == 2 && a.countOf("orders") > 0 && b.countOf("orders") > 0; },
                        10000));
  ASSERT_TRUE(a.settle());
  std::vector<std::string> seen;
  for (const Json& m : a.messages())
    if (m["type"] == "ack" || m["type"] == "orders")
      seen.push_back(m["type"] == "ack" ? m["clientOrderId"].get<std::string>() : "list");
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], "o1");
  EXPECT_EQ(seen[1], "o2") << "a list came between the answers";
  EXPECT_EQ(host.handed.size(), 1u);  // the message behind the first order was handled between them
}

// Frames handed from the shared file reach a connection byte for byte; a connection whose peer has gone takes
// nothing more, and handing frames to it leaves the process running and no SIGPIPE waiting.
TEST(SharedFramesTest, ReachTheConnectionWholeAndAGonePeerEndsNothing) {
  QTcpServer listener;
  ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
  auto peer = std::make_unique<QTcpSocket>();
  peer->connectToHost(QHostAddress::LocalHost, listener.serverPort());
  ASSERT_TRUE(waitUntil([&] { return listener.hasPendingConnections(); }));
  std::unique_ptr<QTcpSocket> ours(listener.nextPendingConnection());
  ASSERT_TRUE(waitUntil([&] { return peer->state() == QAbstractSocket::ConnectedState; }));
  const QByteArray frames = lan::serverTextFrames(textOf(300'000, false), 128 * 1024);
  const lan::SharedFrames shared(frames);
  const qint64 handed = shared.handTo(ours->socketDescriptor());
  ASSERT_LE(handed, frames.size());
#ifdef Q_OS_LINUX
  EXPECT_GT(handed, 0);
#endif
  QByteArray got;
  ASSERT_TRUE(waitUntil([&] {
    got += peer->readAll();
    return got.size() >= handed;
  }));
  EXPECT_EQ(got, frames.left(handed));

  // The peer goes with a reset (no lingering), and the next hand-overs find the connection broken.
  const linger now{1, 0};
  ASSERT_EQ(::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now), 0);
  peer->abort();
  peer.reset();
  // Watched on the connection itself, not through the event loop (which would close it on seeing the reset).
  const int fd = int(ours->socketDescriptor());
  pollfd watch{fd, 0, 0};  // only its fault or its hang-up wakes the wait
  bool broken = false;
  for (int i = 0; i < 100 && !broken; ++i) broken = ::poll(&watch, 1, 100) > 0 && (watch.revents & (POLLERR | POLLHUP));
  ASSERT_TRUE(broken);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(shared.handTo(fd), 0);
  sigset_t pending;
  sigemptyset(&pending);
  ASSERT_EQ(sigpending(&pending), 0);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

}  // namespace
