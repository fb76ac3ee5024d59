// Order intake at the shop hub: 20 screens linked over loopback WebSockets each submit one order at the same moment,
// again and again; per order the time from the send to its acknowledgement (p50 and p99) and the orders taken per
// second, with 0, 300, 500 and 1,000 orders already in the trading day. The hub runs as its own process
// (tavrin_hub_host) on a fresh data folder, as on a till, writing each order to its journal with a synchronous
// commit before it answers. In the same folder and the same run: SQLite's own rate of one-row transactions in WAL
// mode with synchronous FULL, the ceiling that intake is measured against. Then fairness and the gain of writing
// down together the orders that arrive together: an honest till ordering one order after another while another
// link hands over 100,000 at once (its acknowledgements p50/p99/worst, the links the hub dropped), and twenty tills
// ordering at once against SQLite's one-row synced transaction in the same folder (orders and transactions per
// second, their ratio); their links speak WebSocket by hand and skip the order lists undecoded, so that the hub is
// measured, not its screens.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_hub_intake

#include "core/domain/json.h"
#include "core/platform/clock.h"
#include "lan/hub_day.h"
#include "lan/lan_store.h"
#include "lan/lan_wire.h"

#include "bench_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QTemporaryDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QWebSocket>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace tavrin;
namespace {

using Clock = std::chrono::steady_clock;

const QString kKey = QStringLiteral("bench-branch-key");
const QString kBranch = QStringLiteral("b1");

// One folder for the whole run: the hub's data and SQLite's own rate are measured on the same disk.
QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

std::string orderText(const QString& cid) {
  Json items = Json::array();
  for (int i = 0; i < 3; ++i)
    items.push_back(
        {{"foodItemId", "m" + std::to_string(i)},
         {"name", "Chicken doner wrap"},
         {"quantity", 1 + i},
         {"price", 7.5},
         {"station", "kitchen"},
         {"selectedOptions", Json::array({{{"groupName", "Sauces"}, {"value", "Garlic"}, {"price", 0}},
                                          {{"groupName", "Salad"}, {"value", "Lettuce"}, {"price", 0}},
                                          {{"groupName", "Extras"}, {"value", "Cheese"}, {"price", 0.5}}})}});
  Json m = {{"type", "order"},
            {"clientOrderId", cid.toStdString()},
            {"payload",
             {{"clientOrderId", cid.toStdString()},
              {"orderType", "takeaway"},
              {"totalAmount", 46.5},
              {"customerName", "Sam"},
              {"items", items}}}};
  return m.dump();
}

class Screen : public QObject {
 public:
  Screen(quint16 port, int index) : index_(index) {
    connect(&ws_, &QWebSocket::textMessageReceived, this, [this](const QString& text) { onText(text); });
    connect(&ws_, &QWebSocket::disconnected, this, [this] { closed = true; });
    ws_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
  }
  bool admitted = false;
  bool closed = false;  // the hub closed the link
  bool waiting = false;
  Clock::time_point sentAt;
  std::vector<double>* latencies = nullptr;
  int* outstanding = nullptr;
  QEventLoop* loop = nullptr;

  // A new order. The clock starts once the text is made, as the till's order is ready when it is sent (and
  // SQLite's row is ready when it is bound).
  void submit(int serial) {
    pending_ = QStringLiteral("bench-%1-%2-%3").arg(QCoreApplication::applicationPid()).arg(index_).arg(serial);
    const QString text = QString::fromStdString(orderText(pending_));
    waiting = true;
    sentAt = Clock::now();
    ws_.sendTextMessage(text);
  }
  // A heartbeat, which the hub answers at once: the bare round trip.
  void beat() {
    pending_.clear();
    waiting = true;
    sentAt = Clock::now();
    ws_.sendTextMessage(QStringLiteral(R"({"type":"beat"})"));
  }

 private:
  void onText(const QString& text) {
    // The first order list answers a proved hello.
    if (!admitted && text.startsWith(QStringLiteral("{\"type\":\"orders\""))) admitted = true;
    // Only the small frames are read in full: the order lists the hub broadcasts are not this screen's concern.
    if (text.size() > 512) return;
    auto m = jr::parse(text.toStdString());
    if (!m) return;
    const QString type = jr::textOr(*m, {"type"});
    if (type == QLatin1String("welcome")) {
      const QString nonce = jr::textOr(*m, {"nonce"});
      const QString id = QStringLiteral("dev-%1").arg(index_);
      Json hello = {{"type", "hello"},
                    {"id", id.toStdString()},
                    {"name", ("Screen " + std::to_string(index_))},
                    {"branch", kBranch.toStdString()},
                    {"nonce", nonce.toStdString()}};
      hello["sig"] = lan::signature(kKey, kBranch, id, nonce).toStdString();
      ws_.sendTextMessage(QString::fromStdString(hello.dump()));
    } else if (waiting && ((type == QLatin1String("ack") && jr::textOr(*m, {"clientOrderId"}) == pending_) ||
                           (type == QLatin1String("beat") && pending_.isEmpty()))) {
      waiting = false;
      latencies->push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count());
      if (--*outstanding == 0 && loop) loop->quit();
    }
  }

  QWebSocket ws_;
  int index_;
  QString pending_;
};

// The headless hub to run: the one built beside this benchmark, or the one TAVRIN_HUB_HOST names (to measure two
// builds against each other on the machine as it is at the same time).
QString hubProgram() {
  const QString given = qEnvironmentVariable("TAVRIN_HUB_HOST");
  return given.isEmpty() ? QStringLiteral(TAVRIN_HUB_HOST) : given;
}

// Starts the headless hub on a fresh folder; its port, or 0. A hub that is not quiet writes its log to its standard
// error.
quint16 startHub(QProcess& hub, const QString& data, int prefill, bool quiet = true) {
  hub.setProgram(hubProgram());
  QStringList arguments = {"--data", data, "--port", "0", "--branch-id", kBranch, "--key", kKey, "--prefill",
                           QString::number(prefill)};
  if (quiet) arguments << QStringLiteral("--quiet");
  hub.setArguments(arguments);
  hub.setProcessChannelMode(QProcess::SeparateChannels);
  hub.start();
  if (!hub.waitForStarted(5000) || !hub.waitForReadyRead(60000)) return 0;
  const QList<QByteArray> ready = hub.readLine().trimmed().split(' ');
  return static_cast<quint16>(ready.value(1).toUInt());
}

// Runs the event loop until `done` holds or `ms` pass.
bool runUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  return done();
}

// A process's peak resident memory (VmHWM), or its present one (VmRSS), in MB.
double memoryMb(qint64 pid, const QByteArray& field = "VmHWM:") {
  return double(bench::statusKiB(QString::number(pid), field)) / 1024.0;
}
double peakMb(qint64 pid) { return memoryMb(pid); }

// SQLite on its own in `file`: WAL, synchronous FULL, one table of order texts.
struct OwnSqlite {
  explicit OwnSqlite(const QString& file) : db(opened(file)) {}
  // The table is there before the insert below is prepared (members are made before the constructor's body runs).
  static SQLite::Database opened(const QString& file) {
    SQLite::Database d(file.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    d.exec(
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
        "CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT NULL)");
    return d;
  }
  // One row in a transaction of its own.
  void oneRow() {
    db.exec("BEGIN IMMEDIATE");
    insert.bind(1, body);
    insert.exec();
    insert.reset();
    db.exec("COMMIT");
  }
  SQLite::Database db;
  SQLite::Statement insert{db, "INSERT INTO t (body) VALUES (?)"};
  const std::string body = orderText(QStringLiteral("sqlite"));
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::min<double>(v.size() - 1, p * (v.size() - 1) + 0.5));
  return v[i];
}

void Intake(benchmark::State& state) {
  const int prefill = static_cast<int>(state.range(0));
  const int screens = 20;
  const QString data = folder().filePath(QStringLiteral("hub-%1").arg(prefill));
  QProcess hub;
  hub.setProgram(hubProgram());
  hub.setArguments({"--data", data, "--port", "0", "--branch-id", kBranch, "--key", kKey, "--prefill",
                    QString::number(prefill), "--quiet"});
  hub.start();
  if (!hub.waitForStarted(5000) || !hub.waitForReadyRead(60000)) {
    state.SkipWithError("the hub did not start");
    return;
  }
  const QList<QByteArray> ready = hub.readLine().trimmed().split(' ');
  const auto port = static_cast<quint16>(ready.value(1).toUInt());

  std::vector<std::unique_ptr<Screen>> all;
  std::vector<double> latencies;
  int outstanding = 0;
  for (int i = 0; i < screens; ++i) {
    all.push_back(std::make_unique<Screen>(port, i));
    all.back()->latencies = &latencies;
    all.back()->outstanding = &outstanding;
  }
  // Admission: the order list after a proved hello is larger than the frames a screen reads, so wait for the links
  // to settle instead.
  {
    QEventLoop settle;
    QTimer::singleShot(1500, &settle, &QEventLoop::quit);
    settle.exec();
  }
  int serial = 0;
  double total = 0;
  for (auto _ : state) {
    QEventLoop loop;
    outstanding = screens;
    const auto start = Clock::now();
    for (auto& s : all) {
      s->loop = &loop;
      s->submit(serial++);
    }
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    total += seconds;
    state.SetIterationTime(seconds);
    if (outstanding != 0) {
      state.SkipWithError("an order was not acknowledged within 10 s");
      break;
    }
  }
  state.counters["p50_ms"] = percentile(latencies, 0.50);
  state.counters["p99_ms"] = percentile(latencies, 0.99);
  state.counters["orders_per_s"] = total > 0 ? latencies.size() / total : 0;
  state.counters["in_day_at_end"] = prefill + static_cast<double>(latencies.size());
  all.clear();
  hub.terminate();
  hub.waitForFinished(5000);
}
BENCHMARK(Intake)->Arg(0)->Arg(300)->Arg(500)->Arg(1000)->Iterations(25)->UseManualTime()->Unit(
    benchmark::kMillisecond);

// SQLite on its own, in the same folder: one-row transactions, WAL, synchronous FULL.
void SqliteOwnRate(benchmark::State& state) {
  OwnSqlite own(folder().filePath(QStringLiteral("sqlite-rate.db")));
  for (auto _ : state) own.oneRow();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SqliteOwnRate)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One till alone handing over orders one after another (the next once the last is acknowledged), against SQLite's
// own one-row synced transaction in the same folder, taken in turn with the orders so that both meet the disk as it
// is at that moment: both medians and their ratio, and the median of the pairs (each order's acknowledgement over
// the transaction just before it). Also the bare round trip, before the orders: a heartbeat, which the hub answers
// at once.
void OneTillAgainstOneTransaction(benchmark::State& state) {
  const int prefill = static_cast<int>(state.range(0));
  const QString data = folder().filePath(QStringLiteral("one-till-%1").arg(prefill));
  QDir().mkpath(data);
  OwnSqlite own(QDir(data).filePath(QStringLiteral("sqlite-one.db")));
  std::vector<double> sqliteMs;
  QProcess hub;
  const quint16 port = startHub(hub, data + QStringLiteral("/hub"), prefill);
  if (port == 0) {
    state.SkipWithError("the hub did not start");
    return;
  }
  std::vector<double> latencies;
  int outstanding = 0;
  Screen till(port, 0);
  till.latencies = &latencies;
  till.outstanding = &outstanding;
  if (!runUntil([&] { return till.admitted; }, 5000)) {
    state.SkipWithError("the till was not admitted");
    return;
  }
  std::vector<double> bare;
  till.latencies = &bare;
  for (int i = 0; i < 100; ++i) {
    outstanding = 1;
    till.beat();
    if (!runUntil([&] { return outstanding == 0; }, 10000)) break;
  }
  till.latencies = &latencies;
  int serial = 0;
  std::vector<double> pairs;  // each order's acknowledgement over the transaction taken just before it
  for (auto _ : state) {
    const auto s0 = Clock::now();
    own.oneRow();
    const double txn = std::chrono::duration<double, std::milli>(Clock::now() - s0).count();
    sqliteMs.push_back(txn);
    outstanding = 1;
    const auto t0 = Clock::now();
    till.submit(serial++);
    if (!runUntil([&] { return outstanding == 0; }, 10000)) {
      state.SkipWithError("an order was not acknowledged within 10 s");
      break;
    }
    const double ack = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(ack);
    if (txn > 0) pairs.push_back(ack * 1000 / txn);
  }
  const double ackMs = percentile(latencies, 0.50);
  const double txnMs = percentile(sqliteMs, 0.50);
  state.counters["ack_p50_ms"] = ackMs;
  state.counters["sqlite_txn_p50_ms"] = txnMs;
  state.counters["ratio"] = txnMs > 0 ? ackMs / txnMs : 0;
  state.counters["pair_ratio_p50"] = percentile(pairs, 0.50);
  state.counters["round_trip_p50_ms"] = percentile(bare, 0.50);
  hub.terminate();
  hub.waitForFinished(5000);
}
BENCHMARK(OneTillAgainstOneTransaction)->Arg(0)->Arg(1000)->Iterations(300)->UseManualTime()->Unit(
    benchmark::kMillisecond);

// A WebSocket link spoken by hand over a plain TCP socket: it says a signed hello, waits for the first order list,
// and from then on reads only the acknowledgements and throws away the rest of what comes (answering pings, as any
// screen's socket does). The order lists the hub broadcasts are skipped over without being decoded, so that a
// benchmark with many such links in one process measures the hub, not its own screens.
class RawLink {
  static constexpr quint64 kWhole = std::numeric_limits<quint64>::max();
  static constexpr qint64 kSocketBuffer = 16 * 1024;

 public:
  explicit RawLink(quint16 port, QString name = QStringLiteral("Deaf")) : name_(std::move(name)) {
    // The socket's own buffer takes a bounded share of what has come: the rest of an order list being skipped stays
    // with the system until it is dropped there (see `take`).
    socket_.setReadBufferSize(kSocketBuffer);
    socket_.connectToHost(QHostAddress::LocalHost, port);
    socket_.write(QByteArrayLiteral("GET / HTTP/1.1\r\nHost: hub\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
  }
  // Reads until the hub has admitted the link.
  bool join(int ms) {
    QElapsedTimer t;
    t.start();
    bool greeted = false;
    while (t.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      while (take()) {
      }
      if (!headDone_) {
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0) continue;
        buffer_.remove(0, end + 4);
        headDone_ = true;
      }
      for (auto text = nextFrame(kWhole); text; text = nextFrame(kWhole)) {
        if (!greeted && text->contains("\"welcome\"")) {
          auto m = jr::parse(text->toStdString());
          const QString nonce = m ? jr::textOr(*m, {"nonce"}) : QString();
          const QString id = QStringLiteral("dev-") + name_;
          Json hello = {{"type", "hello"}, {"id", id.toStdString()}, {"name", name_.toStdString()},
                        {"branch", kBranch.toStdString()}, {"nonce", nonce.toStdString()}};
          hello["sig"] = lan::signature(kKey, kBranch, id, nonce).toStdString();
          send(QByteArray::fromStdString(hello.dump()));
          greeted = true;
        } else if (greeted && text->startsWith("{\"type\":\"orders\"")) {
          return true;
        }
      }
    }
    return false;
  }
  void send(const QByteArray& payload) {
    QByteArray frame;
    appendFrame(frame, payload);
    socket_.write(frame);
  }
  // A masked text frame carrying `payload`, appended to `out` (for many frames handed over in one write).
  static void appendFrame(QByteArray& frame, const QByteArray& payload) {
    frame.append(char(0x81));
    const quint64 n = quint64(payload.size());
    if (n < 126) {
      frame.append(char(0x80 | n));
    } else if (n < 65536) {
      frame.append(char(0x80 | 126)).append(char(n >> 8)).append(char(n & 0xff));
    } else {
      frame.append(char(0x80 | 127));
      for (int i = 7; i >= 0; --i) frame.append(char((n >> (8 * i)) & 0xff));
    }
    frame.append(QByteArray(4, '\0'));  // a mask of zeros leaves the payload as it is
    frame.append(payload);
  }
  void write(const QByteArray& frames) { socket_.write(frames); }
  qint64 unsent() const { return socket_.bytesToWrite(); }
  bool open() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  // Hands over an order and waits for its acknowledgement (from the moment its text is made).
  void submit(const QString& cid) {
    ready(cid);
    submitReady();
  }
  // Makes an order's frame ready to go, as a till's order is made before it is sent (and SQLite's row before it is
  // bound)...
  void ready(const QString& cid) {
    readyFrame_.clear();
    appendFrame(readyFrame_, QByteArray::fromStdString(orderText(cid)));
    readyCid_ = "\"clientOrderId\":\"" + cid.toUtf8() + '"';
  }
  // ...and hands it over, waiting for its acknowledgement from now.
  void submitReady() {
    pending_ = std::exchange(readyCid_, {});
    sentAt_ = Clock::now();
    socket_.write(readyFrame_);
  }
  bool waiting() const { return !pending_.isEmpty(); }
  // Where the time from each order's hand-over to its acknowledgement goes, in milliseconds.
  std::vector<double>* latencies = nullptr;
  // Throws away what has come, counting the acknowledgements; a ping is answered. Whether anything had come.
  bool drain() {
    bool any = false;
    while (take()) {
      any = true;
      while (auto text = nextFrame()) {
        if (text->startsWith("{\"type\":\"orders\"")) ++lists_;
        if (!text->startsWith("{\"type\":\"ack\"")) continue;
        ++acks_;
        if (!pending_.isEmpty() && text->contains(pending_)) {
          pending_.clear();
          if (latencies) latencies->push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt_).count());
        }
      }
      compact();
    }
    return any;
  }
  int acks() const { return acks_; }
  // The order lists that have come since the link was admitted.
  int lists() const { return lists_; }

 private:
  // Takes in some of what has arrived: past the rest of a large frame being skipped, dropped without being copied
  // out (twenty links in one process would otherwise copy out every order list twenty times in turn, each round's
  // acknowledgements waiting behind them, where twenty tills each read their own at the same time), else a chunk,
  // so that the start of a large frame read with small ones does not bring its whole body along. False once nothing
  // more is there.
  bool take() {
    if (skip_ > 0) {
      // What the socket's buffer holds first, then the rest still with the system, dropped there without being read.
      const qint64 held = std::min<qint64>(socket_.bytesAvailable(), qint64(std::min<quint64>(skip_, 1ULL << 40)));
      if (held > 0) {
        const qint64 skipped = socket_.skip(held);
        if (skipped <= 0) return false;
        skip_ -= quint64(skipped);
        return true;
      }
      const qintptr fd = socket_.socketDescriptor();
      if (fd < 0) return false;
      const ssize_t dropped =
          ::recv(int(fd), nullptr, std::size_t(std::min<quint64>(skip_, 1ULL << 30)), MSG_TRUNC | MSG_DONTWAIT);
      if (dropped <= 0) return false;
      skip_ -= quint64(dropped);
      return true;
    }
    constexpr qint64 kChunk = 16 * 1024;
    const QByteArray in = socket_.read(kChunk);
    if (in.isEmpty()) return false;
    buffer_.append(in);
    return true;
  }
  // The payload of the next frame the hub sent (the hub does not mask); a ping is answered with a pong. What was
  // read stays in the buffer until `compact`: many small frames cost one move, not one each. Only the first `keep`
  // bytes of a data frame are handed back; a large frame (an order list) is handed back by its first bytes as soon as
  // they are here, and the rest of it is skipped as it comes, never kept.
  std::optional<QByteArray> nextFrame(quint64 keep = 256) {
    const qsizetype left = buffer_.size() - read_;
    const char* b = buffer_.constData() + read_;
    if (left < 2) return std::nullopt;
    const int opcode = quint8(b[0]) & 0x0f;
    quint64 n = quint8(b[1]) & 0x7f;
    qsizetype at = 2;
    if (n == 126) {
      if (left < 4) return std::nullopt;
      n = (quint64(quint8(b[2])) << 8) | quint8(b[3]);
      at = 4;
    } else if (n == 127) {
      if (left < 10) return std::nullopt;
      n = 0;
      for (int i = 0; i < 8; ++i) n = (n << 8) | quint8(b[2 + i]);
      at = 10;
    }
    constexpr quint64 kLarge = 64 * 1024;
    const quint64 here = quint64(left - at);
    if (n > kLarge && opcode != 0x9) {
      if (here < std::min<quint64>(n, 64)) return std::nullopt;
      QByteArray head = buffer_.mid(read_ + at, qsizetype(std::min({n, keep, here})));
      const quint64 inBuffer = std::min(n, here);
      read_ += at + qsizetype(inBuffer);
      skip_ = n - inBuffer;
      return head;
    }
    if (here < n) return std::nullopt;
    QByteArray text = buffer_.mid(read_ + at, qsizetype(opcode == 0x9 ? n : std::min(n, keep)));
    read_ += at + qsizetype(n);
    if (opcode == 0x9) {
      QByteArray pong;
      pong.append(char(0x8A)).append(char(0x80 | text.size())).append(QByteArray(4, '\0')).append(text);
      socket_.write(pong);
    }
    return text;
  }
  void compact() {
    buffer_.remove(0, read_);
    read_ = 0;
  }
  QString name_;
  QTcpSocket socket_;
  QByteArray buffer_;
  QByteArray readyFrame_;  // the next order, made ready
  QByteArray readyCid_;
  qsizetype read_ = 0;
  quint64 skip_ = 0;  // bytes of a large frame still to come and be thrown away
  bool headDone_ = false;
  int acks_ = 0;
  int lists_ = 0;
  QByteArray pending_;  // how the acknowledgement awaited names its order
  Clock::time_point sentAt_;
};

// A small order of the burst.
QByteArray burstOrder(int i) {
  Json m = {{"type", "order"}, {"clientOrderId", "burst-" + std::to_string(i)},
            {"payload", {{"orderType", "takeaway"}, {"items", Json::array({{{"name", "Tea"}, {"quantity", 1}}})}}}};
  return QByteArray::fromStdString(m.dump());
}

// One admitted link that hands over 100,000 small orders as fast as it can write them (not waiting for their
// acknowledgements): the hub's peak resident memory once it has taken them all, and how long that took.
void BurstFromOneLink(benchmark::State& state) {
  const int orders = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const QString data = folder().filePath(QStringLiteral("burst-%1").arg(orders));
    QProcess hub;
    const quint16 port = startHub(hub, data, 0);
    if (port == 0) {
      state.SkipWithError("the hub did not start");
      return;
    }
    const double before = peakMb(hub.processId());
    RawLink link(port);
    if (!link.join(5000)) {
      state.SkipWithError("the link was not admitted");
      return;
    }
    const auto t0 = Clock::now();
    for (int i = 0; i < orders; ++i) {
      link.send(burstOrder(i));
      if (i % 500 == 0) {
        QCoreApplication::processEvents();
        link.drain();
      }
    }
    runUntil([&] {
      link.drain();
      return link.unsent() == 0;
    }, 600000);
    // Until the hub has taken them all: its status document counts the day's orders.
    QNetworkAccessManager nam;
    int taken = 0;
    while (taken < orders && std::chrono::duration<double>(Clock::now() - t0).count() < 1200) {
      QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))));
      runUntil([&] {
        link.drain();
        return reply->isFinished();
      }, 10000);
      if (auto doc = jr::parse(reply->readAll().toStdString())) taken = int(jr::integerOr(*doc, {"orders"}, 0));
      reply->deleteLater();
      if (taken < orders) runUntil([&] {
        link.drain();
        return false;
      }, 500);
    }
    state.counters["taken"] = taken;
    state.counters["seconds"] = std::chrono::duration<double>(Clock::now() - t0).count();
    state.counters["hub_start_mb"] = before;
    state.counters["hub_peak_mb"] = peakMb(hub.processId());
    runUntil([&] {
      link.drain();
      return false;
    }, 3000);
    state.counters["hub_end_mb"] = memoryMb(hub.processId(), "VmRSS:");
    hub.terminate();
    hub.waitForFinished(5000);
  }
}
BENCHMARK(BurstFromOneLink)->Arg(30000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

namespace {

// While one admitted link hands over 100,000 small orders in one write (not waiting for their acknowledgements),
// an honest till orders one after another, each once the last was acknowledged: the honest till's acknowledgements
// (p50, p99, the worst and how many took longer than 2 s) until the hub has acknowledged the whole burst, how long
// the burst took, and the links the hub dropped meanwhile (the hub's reason is printed). Both links read the order
// lists without decoding them.
void HonestTillDuringABurst(benchmark::State& state) {
  const int orders = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const QString data = folder().filePath(QStringLiteral("honest-%1").arg(orders));
    QProcess hub;
    const quint16 port = startHub(hub, data, 0, false);
    if (port == 0) {
      state.SkipWithError("the hub did not start");
      return;
    }
    RawLink link(port);
    RawLink honest(port, QStringLiteral("Honest"));
    if (!link.join(5000) || !honest.join(5000)) {
      state.SkipWithError("a link was not admitted");
      return;
    }
    std::vector<double> latencies;
    honest.latencies = &latencies;
    QByteArray burst;
    burst.reserve(qsizetype(orders) * 110);
    for (int i = 0; i < orders; ++i) RawLink::appendFrame(burst, burstOrder(i));
    int serial = 0;
    const auto t0 = Clock::now();
    link.write(burst);
    burst = QByteArray();
    // Until the whole burst is acknowledged, or either link has been closed by the hub.
    const bool all = runUntil([&] {
      link.drain();
      honest.drain();
      if (!honest.waiting() && honest.open())
        honest.submit(QStringLiteral("honest-%1-%2").arg(QCoreApplication::applicationPid()).arg(serial++));
      return link.acks() >= orders || !link.open() || !honest.open();
    }, 1'200'000) && link.acks() >= orders;
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // The honest till's last order, still out when the burst ended, is answered too.
    runUntil([&] {
      link.drain();
      honest.drain();
      return !honest.waiting() || !honest.open();
    }, 10000);
    state.counters["burst_acks"] = link.acks();
    state.counters["burst_whole"] = all;
    state.counters["burst_seconds"] = seconds;
    // A link the hub dropped (a ping it did not see answered while it was busy, say) is told with the hub's reason.
    int dropped = 0;
    for (const QByteArray& line : hub.readAllStandardError().split('\n')) {
      if (!line.contains(" dropped off ")) continue;
      if (dropped++ == 0) std::fprintf(stderr, "the hub dropped a link: %s\n", line.constData());
    }
    state.counters["links_dropped"] = dropped;
    state.counters["honest_orders"] = double(latencies.size());
    state.counters["honest_p50_ms"] = percentile(latencies, 0.50);
    state.counters["honest_p99_ms"] = percentile(latencies, 0.99);
    state.counters["honest_max_ms"] = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
    state.counters["honest_over_2s"] =
        double(std::count_if(latencies.begin(), latencies.end(), [](double ms) { return ms > 2000; }));
    state.counters["honest_unanswered"] = honest.waiting();
    hub.terminate();
    hub.waitForFinished(5000);
  }
}
BENCHMARK(HonestTillDuringABurst)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

// Twenty tills each handing over one order at the same moment, again and again, against SQLite's own one-row synced
// transactions in the same folder, taken in turn with the rounds so that both meet the disk as it is at that
// moment: orders per second, transactions per second and their ratio (what committing the orders that arrive
// together in one transaction buys), and the median of the pairs (each round's rate over the rate of the
// transactions just before it). The tills read the order lists without decoding them.
void TwentyTillsAgainstOneTransaction(benchmark::State& state) {
  const int prefill = static_cast<int>(state.range(0));
  const int tills = 20;
  const int rowsPerRound = 10;
  const QString data = folder().filePath(QStringLiteral("twenty-%1").arg(prefill));
  QDir().mkpath(data);
  OwnSqlite own(QDir(data).filePath(QStringLiteral("sqlite-twenty.db")));
  QProcess hub;
  const quint16 port = startHub(hub, data + QStringLiteral("/hub"), prefill);
  if (port == 0) {
    state.SkipWithError("the hub did not start");
    return;
  }
  std::vector<std::unique_ptr<RawLink>> all;
  std::vector<double> latencies;
  for (int i = 0; i < tills; ++i) {
    all.push_back(std::make_unique<RawLink>(port, QStringLiteral("Till-%1").arg(i)));
    all.back()->latencies = &latencies;
    if (!all.back()->join(10000)) {
      state.SkipWithError("a till was not admitted");
      return;
    }
  }
  auto drainAll = [&] {
    for (auto& t : all) t->drain();
  };
  runUntil([&] {
    drainAll();
    return false;
  }, 200);  // the lists of the admissions go by
  int serial = 0;
  double orderSeconds = 0, sqliteSeconds = 0;
  int rows = 0;
  const int listsBefore = all.front()->lists();
  std::vector<double> pairs;  // each round's orders per second over the transactions per second just before it
  for (auto _ : state) {
    const auto s0 = Clock::now();
    for (int i = 0; i < rowsPerRound; ++i) own.oneRow();
    const double rowSeconds = std::chrono::duration<double>(Clock::now() - s0).count();
    sqliteSeconds += rowSeconds;
    rows += rowsPerRound;
    // Each till's order is made before the clock starts, as SQLite's row is.
    for (auto& t : all) t->ready(QStringLiteral("twenty-%1-%2").arg(QCoreApplication::applicationPid()).arg(serial++));
    // What came while SQLite's rows were written (the lists the hub sent once the last round was answered) is read
    // before the clock starts, as each till reads its own link while it waits for the next order: here one process
    // reads for all twenty, and would otherwise read every list that came meanwhile inside this round.
    for (int pass = 0; pass < 10000; ++pass) {
      QCoreApplication::processEvents();
      bool any = false;
      for (auto& t : all) any = t->drain() || any;
      if (!any) break;
    }
    const auto t0 = Clock::now();
    for (auto& t : all) t->submitReady();
    if (!runUntil([&] {
          drainAll();
          return std::none_of(all.begin(), all.end(), [](const auto& t) { return t->waiting(); });
        }, 10000)) {
      state.SkipWithError("an order was not acknowledged within 10 s");
      break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    orderSeconds += seconds;
    state.SetIterationTime(seconds);
    if (seconds > 0 && rowSeconds > 0) pairs.push_back((tills / seconds) / (rowsPerRound / rowSeconds));
  }
  const double ordersPerS = orderSeconds > 0 ? double(latencies.size()) / orderSeconds : 0;
  const double txnsPerS = sqliteSeconds > 0 ? rows / sqliteSeconds : 0;
  state.counters["orders_per_s"] = ordersPerS;
  state.counters["sqlite_txn_per_s"] = txnsPerS;
  state.counters["ratio"] = txnsPerS > 0 ? ordersPerS / txnsPerS : 0;
  state.counters["pair_ratio_p50"] = percentile(pairs, 0.50);
  state.counters["p99_ms"] = percentile(latencies, 0.99);
  // How many order lists each till was sent per round of twenty orders.
  state.counters["lists_per_round"] =
      state.iterations() > 0 ? double(all.front()->lists() - listsBefore) / double(state.iterations()) : 0;
  all.clear();
  hub.terminate();
  hub.waitForFinished(5000);
}
BENCHMARK(TwentyTillsAgainstOneTransaction)->Arg(0)->Arg(1000)->Iterations(100)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace

namespace {

// The hub's own share of a turn of twenty orders, without the network: the day writes down twenty orders that
// arrived together (one transaction, one sync) and answers each, against SQLite's own one-row synced transaction in
// the same folder, taken in turn with the turns: both medians, and the median of the pairs (each turn over the
// transaction just before it), that is how many synced one-row transactions a turn of twenty costs the hub's thread;
// and how long the last of the twenty waited for its answer.
void TurnOfTwentyWrittenDown(benchmark::State& state) {
  const int prefill = static_cast<int>(state.range(0));
  const QString data = folder().filePath(QStringLiteral("turn-%1").arg(prefill));
  QDir().mkpath(data);
  OwnSqlite own(QDir(data).filePath(QStringLiteral("sqlite-turn.db")));
  tavrin::Clock clock;
  std::unique_ptr<lan::LanStore> store = lan::LanStore::open(data + QStringLiteral("/hub"), clock);
  lan::HubDay day({}, {}, *store, clock);
  day.restore();
  const QString stamp = QString::number(QCoreApplication::applicationPid());
  static int serial = 0;  // across repetitions too: every order is new
  auto orderOf = [&](int i) {
    const QString cid = QStringLiteral("turn-%1-%2").arg(stamp).arg(serial++);
    Json m = Json::parse(orderText(cid));
    return lan::ArrivedOrder{cid, std::move(m["payload"]), QStringLiteral("Till %1").arg(i), false};
  };
  for (int i = 0; i < prefill; ++i) {
    std::vector<lan::ArrivedOrder> one{orderOf(0)};
    day.take(one, [](std::size_t, const Json&) {});
  }
  std::vector<double> turns, answered, txns, pairs;
  for (auto _ : state) {
    const auto s0 = Clock::now();
    own.oneRow();
    const double txn = std::chrono::duration<double, std::milli>(Clock::now() - s0).count();
    std::vector<lan::ArrivedOrder> batch;
    for (int i = 0; i < 20; ++i) batch.push_back(orderOf(i));
    int acks = 0;
    const auto t0 = Clock::now();
    Clock::time_point lastAnswer;
    day.take(batch, [&](std::size_t, const Json& answer) {
      acks += answer.value("type", "") == "ack" && !answer.contains("again");
      lastAnswer = Clock::now();
    });
    const double turn = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    answered.push_back(std::chrono::duration<double, std::milli>(lastAnswer - t0).count());
    state.SetIterationTime(turn / 1000);
    if (acks != 20) {
      state.SkipWithError("an order was not written down");
      break;
    }
    turns.push_back(turn);
    txns.push_back(txn);
    if (txn > 0) pairs.push_back(turn / txn);
  }
  state.counters["turn_p50_ms"] = percentile(turns, 0.50);
  state.counters["answered_p50_ms"] = percentile(answered, 0.50);
  state.counters["sqlite_txn_p50_ms"] = percentile(txns, 0.50);
  state.counters["pair_ratio_p50"] = percentile(pairs, 0.50);
}
BENCHMARK(TurnOfTwentyWrittenDown)->Arg(0)->Arg(1000)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
