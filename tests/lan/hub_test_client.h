#pragma once
// A screen on the hub's link for the tests: a real WebSocket to the room on 127.0.0.1 that records every message,
// answers the welcome with a signed hello when asked, and waits on the event loop (never a nested one in the
// code under test: the test itself drives the loop).

#include "core/domain/json.h"
#include "lan/lan_wire.h"

#include <QObject>
#include <QString>
#include <QWebSocket>

#include <functional>
#include <optional>
#include <vector>

namespace tavrin::test {

class HubTestClient : public QObject {
  Q_OBJECT

 public:
  explicit HubTestClient(quint16 port, QObject* parent = nullptr);
  ~HubTestClient() override;

  // Opens the link and waits for the welcome.
  bool open(int timeoutMs = 3000);
  bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
  const Json& welcome() const { return welcome_; }

  // Says a hello signed with the key over the welcome's nonce and waits for the hub's first answer to it
  // ("orders" when admitted, "refused" otherwise).
  std::optional<Json> hello(const QString& key, const QString& branchId,
                            const QString& deviceId = QStringLiteral("dev-1"),
                            const QString& name = QStringLiteral("Till 2"), Json extra = Json::object());
  // Opens and says the signed hello; true when admitted.
  bool join(const QString& key, const QString& branchId, const QString& name = QStringLiteral("Till 2"));

  void sendJson(const Json& message);
  void sendText(const QString& text);
  void sendBinary(const QByteArray& bytes);

  // Waits for the next message of that type that arrives after `fromIndex` (default: any not yet taken).
  std::optional<Json> waitFor(const QString& type, int timeoutMs = 3000,
                              const std::function<bool(const Json&)>& fits = {});
  // Every message received so far, in order.
  const std::vector<Json>& messages() const { return messages_; }
  std::vector<Json> messagesOf(const QString& type) const;
  int countOf(const QString& type) const;
  void forget() {
    messages_.clear();
    taken_ = 0;
  }

  bool waitClosed(int timeoutMs = 3000);
  // Runs the event loop until the hub has handled every message this link sent and what it sent back (to this
  // link or to any other) in answer has arrived here; false when the link closed. Its own beats are not recorded.
  bool settle(int timeoutMs = 5000);
  int closeCode() const { return closeCode_; }
  QString closeReason() const { return closeReason_; }
  QWebSocket& socket() { return socket_; }

 private:
  QWebSocket socket_;
  quint16 port_;
  Json welcome_;
  std::vector<Json> messages_;
  std::size_t taken_ = 0;
  bool closed_ = false;
  int closeCode_ = -1;
  int beatsOwed_ = 0;
  int beatsAnswered_ = 0;
  QString closeReason_;
};

}  // namespace tavrin::test
