#pragma once
// A device's one connection to the shop hub: a WebSocket to the hub's address (from the device profile or the hub's
// UDP beacon), a signed hello, heartbeats, redials with their delays and the fall-back to the standby hub, and the
// hand-over of orders with the wait for their acknowledgement. The hub's broadcasts come out through the message
// callback and the `event` signal, the connection changes through the connection callback and `connectivity`.
//
// Every interval is a setting so that tests run the timers in milliseconds.

#include "core/domain/json.h"
#include "core/domain/order_payload.h"
#include "core/platform/task_scope.h"
#include "lan/lan_wait.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class QUdpSocket;
class QWebSocket;

namespace tavrin {

class Clock;
class DevLog;
class NativeChannels;

namespace lan {

class LanRegistry;

// A voucher the hub says an order earned.
struct EarnedVoucher {
  QString code;
  double value = 0;
  double minSpend = 0;
  QString until;
};

struct MasterClientTimings {
  int helloMs = 3000;  // say hello unheard when no welcome came by then (only a client that cannot sign)
  int beatMs = 10000;  // a beat every 10 s; three without any frame from the hub and it is gone
  int dialMs = 6000;   // a dial's limit
  int pingMs = 30000;  // keep-alive ping; an answer later than the next ping closes the socket (1001)
  int cleanRedialMs = 600;
  int failedRedialMs = 4000;
  std::array<int, 4> refusalMs{1000, 2000, 4000, 8000};
  int lockoutMs = 300000;  // after "wrong-branch" or "not-on-roster"
  int ackMs = 4000;
  int connectWaitMs = 6000;
  int loopTickMs = 1000;
  int loopTicksPerMinute = 60;
  int loopWarnMs = 2000;
  quint16 beaconPort = 8788;
  // The largest frame taken from the hub: a busy day's list of orders is a few MB. A larger one ends the link
  // before any of it is held or read (the socket closes with 1009), and the link is dialled again.
  qsizetype maxFrameBytes = 32 * 1024 * 1024;
};

struct StatusFlags {  // the extras of a status message
  QString station;
  bool undo = false;
  bool allowUnpaid = false;
  bool moneyBack = false;
};

class MasterClient : public QObject {
  Q_OBJECT

 public:
  using Timings = MasterClientTimings;
  using MessageFn = std::function<void(const Json&)>;
  using ConnectionFn = std::function<void(bool)>;
  using BusyFn = std::function<std::optional<QString>()>;

  MasterClient(std::optional<Json> identity, MessageFn onMessage, ConnectionFn onConnection, DevLog& log,
               const Clock& clock, LanRegistry& registry, NativeChannels* channels = nullptr, BusyFn busyWhy = {},
               Timings timings = {}, QObject* parent = nullptr);
  ~MasterClient() override;

  // Each value replaces the held one only when it is not empty. The key stays in memory only. A screen the hub
  // refused because its hello could not be signed (a device just paired, whose key was still on its way) asks
  // again as soon as it can sign, not after the five-minute wait.
  void setBranch(const QString& branchKey, const QString& branchId);
  QCoro::Task<> start(std::optional<QString> address, std::optional<QString> fallbackUrl = std::nullopt,
                      bool listenBeacon = true);
  void introduce(const Json& identity);
  QCoro::Task<> retarget(QString address);
  QCoro::Task<> redialNow();
  void send(const Json& message);
  void sendStatus(const QString& orderId, const QString& status, const StatusFlags& flags = {});
  QCoro::Task<bool> submitOrder(Json payload, QString clientOrderId, std::optional<double> total = std::nullopt);
  // An order the till made, under its own id.
  QCoro::Task<bool> submitOrder(const OrderPayload& payload) {
    return submitOrder(payload.toJson(), payload.clientOrderId);
  }
  QString takeCallout(const QString& clientOrderId);
  // Why the hub sent back the order it did not take (empty when it gave no reason, or took it), once.
  QString takeRefusal(const QString& clientOrderId);
  std::optional<EarnedVoucher> takeVoucher(const QString& clientOrderId);
  QCoro::Task<bool> waitConnected();
  QCoro::Task<> stop();

  const QSet<QString>& hubCapabilities() const { return capabilities_; }
  bool isOpen() const;
  // The hello has gone out on the open socket: whatever is sent from now on reaches the hub after it (the hub
  // ignores messages of a screen that has not said who it is).
  bool greeted() const { return isOpen() && helloSaid_; }
  // The room's last list of open tabs heard on this socket: the hub tells it as a screen joins and at each change,
  // so a part that starts following the link after that reads it here. None before the room has spoken.
  const std::optional<Json>& lastTabs() const { return lastTabs_; }
  bool stopped() const { return stopped_; }
  // The delay the last redial was (or is being) waited for.
  int lastRedialMs() const;
  QString currentAddress() const { return current_.value_or(QString()); }
  bool beaconListening() const { return beaconSocket_ != nullptr; }
  quint16 beaconPort() const;
  // The hello this client would say now (for tests and diagnostics: it never carries the key).
  Json signedIdentity() const;

 Q_SIGNALS:
  void event(const tavrin::Json& message);
  void connectivity(bool up);

 private:
  QCoro::Task<> dial(QString address);
  void dialSoon(QString address);
  void onFrame(QWebSocket* socket, const QString& text);
  void onWelcome(const Json& m);
  void onRefused(const Json& m);
  void onAnswer(const Json& m, bool ack);
  void onDisconnected(QWebSocket* socket, bool failed, std::optional<int> closeCode = std::nullopt, bool codeKnown = true);
  void sayHello(bool full);
  void deliverConn(bool up);
  void armRedial(int delayMs, bool afterRefusal);
  void onRedial();
  void onBeat();
  void onPing();
  void onLoopTick();
  void onBeacon();
  // Lets go of the socket: closed with the code and reason (and deleted once closed), or dropped at once.
  void forgetSocket(bool close, int code = 1000, const QString& reason = {});
  bool canSign() const;
  QString nameOf(const std::optional<Json>& identity) const;
  void log(const QString& message, std::optional<QString> detail = std::nullopt, int level = 0) const;

  std::optional<Json> identity_;
  MessageFn onMessage_;
  ConnectionFn onConnection_;
  DevLog& log_;
  const Clock& clock_;
  LanRegistry& registry_;
  NativeChannels* channels_;
  BusyFn busyWhy_;
  Timings t_;

  QString branchId_;
  QString branchKey_;
  std::optional<QString> nonce_;
  QSet<QString> capabilities_;
  std::optional<QString> current_;
  std::optional<QString> fallback_;
  std::optional<QString> held_;
  QWebSocket* socket_ = nullptr;
  bool stopped_ = true;
  bool dialling_ = false;
  bool helloSaid_ = false;
  std::optional<Json> lastTabs_;
  bool helloSigned_ = false;
  bool pingDue_ = false;
  int unansweredBeats_ = 0;
  int refusals_ = 0;
  int failures_ = 0;
  bool refusalPending_ = false;
  // The last refusal answered a hello without a signature.
  bool refusedUnsigned_ = false;
  QTimer* redialTimer_ = nullptr;
  QTimer* beatTimer_ = nullptr;
  QTimer* helloTimer_ = nullptr;
  QTimer* pingTimer_ = nullptr;
  QTimer* loopTimer_ = nullptr;
  std::int64_t lastTick_ = 0;
  std::int64_t worstThisMinute_ = 0;
  std::int64_t worstLastMinute_ = 0;
  int ticks_ = 0;
  QHash<QString, OneShot<bool>> waiting_;
  QHash<QString, QString> callouts_;
  QHash<QString, QString> refusalOf_;  // the reason of each order sent back, until it is asked for or sent again
  QHash<QString, EarnedVoucher> vouchers_;
  std::vector<OneShot<bool>> connectWaiters_;
  QUdpSocket* beaconSocket_ = nullptr;
  QSet<QString> foreignHubs_;
  TaskScope scope_;  // last: closes before the members above go
};

}  // namespace lan
}  // namespace tavrin
