#include "hub_test_client.h"

#include "lan/lan_wire.h"
#include "support/test_env.h"

#include <QUrl>

namespace tavrin::test {

HubTestClient::HubTestClient(quint16 port, QObject* parent) : QObject(parent), port_(port) {
  connect(&socket_, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
    auto parsed = jr::parse(text.toStdString());
    if (!parsed || !parsed->is_object()) return;
    // Only the first welcome sets the nonce used for signing; a later one is just recorded with
    // the other messages.
    if (jr::textOr(*parsed, {"type"}) == QLatin1String("welcome") && welcome_.is_null()) welcome_ = *parsed;
    // A beat is swallowed only while one is owed, so a beat nobody here asked for is recorded like
    // any other message.
    if (beatsOwed_ > 0 && jr::textOr(*parsed, {"type"}) == QLatin1String("beat")) {  // an answer to `settle`
      --beatsOwed_;
      ++beatsAnswered_;
      return;
    }
    messages_.push_back(std::move(*parsed));
  });
  connect(&socket_, &QWebSocket::disconnected, this, [this] {
    closed_ = true;
    closeCode_ = lan::closeCodeOf(socket_);
    closeReason_ = socket_.closeReason();
  });
}

// Aborting here lets the disconnected handler run while the fields it writes to still exist.
HubTestClient::~HubTestClient() { socket_.abort(); }

bool HubTestClient::settle(int timeoutMs) {
  // The hub answers a beat as it reads it, after every message this link sent before; the second beat goes out
  // once the first answer is here, so whatever the hub sent from the next turn of its loop has arrived too.
  for (int round = 0; round < 2; ++round) {
    const int answered = beatsAnswered_;
    ++beatsOwed_;
    sendJson(Json{{"type", "beat"}});
    // A dropped link ends the wait at once, and the second check makes that a failure even if the
    // beat was answered just before.
    if (!waitUntil([&] { return beatsAnswered_ > answered || !connected(); }, timeoutMs) || !connected()) {
      beatsOwed_ = 0;
      return false;
    }
  }
  return true;
}

bool HubTestClient::open(int timeoutMs) {
  socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port_)));
  return waitUntil([this] { return !welcome_.is_null() || closed_; }, timeoutMs) && !welcome_.is_null();
}

std::optional<Json> HubTestClient::hello(const QString& key, const QString& branchId, const QString& deviceId,
                                         const QString& name, Json extra) {
  const QString nonce = jr::textOr(welcome_, {"nonce"});
  Json hello = Json::object();
  hello["type"] = "hello";
  hello["id"] = deviceId.toStdString();
  hello["name"] = name.toStdString();
  hello["role"] = "pos";
  hello["station"] = "";
  hello["branch"] = branchId.toStdString();
  hello["nonce"] = nonce.toStdString();
  hello["sig"] = lan::signature(key, branchId, deviceId, nonce).toStdString();
  // The extras go in after signing, so a changed "id" or "branch" no longer matches the signature,
  // and {"sig": null} sends a hello with none.
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    if (it.value().is_null())
      hello.erase(it.key());
    else
      hello[it.key()] = it.value();
  }
  // Messages from before the hello cannot pass for its answer. The answer is not marked as taken,
  // so `waitFor` can still return it.
  const std::size_t before = messages_.size();
  sendJson(hello);
  std::optional<Json> answer;
  waitUntil(
      [&] {
        for (std::size_t i = before; i < messages_.size(); ++i) {
          const QString type = jr::textOr(messages_[i], {"type"});
          if (type == QLatin1String("orders") || type == QLatin1String("refused")) {
            answer = messages_[i];
            return true;
          }
        }
        return closed_;
      },
      3000);
  return answer;
}

bool HubTestClient::join(const QString& key, const QString& branchId, const QString& name) {
  if (!open()) return false;
  auto answer = hello(key, branchId, QStringLiteral("dev-") + name, name);
  return answer && jr::textOr(*answer, {"type"}) == QLatin1String("orders");
}

void HubTestClient::sendJson(const Json& message) { socket_.sendTextMessage(QString::fromStdString(message.dump())); }
void HubTestClient::sendText(const QString& text) { socket_.sendTextMessage(text); }
void HubTestClient::sendBinary(const QByteArray& bytes) { socket_.sendBinaryMessage(bytes); }

std::optional<Json> HubTestClient::waitFor(const QString& type, int timeoutMs,
                                           const std::function<bool(const Json&)>& fits) {
  std::optional<Json> found;
  waitUntil(
      [&] {
        for (std::size_t i = taken_; i < messages_.size(); ++i) {
          if (jr::textOr(messages_[i], {"type"}) != type) continue;
          if (fits && !fits(messages_[i])) continue;
          found = messages_[i];
          // Everything up to the match is passed over: with "orders" then "status" recorded,
          // waiting for "status" means a later wait for "orders" no longer finds the first. A
          // timeout leaves the position alone.
          taken_ = i + 1;
          return true;
        }
        return false;
      },
      timeoutMs);
  return found;
}

std::vector<Json> HubTestClient::messagesOf(const QString& type) const {
  std::vector<Json> out;
  for (const Json& m : messages_)
    if (jr::textOr(m, {"type"}) == type) out.push_back(m);
  return out;
}

int HubTestClient::countOf(const QString& type) const { return static_cast<int>(messagesOf(type).size()); }

bool HubTestClient::waitClosed(int timeoutMs) {
  return waitUntil([this] { return closed_; }, timeoutMs);
}

}  // namespace tavrin::test
