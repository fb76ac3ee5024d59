#pragma once
// The order-status board's one state object. It learns orders from the shop hub's "orders" broadcasts, over a hub
// link of its own, and from the device API's live list, polled while the hub has been silent for more than a
// minute; it merges both into one table keyed by call number (`board_rules`), shows the numbers in progress and
// the ready ones as two list models, marks the numbers that have just become ready for 15 s, and tells its
// listeners only when what the board shows has changed (or an error is set or cleared). It also carries the
// board's look from the device session.
//
// Its tasks wait through its scope: once `dispose` has run, an answer or a report of the hub link that comes
// late touches nothing and starts no timer.

#include "core/domain/board_order.h"
#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "lan/master_client.h"
#include "roles/status_board/board_numbers_model.h"
#include "roles/status_board/board_rules.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tavrin {

class Clock;
class DevLog;
class DeviceSession;
class HttpClient;
class NativeChannels;

namespace lan {
class LanRegistry;
}

// What the board's state is given; all of it outlives the state.
struct CdServices {
  HttpClient& http;
  const Clock& clock;
  DevLog& log;
  // The process's registry of hub links; none: the board makes no hub link.
  lan::LanRegistry* lan = nullptr;
  NativeChannels* channels = nullptr;
};

// The intervals, as settings so that tests run them short.
struct CdTimings {
  int pollMs = 3000;            // while the hub link is down
  int connectedPollMs = 15000;  // while it is up
  int freshMs = 15000;          // how long a number that has just become ready is marked
  int requestTimeoutMs = 10000;
  qint64 hubSilenceMs = 60000;  // the hub counts as silent after this
  lan::MasterClientTimings hub{};
  bool listenBeacon = true;
};

class CdState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString boardTemplate READ boardTemplate NOTIFY changed)
  Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY changed)
  Q_PROPERTY(QString imageFit READ imageFit NOTIFY changed)
  Q_PROPERTY(double imageX READ imageX NOTIFY changed)
  Q_PROPERTY(double imageY READ imageY NOTIFY changed)
  Q_PROPERTY(double imageZoom READ imageZoom NOTIFY changed)
  Q_PROPERTY(QString branchName READ branchName NOTIFY changed)
  Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
  Q_PROPERTY(QObject* preparing READ preparingObject CONSTANT)
  Q_PROPERTY(QObject* ready READ readyObject CONSTANT)
  Q_PROPERTY(QStringList freshReady READ freshReadyList NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(bool hubConnected READ hubConnected NOTIFY changed)

 public:
  using Timings = CdTimings;
  static constexpr const char* kRole = "status-board";

  explicit CdState(CdServices services, CdTimings timings = {}, QObject* parent = nullptr);
  ~CdState() override;

  // Copies the settings of `session`, then (paired) starts the hub link and polling. Never fails.
  QCoro::Task<> load(DeviceSession& session);
  // Takes the settings that changed; the role app calls it whenever the session notifies.
  void applySession(const DeviceSession& session);
  // Restarts the poll timer at `everyMs` and polls at once.
  void startPolling(int everyMs);
  void startPolling() { startPolling(t_.pollMs); }
  // One poll, unless one runs or the device is not paired. Never fails.
  QCoro::Task<> refresh();
  // Stops the timers and the hub link; nothing is told after it.
  void dispose();

  // The hub link's report that it connected or dropped (its connection handler).
  void onHubConnection(bool up);
  // A message the hub link delivered (its message handler).
  void onHubMessage(const Json& message);

  QString boardTemplate() const { return template_; }
  QString imageUrl() const { return imageUrl_; }
  QString imageFit() const { return imageFit_; }
  double imageX() const { return imageX_; }
  double imageY() const { return imageY_; }
  double imageZoom() const { return imageZoom_; }
  QString branchName() const { return branchName_; }
  QString deviceName() const { return deviceName_; }
  const std::vector<BoardOrder>& preparing() const { return preparing_; }
  const std::vector<BoardOrder>& ready() const { return ready_; }
  const QSet<QString>& freshReady() const { return freshReady_; }
  QStringList freshReadyList() const;
  const std::optional<QString>& error() const { return error_; }
  QString errorText() const { return error_.value_or(QString()); }
  bool hubConnected() const { return hubConnected_; }
  bool disposed() const { return disposed_; }
  // A poll is under way.
  bool busy() const { return busy_; }
  BoardNumbersModel& preparingModel() { return preparingModel_; }
  BoardNumbersModel& readyModel() { return readyModel_; }
  QObject* preparingObject() { return &preparingModel_; }
  QObject* readyObject() { return &readyModel_; }

  // For tests and diagnostics.
  const board::OrderTable& orders() const { return orders_; }
  bool polling() const { return pollTimer_ != nullptr && pollTimer_->isActive(); }
  int pollIntervalMs() const { return pollTimer_ ? pollTimer_->interval() : 0; }
  int freshTimerCount() const { return int(freshTimers_.size()); }
  // The interval of a number's fresh timer; 0 when it has none.
  int freshTimerMs(const QString& number) const;
  lan::MasterClient* hubClient() const { return hubClient_.get(); }
  QString onScreenText() const;

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<> refreshOnce();
  QCoro::Task<> startMasterClient(std::optional<QString> url, QString branchKey, QString branch);
  // Dials the hub at `url` when it is not the one the link dials.
  QCoro::Task<> followHub(QString url);
  std::optional<Json> identity() const;
  // Merges a list read from the device API or the hub, drops what it no longer names, and tells what changed.
  void takeList(const std::vector<BoardOrder>& list);
  void pruneAndRegroup();
  void tellIfDifferent();
  void notify();
  void syncModels();
  void endFresh(const QString& number);
  void stopHubLink();

  CdServices s_;
  CdTimings t_;
  QTimer* pollTimer_ = nullptr;
  QHash<QString, QTimer*> freshTimers_;
  std::optional<QString> deviceToken_;
  QString deviceName_;
  QString branchName_;
  QString template_ = QStringLiteral("classic");
  QString imageUrl_;
  QString imageFit_ = QStringLiteral("cover");
  double imageX_ = 0.5;
  double imageY_ = 0.5;
  double imageZoom_ = 1.0;
  board::OrderTable orders_;
  std::vector<BoardOrder> preparing_;
  std::vector<BoardOrder> ready_;
  std::optional<QString> error_;
  std::unique_ptr<lan::MasterClient> hubClient_;
  bool hubConnected_ = false;
  QSet<QString> freshReady_;
  QSet<QString> knownReady_;
  bool primed_ = false;
  std::optional<qint64> lastHubMessageAt_;  // the clock's milliseconds
  bool hubHasSentOrders_ = false;
  bool busy_ = false;
  QString lastSignature_;
  bool disposed_ = false;
  QPointer<DeviceSession> session_;
  BoardNumbersModel preparingModel_;
  BoardNumbersModel readyModel_;
  TaskScope scope_;  // last: it closes before the members its tasks touch go
};

}  // namespace tavrin
