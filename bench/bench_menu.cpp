// The menu repository: a version check that downloads a 1,000-item bootstrap (about 3 MB of JSON), reads it, shows
// it and writes the menu cache. Reported: the time of the whole check, and the longest time the UI thread was held
// meanwhile (measured by a 1 ms probe timer: the largest gap between two of its ticks, less the 1 ms). The cloud is
// a small blocking HTTP server on its own thread, so the UI thread carries only the device's own work.
#include "core/domain/brand.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "net/zone_client.h"
#include "services/menu_cache_store.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTimer>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace tavrin;

namespace {

Json bootstrap(int items) {
  Json list = Json::array();
  for (int i = 0; i < items; ++i) {
    Json values = Json::array();
    for (int k = 0; k < 12; ++k)
      values.push_back({{"value", "Extra " + std::to_string(k)}, {"price", 0.5}, {"translations", {{"de", {{"value", "Extra"}}}}}});
    list.push_back({{"_id", "item" + std::to_string(i)},
                    {"name", "Dish number " + std::to_string(i) + " with a long name"},
                    {"description", std::string(1300, 'd')},
                    {"price", 4.5 + i % 10},
                    {"takeawayPrice", 4.0 + i % 10},
                    {"categoryId", "cat" + std::to_string(i % 30)},
                    {"image", "https://cdn.test/pictures/" + std::to_string(i) + ".jpg"},
                    {"labels", {"hot", "new"}},
                    {"allergens", {"milk", "egg", "gluten"}},
                    {"ingredients", {"flour", "water", "salt", "yeast"}},
                    {"translations", {{"de", {{"name", "Gericht " + std::to_string(i)}, {"description", std::string(300, 'g')}}}}},
                    {"options", {{{"name", "Size"}, {"displayType", "radio"}, {"required", true},
                                  {"values", {{{"value", "Small"}, {"price", 0}}, {{"value", "Large"}, {"price", 1.5}}}}},
                                 {{"name", "Extras"}, {"values", values}}}},
                    {"channelOrders", {{"till", i}}},
                    {"sortOrder", i}});
  }
  Json categories = Json::array();
  for (int i = 0; i < 30; ++i) categories.push_back({{"_id", "cat" + std::to_string(i)}, {"name", "Category " + std::to_string(i)}, {"sortOrder", i}});
  Json staff = Json::array();
  for (int i = 0; i < 20; ++i) staff.push_back({{"_id", "s" + std::to_string(i)}, {"name", "Staff " + std::to_string(i)}, {"role", "staff"}});
  return {{"menuVersion", "s1-1767225600000-a"}, {"branchKey", "bk-1"}, {"imageVersion", "img-1"},
          {"branch", {{"tradingDayStartHour", 4}}}, {"menu", {{"categories", categories}, {"items", list}}},
          {"staff", staff}};
}

// Answers every request on its own thread: the bootstrap, the menu version, 404 for anything else.
class BlockingCloud {
 public:
  explicit BlockingCloud(QByteArray bootstrap) : bootstrap_(std::move(bootstrap)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~BlockingCloud() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

 private:
  void serve() {
    while (!stop_) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::thread([this, c] { answer(c); }).detach();
    }
  }
  void answer(int c) {
    QByteArray request;
    char buf[4096];
    for (;;) {
      // One request per connection is enough here, but keep-alive clients send the next on the same one.
      while (!request.contains("\r\n\r\n")) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) {
          ::close(c);
          return;
        }
        request.append(buf, n);
      }
      const qsizetype end = request.indexOf("\r\n\r\n") + 4;
      const QByteArray head = request.left(end);
      request.remove(0, end);
      QByteArray body = "{}";
      int status = 404;
      if (head.startsWith("GET /api/device/bootstrap")) {
        body = bootstrap_;
        status = 200;
      } else if (head.startsWith("GET /api/device/menu-version")) {
        body = "{\"menuVersion\":\"s1-1767225600000-a\"}";
        status = 200;
      }
      const QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
                               "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                               "\r\n\r\n" + body;
      for (qsizetype sent = 0; sent < reply.size();) {
        const ssize_t n = ::send(c, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) {
          ::close(c);
          return;
        }
        sent += n;
      }
    }
  }

  QByteArray bootstrap_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

static void BM_MenuBootstrap1000Items(benchmark::State& state) {
  const QByteArray body = QByteArray::fromStdString(bootstrap(1000).dump());
  BlockingCloud cloud(body);
  test::TempDataDir data;
  FakeClock clock;
  Preferences prefs(data.prefsFile());
  DevLog log(prefs, clock, QString());
  MemorySecureStore secrets;
  QCoro::waitFor(secrets.write(QStringLiteral("app.deviceToken"), QStringLiteral("dev_tok_0123456789abcdef")));
  QCoro::waitFor(secrets.write(QStringLiteral("app.branchKey"), QStringLiteral("bk-1")));
  prefs.setString("app.role", QStringLiteral("pos"));
  test::ServiceGraph graph(test::GraphRoots{clock, secrets, [&]() -> Preferences& { return prefs; },
                                            [&]() -> DevLog& { return log; }});
  ZoneClient& http = graph.http;
  MenuCacheStore cache(data.support());
  SessionOptions options;
  options.defaultCloudBase = cloud.base();
  options.heartbeatMs = 3'600'000;
  options.hub.watchIntervalMs = 3'600'000;
  SessionLinks links;
  links.menu = &cache;
  const std::unique_ptr<DeviceSession> paired = graph.newSession(options, links);
  DeviceSession& session = *paired;
  QCoro::waitFor(session.load());
  MenuRepo repo(MenuRepoServices{session, cache, prefs, log, http});
  test::waitUntil([&] { return http.network().underWay() == 0; });  // the session's own start-up requests settle

  // The probe: the longest gap between two ticks of a 1 ms timer is the longest the UI thread was held.
  QElapsedTimer probeClock;
  qint64 lastTick = 0;
  qint64 longestGap = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = probeClock.nsecsElapsed();
    longestGap = std::max(longestGap, now - lastTick);
    lastTick = now;
  });

  double worstHeldMs = 0;
  for (auto _ : state) {
    probeClock.start();
    lastTick = 0;
    longestGap = 0;
    probe.start(1);
    QCoro::waitFor(repo.forceRefresh());
    probe.stop();
    if (repo.items().size() != 1000 || repo.offline()) state.SkipWithError("the menu was not applied");
    worstHeldMs = std::max(worstHeldMs, std::max(0.0, double(longestGap) / 1e6 - 1.0));
  }
  state.counters["ui_held_ms_worst"] = worstHeldMs;
  state.counters["bootstrap_MB"] = double(body.size()) / 1e6;
  state.counters["cache_MB"] = double(QFileInfo(cache.path()).size()) / 1e6;
}
BENCHMARK(BM_MenuBootstrap1000Items)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
