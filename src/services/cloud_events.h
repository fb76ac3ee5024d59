#pragma once
// One server-sent event stream from the cloud ("/api/device/events"): it connects with the device token, splits
// the stream into events, hands each event's JSON object to its owner, remembers the last stream position so that
// a reconnect resumes from it, and reconnects with a growing back-off when the stream fails or ends. It does not
// interpret events; each owner decides what an event type means.
//
// Nothing is thrown to the owner: failures show only as `onConnection(false)` and lines on the debug output. A
// malformed event is skipped (and logged) and the stream reads on.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin {

class DevLog;
class HttpStream;
class ZoneClient;

struct CloudEventsOptions {
  // The wait before reconnect attempt 1, 2, … 6 and every one after.
  std::vector<int> backoffMs{2000, 4000, 8000, 15000, 30000, 45000};
  // The longest wait for the answer's head.
  int headTimeoutMs = 12000;
};

class CloudEvents : public QObject {
  Q_OBJECT

 public:
  using Options = CloudEventsOptions;
  using OnEvent = std::function<void(const Json&)>;
  using OnConnection = std::function<void(bool)>;

  // `apiBase` is read at each connect, so the stream follows the hub server while it takes the device's reads.
  CloudEvents(ZoneClient& client, DevLog& log, std::function<QString()> apiBase, OnEvent onEvent,
              OnConnection onConnection, Options options = Options(), QObject* parent = nullptr);
  ~CloudEvents() override;

  // Connects with `token`.
  void start(QString token);
  // Ends the stream: no reconnect is pending and no connection is held afterwards; `onConnection` is not called.
  QCoro::Task<> stop();

  int attempt() const { return attempt_; }
  const std::optional<QString>& lastStreamId() const { return lastStreamId_; }
  bool stopped() const { return stopped_; }
  bool connected() const { return connected_; }
  bool retryPending() const { return retryTimer_.isActive(); }

 Q_SIGNALS:
  // A reconnect was scheduled in `delayMs`.
  void retryScheduled(int delayMs);

 private:
  void open();
  QCoro::Task<> run(std::uint64_t generation);
  // The connection failed or ended: forget it, tell the owner, and schedule the next attempt.
  void dropped();
  void deliver(Json event);
  void tell(bool connected);

  ZoneClient& client_;
  DevLog& log_;
  std::function<QString()> apiBase_;
  OnEvent onEvent_;
  OnConnection onConnection_;
  Options options_;

  QTimer retryTimer_;
  bool stopped_ = false;
  bool busy_ = false;       // a connection is being made or read
  bool connected_ = false;
  int attempt_ = 0;
  std::optional<QString> token_;
  std::optional<QString> lastStreamId_;
  HttpStream* stream_ = nullptr;  // the stream being read; owned by the reading coroutine
  std::uint64_t generation_ = 0;  // a new connection or a stop makes an older reader stand down
  int skippedHere_ = 0;           // malformed events logged on this connection
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace tavrin
