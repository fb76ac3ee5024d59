#pragma once
// A scripted shop hub on 127.0.0.1 for the client link's tests: it records every frame each link sends and the
// test decides what it answers and when (welcome, refusals, acknowledgements, silence, closes).

#include "core/domain/json.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <functional>
#include <vector>

namespace tavrin::test {

class FakeHub : public QObject {
 public:
  explicit FakeHub(quint16 port = 0) : server_("fake hub", QWebSocketServer::NonSecureMode) {
    listen(port);
    connect(&server_, &QWebSocketServer::newConnection, this, [this] {
      while (QWebSocket* s = server_.nextPendingConnection()) {
        s->setParent(this);
        if (s->requestUrl().path() == QLatin1String("/.mark")) {  // the hub's own mark: not a link
          ++marksTaken_;
          s->abort();
          s->deleteLater();
          continue;
        }
        links.push_back(s);
        frames.emplace_back();
        openedAtMs.push_back(clock_.elapsed());
        const std::size_t index = links.size() - 1;
        connect(s, &QWebSocket::textMessageReceived, this, [this, index](const QString& text) {
          auto j = jr::parse(text.toStdString());
          if (!j) return;
          frames[index].push_back(*j);
          if (onFrame) onFrame(index, *j);
        });
        if (welcomeAfterMs >= 0) {
          QTimer::singleShot(welcomeAfterMs, s,
                             [this, s] { s->sendTextMessage(QString::fromStdString(welcome.dump())); });
        }
      }
    });
    clock_.start();
  }
  bool listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }
  void close() { server_.close(); }
  quint16 port() const { return server_.serverPort(); }
  QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(port()); }

  // Runs the event loop until a link of the hub's own, opened now, has been taken: every link a client opened
  // before the call has been taken by then too. The mark is not recorded.
  bool barrier(int timeoutMs = 10000) {
    QWebSocket mark;
    const int before = marksTaken_;
    mark.open(QUrl(url() + QStringLiteral("/.mark")));
    const bool taken = waitUntil([&] { return marksTaken_ > before; }, timeoutMs);
    mark.abort();
    return taken;
  }

  void send(std::size_t link, const Json& m) { links.at(link)->sendTextMessage(QString::fromStdString(m.dump())); }
  QWebSocket* last() const { return links.empty() ? nullptr : links.back(); }
  int connections() const { return static_cast<int>(links.size()); }
  std::vector<Json> framesOf(std::size_t link, const QString& type) const {
    std::vector<Json> out;
    for (const Json& f : frames.at(link))
      if (jr::textOr(f, {"type"}) == type) out.push_back(f);
    return out;
  }

  // Sent this long after each link opens; negative: never.
  int welcomeAfterMs = 0;
  Json welcome = {{"type", "welcome"},
                  {"role", "client"},
                  {"branch", "Main St"},
                  {"branchId", "b1"},
                  {"nonce", "0123456789abcdef01234567"},
                  {"wsPort", 8787},
                  {"menuVersion", ""},
                  {"disabledItems", Json::array()}};
  std::function<void(std::size_t link, const Json& frame)> onFrame;
  std::vector<QWebSocket*> links;
  std::vector<std::vector<Json>> frames;
  std::vector<qint64> openedAtMs;  // since the hub was made

 private:
  QWebSocketServer server_;
  QElapsedTimer clock_;
  int marksTaken_ = 0;
};

}  // namespace tavrin::test
