#pragma once
// The live room map's state: the screens of the shop's room (the hub's list through the feed, else the cloud's,
// loaded every 30 s while the map is shown), the screens that joined or dropped (a dropped one stays an hour), and
// the pulses that run along the links as orders arrive, are paid, are passed on and as the feed is brought up to
// date. Orders already there when the map opens send no pulse. The frame ticker drops pulses older than 2 s and
// asks the map to be drawn again; it and the reload timer run only while the map is shown, and stop for good with
// `dispose`.
//
// What it remembers stays small over a long day: the arrival keys seen are the newest 5,000, pulses live 2 s,
// flashes 4 s and dropped screens an hour.

#include "core/domain/order.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/task_scope.h"
#include "feed/feed_core.h"
#include "net/http_client.h"
#include "roles/terminal/board/live_map_rules.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin {

class TerminalState;

namespace board {

struct LiveMapServices {
  TerminalState& feed;
  const Clock& clock;
  HttpClient& http;
  QPointer<DevLog> log{};
  std::function<std::optional<QString>()> token{};
  std::function<QString()> apiBase{};
  std::function<QStringList()> tenders{};
  std::function<QString()> terminalId{};
  int reloadMs = 30000;
  int frameMs = 16;
};

class LiveMapState : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(LiveMapState)
  QML_UNCREATABLE("made by the till")
  Q_PROPERTY(bool lanConnected READ lanConnected NOTIFY changed)
  Q_PROPERTY(QString barTitle READ barTitle NOTIFY changed)
  Q_PROPERTY(QString barCounts READ barCounts NOTIFY changed)
  Q_PROPERTY(QString barOrders READ barOrders NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  struct Flash {
    QDateTime at;
    bool joined = true;
  };
  struct Lost {
    QDateTime lost;
    QString role;
  };
  static constexpr int kSeenLimit = 5000;

  explicit LiveMapState(LiveMapServices services, QObject* parent = nullptr);
  ~LiveMapState() override;

  Q_INVOKABLE void opened();
  Q_INVOKABLE void closed();
  void dispose();
  // One build: the arrivals, the room and the feed's last update noted.
  void rebuild();
  // Loads the cloud's room; the previous list stays on any failure.
  QCoro::Task<> loadRoom();
  // The same without waiting (the reload timer; a screen's "read it again").
  Q_INVOKABLE void reloadRoom();
  // One frame of the ticker: pulses past their life dropped, the map asked to be drawn.
  void onFrame();

  bool lanConnected() const;
  QString barTitle() const;
  QString barCounts() const;
  QString barOrders() const;
  bool busy() const { return inProgress_ > 0; }

  // What the map draws.
  QList<RoomScreen> room() const;
  const std::vector<live_map::Pulse>& pulses() const { return pulses_; }
  const QHash<QString, Flash>& flashes() const { return flashes_; }
  const QHash<QString, Lost>& lostScreens() const { return lost_; }
  live_map::CardMachine cardMachine() const;
  bool cloudOnly() const;
  bool cloudReachable() const;
  int inProgress() const { return inProgress_; }
  qint64 nowMs() const { return s_.clock.nowMs(); }
  QDateTime now() const { return s_.clock.now(); }
  bool ticking() const { return ticker_.isActive(); }
  bool reloading() const { return reload_.isActive(); }
  int seenCount() const { return int(seen_.size()); }
  const QList<RoomScreen>& cloudRoom() const { return cloudRoom_; }

 Q_SIGNALS:
  void changed();
  // Draw the map again.
  void frame();

 private:
  void noteArrivals(const QList<Order>& orders);
  void noteRoom(const QList<RoomScreen>& room);
  void see(const QString& key);

  LiveMapServices s_;
  QPointer<TerminalState> feed_;
  QMetaObject::Connection feedConnection_;
  bool shown_ = false;
  bool disposed_ = false;
  bool refusalLogged_ = false;
  QSet<QString> seen_;
  std::deque<QString> seenOrder_;
  std::vector<live_map::Pulse> pulses_;
  bool primed_ = false;
  std::optional<QDateTime> lastUpdate_;
  QList<RoomScreen> lastRoom_;
  QHash<QString, Flash> flashes_;
  QHash<QString, Lost> lost_;
  QList<RoomScreen> cloudRoom_;
  int inProgress_ = 0;
  QTimer ticker_;
  QTimer reload_;
  TaskScope scope_;
};

}  // namespace board
}  // namespace tavrin
